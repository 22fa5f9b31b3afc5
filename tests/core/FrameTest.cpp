// The block frame against the platform stand-in: parameter classes and Project creation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BlockFrame.h"
#include "TestSupport.h"
#include "standin.h"

namespace {

// Drives the frame through a SimStruct filled by hand: parameters go in, and the results are read
// back from the error status and the user data. This small struct serves as the Project type for
// the frame's templates, with an open file and an index that is -1 until an entry is registered.
// FrameBlock supplies the parameters for the class, truncation and creation tests, while the
// release tests set up roots and user data directly. Those release tests share two globals written
// by releaseEntry, so each presets the one whose old value could mislead it.
struct SingleFileProject {
  FILE* file;
  int referenceIndex;
};

/* A block with the given dialog parameters, its error status recorded by the frame. */
struct FrameBlock {
  SimStruct S;
  std::vector<mxArray*> parameters;
  // The body reads the member, since the argument has already been moved from. S receives only the
  // pointers; the arrays stay owned here until the destructor.
  explicit FrameBlock(std::vector<mxArray*> given) : parameters(std::move(given)) {
    S.parameters.assign(parameters.begin(), parameters.end());
  }
  ~FrameBlock() {
    for (mxArray* parameter : parameters) mxDestroyArray(parameter);
  }
  // A null status becomes an empty string, because building a std::string from null is undefined.
  std::string status() const { return S.errorStatus != nullptr ? S.errorStatus : ""; }
  // The caller owns the Project returned and the file open in it.
  SingleFileProject* create() {
    return CreateProject<SingleFileProject>(parameters[0], BlockReporter(&S, "Gradex"));
  }
};

TEST(BlockFrame, ReportsOnlyTheFirstParameterOfAWrongClass) {
  // Both parameters have the wrong class, yet the status must hold just the message for the first.
  FrameBlock block({mxCreateDoubleScalar(1), mxCreateString("x")});
  EXPECT_FALSE(CheckLeadingClasses(&block.S, TabEntailSetDialog, 2, BlockReporter(&block.S, "EntailSet")));
  EXPECT_EQ(block.status(), "[EntailSet] : Parameter must be a string\n");

  // The first parameter is now right, so the check reaches the second; the text "2" is not
  // accepted as a number.
  FrameBlock numbers({mxCreateString("f"), mxCreateString("2")});
  EXPECT_FALSE(CheckLeadingClasses(&numbers.S, TabEntailSetDialog, 2, BlockReporter(&numbers.S, "EntailSet")));
  EXPECT_EQ(numbers.status(), "[EntailSet] : Parameter must be a number\n");
}

TEST(BlockFrame, TruncatesNumericParametersTowardZero) {
  FrameBlock block({mxCreateDoubleScalar(1.9), mxCreateDoubleScalar(-2.5), mxCreateDoubleScalar(std::nan("")),
                    mxCreateDoubleScalar(1e300)});
  EXPECT_EQ(ReadIntegerParameter(&block.S, 0), 1);
  EXPECT_EQ(ReadIntegerParameter(&block.S, 1), -2);
  EXPECT_EQ(ReadIntegerParameter(&block.S, 2), 0);
  EXPECT_EQ(ReadIntegerParameter(&block.S, 3), std::numeric_limits<int>::max());
}

TEST(CreateProject, OpensTheNamedFile) {
  TempDir dir;
  FrameBlock block({mxCreateString(dir.write("p.txt", "1\n").c_str())});
  SingleFileProject* project = block.create();
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->referenceIndex, -1);
  ASSERT_NE(project->file, nullptr);
  // The file is reached through the Project, so it must be closed before that memory is released.
  std::fclose(project->file);
  ReleaseMemory(project);
  EXPECT_EQ(block.status(), "");
}

TEST(CreateProject, GivesNoProjectForAnEmptyNameAndNoMessage) {
  FrameBlock block({mxCreateString("")});
  // Null alone does not mean failure: the empty status is what tells this case from the errors
  // below.
  EXPECT_EQ(block.create(), nullptr);
  EXPECT_EQ(block.status(), "");
}

TEST(CreateProject, ReportsEachFailure) {
  TempDir dir;
  std::string file = dir.write("p.txt", "1\n");
  // granted is the number of allocations that succeed before one fails: 0 fails the first, 1 the
  // second, and -1 sets no limit.
  struct Row { std::string name; long granted; const char* message; };
  const Row rows[] = {
      {dir.file("missing.txt"), -1, "[Gradex] : The file cannot be opened\n"},
      {file, 0, "[Gradex] : Incorrect memory allocation when creating the project\n"},
      {file, 1, "[Gradex] : Incorrect memory allocation in Initialisation\n"},
  };
  int openBefore = CountOpenFiles();
  for (const Row& row : rows) {
    FrameBlock block({mxCreateString(row.name.c_str())});
    // Set after the block is built, so that the limit falls on the allocations inside create().
    FailAllocationAfter(row.granted);
    SingleFileProject* project = block.create();
    // Lifted before the checks, so that neither they nor later tests run under the limit.
    FailAllocationAfter(-1);
    EXPECT_EQ(project, nullptr) << row.message;
    EXPECT_EQ(block.status(), row.message);
    EXPECT_EQ(CountOpenFiles(), openBefore) << "no file stays open: " << row.message;
  }
}

/* The table each release was handed, and how often a release ran. */
TabReference* tableHanded = nullptr;
int releases = 0;

/* Releases the Project's entry, as a producer's release does: the last entry frees the table. */
void releaseEntry(TabReference*& table, SingleFileProject& project) {
  // Noted before the release, which may free the table and clear the reference.
  tableHanded = table;
  ++releases;
  ReleaseReference(table, project.referenceIndex);
}

SingleFileProject* NewProject(int referenceIndex) {
  auto* project = AllocateArray<SingleFileProject>(1);
  // Only the index is set, as releaseEntry reads no other field.
  project->referenceIndex = referenceIndex;
  return project;
}

TEST(ReleaseProject, HandsABlockOfAModelTheModelsTableAndKeepsWhatTheReleaseLeaves) {
  RecordingReporter errors;
  const char name[NameSlotSize] = "low";
  SimStruct root, block;
  block.root = &root;
  TabReference* table = nullptr;
  ASSERT_TRUE(AcquireReferenceTable(table, errors.reporter));
  ASSERT_TRUE(FillReferenceEntry(*table, name, NameSlotSize, 1, errors.reporter));
  // The table now has one counted entry, at index 0, so releasing the Project below removes the
  // last one.
  CountReferenceEntry(*table);
  root.userData = table;
  block.userData = NewProject(0);
  releases = 0;
  ReleaseProject(&block, releaseEntry);
  EXPECT_EQ(tableHanded, table);
  EXPECT_EQ(block.userData, nullptr);
  EXPECT_EQ(root.userData, nullptr) << "the release freed the table with its last entry";
  // The user data is already null, so the callback must not run again and the count stays at 1.
  ReleaseProject(&block, releaseEntry);
  EXPECT_EQ(releases, 1) << "a block whose Project is gone releases nothing";
}

TEST(ReleaseProject, HandsAnOwnRootNoTable) {
  SimStruct own;
  own.root = &own;
  own.userData = NewProject(-1); /* an own root's user data is its Project, not a table */
  // A non-null start value, so that null afterwards proves the callback ran and was handed no
  // table.
  tableHanded = reinterpret_cast<TabReference*>(&own);
  ReleaseProject(&own, releaseEntry);
  EXPECT_EQ(tableHanded, nullptr);
  EXPECT_EQ(own.userData, nullptr);
}

// Start counts as successful here once the index has left -1.
bool startedWhenRegistered(SimStruct*, const SingleFileProject& project) { return project.referenceIndex != -1; }

TEST(StartedProjectOf, GivesTheProjectOnlyOnceItsStartSucceeded) {
  SimStruct block;
  EXPECT_EQ(StartedProjectOf(&block, startedWhenRegistered), nullptr) << "no Project";
  // This Project lives on the stack, so the test never passes it to a release.
  SingleFileProject project{nullptr, -1};
  block.userData = &project;
  EXPECT_EQ(StartedProjectOf(&block, startedWhenRegistered), nullptr) << "not started";
  project.referenceIndex = 0;
  EXPECT_EQ(StartedProjectOf(&block, startedWhenRegistered), &project);
}

} // namespace
