// FCL files read and mapped onto ChainSet and ChainVal files by the .fis mapping, refused by the
// file's own words and line, and written back in the forms fuzzylite reads as well.
#include <gtest/gtest.h>

#include <cmath>

#include "FclFile.h"

namespace {

// Checks the reading of FCL texts into a plan, the refusals with their line and wording, and the
// writing of a plan back to FCL. Two texts serve as the base: tests read them as they are or swap
// one passage for another and import the result. Expected line numbers therefore follow the
// numbers in the margin, and a line added to a base text shifts them. The writing tests feed their
// own output back through the reader, so the two directions are held to each other.
const std::string Mamdani =
    "(* a valve,\n"                                                   // 1
    "   told in the standard's words *)\n"                            // 2
    "function_block valve  // any case\n"                             // 3
    "VAR_INPUT\n"                                                     // 4
    "  error : REAL;\n"                                               // 5
    "  rate : REAL;\n"                                                // 6
    "END_VAR\n"                                                       // 7
    "VAR_OUTPUT flow : REAL; END_VAR\n"                               // 8
    "FUZZIFY error\n"                                                 // 9
    "  TERM neg := (-5, 1) (0, 0);\n"                                 // 10
    "  TERM zero := (-5, 0) (0, 1) (5, 0);\n"                         // 11
    "  TERM pos := (0,0) (5,1);\n"                                    // 12
    "  TERM exact := 2;\n"                                            // 13
    "END_FUZZIFY\n"                                                   // 14
    "FUZZIFY rate\n"                                                  // 15
    "  RANGE := (-1 .. 1);\n"                                         // 16
    "  TERM down := Triangle -2 -1 0.5;\n"                            // 17
    "  TERM up := Trapezoid -0.5 1 2 3;\n"                            // 18
    "END_FUZZIFY\n"                                                   // 19
    "DEFUZZIFY flow\n"                                                // 20
    "  TERM shut := (20, 1) (50, 0);\n"                               // 21
    "  TERM open := (50, 0) (80, 1) (100, 0);\n"                      // 22
    "  RANGE := (0 .. 100);\n"                                        // 23
    "  Method : CoG;\n"                                               // 24
    "  DEFAULT := NC;\n"                                              // 25
    "END_DEFUZZIFY\n"                                                 // 26
    "RULEBLOCK main\n"                                                // 27
    "  AND : PROD;\n"                                                 // 28
    "  OR : MAX;\n"                                                   // 29
    "  ACT : MIN;\n"                                                  // 30
    "  ACCU : MAX;\n"                                                 // 31
    "  RULE 1 : IF error IS neg AND rate IS down THEN flow IS open;\n"  // 32
    "  RULE 2 : if error is pos or rate is up then flow is shut WITH 0.5;\n"  // 33
    "  RULE 3 : if error is zero then flow is shut\n"                 // 34
    "  RULE 4 : if error is exact then flow is open;\n"               // 35
    "END_RULEBLOCK\n"                                                 // 36
    "END_FUNCTION_BLOCK\n";                                           // 37

// Each singleton concludes exactly one rule, the condition under which this form can be read; a
// test below breaks it by pointing both rules at small.
const std::string Sugeno =
    "FUNCTION_BLOCK gain\n"                                           // 1
    "VAR_INPUT x : REAL; END_VAR\n"                                   // 2
    "VAR_OUTPUT y : REAL; END_VAR\n"                                  // 3
    "FUZZIFY x\n"                                                     // 4
    "  TERM lo := (0, 1) (1, 0);\n"                                   // 5
    "  TERM hi := (0, 0) (1, 1);\n"                                   // 6
    "END_FUZZIFY\n"                                                   // 7
    "DEFUZZIFY y\n"                                                   // 8
    "  TERM small := 2;\n"                                            // 9
    "  TERM large := 8;\n"                                            // 10
    "  METHOD : COGS;\n"                                              // 11
    "END_DEFUZZIFY\n"                                                 // 12
    "RULEBLOCK\n"                                                     // 13
    "  RULE 1 : if x is lo then y is small;\n"                        // 14
    "  RULE 2 : if x is hi then y is large;\n"                        // 15
    "END_RULEBLOCK\n"                                                 // 16
    "END_FUNCTION_BLOCK\n";                                           // 17

// `read` is what the importer returned and `refused` a separate flag that a failed import may
// leave false, as the table of refusals shows. Look at plan and report after a success, at problem
// after a failure.
struct Imported {
  bool read = false, refused = false;
  ExchangeController plan;
  ImportReport report;
  FisProblem problem;
};

// Uses the default options, which is where the 101 sample points expected below come from. A
// failed import is returned like any other, and the caller checks it.
Imported import(const std::string& text) {
  Imported result;
  result.read = ImportFclText(text, ImportOptions{}, result.plan, result.report, result.problem, &result.refused);
  return result;
}

// Changes the first occurrence only. A passage that is not found fails the test, since the
// unchanged text would otherwise be imported and the row would check nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Compares exactly, which also works for the infinite shoulders, as an infinity equals itself.
void expectTerm(const ExchangeTerm& term, const char* name, double a, double b, double c, double d) {
  EXPECT_EQ(term.name, name);
  EXPECT_EQ(term.a, a) << name;
  EXPECT_EQ(term.b, b) << name;
  EXPECT_EQ(term.c, c) << name;
  EXPECT_EQ(term.d, d) << name;
}

TEST(FclFile, TheStandardsFormsAndFuzzylitesAreRead) {
  Imported result = import(Mamdani);
  ASSERT_TRUE(result.read) << result.problem.line << ": " << result.problem.text;
  const double inf = INFINITY;
  const ExchangeVariable& error = result.plan.inputs[0];
  // The first point, (-5, 1), already has grade 1, so the term stays at 1 to the left without end:
  // a and b are minus infinity, and the fall runs from -5 to 0. The term pos is the mirror image.
  expectTerm(error.terms[0], "neg", -inf, -inf, -5, 0);
  expectTerm(error.terms[1], "zero", -5, 0, 0, 5);
  expectTerm(error.terms[2], "pos", 0, 5, inf, inf);
  // A single number is a term whose four corners coincide.
  expectTerm(error.terms[3], "exact", 2, 2, 2, 2);
  EXPECT_EQ(error.low, -5); /* no RANGE: the span of the terms' points */
  EXPECT_EQ(error.high, 5);
  // A triangle has one peak, which fills both b and c: -2 -1 0.5 becomes -2, -1, -1, 0.5.
  expectTerm(result.plan.inputs[1].terms[0], "down", -2, -1, -1, 0.5);
  const ExchangeOutput& flow = result.plan.outputs[0];
  expectTerm(flow.variable.terms[0], "shut", 0, 0, 20, 50); /* RANGE given after the term still ends its shoulder */
  // Code 2 stands for PROD, and 5 below for CoG, which the text spells in mixed case.
  EXPECT_EQ(flow.conjunction, 2);
  EXPECT_EQ(flow.method, 5);
  EXPECT_EQ(flow.points, 101);
  // Four rules are written, but RULE 2 joins its premises with OR and is split in two, making
  // five. Both parts keep its weight, so rules[2], the second part, has 0.5. RULE 3 is read
  // although its semicolon is missing.
  ASSERT_EQ(flow.rules.size(), 5u);
  EXPECT_EQ(flow.rules[2].weight, 0.5);
  // The sampling step quoted is the range over the intervals: 100 / (101 - 1) = 1.
  std::vector<std::string> expected = {
      "line 25: DEFAULT := NC keeps the last output where no rule is active; a Trapeze block reports \"No rule is active\" "
      "there instead",
      "line 24: METHOD COG: FCL's centre of gravity is an integral over the range, Trapeze sums 101 samples from end to end; "
      "the two differ by less than one step (1 for output 'flow'; --points N for a finer grid)"};
  // Looks at the last two warnings, in this order; any earlier ones are not checked.
  EXPECT_EQ(std::vector<std::string>(result.report.warnings.end() - 2, result.report.warnings.end()), expected);
}

TEST(FclFile, SingletonsUnderCogsAreAChainValWhereEachConcludesOneRule) {
  Imported result = import(Sugeno);
  ASSERT_TRUE(result.read) << result.problem.line << ": " << result.problem.text;
  // The method COGS over singletons makes the plan a Sugeno one; nothing else in the text says so.
  EXPECT_EQ(result.plan.outputs[0].kind, SugenoController);
  expectTerm(result.plan.outputs[0].variable.terms[1], "large", 8, 8, 8, 8);
  Imported shared = import(replaced(Sugeno, "y is large", "y is small"));
  EXPECT_FALSE(shared.read);
  EXPECT_TRUE(shared.refused);
  EXPECT_EQ(shared.problem.line, 15);
  EXPECT_EQ(shared.problem.text, "the singleton 'small' of output 'y' concludes the rules of lines 14 and 15: COGS accumulates "
                                 "them, where Trapeze weighs each rule (exact only when each singleton concludes one rule); --approximate "
                                 "measures the difference");
}

TEST(FclFile, WhatIsNotMappedIsRefusedByTheFilesWordsAndLine) {
  struct Row {
    std::string from, to;
    int line;
    std::string text;
    bool refused;
  };
  const Row rows[] = {
      {"DEFAULT := NC", "DEFAULT := 0", 25,
       "DEFAULT := 0 is not mapped; a Trapeze block reports \"No rule is active\" where FCL gives the default (DEFAULT := NC)", false},
      {"Method : CoG", "METHOD : COA", 24, "METHOD 'COA' is not mapped; Trapeze maps centroid, som, lom and mom", true},
      {"ACT : MIN", "ACT : PROD", 30, "ACT 'PROD' is not mapped for Mamdani systems; Trapeze clips the output terms (min)", true},
      {"ACCU : MAX", "ACCU : BSUM", 31, "ACCU 'BSUM' is not mapped for Mamdani systems; Trapeze aggregates with max", true},
      {"OR : MAX", "OR : ASUM", 29, "OR 'ASUM' is not mapped for the OR rule of line 33; Trapeze splits OR rules under max", true},
      {"TERM open := (50, 0) (80, 1) (100, 0)", "TERM open := 80", 22,
       "membership function 'singleton' is not mapped (term 'open' of output 'flow'); Trapeze maps trapmf and trimf", true},
      {"(-5, 0) (0, 1) (5, 0)", "(-5, 0) (0, 0.5) (5, 0)", 11,
       "membership function 'point list' is not mapped (term 'zero' of input 'error'); Trapeze maps trapmf and trimf, and "
       "approximates it with --approximate", true},
      {"(-5, 0) (0, 1) (5, 0)", "(-5, 0) (0, 1) (5)", 11, "a point list of (x, y) expected for the term 'zero'", false},
      {"(-5, 0) (0, 1) (5, 0)", "(-5, 0) (0, 2) (5, 0)", 11, "a point needs a finite x and a grade from 0 to 1 (term 'zero')", false},
      {"TERM zero", "TERM neg", 11, "the term 'neg' given twice", false},
      {"  rate : REAL;\n", "  rate : INT;\n", 6, "the type 'INT' is not mapped; Trapeze reads REAL", false},
      {"FUZZIFY rate", "FUZZIFY speed", 15, "FUZZIFY speed: no VAR_INPUT declares it", false},
      {"FUZZIFY rate\n  RANGE := (-1 .. 1);\n  TERM down := Triangle -2 -1 0.5;\n  TERM up := Trapezoid -0.5 1 2 3;\nEND_FUZZIFY\n", "",
       6, "input 'rate' has no FUZZIFY", false},
      {"RANGE := (-1 .. 1)", "RANGE := (1 .. -1)", 16, "RANGE must run from a finite low to a finite high no lower", false},
      {"RANGE := (-1 .. 1)", "RANGE := -1 1", 16, "RANGE := (low .. high) expected", false},
      {"  DEFAULT := NC;\n", "  LOCK := ON;\n", 25, "'LOCK' is not read in DEFUZZIFY", false},
      {"told in the standard's words *)", "told in the standard's words", 1, "a comment (* without its *)", false},
      {"END_FUNCTION_BLOCK\n", "", 36, "the file ends before END_FUNCTION_BLOCK", false},
      {"rate IS down", "rate IS NOT down", 32, "NOT is not mapped (input 'rate')", false},
      {"RULE 3 : if error is zero", "RULE 3 : if error is zero and error is neg", 34,
       "a rule with two premises on input 'error' is not mapped", false},
      {"  ACT : MIN;\n", "  ACT : MIN;\nEND_RULEBLOCK\nRULEBLOCK second\n  AND : MIN;\n", 32,
       "a RULEBLOCK whose operators differ from the first one's is not mapped", false},
  };
  for (const Row& row : rows) {
    Imported result = import(replaced(Mamdani, row.from, row.to));
    EXPECT_FALSE(result.read) << row.to;
    // Both kinds of failure occur in the table, so the flag is checked by row and not taken from
    // `read`.
    EXPECT_EQ(result.refused, row.refused) << row.to;
    EXPECT_EQ(result.problem.line, row.line) << row.to;
    EXPECT_EQ(result.problem.text, row.text) << row.to;
  }
}

// A small plan whose values reach the less common forms of output: an open shoulder, a vertical
// edge, a weight other than 1, and operator and method codes other than those in the text above.
ExchangeController mamdaniPlan() {
  ExchangeController plan;
  plan.inputs = {ExchangeVariable{"x", -1, 1, {{"lo", -INFINITY, -INFINITY, -0.5, 0.5}, {"hi", -0.5, 0.5, 0.5, 1}}, NAN}};
  ExchangeOutput output;
  output.variable = ExchangeVariable{"y", 0, 10, {{"small", 0, 2, 2, 5}, {"large", 5, 8, 10, 10}}, NAN};
  // A rule lists one term number per input, then the output's term number, then the weight: {{1},
  // 1, 0.25} says that if x is hi then y is large, with weight 0.25.
  output.rules = {ExchangeRule{{0}, 0, 1.0}, ExchangeRule{{1}, 1, 0.25}};
  // Written below as BDIF for conjunction 3 and LM for method 2.
  output.conjunction = 3, output.method = 2;
  plan.outputs = {output};
  return plan;
}

TEST(FclFile, APlanIsWrittenInFormsFuzzyliteReadsAndReadsBackTheSame) {
  std::string text, error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(WriteFclText(mamdaniPlan(), text, warnings, error)) << error;
  // The open shoulder of lo starts at its first point with grade 1, with no infinity written. The
  // upright edge of large takes two points at 10, (10, 1) and (10, 0), as a last point of grade 1
  // is read as an open shoulder. A weight of 1 is left out.
  EXPECT_EQ(text,
            "// y, written by Trapeze\nFUNCTION_BLOCK y\n\n"
            "VAR_INPUT\n  x : REAL;\nEND_VAR\n\nVAR_OUTPUT\n  y : REAL;\nEND_VAR\n\n"
            "FUZZIFY x\n  RANGE := (-1 .. 1);\n  TERM lo := (-0.5, 1) (0.5, 0);\n  TERM hi := (-0.5, 0) (0.5, 1) (1, 0);\nEND_FUZZIFY\n\n"
            "DEFUZZIFY y\n  RANGE := (0 .. 10);\n  TERM small := (0, 0) (2, 1) (5, 0);\n"
            "  TERM large := (5, 0) (8, 1) (10, 1) (10, 0);\n  METHOD : LM;\n  ACCU : MAX;\nEND_DEFUZZIFY\n\n"
            "RULEBLOCK rules\n  AND : BDIF;\n  ACT : MIN;\n"
            "  RULE 1 : if x is lo then y is small;\n  RULE 2 : if x is hi then y is large with 0.25;\nEND_RULEBLOCK\n\n"
            "END_FUNCTION_BLOCK\n");
  Imported again = import(text);
  ASSERT_TRUE(again.read) << again.problem.line << ": " << again.problem.text;
  // The shoulder comes back as minus infinity, although the text gives only the point (-0.5, 1).
  expectTerm(again.plan.inputs[0].terms[0], "lo", -INFINITY, -INFINITY, -0.5, 0.5);
  expectTerm(again.plan.outputs[0].variable.terms[1], "large", 5, 8, 10, 10);
  EXPECT_EQ(again.plan.outputs[0].method, 2);
  EXPECT_EQ(again.plan.outputs[0].rules[1].weight, 0.25);
}

TEST(FclFile, ASugenoPlanIsWrittenWithOneSingletonPerRule) {
  ExchangeController plan = import(Sugeno).plan;
  plan.outputs[0].rules[1].conclusion = 0; /* both rules conclude on the constant 2 */
  std::string text, error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(WriteFclText(plan, text, warnings, error)) << error;
  // The reader refuses a singleton shared by two rules, so the writer gives each rule its own, s1
  // and s2, even where their values are equal.
  EXPECT_NE(text.find("  TERM s1 := 2;\n  TERM s2 := 2;\n  METHOD : COGS;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  RULE 2 : if x is hi then y is s2;\n"), std::string::npos) << text;
  Imported again = import(text);
  ASSERT_TRUE(again.read) << again.problem.text;
  EXPECT_EQ(again.plan.outputs[0].rules.size(), 2u);
  // The second term is now s2 with the value 2, no longer large with 8, because the terms follow
  // the rules.
  EXPECT_EQ(again.plan.outputs[0].variable.terms[1].a, 2);
}

TEST(FclFile, WhatFclCannotSayIsRefused) {
  struct Row {
    // A plain function pointer suffices, since the lambdas in the table capture nothing.
    void (*change)(ExchangeController&);
    std::string error;
  };
  // The keyword row is spelled Range, so the check must ignore case. In the last row a premise of
  // -1 stands for *, any value of the input, which leaves the rule without a condition to write.
  const Row rows[] = {
      {[](ExchangeController& p) { p.inputs[0].name = "x.1"; }, "the name x.1 holds '.', which an FCL name cannot"},
      {[](ExchangeController& p) { p.inputs[0].name = "2x"; }, "the name 2x does not begin with a letter, which an FCL name must"},
      {[](ExchangeController& p) { p.outputs[0].variable.terms[0].name = "Range"; }, "the name Range is an FCL keyword"},
      {[](ExchangeController& p) { p.outputs[0].method = 4; }, "defuzzification method 4 (mean of maxima) has no FCL equivalent"},
      {[](ExchangeController& p) { p.outputs[0].rules[0].premises = {-1}; }, "a rule with no premise (every input *) has no FCL sentence"},
  };
  for (const Row& row : rows) {
    // A fresh plan for each row, so that one row's change cannot cause the next row's error.
    ExchangeController plan = mamdaniPlan();
    row.change(plan);
    std::string text, error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(WriteFclText(plan, text, warnings, error));
    EXPECT_EQ(error, row.error);
  }
}

} // namespace
