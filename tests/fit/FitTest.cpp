/* Fitting a controller to a table: what it learns, what tuning does, what it refuses. */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Fit.h"

namespace {

/* One input x over [0, 1] in `rows` even steps, the output f(x). */
template <class Function>
FitData sampled(int rows, Function f) {
  // The inner {} makes one empty column, which has to exist before the loop can push to inputs[0].
  // Each name in the first list needs its own column.
  FitData data{{"x"}, "y", {{}}, {}};
  for (int r = 0; r < rows; ++r) {
    // Dividing by rows - 1 puts the last x on exactly 1: 21 rows step by 0.05. A single row would
    // divide 0 by 0 and give NaN, so rows must be 2 or more.
    double x = double(r) / (rows - 1);
    data.inputs[0].push_back(x);
    data.output.push_back(f(x));
  }
  return data;
}

FitOptions terms(std::vector<int> counts) {
  FitOptions options;
  options.termCounts = std::move(counts);
  return options;
}

TEST(Fit, ALineIsLearntExactlyByTrianglesAndWrittenAsARuleGrid) {
  FitOptions options = terms({3});
  // A positive ridge pulls the conclusions towards 0, so the line could not come back to within
  // 1e-12.
  options.ridge = 0;
  FitResult result;
  std::string error;
  ASSERT_TRUE(FitController(sampled(21, [](double x) { return 2 * x + 1; }), options, result, error)) << error;
  EXPECT_LT(result.rmse, 1e-12);
  const ExchangeOutput& output = result.plan.outputs.at(0);
  ASSERT_EQ(output.rules.size(), 3u);
  // Neighbouring triangles interpolate linearly between their peaks at 0, 0.5 and 1, so the
  // conclusions are 2x + 1 there: 1, 2 and 3. A rule's conclusion is an index into the output's
  // terms, and the term's corner a holds the value.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(output.variable.terms[size_t(output.rules[size_t(i)].conclusion)].a, 1 + i, 1e-12);
  const ExchangeVariable& x = result.plan.inputs.at(0);
  EXPECT_EQ(x.terms[1].name, "medium");
  EXPECT_EQ(x.source, 0.5);
  EXPECT_EQ(x.terms[0].a, -HUGE_VAL);
  EXPECT_EQ(x.terms[2].d, HUGE_VAL);
}

TEST(Fit, PredictionsAreTheWrittenControllersOutputs) {
  std::mt19937_64 random(3);
  FitData data{{"a", "b"}, "y", {{}, {}}, {}};
  for (int r = 0; r < 200; ++r) {
    double a = std::uniform_real_distribution<double>(-2, 2)(random), b = std::uniform_real_distribution<double>(0, 5)(random);
    data.inputs[0].push_back(a), data.inputs[1].push_back(b);
    data.output.push_back(std::sin(a) * std::cos(b));
  }
  for (FitShape shape : {FitTriangles, FitTrapezoids})
    for (FitSpacing spacing : {FitUniform, FitQuantiles}) {
      FitOptions options = terms({4, 3});
      options.shape = shape, options.spacing = spacing;
      FitResult result;
      std::string error;
      ASSERT_TRUE(FitController(data, options, result, error)) << error;
      std::vector<double> outputs;
      ASSERT_TRUE(EvaluatePlan(result.plan, data.inputs, outputs, error)) << error;
      // No tolerance here: the predictions have to equal what the written plan computes, down to
      // the last bit.
      EXPECT_EQ(outputs, result.predictions);
      EXPECT_EQ(result.rmse, RootMeanSquareError(outputs, data.output));
      // Answering 0 on each row would give an error of about 0.53, so 0.3 asks for a real fit
      // without fixing how good each shape and spacing is.
      EXPECT_LT(result.rmse, 0.3);
      EXPECT_EQ(result.plan.outputs[0].rules.size(), 12u);
    }
}

TEST(Fit, TuningMovesAMiddleCornerOntoAKink) {
  // Even triangles peak at 0.5 and cannot bend at 0.3. With the middle peak moved to 0.3 the fit
  // is exact, with conclusions 0.3, 0 and 0.7.
  FitData data = sampled(101, [](double x) { return std::fabs(x - 0.3); });
  FitOptions options = terms({3});
  options.tune = true;
  FitResult result;
  std::string error;
  ASSERT_TRUE(FitController(data, options, result, error)) << error;
  EXPECT_GT(result.startRmse, 0.03);
  EXPECT_LT(result.rmse, result.startRmse / 20);
  EXPECT_NEAR(result.plan.inputs[0].terms[1].b, 0.3, 0.01);
  EXPECT_GT(result.trials, 1);
}

TEST(Fit, TuningNeverEndsWorseThanItStarted) {
  std::mt19937_64 random(11);
  FitData data{{"a", "b"}, "y", {{}, {}}, {}};
  for (int r = 0; r < 60; ++r) {
    data.inputs[0].push_back(std::uniform_real_distribution<double>(0, 1)(random));
    data.inputs[1].push_back(std::uniform_real_distribution<double>(0, 1)(random));
    data.output.push_back(std::uniform_real_distribution<double>(0, 1)(random)); /* noise alone */
  }
  // Noise offers no corner worth finding, and a search cut short after a single trial must still
  // hand back a fit no worse than the plain one.
  for (int trials : {1, 3, 40}) {
    FitOptions options = terms({3, 2});
    FitResult plain, tuned;
    std::string error;
    ASSERT_TRUE(FitController(data, options, plain, error)) << error;
    options.tune = true, options.trials = trials;
    ASSERT_TRUE(FitController(data, options, tuned, error)) << error;
    EXPECT_EQ(tuned.startRmse, plain.rmse);
    EXPECT_LE(tuned.rmse, plain.rmse) << trials << " trials";
    EXPECT_LE(tuned.trials, trials);
  }
}

TEST(Fit, ValidationRowsAreSplitRepeatably) {
  std::vector<size_t> kept, held, keptAgain, heldAgain;
  // 0.3 of 10 rows holds out 3 and keeps 7. Both calls pass the same arguments, so they must pick
  // the same rows in the same order.
  SplitRows(10, 0.3, 5, kept, held);
  SplitRows(10, 0.3, 5, keptAgain, heldAgain);
  EXPECT_EQ(held.size(), 3u);
  EXPECT_EQ(kept.size(), 7u);
  EXPECT_EQ(held, heldAgain);
  EXPECT_EQ(kept, keptAgain);
  // Sorted together, the two lists must read 0 to 9, which shows that no row is lost or falls on
  // both sides.
  std::vector<size_t> all = kept;
  all.insert(all.end(), held.begin(), held.end());
  std::sort(all.begin(), all.end());
  for (size_t r = 0; r < 10; ++r) EXPECT_EQ(all[r], r);
}

TEST(Fit, TablesItCannotFitAreRefusedWithTheReason) {
  FitData line = sampled(5, [](double x) { return x; });
  FitData nan = line, constant = line, named = line, twice = line, many{{}, "y", {}, line.output};
  // Index 3 is reported as row 4, since the message counts rows from 1.
  nan.inputs[0][3] = NAN;
  constant.inputs[0].assign(5, 1.0);
  named.inputNames[0] = "x/../../etc";
  twice.outputName = "x";
  for (int j = 0; j < 21; ++j) many.inputNames.push_back("x" + std::to_string(j)), many.inputs.push_back(line.inputs[0]);
  FitOptions unridged = terms({6});
  unridged.ridge = 0;
  struct Case {
    const FitData& data;
    FitOptions options;
    const char* error;
  } cases[] = {
      {nan, terms({3}), "row 4: x is not a finite number"},
      {constant, terms({3}), "x is constant: no partition spans it"},
      {line, unridged, "5 rows for 6 rules: without a ridge, a fit needs a row a rule at least"},
      {line, terms({1}), "x: a partition takes 2 terms or more"},
      {many, terms(std::vector<int>(21, 2)), "a controller takes 1 to 20 inputs, 21 given"},
      {named, terms({3}), "'x/../../etc' cannot name a block and its file: 1 to 32 printable characters, none of them a blank, a quote, ',', ':', '/', '\\' or '*'"},
      {twice, terms({3}), "'x' is named twice"},
  };
  for (const Case& c : cases) {
    FitResult result;
    std::string error;
    EXPECT_FALSE(FitController(c.data, c.options, result, error));
    EXPECT_EQ(error, c.error);
  }
  // Five inputs are within the limit of 20, but a grid has one rule per combination of terms: 10^5
  // = 100000.
  FitData wide{{"a", "b", "c", "d", "e"}, "y", std::vector<std::vector<double>>(5, line.inputs[0]), line.output};
  FitResult result;
  std::string error;
  EXPECT_FALSE(FitController(wide, terms({10, 10, 10, 10, 10}), result, error));
  EXPECT_EQ(error, "100000 rules, more than a fit takes (65536)");
}
} // namespace
