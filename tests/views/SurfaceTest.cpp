// trapeze surface: a controller block's output over a grid of its inputs, every point what
// the block computes in a run, gaps where no rule fires, the others inputs held.
#include <gtest/gtest.h>

#include "ViewsFixture.h"

namespace {

// One parameter list serves both the surface and the runs it is compared with, so a difference in
// the outputs can only come from how the block was evaluated. The file names are bare, so a test
// using this list calls copyTank first to put the files beside the model.
const char* const TankParameters = R"(["error.txt change.txt", "rules.txt", -1, 1, 1, "move.txt", 5, 241])";

// The four names match those in TankParameters. Copying them into the test's own folder lets the
// model find them by bare name and keeps the example's files out of reach of what a test writes.
void copyTank(const TempDir& dir) {
  for (const char* name : {"error.txt", "change.txt", "rules.txt", "move.txt"})
    dir.write(name, Slurp(SourcePath(std::string("examples/tank/") + name)));
}

/* The points of a surface CSV (its first columns) and its outputs (its last). */
void splitSurface(const std::string& csv, std::vector<std::vector<std::string>>& points, std::vector<std::string>& outputs) {
  // Row 0 is the header, so the loop starts at 1. Rows are appended without clearing the vectors,
  // so callers pass empty ones; points[i] and outputs[i] then belong together.
  std::vector<std::vector<std::string>> rows = CsvRows(csv);
  for (size_t r = 1; r < rows.size(); ++r) {
    // An empty last field survives CsvRows, so a gap arrives here as an empty string and the two
    // vectors stay the same length.
    outputs.push_back(rows[r].back());
    points.push_back(std::vector<std::string>(rows[r].begin(), rows[r].end() - 1));
  }
}

} // namespace

// Surface and run are compared as text, number for number, with no tolerance: the points printed
// by the surface are fed back as source values, one a step, and the block's recorded column must
// match the surface's last column.
TEST(Surface, EveryPointIsWhatTheBlockComputesInARun) {
  TempDir dir;
  copyTank(dir);
  // The sources hold one point, 0 and 0, which merely makes the model complete; the surface takes
  // its inputs from its own grid, as the corner points checked below show.
  std::string model = dir.write("model.json", PointsModel("ChainSet", TankParameters, {"error", "change"}, {{"0", "0"}}));
  HostResult surface = RunHost({"surface", model, "c", "--grid", "7"});
  ASSERT_EQ(surface.exitCode, 0) << surface.err;
  EXPECT_EQ(surface.err, "");
  std::vector<std::vector<std::string>> points;
  std::vector<std::string> outputs;
  splitSurface(surface.out, points, outputs);
  EXPECT_EQ(CsvRows(surface.out)[0], (std::vector<std::string>{"error", "change", "c"}));
  // Seven points on each of two axes make 49. The span from -10 to 10 has six steps of 20/6, so
  // the second point lies at -10 + 3.33, the -6.666666666666666 expected below.
  ASSERT_EQ(points.size(), 49u);
  EXPECT_EQ(points.front(), (std::vector<std::string>{"-10", "-10"})) << "from the smallest start of the terms";
  EXPECT_EQ(points.back(), (std::vector<std::string>{"10", "10"})) << "to the largest end";
  EXPECT_EQ(points[1], (std::vector<std::string>{"-10", "-6.666666666666666"})) << "the second input changes fastest";
  EXPECT_EQ(outputs, RunAtPoints(dir, "ChainSet", TankParameters, {"error", "change"}, points));
}

// With --grid 6 the x axis runs from 0 to 5 in steps of 1. At x=2 the term low has just fallen to
// zero and at x=3 high has not yet risen, so those two columns have no firing rule: 2 times 6
// values of y gives the 12 of 36 points in the message. The exit code stays 0.
TEST(Surface, NoRuleFiringLeavesTheOutputEmptyAndIsCountedNotAFailure) {
  TempDir dir;
  WriteGappedController(dir);
  std::string parameters = R"(["x.txt y.txt", "gapped.txt"])";
  std::string model = dir.write("model.json", PointsModel("ChainVal", parameters, {"x", "y"}, {{"0", "0"}}));
  HostResult surface = RunHost({"surface", model, "c", "--grid", "6", "--plot", dir.file("gaps.png")});
  ASSERT_EQ(surface.exitCode, 0) << surface.err;
  EXPECT_EQ(surface.err, "trapeze: surface: c: no rule fires at 12 of 36 points, for example at x=2, y=0\n");
  std::vector<std::vector<std::string>> points;
  std::vector<std::string> outputs;
  splitSurface(surface.out, points, outputs);
  ASSERT_EQ(points.size(), 36u);
  for (size_t p = 0; p < points.size(); ++p) {
    // Comparing text works because the steps are whole numbers, printed as "2" and "3". Another
    // grid size would need another test for the gap.
    bool gap = points[p][0] == "2" || points[p][0] == "3";
    EXPECT_EQ(outputs[p].empty(), gap) << points[p][0] << "," << points[p][1];
    if (!gap) {
      // Each point gets a run of its own, and gaps are left out because a run stops where no rule
      // fires.
      EXPECT_EQ(outputs[p], RunAtPoints(dir, "ChainVal", parameters, {"x", "y"}, {points[p]})[0]);
    }
  }
  // A PNG file starts with one byte outside ASCII followed by the letters PNG, so the check skips
  // that byte.
  EXPECT_EQ(Slurp(dir.file("gaps.png")).substr(1, 3), "PNG");
}

// Sixty steps over 0 to 5 put x=2 at index 24 and x=3 at index 36. The 13 columns from 24 to 36
// have no firing rule, and 13 times 61 values of y gives the 793 gaps of 3721 points.
TEST(Surface, AnyThreadsGiveTheSameSurfaceAndAMaximumWithNoRuleFiringIsAGap) {
  TempDir dir;
  WriteGappedController(dir);
  dir.write("rules.txt", "2 2\nlow small shut\nlow large open 0.5\nhigh * open\n");
  dir.write("valve.txt", "2\nshut 0 0 10 40\nopen 30 60 60 100\n");
  for (const char* method : {"5", "2"}) { /* centre of gravity; smallest of maxima, which has a value where none fires */
    std::string parameters = std::string(R"(["x.txt y.txt", "rules.txt", -1, 1, 1, "valve.txt", )") + method + ", 101]";
    std::string model = dir.write("model.json", PointsModel("ChainSet", parameters, {"x", "y"}, {{"0", "0"}}));
    HostResult one = RunHost({"surface", model, "c", "--grid", "61", "--threads", "1"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    // Both methods must report the same count: a gap is decided by whether a rule fires, not by
    // whether the defuzzification returns a number.
    EXPECT_EQ(one.err, "trapeze: surface: c: no rule fires at 793 of 3721 points, for example at x=2, y=0\n") << method;
    // The single-thread output is the reference. The 61 values of an axis do not divide evenly by
    // 3 or by 8, so the comparison also covers shares of unequal size.
    for (const char* threads : {"3", "8"}) {
      HostResult many = RunHost({"surface", model, "c", "--grid", "61", "--threads", threads});
      EXPECT_EQ(many.out, one.out) << "method " << method << " on " << threads << " threads";
    }
    std::vector<std::vector<std::string>> points;
    std::vector<std::string> outputs;
    splitSurface(one.out, points, outputs);
    // Running the model at each of 3721 points would be slow, so 39 are sampled. As 97 is no
    // multiple of the 61 points in a column, the samples move along both axes instead of staying
    // at one y.
    for (size_t p = 0; p < points.size(); p += 97) {
      if (outputs[p].empty()) continue;
      EXPECT_EQ(outputs[p], RunAtPoints(dir, "ChainSet", parameters, {"x", "y"}, {points[p]})[0]);
    }
  }
}

// Three points over 0 to 5 are 0, 2.5 and 5. The middle one falls between the two terms, so its
// row is "2.5," with nothing after the comma, while the ends give the conclusions 1 and 4.
TEST(Surface, OneInputGivesACurveAndTheOthersAreHeldWhereAsked) {
  TempDir dir;
  WriteGappedController(dir);
  dir.write("one.txt", "1\nlow 1\nhigh 4\n");
  std::string one = dir.write("one.json", PointsModel("ChainVal", R"(["x.txt", "one.txt"])", {"x"}, {{"0"}}));
  HostResult curve = RunHost({"surface", one, "c", "--grid", "3", "--plot", dir.file("curve.svg")});
  ASSERT_EQ(curve.exitCode, 0) << curve.err;
  EXPECT_EQ(curve.out, "x,c\n0,1\n2.5,\n5,4\n");
  EXPECT_NE(Slurp(dir.file("curve.svg")).find("<svg"), std::string::npos);
  dir.write("three.txt", "3\nlow small * 1\nlow large small 2\nhigh * large 4\n");
  std::string parameters = R"(["x.txt y.txt y.txt", "three.txt"])";
  std::string three = dir.write("three.json", PointsModel("ChainVal", parameters, {"x", "y", "z"}, {{"0", "0", "0"}}));
  // Inputs can be given by name or by number counted from 1: "--y 1" is the block's input x and
  // "3=2.5" holds z. The header therefore reads y, x, c, in the order of the axes and not of the
  // block's inputs.
  HostResult held = RunHost({"surface", three, "c", "--x", "y", "--y", "1", "--grid", "3", "--at", "3=2.5"});
  ASSERT_EQ(held.exitCode, 0) << held.err;
  EXPECT_EQ(CsvRows(held.out)[0], (std::vector<std::string>{"y", "x", "c"}));
  // The last row has both axes at their ends, y=10 and x=5. RunAtPoints takes the values in the
  // block's order, hence 5, 10, 2.5.
  EXPECT_EQ(CsvRows(held.out).back().back(), RunAtPoints(dir, "ChainVal", parameters, {"x", "y", "z"}, {{"5", "10", "2.5"}})[0]);
  HostResult middle = RunHost({"surface", three, "c", "--grid", "2"});
  ASSERT_EQ(middle.exitCode, 0) << middle.err;
  EXPECT_EQ(CsvRows(middle.out)[1].back(), RunAtPoints(dir, "ChainVal", parameters, {"x", "y", "z"}, {{"0", "0", "5"}})[0])
      << "z held at the middle of its span";
}

/* A two-input block with one input held by --at gives a curve over the other, the values
 * of the surface there; --range sets an axis's span in place of its partition's. */
TEST(Surface, AHeldInputGivesACurveAndARangeSetsAnAxis) {
  TempDir dir;
  copyTank(dir);
  std::string model = dir.write("model.json", PointsModel("ChainSet", TankParameters, {"error", "change"}, {{"0", "0"}}));
  HostResult curve = RunHost({"surface", model, "c", "--at", "change=0.05", "--grid", "5"});
  ASSERT_EQ(curve.exitCode, 0) << curve.err;
  EXPECT_EQ(CsvRows(curve.out)[0], (std::vector<std::string>{"error", "c"}));
  // The change axis starts at 0.05, the value the curve holds, and error is given the span its
  // partition has anyway, so both commands visit the same five errors. The option is written once
  // with a space and once with '=' to cover both forms.
  HostResult surface = RunHost({"surface", model, "c", "--range", "change=0.05:1", "--range=error=-10:10", "--grid", "5"});
  ASSERT_EQ(surface.exitCode, 0) << surface.err;
  std::vector<std::vector<std::string>> points, curvePoints;
  std::vector<std::string> outputs, curveOutputs;
  splitSurface(surface.out, points, outputs);
  splitSurface(curve.out, curvePoints, curveOutputs);
  ASSERT_EQ(points.size(), 25u);
  // The second input changes fastest, so with five points an axis every fifth row, 0, 5, 10, 15
  // and 20, is the start of a new error with change at its low end.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(points[i * 5], (std::vector<std::string>{curvePoints[i][0], "0.05"})) << "the range starts at its LOW";
    EXPECT_EQ(outputs[i * 5], curveOutputs[i]);
  }
  EXPECT_EQ(points.back()[1], "1") << "and ends at its HIGH";
}

TEST(Surface, RefusesWhatCannotBeDrawn) {
  TempDir dir;
  WriteGappedController(dir);
  std::string model = dir.write("model.json", PointsModel("ChainVal", R"(["x.txt y.txt", "gapped.txt"])", {"x", "y"}, {{"0", "0"}}));
  // Problems with the options themselves are followed by the usage text. Refusals that depend on
  // the block, its inputs or the named files are expected without it.
  auto usage = [](const std::string& problem) {
    return "trapeze: surface: " + problem + "\nusage: trapeze surface MODEL.json BLOCK [--x INPUT] [--y INPUT] [--grid N] "
           "[--range INPUT=LOW:HIGH]... [--at INPUT=VALUE]... [-o SURFACE.csv] [--plot SURFACE.png|.svg] [--threads N]\nsee 'trapeze help surface'\n";
  };
  const std::string badGrid =
      usage("takes --grid N, N a whole number from 2 to 1001, --threads N, N from 1 to 1024, and files for -o and --plot");
  // The words go after "surface MODEL c", and the message is the whole of the error output, so a
  // changed wording or an extra line fails the case.
  struct Case {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"--grid", "1"}, badGrid},
      {{"--grid", "1002"}, badGrid},
      {{"--grid", "4x"}, badGrid},
      {{"--threads", "0"}, badGrid},
      {{"--threads", "many"}, badGrid},
      {{"--colour", "red"}, usage("unknown option --colour")},
      {{"--x"}, usage("--x needs a value")},
      {{"--x", "z"}, "trapeze: surface: c has no input z\n"},
      {{"--x", "3"}, "trapeze: surface: c has no input 3\n"},
      {{"--x", "y", "--y", "2"}, "trapeze: surface: --x and --y name one input, y\n"},
      {{"--at", "x=1"}, "trapeze: surface: --at x=1: that input is on an axis\n"},
      {{"--range", "x=1:0"}, "trapeze: surface: --range takes INPUT=LOW:HIGH, INPUT an input of c, LOW below HIGH, both finite, not x=1:0\n"},
      {{"--range", "x=0:inf"}, "trapeze: surface: --range takes INPUT=LOW:HIGH, INPUT an input of c, LOW below HIGH, both finite, not x=0:inf\n"},
      {{"--at", "y=1", "--range", "y=0:1"}, "trapeze: surface: --range y=0:1: that input is not on an axis\n"},
      {{"--at", "z=1"}, "trapeze: surface: --at takes INPUT=VALUE, INPUT an input of c, VALUE a finite number, not z=1\n"},
      {{"--at", "y=inf"}, "trapeze: surface: --at takes INPUT=VALUE, INPUT an input of c, VALUE a finite number, not y=inf\n"},
      {{"--plot", dir.file("s.gif")}, "trapeze: surface: " + dir.file("s.gif") + ": a picture is a .png or .svg file\n"},
      {{"-o", dir.file("x.txt")}, "trapeze: surface: " + dir.file("x.txt") + ": is the data file x.txt of blocks[2] \"c\"; an output never overwrites an input\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"surface", model, "c"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    HostResult result = RunHost(words);
    // Exit code 2 marks a request that is refused before anything is evaluated, which is why the
    // output must be empty, without even a header.
    EXPECT_EQ(result.exitCode, 2) << c.message;
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
  }
  // PointsModel lists the sources before the controller, so x is blocks[0], y is blocks[1] and c
  // is blocks[2], the indexes these messages quote.
  HostResult source = RunHost({"surface", model, "x"});
  EXPECT_EQ(source.err, "trapeze: surface: blocks[0] \"x\": surface evaluates a ChainSet or ChainVal block\n");
}

// The parameters are those of the tank with method 6 in place of 5, which the block does not know.
// The block's own message comes first, then the command's line with the point reached, here the
// first of the grid. The code is 1, not the 2 of a refused request, and the header is already
// written.
TEST(Surface, ABlockErrorStopsItWithThePoint) {
  TempDir dir;
  copyTank(dir);
  std::string parameters = R"(["error.txt change.txt", "rules.txt", -1, 1, 1, "move.txt", 6, 241])";
  std::string model = dir.write("model.json", PointsModel("ChainSet", parameters, {"error", "change"}, {{"0", "0"}}));
  HostResult surface = RunHost({"surface", model, "c", "--grid", "3"});
  EXPECT_EQ(surface.exitCode, 1);
  EXPECT_EQ(surface.err, "[ChainSet] : Unknown defuzzification method\ntrapeze: surface: c failed at error=-10, change=-10\n");
  EXPECT_EQ(surface.out, "error,change,c\n");
}

TEST(Surface, GridPointsOfTheWidestPartitionsAreFiniteAndCheckWalksTheSame) {
  /* the span, 3.4e308, overflows; every point lies on it all the same */
  TempDir dir;
  // The terms overlap from -1e308 to 1e308 and together cover the whole span, so a rule fires
  // everywhere and the empty output expected from check holds.
  dir.write("x.txt", "2\nlow -1.7e308 -1.7e308 0 1e308\nhigh -1e308 0 1.7e308 1.7e308\n");
  dir.write("rules.txt", "1\nlow 1\nhigh 3\n");
  std::string parameters = R"(["x.txt", "rules.txt"])";
  std::string model = dir.write("model.json", PointsModel("ChainVal", parameters, {"x"}, {{"0"}}));
  HostResult surface = RunHost({"surface", model, "c", "--grid", "5"});
  ASSERT_EQ(surface.exitCode, 0) << surface.err;
  EXPECT_EQ(surface.err, "");
  std::vector<std::vector<std::string>> points;
  std::vector<std::string> outputs;
  splitSurface(surface.out, points, outputs);
  // A step computed as high minus low would be infinite, since a double ends near 1.8e308. The
  // expected points are the ends, the middle and the quarters, for example half of -1.7e308 for
  // the second.
  EXPECT_EQ(points, (std::vector<std::vector<std::string>>{
                        {"-1.7e+308"}, {"-8.499999999999999e+307"}, {"0"}, {"8.499999999999999e+307"}, {"1.7e+308"}}));
  EXPECT_EQ(outputs, RunAtPoints(dir, "ChainVal", parameters, {"x"}, points));
  HostResult check = RunHost({"check", model});
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out, "") << "a rule fires at every point of its grid";
}
