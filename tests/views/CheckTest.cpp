// trapeze check: each finding of the lint on a small fixture, in the compiler style, errors
// (what stops a block or changes what it computes) apart from warnings.
#include <gtest/gtest.h>

#include "ViewsFixture.h"

namespace {

// Writes small controllers to a temporary folder, runs the host's check command on them and
// compares exit code and printed findings with exact texts. A Fixture holds the texts of the four
// files and the block's parameters, check() turns one into files and a process run, and the tables
// of cases vary one part at a time from the defaults here. The expected texts list findings by
// file name, then by line, with a finding without a line first. Exit code 0 goes with no finding
// or warnings alone, 1 with at least one error, 2 with a command line or model that cannot be
// used.
const char* const X = "2\nlow 0 0 4 6\nhigh 4 6 10 10\n";
const char* const Y = "2\nsmall 0 0 4 6\nlarge 4 6 10 10\n";
// The first number is the count of premises per rule. Rule n stands on line n + 1 as long as each
// rule has its own line, which is how the expected line numbers below are found.
const char* const Sugeno = "2\nlow small 1\nlow large 2\nhigh small 3\nhigh large 4\n";
const char* const Mamdani = "2 2\nlow small slow\nlow large slow\nhigh small fast\nhigh large fast\n";
const char* const Shapes = "2\nslow 0 0 0 1\nfast 1 2 2 2\n";

// The defaults make a sound ChainVal controller, so a case that changes one member gets findings
// from that change alone. Names are shared between the texts: renaming a term in x or y without
// the rules adds findings of its own.
struct Fixture {
  std::string x = X, y = Y, rules = Sugeno, shapes = Shapes;
  std::string block = "ChainVal";
  std::string parameters = R"(["x.txt y.txt", "rules.txt"])";
};

// Runs the command from inside the folder with a relative model name, so that messages carry bare
// names such as x.txt:2 and can be compared whole. The shapes file is written for a ChainVal block
// too, whose parameters do not name it and which reports nothing about it.
HostResult check(const Fixture& fixture) {
  TempDir dir;
  dir.write("x.txt", fixture.x);
  dir.write("y.txt", fixture.y);
  dir.write("rules.txt", fixture.rules);
  dir.write("shapes.txt", fixture.shapes);
  dir.write("model.json", PointsModel(fixture.block, fixture.parameters, {"x", "y"}, {{"0", "0"}}));
  return RunHostIn(dir.path, "", {"check", "model.json"});
}

// method and points are spliced unquoted into the JSON parameters, so they must be JSON numbers:
// "1e9" arrives as a number and "0" as zero. The other parameters stay fixed.
Fixture mamdani(const std::string& rules, const std::string& method = "1", const std::string& points = "101") {
  Fixture fixture;
  fixture.block = "ChainSet";
  fixture.rules = rules;
  fixture.parameters = R"(["x.txt y.txt", "rules.txt", -1, 1, 1, "shapes.txt", )" + method + ", " + points + "]";
  return fixture;
}

} // namespace

TEST(Check, ASoundControllerGivesNoFinding) {
  /* rules without weights whose next rule starts as "nan" or "inf" would be cut by a reader
   * that does not put back what a failed weight swallowed */
  Fixture named = mamdani("2 2\nnegative small slow\nnegative large slow\ninside small fast\ninside large fast\n");
  // The renamed terms must be in the partition as well, or the rules would be reported for unknown
  // names and the reading of weights would not be what is tested.
  named.x = "2\nnegative 0 0 4 6\ninside 4 6 10 10\n";
  for (const Fixture& fixture : {Fixture{}, mamdani(Mamdani), named}) {
    HostResult result = check(fixture);
    EXPECT_EQ(result.exitCode, 0) << fixture.block << result.err;
    EXPECT_EQ(result.out, "") << fixture.block;
  }
}

TEST(Check, EachFindingOnItsFixture) {
  struct Case {
    const char* what;
    Fixture fixture;
    std::string out;
    int exitCode;
  };
  // These two start from the ChainVal defaults and replace a single text; Mamdani cases go through
  // mamdani() instead, since the block and its parameters change with the rules.
  auto withX = [](const std::string& x) { Fixture f; f.x = x; return f; };
  auto withRules = [](const std::string& rules) { Fixture f; f.rules = rules; return f; };
  Fixture shapesOff = mamdani(Mamdani);
  shapesOff.shapes = "2\nslow 0 0 0 1\nquick 1 2 2 2\n";
  Case cases[] = {
      {"an unordered trapezoid", withX("2\nlow 0 3 2 6\nhigh 4 6 10 10\n"),
       "x.txt:2: error: term low: trapezoid not ordered (a <= b <= c <= d): 0 3 2 6\n", 1},
      {"a term of zero width, used by no rule", withX("3\nlow 0 0 4 6\nhigh 4 6 10 10\nspike 5 5 5 5\n"),
       "x.txt:4: warning: term spike has zero width: it grades 0 everywhere but at 5\n"
       "x.txt:4: warning: term spike is used by no rule of rules.txt\n", 0},
      {"a span where no term grades above 0", withX("2\nlow 0 0 1 2\nhigh 3 4 10 10\n"),
       "rules.txt:1: warning: no rule fires at 205 of 1681 grid points, for example at x=2, y=0: that input would stop a run\n"
       "x.txt:3: warning: no term has a grade above 0 between 2 and 3\n", 0},
      {"a term no rule uses", withRules("2\nlow small 1\nlow large 2\n* small 3\n"),
       "rules.txt:1: warning: no rule fires at 289 of 1681 grid points, for example at x=6, y=6: that input would stop a run\n"
       "x.txt:3: warning: term high is used by no rule of rules.txt\n", 0},
      {"rules past the table", withRules(std::string(Sugeno) + "low small 5\nhigh high 6\n"),
       "rules.txt:6: error: rule 5 and those after it are not read: the rule table holds 4 rules\n", 1},
      {"a repeated rule", withRules("2\nlow small 1\nlow small 1\nlow large 2\nhigh *  3\n"),
       "rules.txt:3: warning: rule 2 repeats rule 1\n", 0},
      {"Sugeno rules of equal premises", withRules("2\nlow small 1\nlow small 5\nlow large 2\nhigh * 3\n"),
       "rules.txt:3: warning: rule 2 has the premises of rule 1 with another conclusion\n", 0},
      {"a name no term has", withRules("2\nlow tiny 1\n"), "rules.txt:2: error: rule 1: tiny is no term of input 2 (y.txt)\n", 1},
      {"a conclusion the block reads as a number and a name", withRules("2\nlow small 1.5x\n"),
       "rules.txt:2: error: rule 2: x is no term of input 1 (x.txt)\n", 1},
      {"premises that are not the inputs", withRules("3\nlow small * 1\n"), "rules.txt:1: error: the rules have 3 premises, the block 2 inputs\n", 1},
      {"a weight of 0 and a repeated Mamdani rule", mamdani("2 2\nlow small slow 0\nlow large slow\nhigh * fast\nhigh * fast 1\n"),
       "rules.txt:2: warning: rule 1: a weight of 0 is taken as 1\n"
       "rules.txt:5: warning: rule 4 repeats rule 3\n", 0},
      {"a header that miscounts the conclusions", mamdani("2 3\nlow * slow\nhigh * fast\n"),
       "rules.txt:1: error: the header announces 3 conclusion symbols, the rules use 2\n"
       "y.txt:2: warning: term small is used by no rule of rules.txt\n"
       "y.txt:3: warning: term large is used by no rule of rules.txt\n", 1},
      {"shapes that are not the conclusions", shapesOff,
       "shapes.txt: error: the conclusion symbol fast of rules.txt has no shape here\n"
       "shapes.txt:3: error: quick is no conclusion symbol of rules.txt\n", 1},
      {"a method the block refuses", mamdani(Mamdani, "6"),
       "model.json: error: blocks[2] \"c\": method 6 is no defuzzification method (0 to 5): the block stops at its first step\n", 1},
      {"no points", mamdani(Mamdani, "0", "0"), "model.json: error: blocks[2] \"c\": the number of points is 0: the block stops at its start\n", 1},
      {"a centre of gravity of seconds a step", mamdani(Mamdani, "5", "1e9"),
       "model.json: warning: blocks[2] \"c\": 1e+09 points of 2 conclusion shapes: each step grades 2e+09 trapezoids, "
       "seconds at least\n", 0},
  };
  for (const Case& c : cases) {
    // Output is compared whole, so a case also fails on a finding too many, for instance when a
    // new lint rule speaks up on an old fixture.
    HostResult result = check(c.fixture);
    EXPECT_EQ(result.out, c.out) << c.what << "\n" << result.err;
    EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
  }
}

// The same controller split over separate blocks. EntailSet names only its rules file, so the
// terms of its premises are known only by following the lines back: gx feeds port 1 with the terms
// of x.txt, gy port 2 with those of y.txt. The shapes of Crispex are likewise matched with the
// conclusions of the rules upstream.
TEST(Check, FollowsTheSymbolicSignalsOfAChainOfBlocks) {
  TempDir dir;
  dir.write("x.txt", X);
  dir.write("y.txt", Y);
  dir.write("shapes.txt", "1\nslow 0 0 0 1\n");
  dir.write("model.json", R"({"steps": 1, "blocks": [{"name": "v", "source": [1]},
      {"name": "gx", "sfunction": "Gradex", "parameters": ["x.txt"]}, {"name": "gy", "sfunction": "Gradex", "parameters": ["y.txt"]},
      {"name": "r", "sfunction": "EntailSet", "parameters": ["rules.txt", -1, 1, 1]},
      {"name": "o", "sfunction": "Crispex", "parameters": ["shapes.txt", 0, 0]}],
    "lines": [["v", "gx"], ["v", "gy"], ["gx", "r:1"], ["gy", "r:2"], ["r", "o"]], "record": ["o"]})");
  // Two conclusions, slow and fast, against the single shape written above: this gives both the
  // missing fast and the count of 1 against 2.
  dir.write("rules.txt", "2 2\nlow small slow\nhigh large fast\n");
  HostResult result = RunHostIn(dir.path, "", {"check", "model.json"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            "model.json: error: blocks[4] \"o\": the number of points is 0: the block stops at its start\n"
            "shapes.txt: error: the conclusion symbol fast of rules.txt has no shape here\n"
            "shapes.txt:1: error: the file shapes 1 symbols, the rules of rules.txt conclude on 2\n");
  dir.write("rules.txt", "2 2\nlow small slow\nlow tiny slow\n");
  result = RunHostIn(dir.path, "", {"check", "model.json"});
  EXPECT_EQ(result.exitCode, 1);
  // Searched for instead of compared whole, as the model still asks for 0 points and other
  // findings may stand beside this one. Naming y.txt shows that port 2 was followed back to gy.
  EXPECT_NE(result.out.find("rules.txt:3: error: rule 2: tiny is no term of input 2 (y.txt)\n"), std::string::npos) << result.out;
}

// Exit code 2 keeps a failure to run the check apart from the 1 of a model that was checked and
// found wrong.
TEST(Check, RefusesAnUnusableCommandLineOrModel) {
  EXPECT_EQ(RunHost({"check"}).exitCode, 2);
  HostResult missing = RunHost({"check", "/nonexistent/model.json"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("trapeze: "), std::string::npos);
}
