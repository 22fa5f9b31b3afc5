// Shoulders out to infinity (-inf and inf as a trapezoid's outer corners): the views draw and
// probe them over the finite corners and a margin, at points a run can be given.
#include <gtest/gtest.h>

#include "ViewsFixture.h"

namespace {

const char* const Parameters = R"(["x.txt y.txt", "rules.txt"])";

/* x with shoulders both ways, finite corners from -2 to 2; y with one to inf, from 0 to 2;
 * no rule for x ok. */
std::string writeShoulders(const TempDir& dir) {
  dir.write("x.txt", "3\ncold -inf -inf -2 0\nok -2 0 0 2\nhot 0 2 inf inf\n");
  dir.write("y.txt", "2\nlow 0 0 1 2\nhigh 1 2 inf inf\n");
  dir.write("rules.txt", "2\ncold * 100\nhot low 0\nhot high 10\n");
  return dir.write("model.json", PointsModel("ChainVal", Parameters, {"x", "y"}, {{"0", "0"}}));
}

} // namespace

TEST(Shoulders, SurfaceSpansTheFiniteCornersAndATenthBeyondEachInfiniteOne) {
  TempDir dir;
  std::string model = writeShoulders(dir);
  HostResult surface = RunHost({"surface", model, "c", "--grid", "5"});
  ASSERT_EQ(surface.exitCode, 0) << surface.err;
  std::vector<std::vector<std::string>> rows = CsvRows(surface.out);
  ASSERT_EQ(rows.size(), 26u) << surface.out;
  EXPECT_EQ(rows[1], (std::vector<std::string>{"-2.4", "0", "100"})) << "x's span widened both ways, y's only above";
  EXPECT_EQ(rows[25], (std::vector<std::string>{"2.4", "2.2", "10"}));
  std::vector<std::vector<std::string>> points;
  std::vector<std::string> outputs;
  for (size_t r = 1; r < rows.size(); ++r)
    if (!rows[r][2].empty()) { /* a run stops where no rule fires */
      points.push_back({rows[r][0], rows[r][1]});
      outputs.push_back(rows[r][2]);
    }
  EXPECT_EQ(outputs, RunAtPoints(dir, "ChainVal", Parameters, {"x", "y"}, points));
}

TEST(Shoulders, CheckNamesAFiniteExamplePoint) {
  TempDir dir;
  std::string model = writeShoulders(dir);
  HostResult check = RunHost({"check", model});
  std::string said = check.out + check.err;
  EXPECT_NE(said.find("for example at x=0, y=0: that input would stop a run"), std::string::npos) << said;
  EXPECT_EQ(said.find("inf"), std::string::npos) << said;
  EXPECT_EQ(said.find("nan"), std::string::npos) << said;
}

TEST(Shoulders, TheRuleViewDrawsThemToTheFramesEdge) {
  TempDir dir;
  std::string model = writeShoulders(dir);
  HostResult drawn = RunHost({"explain", model, "c", "-5", "7", "--plot", dir.file("rules.svg")});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  std::string picture = Slurp(dir.file("rules.svg"));
  for (const char* text : {">cold 1<", ">high 1<", ">-5<", ">output 100<"}) EXPECT_NE(picture.find(text), std::string::npos) << text;
}

TEST(Shoulders, APartitionWithoutAFiniteCornerHasNoSpanToDraw) {
  TempDir dir;
  writeShoulders(dir);
  dir.write("x.txt", "1\nany -inf -inf inf inf\n");
  dir.write("rules.txt", "2\nany * 5\n");
  HostResult surface = RunHost({"surface", dir.file("model.json"), "c"});
  EXPECT_EQ(surface.exitCode, 2);
  EXPECT_NE(surface.err.find("x: its partition has no finite span to draw"), std::string::npos) << surface.err;
  EXPECT_EQ(RunHost({"surface", dir.file("model.json"), "c", "--range", "x=-1:1", "--grid", "3"}).exitCode, 0);
}
