// The block frame against the platform stand-in: parameter classes and Project creation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BlockFrame.h"
#include "TestSupport.h"
#include "standin.h"

namespace {

struct SingleFileProject {
  FILE* file;
  int referenceIndex;
};

/* A block with the given dialog parameters, its error status recorded by the frame. */
struct FrameBlock {
  SimStruct S;
  std::vector<mxArray*> parameters;
  explicit FrameBlock(std::vector<mxArray*> given) : parameters(std::move(given)) {
    S.parameters.assign(parameters.begin(), parameters.end());
  }
  ~FrameBlock() {
    for (mxArray* parameter : parameters) mxDestroyArray(parameter);
  }
  std::string status() const { return S.errorStatus != nullptr ? S.errorStatus : ""; }
  SingleFileProject* create() {
    return CreateProject<SingleFileProject>(parameters[0], BlockReporter(&S, "Gradex"));
  }
};

TEST(BlockFrame, ReportsOnlyTheFirstParameterOfAWrongClass) {
  FrameBlock block({mxCreateDoubleScalar(1), mxCreateString("x")});
  EXPECT_FALSE(CheckParameterClasses(&block.S, "sn", BlockReporter(&block.S, "EntailSet")));
  EXPECT_EQ(block.status(), "[EntailSet] : Parameter must be a string\n");

  FrameBlock numbers({mxCreateString("f"), mxCreateString("2")});
  EXPECT_FALSE(CheckParameterClasses(&numbers.S, "sn", BlockReporter(&numbers.S, "EntailSet")));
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
  std::fclose(project->file);
  ReleaseMemory(project);
  EXPECT_EQ(block.status(), "");
}

TEST(CreateProject, GivesNoProjectForAnEmptyNameAndNoMessage) {
  FrameBlock block({mxCreateString("")});
  EXPECT_EQ(block.create(), nullptr);
  EXPECT_EQ(block.status(), "");
}

TEST(CreateProject, ReportsEachFailure) {
  TempDir dir;
  std::string file = dir.write("p.txt", "1\n");
  struct Row { std::string name; long granted; const char* message; };
  const Row rows[] = {
      {dir.file("missing.txt"), -1, "[Gradex] : The file cannot be opened\n"},
      {file, 0, "[Gradex] : Incorrect memory allocation when creating the project\n"},
      {file, 1, "[Gradex] : Incorrect memory allocation in Initialisation\n"},
  };
  int openBefore = CountOpenFiles();
  for (const Row& row : rows) {
    FrameBlock block({mxCreateString(row.name.c_str())});
    FailAllocationAfter(row.granted);
    SingleFileProject* project = block.create();
    FailAllocationAfter(-1);
    EXPECT_EQ(project, nullptr) << row.message;
    EXPECT_EQ(block.status(), row.message);
    EXPECT_EQ(CountOpenFiles(), openBefore) << "no file stays open: " << row.message;
  }
}

} // namespace
