// The ChainSet and ChainVal controllers through the host: the file list, every message,
// every allocation failure, and the example controllers agreeing with their block chains.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Partition text: the count of terms, then each term's name and the four corners of its trapezoid,
// whose slopes meet halfway between neighbours. With the default error inputs, -10 is fully
// negative, 0 fully zero and 5 fully positive, since zero has just come down to 0 there. A value
// above 10 or below -10 belongs to no term, which the tests without an active rule depend on.
const char* const Error = "3\nnegative -10 -10 -5 0\nzero -5 0 0 5\npositive 0 5 10 10\n";
// The two terms cross at 0, where both give 0.5: the middle step of the default rate input
// therefore grades falling and rising alike.
const char* const Rate = "2\nfalling -2 -2 -1 1\nrising -1 1 2 2\n";
// The header holds the number of premises, then the number of distinct conclusion symbols, here
// close, hold and open, and not the number of rules, which is four. Each rule names one term per
// partition file, in the order of the file list, with "*" for a premise that does not matter. A
// number after the conclusion, as the 0.5 of the second rule, weights that rule.
const char* const MamdaniRules = "2 3\nnegative falling close\nnegative rising hold 0.5\nzero * hold\npositive * open\n";
// The shapes stand in another order than the rules first name their conclusions (close, hold,
// open), so they have to be matched by name and not by position.
const char* const Valve = "3\nopen 50 75 100 100\nclose 0 0 25 50\nhold 25 45 55 75\n";
// ChainVal rules end in a number instead of a symbol, so the header holds the number of premises
// alone.
const char* const SugenoRules = "2\nnegative falling 0\nnegative rising 20\nzero * 50\npositive * 100\n";

/* A folder holding the controllers' data files. */
struct ControllerFiles : TempDir {
  // The names written here are the ones that chainSetParameters and chainValParameters use as
  // defaults. Renaming one means changing those defaults too, or the models built from them fail
  // to open their files.
  ControllerFiles() {
    write("error.txt", Error);
    write("rate.txt", Rate);
    write("mamdani.txt", MamdaniRules);
    write("valve.txt", Valve);
    write("sugeno.txt", SugenoRules);
  }
};

/* One controller block fed by two sources; `parameters` is the inside of its JSON list. */
std::string chainModel(const std::string& block, const std::string& parameters,
                       const std::string& error = "[-10, 0, 5]", const std::string& rate = "[-2, 0, 2]") {
  // The source e goes to port 1 and r to port 2, so the list of partition files has to name the
  // error file first and the rate file second. Only the chain is recorded, which puts its output
  // in the third csv column, after step and time; tests that read csv[row][2] count on that.
  return R"({"steps": 3, "blocks": [{"name": "e", "source": )" + error + R"(}, {"name": "r", "source": )" + rate +
         R"(}, {"name": "chain", "sfunction": ")" + block + R"(", "parameters": [)" + parameters + R"(]}],
    "lines": [["e", "chain:1"], ["r", "chain:2"]], "record": ["chain"]})";
}

// The operators are the conorm and then two norms, and the method is the defuzzification method
// followed by its number of points. Both are pasted as bare JSON, so one argument carries several
// parameters, while the file names get their quotes here.
std::string chainSetParameters(const std::string& files = "error.txt rate.txt", const std::string& rules = "mamdani.txt",
                               const std::string& operators = "-1, 1, 1", const std::string& defuzzification = "valve.txt",
                               const std::string& method = "5, 101") {
  return "\"" + files + "\", \"" + rules + "\", " + operators + ", \"" + defuzzification + "\", " + method;
}

std::string chainValParameters(const std::string& files = "error.txt rate.txt", const std::string& rules = "sugeno.txt") {
  return "\"" + files + "\", \"" + rules + "\"";
}

// The check is a plain search for the word "left" in the error text, so a message or file name
// containing that word would fail it as well.
void expectClean(const HostResult& result) {
  EXPECT_EQ(result.err.find("left"), std::string::npos) << result.err;
}

/* The column of one recorded signal, rows after the header. */
std::vector<std::string> column(const std::vector<std::vector<std::string>>& csv, const std::string& name) {
  std::vector<std::string> values;
  // The header line must exist, as csv[0] is read first. If the name is not found, the index stops
  // one past the header and each row no longer than the header yields "missing" instead of being
  // read out of range.
  size_t at = 0;
  while (at < csv[0].size() && csv[0][at] != name) ++at;
  for (size_t row = 1; row < csv.size(); ++row) values.push_back(at < csv[row].size() ? csv[row][at] : "missing");
  return values;
}

TEST(Examples, EachControllerGivesTheOutputsOfItsBlockChainAtEveryStep) {
  struct Row { const char* model; const char* chain; const char* blocks; };
  // Each row pairs the recorded signal of the controller with the recorded signal of the last
  // block of the equivalent chain in the same model, so both see the same inputs in one run.
  const Row rows[] = {{"examples/mamdani/controller.json", "chain", "valve"},
                      {"examples/sugeno/controller.json", "chain", "rules"}};
  for (const Row& row : rows) {
    HostResult result = RunHost({"run", SourcePath(row.model)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto csv = ParseCsv(result.out);
    // Asks for the header and at least five steps, so that the comparison below cannot pass on two
    // empty columns.
    ASSERT_GT(csv.size(), 5u);
    // The values are compared as printed text, with no tolerance: the two ways of computing must
    // agree to the last digit written.
    EXPECT_EQ(column(csv, row.chain), column(csv, row.blocks)) << row.model;
    expectClean(result);
  }
}

/* A controller over `inputs` copies of one source whose every rule has "*" for every
 * premise: ChainSet clips its one shape at 1 and gives its kernel centre 5, ChainVal gives 1. */
std::string wildcardModel(const TempDir& dir, const char* block, const std::string& files, int inputs) {
  std::string stars, lines;
  // Ports are numbered from 1, hence j + 1. For two inputs the loop gives the premises "* * " and
  // the lines ["e", "chain:1"], ["e", "chain:2"].
  for (int j = 0; j < inputs; ++j) {
    stars += "* ";
    lines += std::string(j ? ", " : "") + R"(["e", "chain:)" + std::to_string(j + 1) + "\"]";
  }
  // The number of premises written here must equal the number of names that the file list splits
  // into, or the run stops on the coherence message. That is how a wrong split shows up even
  // though the output value does not depend on the inputs.
  dir.write("wildset.txt", std::to_string(inputs) + " 1\n" + stars + "only\n");
  dir.write("wildval.txt", std::to_string(inputs) + "\n" + stars + "1\n");
  dir.write("only.txt", "1\nonly 0 4 6 10\n");
  std::string escaped = files; /* JSON writes a tab as \t */
  // The search goes on from the position just replaced. This ends because the backslash and the
  // letter t put there are not a tab.
  for (size_t at = escaped.find('\t'); at != std::string::npos; at = escaped.find('\t', at)) escaped.replace(at, 1, "\\t");
  // The two blocks take different parameter lists and rule formats, so the block name picks both.
  // Method 0 on the shape 0 4 6 10 gives the middle of its kernel, (4 + 6) / 2 = 5.
  std::string parameters = std::string(block) == "ChainSet"
                               ? chainSetParameters(escaped, "wildset.txt", "-1, 1, 1", "only.txt", "0, 101")
                               : chainValParameters(escaped, "wildval.txt");
  return R"({"steps": 1, "blocks": [{"name": "e", "source": [1]}, {"name": "chain", "sfunction": ")" +
         std::string(block) + R"(", "parameters": [)" + parameters + R"(]}], "lines": [)" + lines +
         R"(], "record": ["chain"]})";
}

TEST(ChainFileList, SplitsOnSpacesOnlyWithinItsLimits) {
  ControllerFiles dir;
  // With ".txt" added, 75 letters make a name of 79 characters, the longest accepted, and 76
  // letters make one of 80, the first refused. Both files exist, so the refusal comes from the
  // length and not from a file that cannot be opened.
  std::string name79(75, 'p'), name80(76, 'p');
  dir.write(name79 + ".txt", Rate);
  dir.write(name80 + ".txt", Rate);
  // One file whose name contains a tab. Splitting on the tab would give two names, error.txt and
  // rate.txt, against a rule file with one premise.
  dir.write("error.txt\trate.txt", Rate);
  std::string twenty;
  // Puts a space before each name, so the list also starts with one, and appending " rate.txt"
  // below gives exactly 21 names.
  for (int i = 0; i < 20; ++i) twenty += " rate.txt";
  struct Row { std::string files; int inputs; std::string message; };
  const Row rows[] = {
      {"error.txt  rate.txt", 2, ""},
      {"   error.txt rate.txt   ", 2, ""},
      {"rate.txt", 1, ""},
      {name79 + ".txt", 1, ""},
      {"error.txt\trate.txt", 1, ""},  // a tab belongs to the name
      {twenty, 20, ""},
      {twenty + " rate.txt", 21, "The list of partition files is limited to 20 names"},
      {"error.txt " + name80 + ".txt", 2, "The names of the partition files are limited to 79 characters"},
  };
  for (const char* block : {"ChainSet", "ChainVal"}) {
    for (const Row& row : rows) {
      // The inputs of a row must be the number of names expected from its list, because
      // wildcardModel uses it for both the lines and the premises.
      HostResult result = RunModel(dir, wildcardModel(dir, block, row.files, row.inputs));
      std::string label = std::string(block) + " [" + row.files + "]";
      if (row.message.empty()) {
        EXPECT_EQ(result.exitCode, 0) << label << " " << result.err;
        EXPECT_EQ(column(ParseCsv(result.out), "chain"),
                  std::vector<std::string>{std::string(block) == "ChainSet" ? "5" : "1"}) << label;
      } else {
        EXPECT_EQ(result.exitCode, 1) << label;
        EXPECT_EQ(result.err, "[" + std::string(block) + "] : " + row.message + "\n") << label;
      }
      expectClean(result);
    }
  }
}

/* Expected outcome of a ChainSet or ChainVal run: the message and the csv lines written
 * (none when sizing or the start fails, else the header and a row per finished step). */
struct Outcome { std::string message; size_t csv; };

// The whole error text is compared, not searched, so a second message or a trailing report fails
// here too. The number of csv lines tells at which stage the run stopped: 0 before the first step,
// 2 at the first step, and 4 when three steps were written.
void expectOutcome(const char* block, const HostResult& result, const Outcome& outcome, const std::string& label) {
  EXPECT_EQ(result.exitCode, outcome.message.empty() ? 0 : 1) << label;
  std::string expected = outcome.message.empty() ? "" : "[" + std::string(block) + "] : " + outcome.message + "\n";
  EXPECT_EQ(result.err, expected) << label;
  EXPECT_EQ(ParseCsv(result.out).size(), outcome.csv) << label;
}

TEST(ChainSet, ReportsEveryMessage) {
  ControllerFiles dir;
  dir.write("unreadable.txt", "none\n");
  // The header alone makes this file incoherent: it announces three premises for two partition
  // files. The next file does the same from the other side with one.
  dir.write("three.txt", "3 3\nnegative falling close\nnegative rising hold\nzero * hold\npositive * open\n");
  dir.write("one.txt", "1 3\nnegative close\nzero hold\npositive open\n");
  // "steady" is not a term of the rate partition. It stands in the second rule, which shows that
  // the message counts rules from 1.
  dir.write("incoherent.txt", "2 3\nnegative falling close\nnegative steady hold\n");
  // Changes the leading count from 3 to 4 and adds a fourth shape, so the file reads well and
  // fails on the number of symbols. The next file keeps three shapes but renames close, so it
  // passes the count and fails on the name.
  dir.write("fourshapes.txt", std::string(Valve).replace(0, 1, "4") + "wide 0 0 100 100\n");
  dir.write("unknownshape.txt", "3\nopen 50 75 100 100\nshut 0 0 25 50\nhold 25 45 55 75\n");
  struct Row { std::string parameters; Outcome outcome; };
  // The rows with a parameter of the wrong type give the block name's own message before any file
  // matters. The seventh row has three wrong types at once and expects the message for the first
  // of them. An unknown defuzzification method is found at the first step and not at the start,
  // hence 2 csv lines. The last row is the control: the default parameters run all three steps.
  const Row rows[] = {
      {R"(1, "mamdani.txt", -1, 1, 1, "valve.txt", 5, 101)", {"Parameter must be a string", 0}},
      {R"("error.txt rate.txt", 2, -1, 1, 1, "valve.txt", 5, 101)", {"Parameter must be a string", 0}},
      {R"("error.txt rate.txt", "mamdani.txt", "-1", 1, 1, "valve.txt", 5, 101)", {"Parameter must be a number", 0}},
      {R"("error.txt rate.txt", "mamdani.txt", -1, 1, "1", "valve.txt", 5, 101)", {"Parameter must be a number", 0}},
      {R"("error.txt rate.txt", "mamdani.txt", -1, 1, 1, 6, 5, 101)", {"Parameter must be a string", 0}},
      {R"("error.txt rate.txt", "mamdani.txt", -1, 1, 1, "valve.txt", 5, "101")", {"Parameter must be a number", 0}},
      {R"("error.txt rate.txt", 2, "-1", 1, 1, 6, 5, 101)", {"Parameter must be a string", 0}},
      {chainSetParameters("error.txt rate.txt", "missing.txt"), {"The file cannot be opened", 0}},
      {chainSetParameters("error.txt rate.txt", "mamdani.txt", "-1, 1, 1", "missing.txt"), {"The file cannot be opened", 0}},
      {chainSetParameters("error.txt unreadable.txt"), {"The file cannot be read", 0}},
      {chainSetParameters("error.txt rate.txt", "unreadable.txt"), {"The file cannot be read", 0}},
      {chainSetParameters("error.txt rate.txt", "three.txt"),
       {"The number of premises in the rule file is not coherent with the number of partition files", 0}},
      {chainSetParameters("error.txt rate.txt", "one.txt"),
       {"The number of premises in the rule file is not coherent with the number of partition files", 0}},
      {chainSetParameters("error.txt rate.txt", "mamdani.txt", "1, 1, 1"), {"Unknown conorm", 0}},
      {chainSetParameters("error.txt rate.txt", "mamdani.txt", "-1, 0, 1"), {"Unknown norm", 0}},
      {chainSetParameters("error.txt rate.txt", "mamdani.txt", "-1, 1, 4"), {"Unknown norm", 0}},
      {chainSetParameters("error.txt rate.txt", "incoherent.txt"), {"Incoherence in rule 2 for the symbol steady", 0}},
      {chainSetParameters("error.txt rate.txt", "mamdani.txt", "-1, 1, 1", "fourshapes.txt"),
       {"The number of symbols for the defuzzification file is not coherent with the inference result", 0}},
      {chainSetParameters("error.txt rate.txt", "mamdani.txt", "-1, 1, 1", "unknownshape.txt"),
       {"One of the symbol in the defuzzification is not in the inference result", 0}},
      {chainSetParameters("error.txt rate.txt", "mamdani.txt", "-1, 1, 1", "valve.txt", "0, 0"),
       {"Number of points should not be null with this defuzzification method", 0}},
      {chainSetParameters("error.txt rate.txt", "mamdani.txt", "-1, 1, 1", "valve.txt", "7, 101"),
       {"Unknown defuzzification method", 2}},
      {chainSetParameters("error.txt rate.txt", "mamdani.txt", "-1, 1, 1", "valve.txt", "5, 101"), {"", 4}},
  };
  for (const Row& row : rows) {
    HostResult result = RunModel(dir, chainModel("ChainSet", row.parameters));
    expectOutcome("ChainSet", result, row.outcome, row.parameters);
    expectClean(result);
  }
}

// An error of 20 lies beyond the end of positive at 10, and all four rules have a term of the
// error as premise, so none fires. The run stops at the second step, leaving the header and two
// rows, although the third input would be valid again.
TEST(ChainSet, ReportsThatNoRuleIsActiveWhenAnInputLeavesEveryTerm) {
  ControllerFiles dir;
  for (const char* method : {"0, 101", "1, 101", "5, 101"}) {
    HostResult result = RunModel(dir, chainModel("ChainSet", chainSetParameters("error.txt rate.txt", "mamdani.txt",
                                                                               "-1, 1, 1", "valve.txt", method),
                                                 "[0, 20, 0]"));
    expectOutcome("ChainSet", result, {"The output cannot be computed - No rule is active.", 3}, method);
    auto csv = ParseCsv(result.out);
    EXPECT_EQ(csv[2][2], "0") << "the failing step writes 0.0";
  }
}

TEST(ChainSet, FiresARuleWithoutPremisesWhateverTheInputs) {
  ControllerFiles dir;
  // Both premises are "*", so inputs far outside the partitions still fire the rule, at its weight
  // of 0.5. On the falling side of 0 2 4 10, the grade 0.5 is reached at 10 - 0.5 * (10 - 4) = 7,
  // the output expected at each step.
  dir.write("always.txt", "2 1\n* * only 0.5\n");
  dir.write("only.txt", "1\nonly 0 2 4 10\n");
  // weighting by the minimum clips at 0.5: the largest of maxima is the right end of the cut
  HostResult result = RunModel(dir, chainModel("ChainSet", chainSetParameters("error.txt rate.txt", "always.txt",
                                                                             "-1, 1, 1", "only.txt", "3, 101"),
                                               "[0, 20, -50]"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(column(ParseCsv(result.out), "chain"), (std::vector<std::string>{"7", "7", "7"}));
}

TEST(ChainSet, ReportsEveryAllocationFailure) {
  // The index is the number of allocations granted before one fails, so the order of this list is
  // the order in which the block allocates. It also follows the sample files: one group of three
  // for each of the two partition files, and four "when creating the rules" for the four rules.
  // Changing the order of initialisation or the sample files changes the list.
  const std::vector<std::string> messages = {
      "when creating the project", "in Initialisation", "in Initialisation", "in Initialisation",
      "in Initialisation",  // project, file list, partitions, rule and defuzzification file names
      "in InitPartition - table reference", "in InitPartition", "in InitPartition - reference", "in fuzzification",
      "in InitPartition", "in InitPartition - reference", "in fuzzification",
      "when creating TabRule", "when creating the rules", "when creating the rules", "when creating the rules",
      "when creating the rules", "when creating SizedTabRule",
      "in InitPartition - reference", "in fuzzification", "in fuzzification",  // conclusion entry, cells
      "in InitPartition", "in InitAttributes",                                  // defuzzification
  };
  ControllerFiles dir;
  std::string model = dir.write("model.json", chainModel("ChainSet", chainSetParameters()));
  // The bound is inclusive: the last pass grants as many allocations as there are messages and
  // must succeed with all three steps. If the block allocated once more, that pass would fail, so
  // the list is checked for completeness too.
  for (size_t granted = 0; granted <= messages.size(); ++granted) {
    HostResult result = RunHost({"--fail-allocation", "ChainSet:" + std::to_string(granted), "run", model});
    bool last = granted == messages.size();
    std::string message = last ? "" : "Incorrect memory allocation " + messages[granted];
    expectOutcome("ChainSet", result, {message, last ? 4u : 0u}, std::to_string(granted));
    expectClean(result);
  }
}

TEST(ChainVal, ReportsEveryMessage) {
  ControllerFiles dir;
  dir.write("unreadable.txt", "none\n");
  dir.write("three.txt", "3\nnegative falling rising 0\n");
  dir.write("incoherent.txt", "2\nnegative falling 0\nnegative steady 20\n");
  // The conclusion of a ChainVal rule has to be a number, so a word in its place makes the file
  // unreadable rather than incoherent.
  dir.write("word.txt", "2\nnegative falling zero\n");
  struct Row { std::string parameters; Outcome outcome; };
  const Row rows[] = {
      {R"(1, "sugeno.txt")", {"Parameter must be a string", 0}},
      {R"("error.txt rate.txt", 2)", {"Parameter must be a string", 0}},
      {chainValParameters("error.txt rate.txt", "missing.txt"), {"The file cannot be opened", 0}},
      {chainValParameters("missing.txt rate.txt"), {"The file cannot be opened", 0}},
      {chainValParameters("error.txt unreadable.txt"), {"The file cannot be read", 0}},
      {chainValParameters("error.txt rate.txt", "unreadable.txt"), {"The file cannot be read", 0}},
      {chainValParameters("error.txt rate.txt", "three.txt"),
       {"The number of premises in the rule file is not coherent with the number of partition files", 0}},
      {chainValParameters("error.txt rate.txt", "incoherent.txt"), {"Incoherence in rule 2 for the symbol steady", 0}},
      {chainValParameters("error.txt rate.txt", "word.txt"), {"The file cannot be read", 0}},
      {chainValParameters(), {"", 4}},
  };
  // ChainVal finds all these errors before the first step, so each failing row expects no csv line
  // at all.
  for (const Row& row : rows) {
    HostResult result = RunModel(dir, chainModel("ChainVal", row.parameters));
    expectOutcome("ChainVal", result, row.outcome, row.parameters);
    expectClean(result);
  }
}

TEST(ChainVal, KeepsItsOutputAndEndsTheRunWhenNoRuleIsActive) {
  ControllerFiles dir;
  // Step 0 is fully negative and falling, which gives 0. At step 1 an error of 5 is fully
  // positive, which gives 100. At step 2 an error of 20 fits no term: the row is still written and
  // repeats 100, where ChainSet writes 0 at its failing step.
  HostResult result = RunModel(dir, chainModel("ChainVal", chainValParameters(), "[-10, 5, 20]"));
  expectOutcome("ChainVal", result, {"The output cannot be computed - No rule is active.", 4}, "no rule");
  EXPECT_EQ(column(ParseCsv(result.out), "chain"), (std::vector<std::string>{"0", "100", "100"}));
}

TEST(ChainVal, ReportsEveryAllocationFailure) {
  // One "in Initialisation" fewer than for ChainSet, as there is no defuzzification file name, and
  // nothing after the rules, as there are no conclusion sets to build.
  const std::vector<std::string> messages = {
      "when creating the project", "in Initialisation", "in Initialisation", "in Initialisation",
      "in InitPartition - table reference", "in InitPartition", "in InitPartition - reference", "in fuzzification",
      "in InitPartition", "in InitPartition - reference", "in fuzzification",
      "when creating TabRule", "when creating the rules", "when creating the rules", "when creating the rules",
      "when creating the rules",
  };
  ControllerFiles dir;
  std::string model = dir.write("model.json", chainModel("ChainVal", chainValParameters()));
  for (size_t granted = 0; granted <= messages.size(); ++granted) {
    HostResult result = RunHost({"--fail-allocation", "ChainVal:" + std::to_string(granted), "run", model});
    bool last = granted == messages.size();
    std::string message = last ? "" : "Incorrect memory allocation " + messages[granted];
    expectOutcome("ChainVal", result, {message, last ? 4u : 0u}, std::to_string(granted));
    expectClean(result);
  }
}

TEST(Chain, EmptyFileNamesGiveNoProjectAndNoMessage) {
  ControllerFiles dir;
  // The sizes command is given no model, so the parameters carry the paths from dir.file instead
  // of bare names. Each row below empties one name and keeps the others usable, so the result can
  // only come from the empty one.
  std::string files = dir.file("error.txt") + " " + dir.file("rate.txt");
  const std::string parameterLists[][2] = {
      {"ChainSet", chainSetParameters("", dir.file("mamdani.txt"))},
      {"ChainSet", chainSetParameters(files, "")},
      {"ChainSet", chainSetParameters(files, dir.file("mamdani.txt"), "-1, 1, 1", "")},
      {"ChainVal", chainValParameters("")},
      {"ChainVal", chainValParameters(files, "")},
  };
  for (const auto& [block, parameters] : parameterLists) {
    HostResult result = RunHost({"sizes", block, "[" + parameters + "]"});
    // Nothing is reported and the exit code is 0, so the null inputs are the one visible sign that
    // no project was built.
    EXPECT_EQ(result.exitCode, 0) << parameters << result.err;
    EXPECT_EQ(result.err, "") << parameters;
    EXPECT_NE(result.out.find(R"("inputs":null)"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(R"("userData":false)"), std::string::npos) << result.out;
  }
}

TEST(Chain, SizesAsItsOwnRootLeavingNothingBehind) {
  ControllerFiles dir;
  // Two spaces separate the names. The sizing must still find two inputs, one per file, and not a
  // third for an empty name.
  std::string files = dir.file("error.txt") + "  " + dir.file("rate.txt");
  const std::string parameterLists[][2] = {
      {"ChainSet", chainSetParameters(files, dir.file("mamdani.txt"), "-1, 1, 1", dir.file("valve.txt"))},
      {"ChainVal", chainValParameters(files, dir.file("sugeno.txt"))},
  };
  for (const auto& [block, parameters] : parameterLists) {
    HostResult result = RunHost({"sizes", block, "[" + parameters + "]"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(R"("inputs":[{"directFeedThrough":1,"width":-1},{"directFeedThrough":1,"width":-1}])"),
              std::string::npos) << result.out;
    EXPECT_NE(result.out.find(R"("outputs":[{"width":1}])"), std::string::npos) << result.out;
    // Sizing reads the files to count the inputs, but must not keep what it built for that: no
    // user data may remain once it is done.
    EXPECT_NE(result.out.find(R"("userData":false)"), std::string::npos) << result.out;
    expectClean(result);
  }
}

}  // namespace
