// The Crispex block through the host: defuzzification of a SymbolicSignal, its messages and
// its resources.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Neighbouring terms cross at 0.5, so 3 is half low and half medium, while 5 and 10 belong to one
// term each. Values below 0 have no grade at all, which the test without an active rule uses.
const char* const Level = "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n";

/* Gradex over level.txt feeding Crispex with the given parameters (a JSON list's inside). */
std::string crispexModel(const std::string& parameters, const std::string& source = "[3, 10, 5]") {
  // Gradex reads level.txt whatever the parameters of Crispex are. A test can therefore give
  // Crispex another file, good or bad, while the grades it receives stay the same. The csv columns
  // are step, time and c.
  return R"({"steps": 3, "blocks": [{"name": "x", "source": )" + source + R"(},
    {"name": "g", "sfunction": "Gradex", "parameters": ["level.txt"]},
    {"name": "c", "sfunction": "Crispex", "parameters": [)" + parameters + R"(]}],
    "lines": [["x", "g"], ["g", "c"]], "record": ["c"]})";
}

/* Crispex fed straight from a constant signal, which holds its values from before any start:
 * a last element of 0 names the entry of the Gradex block when there is one. */
std::string constantModel(const std::string& signal, bool withGradex = true) {
  // Without Gradex, both the block and the line that feeds it have to go, or the model would wire
  // a block that does not exist. The constant s feeds Crispex in both cases.
  std::string gradex = withGradex ? R"({"name": "g", "sfunction": "Gradex", "parameters": ["level.txt"]},)" : "";
  return R"({"steps": 1, "blocks": [{"name": "x", "source": [3]}, )" + gradex + R"(
    {"name": "s", "constant": )" + signal + R"(},
    {"name": "c", "sfunction": "Crispex", "parameters": ["level.txt", 0, 1]}],
    "lines": [)" + (withGradex ? R"(["x", "g"], )" : "") + R"(["s", "c"]], "record": ["c"]})";
}

void expectClean(const HostResult& result) {
  EXPECT_EQ(result.err.find("left"), std::string::npos) << result.err;
}

TEST(Crispex, DefuzzifiesTheGradesOfItsInput) {
  struct Row { const char* parameters; const char* out; };
  // At 3, method 0 weights the two centres equally: (0.5 * 1 + 0.5 * 5) / 1 = 3. The shuffled file
  // gives the same values because shapes are matched by name. Method 2.7 gives the left ends 0, 8
  // and 4 and not the right ends of method 3, so the fraction is dropped, not rounded. Method 3 at
  // 3 takes the right end of medium cut at 0.5: 8 - 0.5 * 2 = 7.
  const Row rows[] = {
      // 3 grades low and medium 0.5: kernel centres 1 and 5; 10 is high alone; 5 medium alone
      {R"("level.txt", 0, 1)", "0,0,3\n1,1,9\n2,2,5\n"},
      {R"("shuffled.txt", 0, 1)", "0,0,3\n1,1,9\n2,2,5\n"},
      {R"("level.txt", 2.7, 1)", "0,0,0\n1,1,8\n2,2,4\n"},
      {R"("level.txt", 3, 1)", "0,0,7\n1,1,10\n2,2,6\n"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    dir.write("level.txt", Level);
    dir.write("shuffled.txt", "3\nhigh 6 8 10 10\nlow 0 0 2 4\nmedium 2 4 6 8\n");
    HostResult result = RunModel(dir, crispexModel(row.parameters));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::string("step,time,c\n") + row.out) << row.parameters;
    expectClean(result);
  }
}

TEST(Crispex, ReportsEveryMessageAtStartOrAtTheFirstStep) {
  // csv: the lines written, none when sizing or the start fails, the header and one row when
  // the first step fails
  struct Row { std::string file; std::string parameters; std::string message; size_t csv; };
  const std::string longName(33, 'n');
  // An empty file means that d.txt is not written. The other bad files each break one rule: a
  // count that is no number, two terms for three grades, a third term announced but absent, a name
  // of 33 characters, a capital letter that makes another name, and a term given twice. Zero
  // points and 0.5 points have separate messages. Unknown methods, above or below the range, show
  // up at the first step, hence their 2 csv lines.
  const Row rows[] = {
      {"", R"(4, 0, 1)", "Parameter must be a string", 0},
      {"", R"("d.txt", "0", 1)", "Parameter must be a number", 0},
      {"", R"("d.txt", 0, "1")", "Parameter must be a number", 0},
      {"", R"("missing.txt", 0, 1)", "The file cannot be opened", 0},
      {"three\n", R"("d.txt", 0, 1)", "The file cannot be read", 0},
      {"2\nlow 0 0 2 4\nhigh 6 8 10 10\n", R"("d.txt", 0, 1)",
       "The number of symbols for the defuzzification file is not coherent with the inference result", 0},
      {"3\nlow 0 0 2 4\nmedium 2 4 6 8\n", R"("d.txt", 0, 1)", "The file cannot be read", 0},
      {"3\nlow 0 0 2 4\nmedium 2 4 6 8\n" + longName + " 6 8 10 10\n", R"("d.txt", 0, 1)",
       "Linguistic terms are limited to_X caracters", 0},
      {"3\nlow 0 0 2 4\nmedium 2 4 6 8\nHigh 6 8 10 10\n", R"("d.txt", 0, 1)",
       "One of the symbol in the defuzzification is not in the inference result", 0},
      {"3\nlow 0 0 2 4\nlow 2 4 6 8\nhigh 6 8 10 10\n", R"("d.txt", 0, 1)",
       "One of the symbol in the defuzzification is given more than once", 0},
      {Level, R"("d.txt", 4, 0)", "Number of points should not be null with this defuzzification method", 0},
      {Level, R"("d.txt", 5, 0.5)", "Number of points should not be below 1 with this defuzzification method", 0},
      {Level, R"("d.txt", 5, 1e300)", "Number of points too large for the range of the defuzzification terms", 0},
      {Level, R"("d.txt", 7, 1)", "Unknown defuzzification method", 2},
      {Level, R"("d.txt", -1, 1)", "Unknown defuzzification method", 2},
  };
  for (const Row& row : rows) {
    TempDir dir;
    dir.write("level.txt", Level);
    if (!row.file.empty()) dir.write("d.txt", row.file);
    HostResult result = RunModel(dir, crispexModel(row.parameters));
    EXPECT_EQ(result.exitCode, 1) << row.parameters << " " << row.file;
    EXPECT_EQ(result.err, "[Crispex] : " + row.message + "\n") << row.file;
    auto csv = ParseCsv(result.out);
    EXPECT_EQ(csv.size(), row.csv) << row.message;
    // Two lines mean that the run got as far as its first step; after a failed start there is no
    // row to look at.
    if (csv.size() == 2) {
      EXPECT_EQ(csv[1][2], "0") << "the step that fails writes 0.0";
    }
  }
}

TEST(Crispex, ReportsThatNoRuleIsActiveAtTheStepWhereEveryGradeIsZero) {
  for (const char* method : {"0", "1", "5"}) {
    TempDir dir;
    dir.write("level.txt", Level);
    // The input -1 lies left of low, which starts at 0, so the second step receives grades that
    // are all zero. The input 5 of the third step would be valid, but the run must have ended by
    // then.
    HostResult result = RunModel(dir, crispexModel(std::string(R"("level.txt", )") + method + ", 11", "[3, -1, 5]"));
    EXPECT_EQ(result.exitCode, 1) << method;
    EXPECT_EQ(result.err, "[Crispex] : The output cannot be computed - No rule is active.\n") << method;
    auto csv = ParseCsv(result.out);
    ASSERT_EQ(csv.size(), 3u) << "the run ends after the step that failed";
    EXPECT_EQ(csv[2][2], "0");
  }
}

TEST(Crispex, RefusesAnInputThatIsNotTheRegisteredSignal) {
  struct Row { const char* signal; bool withGradex; const char* message; };
  // A symbolic signal for level.txt holds three grades and one more element, so its width is 4.
  // The first row has the right width but no Gradex to register a partition; the other two have
  // the partition but are one element too short or too long.
  const Row rows[] = {
      {"[0.5, 0.5, 0, 0]", false, "Input 1 is not a symbolic signal: no partition is registered in this run"},
      {"[0.5, 0.5, 0]", true, "Input 1 is not a symbolic signal: its width is 3 where its partition needs 4"},
      {"[0.5, 0.5, 0, 0, 0]", true, "Input 1 is not a symbolic signal: its width is 5 where its partition needs 4"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    dir.write("level.txt", Level);
    HostResult result = RunModel(dir, constantModel(row.signal, row.withGradex));
    EXPECT_EQ(result.exitCode, 1) << row.signal;
    EXPECT_EQ(result.err, std::string("[Crispex] : ") + row.message + "\n") << row.signal;
  }
  TempDir dir;
  dir.write("level.txt", Level);
  // The control case: the right width with Gradex present is accepted, and the grades 0.5 and 0.5
  // give 3, as the input 3 does through Gradex.
  HostResult matching = RunModel(dir, constantModel("[0.5, 0.5, 0, 0]"));
  EXPECT_EQ(matching.exitCode, 0) << matching.err;
  EXPECT_EQ(matching.out, "step,time,c\n0,0,3\n");
}

TEST(Crispex, ReportsEveryAllocationFailure) {
  // Indexed by the number of allocations granted. The empty last entry is the run where all four
  // succeed, so a fifth allocation in Crispex would make that pass fail.
  const char* const messages[] = {
      "[Crispex] : Incorrect memory allocation when creating the project\n",
      "[Crispex] : Incorrect memory allocation in Initialisation\n",
      "[Crispex] : Incorrect memory allocation in InitPartition\n",
      "[Crispex] : Incorrect memory allocation in InitAttributes\n",
      "",
  };
  for (int granted = 0; granted < 5; ++granted) {
    TempDir dir;
    dir.write("level.txt", Level);
    std::string model = dir.write("model.json", crispexModel(R"("level.txt", 5, 11)"));
    HostResult result = RunHost({"--fail-allocation", "Crispex:" + std::to_string(granted), "run", model});
    EXPECT_EQ(result.err, messages[granted]) << granted;
    EXPECT_EQ(result.exitCode, granted < 4 ? 1 : 0) << granted;
    EXPECT_EQ(ParseCsv(result.out).size(), granted < 4 ? 0u : 4u) << "no step runs after a failed start";
  }
}

TEST(Crispex, SizesAsItsOwnRootLeavingNothingBehind) {
  TempDir dir;
  // Paths from dir.write are used, as the sizes command has no model beside the files.
  std::string level = dir.write("level.txt", Level), broken = dir.write("broken.txt", "none\n");
  HostResult sized = RunHost({"sizes", "Crispex", "[\"" + level + "\", 5, 101]"});
  EXPECT_EQ(sized.exitCode, 0) << sized.err;
  EXPECT_NE(sized.out.find(R"("inputs":[{"directFeedThrough":1,"width":-1}])"), std::string::npos) << sized.out;
  EXPECT_NE(sized.out.find(R"("outputs":[{"width":1}])"), std::string::npos) << sized.out;
  EXPECT_NE(sized.out.find(R"("userData":false)"), std::string::npos) << sized.out;
  expectClean(sized);
  // The exit codes tell who reports: 1 is a message of the block itself, as for the unreadable
  // file, and 2 is the host refusing the call, as for the missing parameter, with its own prefix
  // on the message. An empty file name is neither: the code is 0 and the outputs stay null.
  HostResult unreadable = RunHost({"sizes", "Crispex", "[\"" + broken + "\", 5, 101]"});
  EXPECT_EQ(unreadable.exitCode, 1);
  EXPECT_EQ(unreadable.err, "[Crispex] : The file cannot be read\n");
  HostResult empty = RunHost({"sizes", "Crispex", R"(["", 5, 101])"});
  EXPECT_EQ(empty.exitCode, 0) << "an empty file name gives no Project and no message";
  EXPECT_NE(empty.out.find(R"("outputs":null)"), std::string::npos) << empty.out;
  HostResult count = RunHost({"sizes", "Crispex", "[\"" + level + "\", 5]"});
  EXPECT_EQ(count.exitCode, 2) << "a wrong parameter count is the platform's to report";
  EXPECT_EQ(count.err, "trapeze: Crispex takes 3 parameter(s), 2 given\n");
  EXPECT_NE(count.out.find(R"("inputs":null)"), std::string::npos) << count.out;
}

}  // namespace
