// The Gradex block through the host: grades, registration, messages and resources.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Neighbouring terms overlap from 2 to 4 and from 6 to 8, where two grades share a value. "low"
// and "high" have a vertical outer edge at 0 and at 10.
const char* const Level = "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n";

// The default source has one value for each of the four steps: in an overlap, on the upper end,
// outside the range, and on the lower end.
std::string gradexModel(const std::string& file, const std::string& source = "[3, 10, -1, 0]") {
  return R"({"steps": 4, "blocks": [{"name": "x", "source": )" + source + R"(},
    {"name": "g", "sfunction": "Gradex", "parameters": [")" + file + R"("]}],
    "lines": [["x", "g"]], "record": ["g"]})";
}

void expectClean(const HostResult& result) {
  // The word is searched anywhere in the messages, so a new message that uses "left" in another
  // sense would fail these tests as well.
  EXPECT_EQ(result.err.find("left"), std::string::npos) << result.err;
}

TEST(Gradex, GradesCrispValuesAgainstEveryTerm) {
  TempDir dir;
  dir.write("level.txt", Level);
  HostResult result = RunModel(dir, gradexModel("level.txt"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // For 3, "low" falls from 2 to 4 and gives (4 - 3) / 2 = 0.5, and "medium" rises over the same
  // stretch to 0.5. The ends 10 and 0 still belong to their terms with grade 1, while -1 lies in
  // none and is graded 0 without an error. The last column is the block's number in the reference
  // table, 0 for the first one.
  EXPECT_EQ(result.out,
            "step,time,g[low],g[medium],g[high],g[index]\n"
            "0,0,0.5,0.5,0,0\n"
            "1,1,0,0,1,0\n"
            "2,2,0,0,0,0\n"
            "3,3,1,0,0,0\n");
  expectClean(result);
}

TEST(Gradex, TwoBlocksRegisterInStartOrderAndFreeTheTable) {
  TempDir dir;
  dir.write("level.txt", Level);
  // This partition leaves 2 to 8 uncovered, so the input 5 is in none of its terms, though it lies
  // on the plateau of "medium" in the other file.
  dir.write("gap.txt", "2\nlow 0 0 1 2\nhigh 8 9 10 10\n");
  HostResult result = RunModel(dir, R"({"steps": 1, "blocks": [{"name": "x", "source": [5]},
      {"name": "first", "sfunction": "Gradex", "parameters": ["level.txt"]},
      {"name": "second", "sfunction": "Gradex", "parameters": ["gap.txt"]}],
    "lines": [["x", "first"], ["x", "second"]], "record": ["first", "second"]})");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  auto rows = ParseCsv(result.out);
  ASSERT_EQ(rows.size(), 2u);
  // The cells are step, time, three grades and index 0 of "first", then two grades and index 1 of
  // "second".
  EXPECT_EQ(rows[1], (std::vector<std::string>{"0", "0", "0", "1", "0", "0", "0", "0", "1"}))
      << "ReferenceIndex 0 and 1; a value in the gap grades 0 everywhere";
  expectClean(result);
}

TEST(Gradex, ReportsEachFaultOfItsFile) {
  struct Row { std::string contents; std::string message; };
  // The rows are an empty file, a count of four terms with only one given, and a name of 33
  // characters, which is too long.
  const Row rows[] = {
      {"", "[Gradex] : The file cannot be read\n"},
      {"4\nlow 0 0 2 4\n", "[Gradex] : The file cannot be read\n"},
      {"1\n" + std::string(33, 'x') + " 0 0 2 4\n", "[Gradex] : Linguistic terms are limited to_X caracters\n"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    dir.write("p.txt", row.contents);
    HostResult result = RunModel(dir, gradexModel("p.txt"));
    EXPECT_EQ(result.exitCode, 1) << row.contents;
    EXPECT_EQ(result.err, row.message) << row.contents;
  }
  TempDir dir;
  HostResult missing = RunModel(dir, gradexModel("missing.txt"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "[Gradex] : The file cannot be opened\n");
}

TEST(Gradex, ReportsEveryAllocationFailure) {
  // The order is that in which the block asks for memory: entry n is the message when n
  // allocations succeed and the next one fails. Adding, removing or moving an allocation in the
  // block shifts this table and the bound of the loop below.
  const char* const messages[] = {
      "[Gradex] : Incorrect memory allocation when creating the project\n",
      "[Gradex] : Incorrect memory allocation in Initialisation\n",
      "[Gradex] : Incorrect memory allocation in InitPartition - table reference\n",
      "[Gradex] : Incorrect memory allocation in InitPartition\n",
      "[Gradex] : Incorrect memory allocation in InitPartition - reference\n",
      "[Gradex] : Incorrect memory allocation in fuzzification\n",
  };
  for (int granted = 0; granted < 6; ++granted) {
    TempDir dir;
    dir.write("level.txt", Level);
    std::string model = dir.write("model.json", gradexModel("level.txt"));
    // The number after the colon is how many allocations are granted, so 0 makes the very first
    // one fail.
    HostResult result = RunHost({"--fail-allocation", "Gradex:" + std::to_string(granted), "run", model});
    EXPECT_EQ(result.exitCode, 1) << granted;
    EXPECT_EQ(result.err, messages[granted]);
    EXPECT_EQ(ParseCsv(result.out).size(), 0u) << "no step runs after a failed start";
  }
}

TEST(Gradex, RefusesAParameterOfTheWrongClassOrCount) {
  TempDir dir;
  // A wrong class is found by the block, which gives its own message and exit code 1. A wrong
  // count is found by the host, which answers 2 and still prints the sizes, with the inputs unset.
  HostResult number = RunModel(dir, R"({"steps": 1, "blocks": [{"name": "x", "constant": 1},
      {"name": "g", "sfunction": "Gradex", "parameters": [4]}], "lines": [["x", "g"]]})");
  EXPECT_EQ(number.exitCode, 1);
  EXPECT_EQ(number.err, "[Gradex] : Parameter must be a string\n");
  HostResult count = RunHost({"sizes", "Gradex", R"(["a", "b"])"});
  EXPECT_EQ(count.exitCode, 2) << "the block itself reports nothing, the platform does";
  EXPECT_EQ(count.err, "trapeze: Gradex takes 1 parameter(s), 2 given\n");
  EXPECT_NE(count.out.find(R"("inputs":null)"), std::string::npos) << count.out;
}

TEST(Gradex, SizesAsItsOwnRootLeavingNothingBehind) {
  TempDir dir;
  std::string level = dir.write("level.txt", Level), broken = dir.write("broken.txt", "none\n");
  // There is no model here, so the file is given by its full path. The width 4 is the three terms
  // plus the index, and the sample time -1 is the S-function convention for inheriting it.
  HostResult sized = RunHost({"sizes", "Gradex", "[\"" + level + "\"]"});
  EXPECT_EQ(sized.exitCode, 0) << sized.err;
  EXPECT_NE(sized.out.find(R"("outputs":[{"width":4}])"), std::string::npos) << sized.out;
  EXPECT_NE(sized.out.find(R"("userData":false)"), std::string::npos) << sized.out;
  EXPECT_NE(sized.out.find(R"("sampleTimes":[[-1.0,0.0]])"), std::string::npos) << sized.out;
  expectClean(sized);
  // "none" opens but has no count to read, so the failure comes after the file was opened.
  HostResult unreadable = RunHost({"sizes", "Gradex", "[\"" + broken + "\"]"});
  EXPECT_EQ(unreadable.exitCode, 1);
  EXPECT_EQ(unreadable.err, "[Gradex] : The file cannot be read\n") << "the file is closed once, by the read";
  EXPECT_NE(unreadable.out.find(R"("userData":false)"), std::string::npos) << unreadable.out;
  HostResult empty = RunHost({"sizes", "Gradex", R"([""])"});
  EXPECT_EQ(empty.exitCode, 0) << "an empty file name gives no Project and no message";
  EXPECT_NE(empty.out.find(R"("outputs":null)"), std::string::npos) << empty.out;
}

TEST(Gradex, ReleasesItsProjectWhenAnotherBlockStopsTheRunFirst) {
  TempDir dir;
  dir.write("level.txt", Level);
  dir.write("broken.txt", "2\nlow 0 0 2 4\n");
  // "broken" announces two terms and gives one. It is listed before "fine", so the run stops while
  // "fine" has no fault of its own, and the exact comparison of the messages would show anything
  // reported about it.
  HostResult result = RunModel(dir, R"({"steps": 1, "blocks": [{"name": "x", "source": [5]},
      {"name": "broken", "sfunction": "Gradex", "parameters": ["broken.txt"]},
      {"name": "fine", "sfunction": "Gradex", "parameters": ["level.txt"]}],
    "lines": [["x", "broken"], ["x", "fine"]], "record": ["fine"]})");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "[Gradex] : The file cannot be read\n") << "never started, still closed and freed";
}

TEST(Gradex, RefusesTheRegistrationPastTheTablesLastEntry) {
  TempDir dir;
  dir.write("level.txt", Level);
  std::string blocks = R"({"name": "x", "source": [5]})", lines;
  // The bound is inclusive: g0 to g200 are 201 blocks, one more than the table's 200 entries, so
  // the first 200 register and the last is refused.
  for (int i = 0; i <= 200; ++i) {
    blocks += R"(, {"name": "g)" + std::to_string(i) + R"(", "sfunction": "Gradex", "parameters": ["level.txt"]})";
    // A line needs a comma only from the second on, while each block above starts with one because
    // "x" is already in the list.
    lines += std::string(i ? ", " : "") + R"(["x", "g)" + std::to_string(i) + "\"]";
  }
  HostResult result = RunModel(dir, R"({"steps": 1, "blocks": [)" + blocks + R"(], "lines": [)" + lines + "]}");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "[Gradex] : The reference table is full: 200 entries are registered in this run\n");
}

} // namespace
