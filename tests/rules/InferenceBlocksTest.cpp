/* Trapeze tests: the inference blocks EntailSet, EntailVal and EntailTune run by the host:
 * their ports, their outputs step by step, and every message they give. */
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

/* Two Gradex inputs: x over low/high, y over near/far; at 5 every grade is 0.5. */
const char* const XTerms = "2\nlow -10 0 0 10\nhigh 0 10 10 20\n";
// Each partition file gives a term count, then a name and the four corners of a trapezoid per
// term. low peaks at 0 and reaches 0 at 10, so x = 2 grades low 0.8 and high 0.2.
const char* const YTerms = "2\nnear -10 0 0 10\nfar 0 10 10 20\n";

/* A model of two sources through Gradex into `block` (premises on ports 1 and 2); with
 * `adjustments` a constant feeds port 3. */
std::string InferenceModel(const std::string& block, const std::string& parameters,
                           const std::string& xs, const std::string& ys,
                           const std::string& adjustments = "", const std::string& record = "\"b\"") {
  // The run length follows from the commas in `xs`, one sample per step: "5, 2, 7" gives 3 steps.
  // The samples of x must therefore be plain numbers, since a bracketed vector would add commas of
  // its own.
  std::string steps = std::to_string(std::count(xs.begin(), xs.end(), ',') + 1);
  std::string model = R"({"steps": )" + steps + R"(, "sample_time": 1, "blocks": [
    {"name": "x", "source": [)" + xs + R"(]}, {"name": "y", "source": [)" + ys + R"(]},
    {"name": "gx", "sfunction": "Gradex", "parameters": ["x.txt"]},
    {"name": "gy", "sfunction": "Gradex", "parameters": ["y.txt"]},)";
  // The text becomes one element of the source list, so "[0, 0, 0]" is a single sample holding
  // three adjustments, not three samples of one.
  if (!adjustments.empty()) model += R"({"name": "a", "source": [)" + adjustments + "]},";
  model += R"({"name": "b", "sfunction": ")" + block + R"(", "parameters": )" + parameters + R"(}],
    "lines": [["x", "gx"], ["y", "gy"], ["gx", "b:1"], ["gy", "b:2"])";
  // This link is added under the same condition as the block "a" above; a line naming a block
  // absent from the model would make the JSON inconsistent.
  if (!adjustments.empty()) model += R"(, ["a", "b:3"])";
  // `record` is pasted in as the inside of a JSON list, so callers pass names with their quotes,
  // such as "b", "b:2".
  return model + "], \"record\": [" + record + "]}";
}

/* A folder holding the two partition files and the rule file rules.txt. */
struct Fixture {
  TempDir dir;
  // The files are written on construction, so a test may replace one before it starts the host, as
  // the test with three terms over x does.
  explicit Fixture(const std::string& rules) {
    dir.write("x.txt", XTerms);
    dir.write("y.txt", YTerms);
    dir.write("rules.txt", rules);
  }
};

// Row 0 is the header and row n + 1 is step n. Columns 0 and 1 are the step and its time, so
// [1][2] is the first recorded value at step 0.
std::vector<std::vector<std::string>> Rows(const HostResult& result) { return ParseCsv(result.out); }

// At x = y = 5 each rule has activation 0.5, and the weight 0.5 under the minimum leaves 0.5. At x
// = y = 0 just low and near are 1, so slow gets 1 and the others 0. The last element repeats the
// table index at both steps.
TEST(EntailSet, HasAnInputPerPremiseAndAnOutputOfKPlusOneEndingInItsReference) {
  Fixture fixture("2 3\nlow near slow\nlow far medium 0.5\nhigh * fast\n");
  // After the file name come the codes for the conorm, the weighting norm and the conjunction
  // norm, in that order.
  HostResult result = RunModel(fixture.dir, InferenceModel("EntailSet", R"(["rules.txt", -1, 1, 1])",
                                                           "5, 0", "5, 0"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  auto rows = Rows(result);
  ASSERT_EQ(rows.size(), 3u);
  // The three conclusion columns carry the symbols of the rule file in order of first appearance;
  // the extra element is labelled index.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"step", "time", "b[slow]", "b[medium]", "b[fast]", "b[index]"}));
  /* the two partitions are entries 0 and 1, the conclusions entry 2 */
  EXPECT_EQ(rows[1], (std::vector<std::string>{"0", "0", "0.5", "0.5", "0.5", "2"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"1", "1", "1", "0", "0", "2"}));
}

// The weighting code 2.9 must count as 2, the product, because codes lose their fraction. The
// grades tell the norms apart: the minimum in both places would give 0.5 and the product in both
// places 0.2, while the mix gives 0.25.
TEST(EntailSet, WeightsByProductAfterAConjunctionByMinimum) {
  /* x = 2 grades low 0.8, y = 5 grades near 0.5: min 0.5, times the weight 0.5 */
  Fixture fixture("2 1\nlow near s 0.5\n");
  HostResult result = RunModel(fixture.dir, InferenceModel("EntailSet", R"(["rules.txt", -1.5, 2.9, 1])",
                                                           "2", "5"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Rows(result)[1][2], "0.25");
}

// Each rule names a single premise, so the activations are 0.75 and 0.5. Their sum 1.25 is cut at
// 1; taking the larger activation instead would show 0.75.
TEST(EntailSet, AggregatesTwoRulesUnderTheBoundedSum) {
  /* x = 2.5 grades low 0.75, y = 5 grades far 0.5 */
  Fixture fixture("2 1\nlow * s\n* far s\n");
  HostResult result = RunModel(fixture.dir, InferenceModel("EntailSet", R"(["rules.txt", -3, 1, 1])",
                                                           "2.5", "5"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Rows(result)[1][2], "1");
}

// The output is the mean of the conclusions weighted by the activations: (0.25 * 4 + 0.75 * 8) /
// (0.25 + 0.75) = 7. The u0 grade of 1 leaves the first activation at 0.25.
TEST(EntailVal, GradesOfAQuarterAndThreeQuartersGiveSeven) {
  // An EntailVal header has just the premise count, and each conclusion is a number, where an
  // EntailSet file has a second count and symbols.
  Fixture fixture("2\nt0 u0 4\nt1 * 8\n");
  // This replaces the x.txt the Fixture wrote, because the rules here name t0 and t1 rather than
  // low and high.
  fixture.dir.write("x.txt", "3\nt0 -10 0 0 4\nt1 0 4 4 8\nt2 4 8 8 12\n"); /* at 3: 0.25 0.75 0 */
  fixture.dir.write("y.txt", "2\nu0 -10 0 0 10\nu1 0 10 10 20\n");          /* at 0: 1 0 */
  HostResult result = RunModel(fixture.dir, InferenceModel("EntailVal", R"(["rules.txt"])", "3", "0"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Rows(result)[1][2], "7");
}

TEST(EntailVal, TheWorkedFileGivesFive) {
  Fixture fixture("2\nlow near 0\nlow far 2.5\nhigh * 10\n");
  HostResult result = RunModel(fixture.dir, InferenceModel("EntailVal", R"(["rules.txt"])", "5", "0"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Rows(result)[1][2], "5");
}

/* With x at 20 no term of x is above 0, so no rule naming x is active. */
TEST(EntailVal, NoActiveRuleKeepsTheOutputAndEndsTheRunAfterThatStep) {
  // At step 0, x = 0 makes low and near 1 and high 0, so the output is 3. That is the value which
  // must survive step 1.
  Fixture fixture("2\nlow near 3\nhigh * 10\n");
  HostResult result = RunModel(fixture.dir, InferenceModel("EntailVal", R"(["rules.txt"])",
                                                           "0, 20, 0, 0", "0"));
  // Four steps are asked for and x returns to 0 at step 2, yet the run may not go on: the failure
  // is final, not skipped over.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "[EntailVal] : The output cannot be computed - No rule is active.\n");
  auto rows = Rows(result);
  // The failing step still gets its row, which is how the kept output can be seen. ASSERT guards
  // the indexing below.
  ASSERT_EQ(rows.size(), 3u) << "the header, step 0, and step 1 at which the run ended";
  EXPECT_EQ(rows[1][2], "3");
  EXPECT_EQ(rows[2][2], "3") << "the output keeps the value of the step before";
}

/* A model of one Gradex input over x into EntailTune with a constant adjustment per rule. */
std::string TuneModel(const std::string& parameters, const std::string& xs,
                      const std::string& adjustments, const std::string& record) {
  // As in InferenceModel the commas of `xs` set the number of steps. With one premise the
  // adjustments arrive on port 2, not 3, because their port follows the premise ports.
  std::string steps = std::to_string(std::count(xs.begin(), xs.end(), ',') + 1);
  return R"({"steps": )" + steps + R"(, "sample_time": 1, "blocks": [
      {"name": "x", "source": [)" + xs + R"(]},
      {"name": "gx", "sfunction": "Gradex", "parameters": ["x.txt"]},
      {"name": "a", "source": [)" + adjustments + R"(]},
      {"name": "b", "sfunction": "EntailTune", "parameters": )" + parameters + R"(}],
    "lines": [["x", "gx"], ["gx", "b:1"], ["a", "b:2"]], "record": [)" + record + "]}";
}

// The adjustment is applied before the output is computed, so step 0 already shows 2 + 0.5 = 2.5.
// The conclusions persist between steps and give 3 and 3.5 next. The inactive rule is adjusted
// too, from 7 to 7.5, 8 and 8.5, without touching the output.
TEST(EntailTune, AddingHalfAtEveryStepRampsTheOneActiveRule) {
  /* x = 0: low 1, high 0; the adjustment 0.5 reaches both rules at every step */
  Fixture fixture("1\nlow 2\nhigh 7\n");
  // After the operator come the conclusions flag and the activations flag. With both set, port 2
  // carries the conclusions and port 3 the activations.
  HostResult result = RunModel(fixture.dir, TuneModel(R"(["rules.txt", "+", 1, 1])", "0, 0, 0",
                                                      "[0.5, 0.5]", R"("b", "b:2", "b:3")"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  auto rows = Rows(result);
  ASSERT_EQ(rows.size(), 4u);
  // A port of width 1 is headed by its bare name, while a wider port gets one indexed column per
  // element, here one per rule.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"step", "time", "b", "b:2[0]", "b:2[1]", "b:3[0]",
                                               "b:3[1]"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"0", "0", "2.5", "2.5", "7.5", "1", "0"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"1", "1", "3", "3", "8", "1", "0"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"2", "2", "3.5", "3.5", "8.5", "1", "0"}));
}

// Subtracting 0 leaves the conclusions as read, so both blocks must agree over three steps of
// changing activations. Both flags are 0 and both models record "b", so the two CSV texts can be
// compared whole, header included.
TEST(EntailTune, SubtractingNothingBehavesAsEntailVal) {
  Fixture fixture("2\nlow near 0\nlow far 2.5\nhigh * 10\n");
  // The adjustment vector has three elements because the file holds three rules.
  HostResult tuned = RunModel(fixture.dir, InferenceModel("EntailTune", R"(["rules.txt", "-", 0, 0])",
                                                          "5, 2, 7", "0, 4, 9", "[0, 0, 0]"));
  HostResult plain = RunModel(fixture.dir, InferenceModel("EntailVal", R"(["rules.txt"])",
                                                          "5, 2, 7", "0, 4, 9"));
  ASSERT_EQ(tuned.exitCode, 0) << tuned.err;
  EXPECT_EQ(tuned.out, plain.out);
}

// "*nonsense" must act as "*": x = 0 makes low 1, and the single conclusion becomes 2 * 3 = 6,
// which is also the output.
TEST(EntailTune, OnlyTheFirstCharacterOfTheOperatorCounts) {
  Fixture fixture("1\nlow 2\n");
  // With one rule the adjustment is a bare number, a sample of width 1.
  HostResult result = RunModel(fixture.dir, TuneModel(R"(["rules.txt", "*nonsense", 0, 0])", "0",
                                                      "3", R"("b")"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Rows(result)[1][2], "6");
}

// The flags are kept as text because they are pasted into the JSON parameter list, which lets a
// case give fractions and signs exactly as entered.
struct LayoutCase {
  std::string conclusionsFlag, activationsFlag; /* as typed in the dialog */
  std::string outputs; /* the declared output ports, as `sizes` prints them */
};

// A flag loses its fraction and then counts as set when it is not 0: -1 and 2.5 (as 2) add a port,
// whereas 0.9 and -0.5 both become 0 and add none. The rule file has three rules, hence the width
// 3.
TEST(EntailTune, DeclaresItsPortsByItsFlags) {
  Fixture fixture("1\nlow 2\nhigh 3\n* 4\n");
  // `sizes` is given no model file, so the rule file is named by its path in the folder instead of
  // by its bare name.
  std::string rules = fixture.dir.file("rules.txt");
  for (const LayoutCase& row : std::vector<LayoutCase>{
           {"0", "0", R"("outputs":[{"width":1}])"},
           {"0", "1", R"("outputs":[{"width":1},{"width":3}])"},
           {"1", "0", R"("outputs":[{"width":1},{"width":3}])"},
           {"1", "1", R"("outputs":[{"width":1},{"width":3},{"width":3}])"},
           {"-1", "2.5", R"("outputs":[{"width":1},{"width":3},{"width":3}])"},
           {"0.9", "-0.5", R"("outputs":[{"width":1}])"}}) {
    HostResult result = RunHost({"sizes", "EntailTune", "[\"" + rules + "\", \"+\", " +
                                 row.conclusionsFlag + ", " + row.activationsFlag + "]"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The expected text includes the closing bracket of the list, so a surplus port fails the
    // search as surely as a missing one.
    EXPECT_NE(result.out.find(row.outputs), std::string::npos) << result.out;
    // The premise port declares width -1, leaving its size to the connected signal, while the
    // adjustment port is fixed at one element per rule. Neither depends on the flags.
    EXPECT_NE(result.out.find(R"("inputs":[{"directFeedThrough":1,"width":-1},{"directFeedThrough":1,"width":3}])"),
              std::string::npos) << result.out;
    EXPECT_NE(result.out.find(R"("iwork":1)"), std::string::npos) << result.out;
    // The work sizes are the same in each case: a flag switches an output port, not the storage
    // behind it.
    EXPECT_NE(result.out.find(R"("rwork":6)"), std::string::npos) << result.out;
  }
}

// With the conclusions flag at 0 the activations move up to port 2. At x = 2.5 they are 0.75 and
// 0.25, so the output is 0.75 * 2 + 0.25 * 7 = 3.25.
TEST(EntailTune, TheActivationsAloneComeOnPortTwo) {
  Fixture fixture("1\nlow 2\nhigh 7\n");
  HostResult result = RunModel(fixture.dir, TuneModel(R"(["rules.txt", "+", 0, 1])", "2.5",
                                                      "[0, 0]", R"("b", "b:2")"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Rows(result)[1], (std::vector<std::string>{"0", "0", "3.25", "0.75", "0.25"}));
}

// Step 0 adds 1 and gives the conclusions 3 and 8. At x = 30 both activations are 0, and the ports
// must still show step 0: neither conclusions of 4 and 9 nor activations of 0 and 0 may appear.
TEST(EntailTune, NoActiveRuleLeavesEveryOutputAndEndsTheRunAfterThatStep) {
  Fixture fixture("1\nlow 2\nhigh 7\n");
  HostResult result = RunModel(fixture.dir, TuneModel(R"(["rules.txt", "+", 1, 1])", "0, 30, 0",
                                                      "[1, 1]", R"("b", "b:2", "b:3")"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "[EntailTune] : The output cannot be computed - No rule is active.\n");
  auto rows = Rows(result);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"0", "0", "3", "3", "8", "1", "0"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"1", "1", "3", "3", "8", "1", "0"}));
}

/* Every message of the three blocks, as the host prints it. */
struct MessageCase {
  // The wording also serves as the printed form of the case through PrintTo, so it should name the
  // block and the failure.
  const char* behaviour;
  std::string model;                /* run in a folder holding x.txt, y.txt and rules.txt */
  std::string rules;
  // Host switches such as the one Failing builds; they must precede the command word.
  std::vector<std::string> options; /* before "run" */
  // This is the complete error output, with the block prefix and the final newline, since the test
  // compares it for equality.
  std::string message;
};

// GoogleTest finds this overload through the namespace of MessageCase. Without it a failing case
// would be printed as the raw bytes of the struct.
void PrintTo(const MessageCase& row, std::ostream* out) { *out << row.behaviour; }

// One step at x = y = 5, where low, high, near and far are all 0.5. A valid rule file therefore
// has active rules, and a message comes from the fault the case sets up.
std::string SetModel(const std::string& parameters) { return InferenceModel("EntailSet", parameters, "5", "5"); }
std::string ValModel(const std::string& parameters) { return InferenceModel("EntailVal", parameters, "5", "5"); }
// This overload builds a model of two premises with adjustments on port 3, unlike the
// four-argument TuneModel above. The two zeros match the two rules of ValRules.
std::string TuneModel(const std::string& parameters) {
  return InferenceModel("EntailTune", parameters, "5", "5", "[0, 0]");
}

// The file has one rule, so EntailSet asks for a single row; the allocation counts in the
// EntailSet cases rely on that.
const char* const SetRules = "2 1\nlow near s\n";
const char* const ValRules = "2\nlow near 1\nhigh far 2\n";
// Defined before MessageCases on purpose: objects at namespace scope are initialised in the order
// of their definitions in a file, and the table copies this one.
const std::vector<std::string> NoOptions;
// `granted` is the number of allocations of that block that succeed before one fails. For
// EntailSet 0 refuses the project, 1 the file name and 2 TabRule.
std::vector<std::string> Failing(const char* block, int granted) {
  return {"--fail-allocation", std::string(block) + ":" + std::to_string(granted)};
}

// Each case departs from a working setup in one place: a parameter, the rule text or an
// allocation. Raising the granted count walks a block through its allocations in order. Rule
// numbers in messages start at 1, so a bad premise on the second rule line reads "rule 2". A
// changed allocation order in a block shifts these counts.
const std::vector<MessageCase> MessageCases = {
    {"EntailSet: a file name that is not a string", SetModel("[1, -1, 1, 1]"), SetRules, NoOptions,
     "[EntailSet] : Parameter must be a string\n"},
    {"EntailSet: an operator code that is not a number", SetModel(R"(["rules.txt", -1, "1", 1])"),
     SetRules, NoOptions, "[EntailSet] : Parameter must be a number\n"},
    {"EntailSet: the project cannot be had", SetModel(R"(["rules.txt", -1, 1, 1])"), SetRules,
     Failing("EntailSet", 0), "[EntailSet] : Incorrect memory allocation when creating the project\n"},
    {"EntailSet: the file name cannot be had", SetModel(R"(["rules.txt", -1, 1, 1])"), SetRules,
     Failing("EntailSet", 1), "[EntailSet] : Incorrect memory allocation in Initialisation\n"},
    {"EntailSet: a missing rule file", SetModel(R"(["none.txt", -1, 1, 1])"), SetRules, NoOptions,
     "[EntailSet] : The file cannot be opened\n"},
    {"EntailSet: a header of one count", SetModel(R"(["rules.txt", -1, 1, 1])"), "2\n", NoOptions,
     "[EntailSet] : The file cannot be read\n"},
    {"EntailSet: a norm code as conorm", SetModel(R"(["rules.txt", 1, 1, 1])"), SetRules, NoOptions,
     "[EntailSet] : Unknown conorm\n"},
    {"EntailSet: a weighting norm of 0", SetModel(R"(["rules.txt", -1, 0, 1])"), SetRules, NoOptions,
     "[EntailSet] : Unknown norm\n"},
    {"EntailSet: a conjunction norm of 4", SetModel(R"(["rules.txt", -1, 1, 4])"), SetRules, NoOptions,
     "[EntailSet] : Unknown norm\n"},
    {"EntailSet: TabRule cannot be had", SetModel(R"(["rules.txt", -1, 1, 1])"), SetRules,
     Failing("EntailSet", 2), "[EntailSet] : Incorrect memory allocation when creating TabRule\n"},
    {"EntailSet: a row cannot be had", SetModel(R"(["rules.txt", -1, 1, 1])"), SetRules,
     Failing("EntailSet", 3), "[EntailSet] : Incorrect memory allocation when creating the rules\n"},
    {"EntailSet: SizedTabRule cannot be had", SetModel(R"(["rules.txt", -1, 1, 1])"), SetRules,
     Failing("EntailSet", 4), "[EntailSet] : Incorrect memory allocation when creating SizedTabRule\n"},
    {"EntailSet: the names of the entry cannot be had", SetModel(R"(["rules.txt", -1, 1, 1])"),
     SetRules, Failing("EntailSet", 5),
     "[EntailSet] : Incorrect memory allocation in InitPartition - reference\n"},
    {"EntailSet: a rule cut short", SetModel(R"(["rules.txt", -1, 1, 1])"), "2 1\nlow\n", NoOptions,
     "[EntailSet] : The file cannot be read\n"},
    {"EntailSet: a premise of 33 characters", SetModel(R"(["rules.txt", -1, 1, 1])"),
     "2 1\n" + std::string(33, 'l') + " near s\n", NoOptions,
     "[EntailSet] : Linguistic terms are limited to_X caracters\n"},
    {"EntailSet: a premise the partition lacks", SetModel(R"(["rules.txt", -1, 1, 1])"),
     "2 2\nlow near s\nlow medium t\n", NoOptions,
     "[EntailSet] : Incoherence in rule 2 for the symbol medium\n"},
    {"EntailSet: fewer conclusion symbols than the header", SetModel(R"(["rules.txt", -1, 1, 1])"),
     "2 2\nlow near s\n", NoOptions,
     "[EntailSet] : The number of symbols in the conclusion is not coherent with the number of "
     "output symbols in the file (second parameter on the first line)\n"},
    {"EntailVal: a file name that is not a string", ValModel("[3]"), ValRules, NoOptions,
     "[EntailVal] : Parameter must be a string\n"},
    {"EntailVal: the project cannot be had", ValModel(R"(["rules.txt"])"), ValRules,
     Failing("EntailVal", 0), "[EntailVal] : Incorrect memory allocation when creating the project\n"},
    {"EntailVal: the file name cannot be had", ValModel(R"(["rules.txt"])"), ValRules,
     Failing("EntailVal", 1), "[EntailVal] : Incorrect memory allocation in Initialisation\n"},
    {"EntailVal: a missing rule file", ValModel(R"(["none.txt"])"), ValRules, NoOptions,
     "[EntailVal] : The file cannot be opened\n"},
    {"EntailVal: a header that is no number", ValModel(R"(["rules.txt"])"), "two\n", NoOptions,
     "[EntailVal] : The file cannot be read\n"},
    {"EntailVal: TabRule cannot be had", ValModel(R"(["rules.txt"])"), ValRules,
     Failing("EntailVal", 2), "[EntailVal] : Incorrect memory allocation when creating TabRule\n"},
    {"EntailVal: a row cannot be had", ValModel(R"(["rules.txt"])"), ValRules,
     Failing("EntailVal", 4), "[EntailVal] : Incorrect memory allocation when creating the rules\n"},
    {"EntailVal: a word as conclusion", ValModel(R"(["rules.txt"])"), "2\nlow near high\n", NoOptions,
     "[EntailVal] : The file cannot be read\n"},
    {"EntailVal: a premise of 33 characters", ValModel(R"(["rules.txt"])"),
     "2\nlow " + std::string(33, 'n') + " 1\n", NoOptions,
     "[EntailVal] : Linguistic terms are limited to_X caracters\n"},
    {"EntailVal: a premise the partition lacks", ValModel(R"(["rules.txt"])"), "2\nlow near 1\nlow Near 2\n",
     NoOptions, "[EntailVal] : Incoherence in rule 2 for the symbol Near\n"},
    {"EntailTune: a file name that is not a string", TuneModel(R"([1, "+", 0, 0])"), ValRules, NoOptions,
     "[EntailTune] : Parameter must be a string\n"},
    {"EntailTune: an operator that is not a string", TuneModel(R"(["rules.txt", 1, 0, 0])"), ValRules,
     NoOptions, "[EntailTune] : Parameter must be a string\n"},
    {"EntailTune: a flag that is not a number", TuneModel(R"(["rules.txt", "+", "0", 0])"), ValRules,
     NoOptions, "[EntailTune] : Parameter must be a number\n"},
    {"EntailTune: the project cannot be had", TuneModel(R"(["rules.txt", "+", 0, 0])"), ValRules,
     Failing("EntailTune", 0), "[EntailTune] : Incorrect memory allocation when creating the project\n"},
    {"EntailTune: the file name cannot be had", TuneModel(R"(["rules.txt", "+", 0, 0])"), ValRules,
     Failing("EntailTune", 1), "[EntailTune] : Incorrect memory allocation in Initialisation\n"},
    {"EntailTune: a missing rule file", TuneModel(R"(["none.txt", "+", 0, 0])"), ValRules, NoOptions,
     "[EntailTune] : The file cannot be opened\n"},
    {"EntailTune: a header that is no number", TuneModel(R"(["rules.txt", "+", 0, 0])"), "\n", NoOptions,
     "[EntailTune] : The file cannot be read\n"},
    {"EntailTune: a rule the counting cannot read", TuneModel(R"(["rules.txt", "+", 0, 0])"),
     "2\nlow near 1\nhigh far\n", NoOptions, "[EntailTune] : The file cannot be read\n"},
    {"EntailTune: TabRule cannot be had", TuneModel(R"(["rules.txt", "+", 0, 0])"), ValRules,
     Failing("EntailTune", 2), "[EntailTune] : Incorrect memory allocation when creating TabRule\n"},
    {"EntailTune: a row cannot be had", TuneModel(R"(["rules.txt", "+", 0, 0])"), ValRules,
     Failing("EntailTune", 3), "[EntailTune] : Incorrect memory allocation when creating the rules\n"},
    {"EntailTune: a premise of 33 characters, counted but refused when read",
     TuneModel(R"(["rules.txt", "+", 0, 0])"), "2\nlow near 1\n" + std::string(33, 'h') + " far 2\n",
     NoOptions, "[EntailTune] : Linguistic terms are limited to_X caracters\n"},
    {"EntailTune: a premise the partition lacks", TuneModel(R"(["rules.txt", "+", 0, 0])"),
     "2\nlow near 1\nlow nowhere 2\n", NoOptions,
     "[EntailTune] : Incoherence in rule 2 for the symbol nowhere\n"},
    {"EntailTune: an operator of another first character", TuneModel(R"(["rules.txt", "%", 0, 0])"),
     ValRules, NoOptions, "[EntailTune] : Parameter must be +, -, *, /\n"},
    {"EntailTune: an empty operator", TuneModel(R"(["rules.txt", "", 0, 0])"), ValRules, NoOptions,
     "[EntailTune] : Parameter must be +, -, *, /\n"},
};

class InferenceMessages : public testing::TestWithParam<MessageCase> {};

// The host runs a complete model, so the message is checked as a user gets it, whether it arises
// from the parameters, the file or an allocation.
TEST_P(InferenceMessages, AreReportedInTheBlocksForm) {
  const MessageCase& row = GetParam();
  Fixture fixture(row.rules);
  // A copy, because the table row is const and the command and model path have to follow its
  // options.
  std::vector<std::string> arguments = row.options;
  arguments.push_back("run");
  // The model is written beside the rule and partition files, which it names without a folder;
  // `write` returns the path handed to the host.
  arguments.push_back(fixture.dir.write("model.json", row.model));
  HostResult result = RunHost(arguments);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  // Equality, not a search, so a second message or a repeated one also fails the case.
  EXPECT_EQ(result.err, row.message);
}

INSTANTIATE_TEST_SUITE_P(Blocks, InferenceMessages, testing::ValuesIn(MessageCases));

TEST(InferenceBlocks, AnEmptyFileNameCreatesNoProjectAndGivesNoMessage) {
  // The parameter lists differ in length: EntailVal takes the file name alone, the other two take
  // three values more. The file name is the one parameter under test, so the rest are valid codes,
  // operators and flags.
  for (const char* block : {"EntailSet", "EntailVal", "EntailTune"}) {
    HostResult result = RunHost({"sizes", block, std::string(block) == "EntailVal"
                                                     ? R"([""])"
                                                     : std::string(block) == "EntailSet"
                                                           ? R"(["", -1, 1, 1])"
                                                           : R"(["", "+", 0, 0])"});
    // The search is for the prefix with which the blocks start their messages, so unrelated host
    // output does not decide the test.
    EXPECT_EQ(result.err.find("[" + std::string(block) + "]"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find(R"("userData":false)"), std::string::npos) << result.out;
  }
}

TEST(InferenceBlocks, AsTheirOwnRootKeepNoProjectAndNoFileOpen) {
  Fixture fixture(ValRules);
  // EntailSet needs its own file: its header has a symbol count and its conclusions are words,
  // whereas ValRules has numbers and no such count.
  fixture.dir.write("set.txt", SetRules);
  std::string rules = fixture.dir.file("rules.txt"), set = fixture.dir.file("set.txt");
  for (auto [block, parameters] : std::vector<std::pair<std::string, std::string>>{
           {"EntailSet", "[\"" + set + "\", -1, 1, 1]"},
           {"EntailVal", "[\"" + rules + "\"]"},
           {"EntailTune", "[\"" + rules + "\", \"+\", 1, 0]"}}) {
    HostResult result = RunHost({"sizes", block, parameters});
    // Success is required here, so the absent user data below cannot be put down to a block that
    // failed to load its rules.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(R"("userData":false)"), std::string::npos) << block << result.out;
  }
}

}  // namespace
