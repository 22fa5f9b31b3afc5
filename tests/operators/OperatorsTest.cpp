// The six norms and conorms and the selectors that turn a dialog code into one of them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Operators.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

struct OperatorRow {
  double a, b, result;  // a NaN result means NaN is expected
};

// Applies one operator to each row and compares exactly. NaN differs even from itself, so a row
// expecting NaN needs isnan, as EXPECT_EQ would reject a correct result.
void ExpectOperator(FuzzyOperator op, const char* name, const std::vector<OperatorRow>& rows) {
  for (const OperatorRow& row : rows) {
    double result = op(row.a, row.b);
    if (std::isnan(row.result))
      EXPECT_TRUE(std::isnan(result)) << name << "(" << row.a << ", " << row.b << ") = " << result;
    else
      EXPECT_EQ(result, row.result) << name << "(" << row.a << ", " << row.b << ")";
  }
}

// A comparison with NaN is false, so the NaN rows pin which operand is left over: b, as in `a < b
// ? a : b`. Swapping the operands or the comparison would change them.
TEST(NormMin, ReturnsTheSmallerAndBOnTiesOrNaN) {
  ExpectOperator(NormMin, "NormMin", {{0.5, 0.75, 0.5}, {0.75, 0.5, 0.5}, {0.3, 0.3, 0.3},
                                      {0.0, -0.0, -0.0}, {-0.0, 0.0, 0.0}, {2, 3, 2},
                                      {0.4, NaN, NaN}, {NaN, 0.4, 0.4}});
}

// Here a comparison that fails on NaN must leave a, as in `a <= b ? b : a`, the opposite of
// NormMin.
TEST(ConormMax, ReturnsTheLargerAndBOnTiesOrAOnNaN) {
  ExpectOperator(ConormMax, "ConormMax", {{0.5, 0.75, 0.75}, {0.75, 0.5, 0.75}, {0.0, -0.0, -0.0},
                                          {-0.0, 0.0, 0.0}, {-2, -3, -2},
                                          {0.4, NaN, 0.4}, {NaN, 0.4, NaN}});
}

TEST(NormProduct, MultipliesWithoutClamping) {
  ExpectOperator(NormProduct, "NormProduct", {{0.5, 0.75, 0.375}, {2, 3, 6}, {0, 0.9, 0}, {1, 0.3, 0.3}});
}

// 2 + 3 - 6 gives -1, so values outside [0, 1] are passed through the formula without a bound.
TEST(ConormAlgebraicSum, SubtractsTheProductFromTheSum) {
  ExpectOperator(ConormAlgebraicSum, "ConormAlgebraicSum",
                 {{0.5, 0.75, 0.875}, {2, 3, -1}, {0, 0.3, 0.3}, {1, 0.3, 1}, {0.5, 0.5, 0.75}});
}

// Only the lower side is bounded: 0.25 + 0.5 - 1 is raised to 0, while 2 + 3 - 1 stays 4. NaN must
// come through and not turn into 0.
TEST(NormBoundedDifference, IsTheSumLessOneAboveZero) {
  ExpectOperator(NormBoundedDifference, "NormBoundedDifference",
                 {{0.5, 0.75, 0.25}, {0.25, 0.5, 0}, {0.5, 0.5, 0}, {1, 1, 1}, {2, 3, 4},
                  {0.25, NaN, NaN}, {NaN, 0.25, NaN}});
}

// Only the upper side is bounded: -2 + 0.5 stays -1.5. A NaN sum gives 1, as in `s < 1 ? s : 1`,
// so rewriting the comparison the other way round would fail here.
TEST(ConormBoundedSum, IsTheSumUpToOne) {
  ExpectOperator(ConormBoundedSum, "ConormBoundedSum",
                 {{0.5, 0.75, 1}, {0.25, 0.5, 0.75}, {0.5, 0.5, 1}, {-2, 0.5, -1.5},
                  {0.25, NaN, 1}, {NaN, 0.25, 1}});
}

TEST(Selectors, GiveTheOperatorOfEachCodeOrNone) {
  struct Row { int code; FuzzyOperator norm, conorm, any; };
  // Positive codes belong to norms and negative ones to conorms, and the last column accepts both.
  // The int limits stand for codes far out of range; the minimum has no positive counterpart in
  // int, so a selector that negates its code must not overflow on it.
  const Row rows[] = {
      {-5, nullptr, nullptr, nullptr},
      {-4, nullptr, nullptr, nullptr},
      {-3, nullptr, ConormBoundedSum, ConormBoundedSum},
      {-2, nullptr, ConormAlgebraicSum, ConormAlgebraicSum},
      {-1, nullptr, ConormMax, ConormMax},
      {0, nullptr, nullptr, nullptr},
      {1, NormMin, nullptr, NormMin},
      {2, NormProduct, nullptr, NormProduct},
      {3, NormBoundedDifference, nullptr, NormBoundedDifference},
      {4, nullptr, nullptr, nullptr},
      {std::numeric_limits<int>::min(), nullptr, nullptr, nullptr},
      {std::numeric_limits<int>::max(), nullptr, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    // Function pointers are compared, so a selector has to return the very operator and not one
    // that merely gives equal results.
    EXPECT_EQ(SelectNorm(row.code), row.norm) << "SelectNorm(" << row.code << ")";
    EXPECT_EQ(SelectConorm(row.code), row.conorm) << "SelectConorm(" << row.code << ")";
    EXPECT_EQ(SelectOperator(row.code), row.any) << "SelectOperator(" << row.code << ")";
  }
}

}  // namespace
