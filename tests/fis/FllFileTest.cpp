// FLL files read and mapped onto ChainSet and ChainVal files by the .fis mapping, refused by the
// file's own words and line, and written back as fuzzylite writes them.
#include <gtest/gtest.h>

#include <cmath>

#include "FllFile.h"

namespace {

// Runs FLL text through ImportFllText and checks the resulting ExchangeController plan, its
// warnings, or the refusal with its line; the other direction, WriteFllText, starts from a plan
// built in code. This Mamdani engine is the base for the import tests, which edit it with replaced
// and read it through import. Its trailing line numbers are what the expected messages refer to,
// so inserting a line here means updating them. The writer's tests start from writablePlan in the
// same way, and one of them reads the written text back to close the circle.
const std::string Mamdani =
    "# a valve\n"                                                     // 1
    "Engine: valve\n"                                                 // 2
    "InputVariable: error\n"                                          // 3
    "  enabled: true\n"                                               // 4
    "  range: -10 10\n"                                               // 5
    "  term: neg Discrete -10 1 -5 1 0 0   # a left shoulder\n"       // 6
    "  term: zero Triangle -5 0 5\n"                                  // 7
    "  term: pos Trapezoid 0 5 inf inf\n"                             // 8
    "  term: band Rectangle -1 1\n"                                   // 9
    "InputVariable: rate\n"                                           // 10
    "  range: -1 1\n"                                                 // 11
    "  term: down Triangle -2 -1 0.5\n"                               // 12
    "  term: up Triangle -0.5 1 2\n"                                  // 13
    "OutputVariable: flow\n"                                          // 14
    "  range: 0 100\n"                                                // 15
    "  lock-range: true\n"                                            // 16
    "  aggregation: Maximum\n"                                        // 17
    "  defuzzifier: Centroid 200\n"                                   // 18
    "  default: nan\n"                                                // 19
    "  lock-previous: false\n"                                        // 20
    "  term: shut Discrete 0 1 20 1 50 0\n"                           // 21
    "  term: open Triangle 50 80 100\n"                               // 22
    "RuleBlock: main\n"                                               // 23
    "  enabled: true\n"                                               // 24
    "  conjunction: AlgebraicProduct\n"                               // 25
    "  disjunction: Maximum\n"                                        // 26
    "  implication: Minimum\n"                                        // 27
    "  activation: General\n"                                         // 28
    "  rule: if error is neg and rate is down then flow is open\n"    // 29
    "  rule: if error is pos or rate is up then flow is shut with 0.5\n"  // 30
    "  rule: if error is zero then flow is shut\n"                    // 31
    "  rule: if error is band and rate is up then flow is open\n";    // 32

// Everything one import yields, gathered so that a test can make the call in a single expression.
// read is the return value; refused tells a refusal by the mapping from one by the reader, which
// the return value alone cannot do.
struct Imported {
  bool read = false, refused = false;
  ExchangeController plan;
  ImportReport report;
  FisProblem problem;
};

// Each call starts from a fresh Imported, so warnings and problems do not carry over between the
// imports of one test.
Imported import(const std::string& text, ImportOptions options = {}) {
  Imported result;
  result.read = ImportFllText(text, options, result.plan, result.report, result.problem, &result.refused);
  return result;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A term is held as four corners: it rises from a to b, is flat from b to c and falls from c to d.
// A triangle has b equal to c, and a vertical edge has a equal to b or c equal to d. The
// comparison is exact, which also works for infinite corners, since an infinity equals itself.
void expectTerm(const ExchangeTerm& term, const char* name, double a, double b, double c, double d) {
  EXPECT_EQ(term.name, name);
  EXPECT_EQ(term.a, a) << name;
  EXPECT_EQ(term.b, b) << name;
  EXPECT_EQ(term.c, c) << name;
  EXPECT_EQ(term.d, d) << name;
}

TEST(FllFile, FuzzylitesTermsAreTheTrapezoidsTheyDraw) {
  Imported result = import(Mamdani);
  ASSERT_TRUE(result.read) << result.problem.line << ": " << result.problem.text;
  const double inf = INFINITY;
  const std::vector<ExchangeTerm>& error = result.plan.inputs[0].terms;
  // The points (-10, 1), (-5, 1), (0, 0) are flat up to -5 and then fall to 0. The first point has
  // height 1 at the lower end of the input's range, -10, so the flat part is carried on to minus
  // infinity.
  expectTerm(error[0], "neg", -inf, -inf, -5, 0);
  expectTerm(error[1], "zero", -5, 0, 0, 5);
  expectTerm(error[2], "pos", 0, 5, inf, inf);
  expectTerm(error[3], "band", -1, -1, 1, 1);
  const ExchangeOutput& flow = result.plan.outputs[0];
  expectTerm(flow.variable.terms[0], "shut", 0, 0, 20, 50); /* an output's shoulder ends at its range */
  expectTerm(flow.variable.terms[1], "open", 50, 80, 80, 100);
  EXPECT_EQ(flow.conjunction, 2);
  EXPECT_EQ(flow.method, 5);
  EXPECT_EQ(flow.points, 201); /* Centroid 200: the same step from end to end */
  ASSERT_EQ(flow.rules.size(), 5u); /* the OR rule split in two */
  EXPECT_EQ(flow.rules[1].premises, (std::vector<int>{2, -1}));
  EXPECT_EQ(flow.rules[2].premises, (std::vector<int>{-1, 1}));
  EXPECT_EQ(flow.rules[2].weight, 0.5);
  ASSERT_FALSE(result.report.warnings.empty());
  // The step of 0.5 is the width of the output's range divided by the resolution, 100 / 200.
  EXPECT_EQ(result.report.warnings.back(),
            "line 18: defuzzifier 'Centroid 200': fuzzylite samples 200 midpoints of the range, Trapeze 201 points from end "
            "to end; the two samplings of the same centroid differ by less than one step (0.5 for output 'flow')");
  Imported kept = import(replaced(Mamdani, "lock-previous: false", "lock-previous: true"));
  ASSERT_TRUE(kept.read);
  EXPECT_EQ(kept.report.warnings[kept.report.warnings.size() - 2],
            "line 20: lock-previous: true keeps the last output where no rule is active; a Trapeze block reports \"No rule "
            "is active\" there instead");
  ImportOptions options;
  // A number of points given by the caller takes precedence over the file, which would lead to 201
  // here. pointsGiven is set along with the value to mark it as an explicit choice.
  options.points = 1001, options.pointsGiven = true;
  EXPECT_EQ(import(Mamdani, options).plan.outputs[0].points, 1001);
}

TEST(FllFile, ASugenoEngineIsAChainVal) {
  // Turns the base into a Sugeno engine by replacing the defuzzifier and giving both output terms
  // a constant. The aggregation and implication lines stay as they are, and the import still
  // succeeds.
  std::string text = replaced(replaced(Mamdani, "defuzzifier: Centroid 200", "defuzzifier: WeightedAverage TakagiSugeno"),
                              "  term: shut Discrete 0 1 20 1 50 0\n  term: open Triangle 50 80 100\n",
                              "  term: shut Constant 10\n  term: open Constant 90\n");
  text = replaced(text, "error is pos or rate is up", "error is pos");
  text = replaced(text, " with 0.5", "");
  Imported result = import(text);
  ASSERT_TRUE(result.read) << result.problem.line << ": " << result.problem.text;
  const ExchangeOutput& flow = result.plan.outputs[0];
  EXPECT_EQ(flow.kind, SugenoController);
  // A constant is stored in the same four-corner form, with all corners at its value.
  expectTerm(flow.variable.terms[1], "open", 90, 90, 90, 90);
  EXPECT_EQ(flow.rules.size(), 4u);
}

TEST(FllFile, WhatIsNotMappedIsRefusedByTheFilesWordsAndLine) {
  struct Row {
    std::string from, to;
    int line;
    std::string text;
    bool refused; /* by the mapping, not the reader */
  };
  // The last column cannot be guessed from the wording: 'Highest' and 'Bisector' are both "not
  // mapped", yet the first is stopped by the reader and the second by the mapping. The two
  // Discrete rows show the same divide. Points at 0, -1, 2 are out of order and fail in the
  // reader; points -5, 0, 5 read well, but their peak of 0.5 makes no trapezoid, so the mapping
  // refuses them. Rows that insert a line expect the line number of the inserted text, such as 12
  // for the added lock-range.
  const Row rows[] = {
      {"  enabled: true\n  range: -10", "  enabled: false\n  range: -10", 4, "enabled: false (a variable switched off) is not mapped", false},
      {"  range: -1 1\n", "  range: -1 1\n  lock-range: true\n", 12,
       "lock-range: true on input 'rate' (inputs held to the range) is not mapped", false},
      {"default: nan", "default: 0", 19,
       "default: 0 is not mapped; a Trapeze controller with no rule active reports it (default: nan)", false},
      {"activation: General", "activation: Highest 2", 28, "activation 'Highest' is not mapped; Trapeze activates every rule (General)", false},
      {"conjunction: AlgebraicProduct", "conjunction: EinsteinProduct", 25,
       "conjunction 'EinsteinProduct' is not mapped for the rule of line 29; Trapeze maps min, prod and bounded_difference", true},
      {"implication: Minimum", "implication: AlgebraicProduct", 27,
       "implication 'AlgebraicProduct' is not mapped for Mamdani systems; Trapeze clips the output terms (min)", true},
      {"aggregation: Maximum", "accumulation: AlgebraicSum", 17,
       "accumulation 'AlgebraicSum' is not mapped for Mamdani systems; Trapeze aggregates with max", true},
      {"defuzzifier: Centroid 200", "defuzzifier: Bisector 200", 18,
       "defuzzifier 'Bisector' is not mapped; Trapeze maps centroid, som, lom and mom", true},
      {"defuzzifier: Centroid 200", "defuzzifier: Centroid 2.5", 18,
       "a defuzzifier's resolution must be a whole number from 1 to 1000000", false},
      {"zero Triangle -5 0 5", "zero Gaussian 0 2", 7,
       "membership function 'Gaussian' is not mapped (term 'zero' of input 'error'); Trapeze maps trapmf and trimf, and "
       "approximates it with --approximate", true},
      {"zero Triangle -5 0 5", "zero Triangle -5 0", 7, "Triangle needs 3 parameters (term 'zero')", false},
      {"zero Triangle -5 0 5", "zero Discrete 0 0 -1 1 2 0", 7, "the points of a list must come in order of x (term 'zero')", false},
      {"zero Triangle -5 0 5", "zero Discrete -5 0 0 0.5 5 0", 7,
       "membership function 'point list' is not mapped (term 'zero' of input 'error'); Trapeze maps trapmf and trimf, and "
       "approximates it with --approximate", true},
      {"error is zero then", "error is very zero then", 31, "the hedge 'very' is not mapped (input 'error')", false},
      {"error is zero then", "error is not zero then", 31, "NOT is not mapped (input 'error')", false},
      {"error is zero then", "flow is shut then", 31, "a premise on output 'flow' (one controller feeding another) is not mapped", false},
      {"error is zero then", "error is zero or error is neg then", 31, "a rule with two premises on input 'error' is not mapped", false},
      {"error is zero then", "error is zero and rate is up or rate is down then", 31, "a rule that mixes 'and' with 'or' is not mapped", false},
      {"error is zero then", "(error is zero) then", 31, "parentheses in a rule are not mapped", false},
      {"error is zero then", "error is warm then", 31, "input 'error' has no term 'warm'", false},
      {"rule: if error is zero then", "rule: IF error is zero then", 31, "'if' expected to open a rule, not 'IF'", false},
      {"flow is shut\n  rule: if error is band", "flow is shut with x\n  rule: if error is band", 31,
       "a finite weight expected after 'with'", false},
      {"  activation: General\n", "  activation: General\nRuleBlock: second\n  conjunction: Minimum\n", 29,
       "a RuleBlock whose operators differ from the first one's is not mapped", false},
      {"Engine: valve\n", "Engine: valve\nsmoothing\n", 3, "'key: value' expected", false},
  };
  for (const Row& row : rows) {
    // Imports with the default options, under which the Gaussian and the point list are refused
    // rather than approximated.
    Imported result = import(replaced(Mamdani, row.from, row.to));
    EXPECT_FALSE(result.read) << row.to;
    // Checked apart from the message, so that a fault moving from the reader to the mapping is
    // noticed even when its text stays the same.
    EXPECT_EQ(result.refused, row.refused) << row.to;
    EXPECT_EQ(result.problem.line, row.line) << row.to;
    EXPECT_EQ(result.problem.text, row.text) << row.to;
  }
}

// A small plan that WriteFllText accepts, returned by value so that each test can alter its own
// copy. It is chosen to reach several spellings: a term with an infinite shoulder, terms with b
// equal to c, a rule with weight 1 and one with 0.25. The output's default is NaN, the value the
// importer accepts, as its refusal of "default: 0" shows.
ExchangeController writablePlan() {
  ExchangeController plan;
  plan.inputs = {ExchangeVariable{"x", -1, 1, {{"lo", -INFINITY, -INFINITY, -0.5, 0.5}, {"hi", -0.5, 0.5, 0.5, 1}}}};
  ExchangeOutput output;
  output.variable = ExchangeVariable{"y", 0, 10, {{"small", 0, 2, 2, 5}, {"large", 5, 8, 10, 10}}, NAN};
  output.rules = {ExchangeRule{{0}, 0, 1.0}, ExchangeRule{{1}, 1, 0.25}};
  output.conjunction = 3, output.method = 3, output.points = 501;
  plan.outputs = {output};
  return plan;
}

TEST(FllFile, APlanIsWrittenAsFuzzyliteWritesAnEngine) {
  std::string text, error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(WriteFllText(writablePlan(), text, warnings, error)) << error;
  // The whole text is compared, so key order and indentation count too. Terms whose middle corners
  // coincide are written as Triangle with three numbers, the others as Trapezoid with four. The
  // 501 points become a resolution of 500, the reverse of the import's 200 to 201. A weight of 1
  // is left out, and 0.25 is written after "with". The plan sets no engine name, and the engine
  // appears under the output's name, y.
  EXPECT_EQ(text,
            "Engine: y\n"
            "InputVariable: x\n  enabled: true\n  range: -1 1\n  lock-range: false\n"
            "  term: lo Trapezoid -inf -inf -0.5 0.5\n  term: hi Triangle -0.5 0.5 1\n"
            "OutputVariable: y\n  enabled: true\n  range: 0 10\n  lock-range: false\n  aggregation: Maximum\n"
            "  defuzzifier: LargestOfMaximum 500\n  default: nan\n  lock-previous: false\n"
            "  term: small Triangle 0 2 5\n  term: large Trapezoid 5 8 10 10\n"
            "RuleBlock: rules\n  enabled: true\n  conjunction: BoundedDifference\n  disjunction: Maximum\n"
            "  implication: Minimum\n  activation: General\n"
            "  rule: if x is lo then y is small\n  rule: if x is hi then y is large with 0.25\n");
  ExchangeController again;
  ImportReport report;
  FisProblem problem;
  bool refused;
  // Reading the text back guards against the writer and the reader drifting apart: the resolution
  // of 500 must return as 501 points, and the weight must survive.
  ASSERT_TRUE(ImportFllText(text, ImportOptions{}, again, report, problem, &refused)) << problem.text;
  EXPECT_EQ(again.outputs[0].points, 501);
  EXPECT_EQ(again.outputs[0].rules[1].weight, 0.25);
}

TEST(FllFile, WhatFllCannotSayIsRefused) {
  struct Row {
    // A plain function pointer is enough because the lambdas below capture nothing; each receives
    // the plan to alter as its argument.
    void (*change)(ExchangeController&);
    std::string error;
  };
  // Each change breaks one thing that the FLL text would have to express. Premises of {-1} use no
  // input, which leaves nothing to write between "if" and "then". And 100.5 points would need a
  // resolution of 99.5, which is not a whole number.
  const Row rows[] = {
      {[](ExchangeController& p) { p.inputs[0].name = "x-1"; }, "the name x-1 holds '-', which an FLL name cannot"},
      {[](ExchangeController& p) { p.outputs[0].variable.terms[0].name = "then"; }, "the name then is a word of FLL's rules"},
      {[](ExchangeController& p) { p.outputs[0].rules[0].premises = {-1}; }, "a rule with no premise (every input *) has no FLL sentence"},
      {[](ExchangeController& p) { p.outputs[0].points = 100.5; }, "the number of points 100.5 is not a resolution FLL can give"},
      {[](ExchangeController& p) { p.outputs[0].aggregation = -2; },
       "aggregation -2 has no FLL equivalent: FLL combines the clipped sets of all rules, ChainSet the activations per term"},
  };
  for (const Row& row : rows) {
    // Built anew for each row, so that a change made by one row does not cause the error expected
    // in the next.
    ExchangeController plan = writablePlan();
    row.change(plan);
    std::string text, error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(WriteFllText(plan, text, warnings, error));
    EXPECT_EQ(error, row.error);
  }
}

} // namespace
