// The smooth shapes' grades by their reference formulas, and the trapezoids nearest them over a
// range: exact where the shape is a trapezoid, shoulders continued, symmetric shapes fitted
// symmetrically.
#include <gtest/gtest.h>

#include <cmath>

#include "ApproximationMeasure.h"
#include "ControllerFormats.h"
#include "FclFile.h"
#include "ShapeFit.h"
#include "ShapeGrades.h"

namespace {

// The last argument can change a grade: dsigmf [5 7 5 2] at 4.5 is about -1 with it empty, but
// about 1 when it is "SigmoidDifference", where the order of the two sigmoids does not matter.
FisTerm termOf(const char* type, std::vector<double> parameters, const char* written = "") {
  return FisTerm{"t", type, parameters, true, 1, written};
}

TEST(ShapeGrades, EachShapeGradesAsItsFormulaSays) {
  struct Row {
    FisTerm term;
    double x, grade;
  };
  // This is a Gaussian's grade one width from its centre: for [2 5] at 7, exp(-(7-5)^2 / (2 *
  // 2^2)) = exp(-0.5). The gauss2mf rows reach it at 1 and 5, one width outside the centres 2 and
  // 4.
  const double e = std::exp(-0.5);
  // The points are chosen so that the grades can be worked out by hand. gbellmf [2 3 5] at 7 is 1
  // / (1 + 1^6) = 0.5, and smf [1 3] at 1.5 is 2 * (0.5 / 2)^2 = 0.125. Listed points are joined
  // by straight lines and held flat beyond their ends, hence 0.2 at -5 and 1 at 7. A constant
  // returns its own value, which may lie above 1.
  const Row rows[] = {
      {termOf("gaussmf", {2, 5}), 5, 1},           {termOf("gaussmf", {2, 5}), 7, e},
      {termOf("gauss2mf", {1, 2, 1, 4}), 3, 1},    {termOf("gauss2mf", {1, 2, 1, 4}), 1, e},
      {termOf("gauss2mf", {1, 2, 1, 4}), 5, e},    {termOf("gbellmf", {2, 3, 5}), 7, 0.5},
      {termOf("gbellmf", {2, 3, 5}), 5, 1},        {termOf("sigmf", {2, 1}), 1, 0.5},
      {termOf("dsigmf", {5, 2, 5, 7}), 4.5, 1 / (1 + std::exp(-12.5)) - 1 / (1 + std::exp(12.5))},
      {termOf("dsigmf", {5, 7, 5, 2}), 4.5, 1 / (1 + std::exp(12.5)) - 1 / (1 + std::exp(-12.5))},
      {termOf("dsigmf", {5, 7, 5, 2}, "SigmoidDifference"), 4.5, 1 / (1 + std::exp(-12.5)) - 1 / (1 + std::exp(12.5))},
      {termOf("psigmf", {2, 3, -5, 8}), 3, 0.5 / (1 + std::exp(-25))},
      {termOf("smf", {1, 3}), 2, 0.5},             {termOf("smf", {1, 3}), 1.5, 0.125},
      {termOf("smf", {1, 3}), 0, 0},               {termOf("smf", {1, 3}), 9, 1},
      {termOf("zmf", {1, 3}), 2.5, 0.125},         {termOf("pimf", {0, 2, 4, 6}), 3, 1},
      {termOf("pimf", {0, 2, 4, 6}), 1, 0.5},      {termOf("points", {0, 0, 2, 1, 4, 0.5}), 3, 0.75},
      {termOf("points", {0, 0.2, 2, 1}), -5, 0.2}, {termOf("points", {0, 0.2, 2, 1}), 7, 1},
      {termOf("trimf", {0, 1, 3}), 2, 0.5},        {termOf("constant", {4}), 0, 4},
  };
  for (const Row& row : rows) {
    // No row expects exactly -1, so a call that returns true without setting the grade fails the
    // comparison.
    double grade = -1;
    ASSERT_TRUE(GradeOfTerm(row.term, row.x, grade)) << row.term.type;
    EXPECT_NEAR(grade, row.grade, 1e-15) << row.term.type << " at " << row.x;
  }
  double grade;
  // Two ways to have no grade: too few parameters for a known type, and a type that is not known.
  EXPECT_FALSE(GradeOfTerm(termOf("gaussmf", {2}), 0, grade));
  EXPECT_FALSE(GradeOfTerm(termOf("cosinemf", {1, 2}), 0, grade));
  EXPECT_TRUE(IsSmoothShape(termOf("zmf", {1, 2})));
  EXPECT_FALSE(IsSmoothShape(termOf("trapmf", {1, 2, 3, 4})));
}

TEST(ShapeFit, ATrapezoidGivenAsPointsIsFoundAgain) {
  const double range[2] = {0, 10};
  ExchangeTerm fitted{"t", 0, 0, 0, 0};
  // The parameters are pairs of x and grade, (2,0) (4,1) (6,1) (9,0), so the corners to be found
  // are the four x values.
  ASSERT_TRUE(FitTrapezoid(termOf("points", {2, 0, 4, 1, 6, 1, 9, 0}), range, false, fitted));
  EXPECT_NEAR(fitted.a, 2, 1e-3);
  EXPECT_NEAR(fitted.b, 4, 1e-3);
  EXPECT_NEAR(fitted.c, 6, 1e-3);
  EXPECT_NEAR(fitted.d, 9, 1e-3);
}

TEST(ShapeFit, ASymmetricShapeIsFittedSymmetricallyAndShouldersAreContinued) {
  const double range[2] = {0, 10};
  ExchangeTerm bell{"t", 0, 0, 0, 0};
  ASSERT_TRUE(FitTrapezoid(termOf("gaussmf", {1, 5}), range, false, bell));
  // The bell is centred on 5, so mirrored corners must add up to twice that, 10. The two
  // comparisons after these also require both sides to slope.
  EXPECT_NEAR(bell.a + bell.d, 10, 1e-3);
  EXPECT_NEAR(bell.b + bell.c, 10, 1e-3);
  EXPECT_LT(bell.a, bell.b);
  EXPECT_LT(bell.c, bell.d);
  ExchangeTerm rising{"t", 0, 0, 0, 0}, output{"t", 0, 0, 0, 0};
  // This sigmoid is still close to 1 at the range's upper end, so the trapezoid has no falling
  // side there. With the flag false its shoulder runs on to infinity.
  ASSERT_TRUE(FitTrapezoid(termOf("sigmf", {2, 4}), range, false, rising));
  EXPECT_EQ(rising.c, INFINITY);
  EXPECT_EQ(rising.d, INFINITY);
  EXPECT_NEAR(rising.a + rising.b, 8, 0.05); /* the ramp centred on the inflection */
  // With the flag true, the same shape over the same range has its shoulder closed at the range's
  // end, 10, so both right corners stay finite.
  ASSERT_TRUE(FitTrapezoid(termOf("sigmf", {2, 4}), range, true, output));
  EXPECT_EQ(output.c, 10);
  EXPECT_EQ(output.d, 10);
  EXPECT_FALSE(FitTrapezoid(termOf("gaussmf", {0, 5}), range, false, output)); /* NaN grades */
  // A range whose ends coincide has no width to fit over, and the fit must return false.
  const double none[2] = {3, 3};
  EXPECT_FALSE(FitTrapezoid(termOf("gaussmf", {1, 5}), none, false, output));
}

const std::string Smooth =
    "[System]\nName='s'\nType='mamdani'\nNumInputs=1\nNumOutputs=1\n"
    "[Input1]\nName='x'\nRange=[0 10]\nNumMFs=2\nMF1='lo':'zmf',[2 6]\nMF2='hi':'trapmf',[4 8 10 11]\n"  // 6-11
    "[Output1]\nName='z'\nRange=[0 1]\nNumMFs=2\nMF1='a':'gaussmf',[0.1 0.3]\nMF2='b':'trimf',[0.5 0.8 1]\n"  // 12-17
    "[Rules]\n1, 1 (1) : 1\n2, 2 (1) : 1\n";

TEST(Approximation, ASmoothShapeIsMappedToItsTrapezoidAndWhatItCostsIsMeasured) {
  ImportOptions options;
  // The fitter is handed to the import as an option. The last import in this test leaves it out
  // and is refused on the same text.
  options.approximate = FitTrapezoid;
  ExchangeController plan;
  ImportReport report;
  FisProblem problem;
  bool refused;
  ASSERT_TRUE(FindControllerFormat("fis")->import(Smooth, options, plan, report, problem, &refused)) << problem.text;
  EXPECT_TRUE(report.approximated);
  EXPECT_EQ(plan.inputs[0].terms[0].a, -INFINITY); /* zmf: 1 at the range's start, continued */
  EXPECT_EQ(report.warnings[0].rfind("line 10: 'zmf' (term 'lo' of input 'x') approximated by the trapezoid -inf -inf ", 0), 0u)
      << report.warnings[0];
  // Both the input and the output have a smooth term, yet there is one entry, for the single
  // output z.
  ASSERT_EQ(report.approximations.size(), 1u);
  EXPECT_EQ(report.approximations[0].rfind("approximation z: largest ", 0), 0u) << report.approximations[0];
  // The measured error itself is not pinned down, only the text before it and the account of how
  // it was sampled.
  EXPECT_NE(report.approximations[0].find(", on 4000 points over the input's range, refined 3 times near the largest"),
            std::string::npos) << report.approximations[0];
  ImportReport exact;
  ASSERT_FALSE(FindControllerFormat("fis")->import(Smooth, ImportOptions{}, plan, exact, problem, &refused));
  EXPECT_TRUE(refused);
}

TEST(Approximation, CogsAccumulatesTheRulesOfEachSingletonBeforeTheAverage) {
  const std::string text =
      "FUNCTION_BLOCK f\nVAR_INPUT x : REAL; END_VAR\nVAR_OUTPUT y : REAL; END_VAR\n"
      "FUZZIFY x\n RANGE := (0 .. 10);\n TERM low := (0, 1) (6, 0);\n TERM mid := (2, 0) (5, 1) (8, 0);\n"
      " TERM high := (4, 0) (10, 1);\nEND_FUZZIFY\n"
      "DEFUZZIFY y\n TERM small := 1;\n TERM middle := 5;\n METHOD : COGS;\n ACCU : MAX;\nEND_DEFUZZIFY\n"
      "RULEBLOCK\n RULE 1 : if x is low then y is small;\n RULE 2 : if x is mid then y is middle;\n"
      " RULE 3 : if x is high then y is middle;\nEND_RULEBLOCK\nEND_FUNCTION_BLOCK\n";
  FisSystem system;
  FclExtras extras;
  FisProblem problem;
  ASSERT_TRUE(ReadFclSystem(text, system, extras, problem)) << problem.text;
  // At 5 all three rules are active: low has fallen to 1/6 on its way from 1 at 0 to 0 at 6, mid
  // is at its peak of 1, and high has risen to 1/6 on its way from 0 at 4 to 1 at 10. Rules 2 and
  // 3 share the singleton middle, so MAX keeps 1 of their two grades. Averaging rule by rule would
  // count middle twice: (1/6 + 5 + 5/6) / (4/3) = 4.5.
  const double x = 5;
  double value;
  // The semantics are taken from the system, so it must have been read first. The 0 is the index
  // of the output.
  ASSERT_TRUE(EvaluateOriginal(system, FclSemantics(system), 0, &x, value));
  EXPECT_NEAR(value, 31.0 / 7.0, 1e-15); /* (1/6 * 1 + max(1, 1/6) * 5) / (1/6 + 1), not the rules' 4.5 */
}

} // namespace
