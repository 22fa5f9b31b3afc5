// GradexHi and GradexLo through the host: a TrapezoidSignal graded against every term.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

namespace {

// The first line holds the number of terms, then each line a name and four ascending abscissae.
// Low and medium cross at x = 3 with grade 0.5, and high ends in a vertical edge at 10.
const char* const Level = "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n";

// One step with one trapezoid is enough here, as the callers look for errors and not for grades.
// The file name is inserted between quotes and so must need no JSON escaping.
std::string GradeModel(const std::string& block, const std::string& file) {
  return R"({"steps": 1, "blocks": [{"name": "x", "source": [[1, 2, 2, 3]]},
    {"name": "g", "sfunction": ")" + block + R"(", "parameters": [")" + file + R"("]}],
    "lines": [["x", "g"]], "record": ["g"]})";
}

TEST(GradexHiAndLo, GradeEachNumberByOverlapAndByInclusion) {
  // Both blocks load the same file and read the same signal, so each output row shows the two
  // gradings of one number side by side.
  TempDir dir;
  dir.write("level.txt", Level);
  HostResult result = RunModel(dir, R"({"steps": 4, "blocks": [
      {"name": "x", "source": [[1, 2, 2, 3], [3, 3, 3, 3], [4, 5, 5, 7], [10, 10, 10, 10]]},
      {"name": "hi", "sfunction": "GradexHi", "parameters": ["level.txt"]},
      {"name": "lo", "sfunction": "GradexLo", "parameters": ["level.txt"]}],
    "lines": [["x", "hi"], ["x", "lo"]], "record": ["hi", "lo"]})");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  auto rows = ParseCsv(result.out);
  ASSERT_EQ(rows.size(), 5u) << result.out;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"step", "time", "hi[low]", "hi[medium]", "hi[high]", "hi[index]",
                                               "lo[low]", "lo[medium]", "lo[high]", "lo[index]"}));
  // For (1, 2, 2, 3), the falling edge 3 - x meets medium's rising edge (x - 2) / 2 at 8/3, an
  // overlap of 1/3. Its complement x - 2 meets low's falling edge (4 - x) / 2 at the same
  // abscissa, an inclusion of 2/3. The fourth and eighth columns are the index each block outputs
  // after its three grades.
  const double expected[4][8] = {
      {1, 1.0 / 3, 0, 0, 2.0 / 3, 0, 0, 1},  // ReferenceIndex 0 and 1 in start order
      {0.5, 0.5, 0, 0, 0.5, 0.5, 0, 1},      // crisp: the ordinary grades of 3
      {0, 1, 0.25, 0, 0, 0.75, 0, 1},
      {0, 0, 1, 0, 0, 0, 1, 1},              // crisp on the vertical right edge of high
  };
  // Row 0 is the heading and the first two columns are step and time, hence the offsets of 1 and
  // 2.
  for (int step = 0; step < 4; ++step)
    for (int column = 0; column < 8; ++column)
      EXPECT_NEAR(std::stod(rows[step + 1][column + 2]), expected[step][column], 1e-15)
          << "step " << step << ", " << rows[0][column + 2];
  EXPECT_EQ(result.err, "");
}

TEST(GradexHiAndLo, TakeAFourWideInputAndNameThemselvesInEveryMessage) {
  TempDir dir;
  std::string level = dir.write("level.txt", Level);
  // A name of 33 characters is too long for the reader, which must refuse it with the second
  // message below.
  dir.write("long.txt", "1\n" + std::string(33, 'x') + " 0 0 2 4\n");
  for (std::string block : {"GradexHi", "GradexLo"}) {
    HostResult sized = RunHost({"sizes", block, "[\"" + level + "\"]"});
    EXPECT_EQ(sized.exitCode, 0) << sized.err;
    EXPECT_NE(sized.out.find(R"("inputs":[{"directFeedThrough":1,"width":4}])"), std::string::npos) << sized.out;
    // Four outputs are the three grades of level.txt plus the index, so this width follows the
    // term count of the file.
    EXPECT_NE(sized.out.find(R"("outputs":[{"width":4}])"), std::string::npos) << sized.out;
    EXPECT_NE(sized.out.find(R"("userData":false)"), std::string::npos) << sized.out;
    struct Row { std::string file, message; };
    const Row rows[] = {{"missing.txt", "The file cannot be opened"},
                        {"long.txt", "Linguistic terms are limited to_X caracters"}};
    for (const Row& row : rows) {
      HostResult result = RunModel(dir, GradeModel(block, row.file));
      EXPECT_EQ(result.exitCode, 1) << block << " " << row.file;
      EXPECT_EQ(result.err, "[" + block + "] : " + row.message + "\n");
    }
    // A number where the file name belongs is refused before any file is involved.
    HostResult number = RunHost({"sizes", block, "[4]"});
    EXPECT_EQ(number.err, "[" + block + "] : Parameter must be a string\n");
  }
}

TEST(GradexHiAndLo, ReportEveryAllocationFailureOfTheirPartition) {
  // The texts stand in the order of the allocations: the position of a text is the number of
  // allocations granted before the one that fails. With 2 granted the third fails and the table
  // reference message is due, so an allocation added or moved in the block shifts this list.
  const char* const texts[] = {
      "Incorrect memory allocation when creating the project",
      "Incorrect memory allocation in Initialisation",
      "Incorrect memory allocation in InitPartition - table reference",
      "Incorrect memory allocation in InitPartition",
      "Incorrect memory allocation in InitPartition - reference",
      "Incorrect memory allocation in fuzzification",
  };
  for (std::string block : {"GradexHi", "GradexLo"})
    for (int granted = 0; granted < 6; ++granted) {
      TempDir dir;
      dir.write("level.txt", Level);
      std::string model = dir.write("model.json", GradeModel(block, "level.txt"));
      // The failure option has to come before the run command, so the test writes the model file
      // and calls the host itself.
      HostResult result = RunHost({"--fail-allocation", block + ":" + std::to_string(granted), "run", model});
      EXPECT_EQ(result.exitCode, 1) << block << " " << granted;
      EXPECT_EQ(result.err, "[" + block + "] : " + texts[granted] + "\n");
    }
}

}  // namespace
