/* The design of a rule grid and its least-squares conclusions, against sums done by hand. */
#include <gtest/gtest.h>

#include <cmath>

#include "LeastSquares.h"

namespace {
const double Inf = HUGE_VAL;

const TermList LowHigh = {{"low", -Inf, -Inf, 0, 1}, {"high", 0, 1, Inf, Inf}};

Design designOf(const std::vector<TermList>& partitions, const std::vector<std::vector<double>>& columns) {
  std::vector<const double*> starts;
  for (const std::vector<double>& column : columns) starts.push_back(column.data());
  return ComputeDesign(partitions, starts, columns[0].size());
}

TEST(LeastSquares, TheDesignHoldsEachRulesShareInRuleFileOrder) {
  /* rules: low low, low high, high low, high high; grades 0.75/0.25 and 0.4/0.6 */
  Design design = designOf({LowHigh, LowHigh}, {{0.25}, {0.6}});
  Eigen::MatrixXd dense(design);
  Eigen::MatrixXd expected(1, 4);
  expected << 0.75 * 0.4, 0.75 * 0.6, 0.25 * 0.4, 0.25 * 0.6;
  EXPECT_TRUE(dense.isApprox(expected, 1e-15)) << dense;
  EXPECT_EQ(GridTerm({LowHigh, LowHigh}, 2, 0), 1);
  EXPECT_EQ(GridTerm({LowHigh, LowHigh}, 2, 1), 0);
}

TEST(LeastSquares, ConclusionsSolveTheNormalEquations) {
  /* rows x = 0, 0.5, 1 give shares (1, 0), (0.5, 0.5), (0, 1); y = 1, 2, 5. D'D = [1.25 0.25;
   * 0.25 1.25], D'y = (2, 6): with ridge L, (D'D + L I) c = D'y */
  Design design = designOf({LowHigh}, {{0, 0.5, 1}});
  Eigen::VectorXd target(3);
  target << 1, 2, 5;
  struct Case {
    double ridge, low, high;
  } cases[] = {{0, 2.0 / 3, 14.0 / 3}, {0.5, 2.0 / 3, 10.0 / 3}};
  for (const Case& c : cases) {
    Eigen::VectorXd conclusions;
    ASSERT_TRUE(SolveConclusions(design, target, c.ridge, conclusions));
    EXPECT_NEAR(conclusions[0], c.low, 1e-12) << "ridge " << c.ridge;
    EXPECT_NEAR(conclusions[1], c.high, 1e-12) << "ridge " << c.ridge;
  }
}

TEST(LeastSquares, ARuleNoRowActivatesIsListedAndTakesTheRidgesValue) {
  /* the rows of the case above: low and medium take its two conclusions */
  const TermList three = {{"low", -Inf, -Inf, 0, 1}, {"medium", 0, 1, 1, 2}, {"high", 1, 2, Inf, Inf}};
  Design design = designOf({three}, {{0, 0.5, 1}});
  EXPECT_EQ(ListSilentRules(design), std::vector<int>{2});
  Eigen::VectorXd target(3);
  target << 1, 2, 5;
  for (double ridge : {0.0, 1e-3}) {
    Eigen::VectorXd conclusions;
    ASSERT_TRUE(SolveConclusions(design, target, ridge, conclusions));
    EXPECT_EQ(conclusions[2], 0) << "ridge " << ridge;
    EXPECT_NEAR(conclusions[0], 2.0 / 3, 1e-2);
    EXPECT_NEAR(conclusions[1], 14.0 / 3, 1e-2);
  }
}

TEST(LeastSquares, TheDefaultRidgeIsATenMillionthOfTheRowsSquaredShares) {
  Design design = designOf({LowHigh}, {{0, 0.5, 1}});
  EXPECT_DOUBLE_EQ(DefaultRidge(design), 1e-7 * 2.5);
}
} // namespace
