/* Partition corners as gaps: grid layouts, any partition's own layout, and placements that
 * keep every term ordered and the span whole. */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "PartitionCorners.h"

namespace {
const double Inf = HUGE_VAL;

using Corners = std::vector<std::vector<double>>; /* a, b, c, d of each term */

// PlaceCorners gets only a pointer, so the termCount terms it writes to must exist beforehand.
// Bare corners compare with ==, which also holds between equal infinities.
Corners place(const CornerLayout& layout, const std::vector<double>& gaps, size_t termCount) {
  std::vector<LinguisticTerm> terms(termCount, LinguisticTerm{});
  PlaceCorners(layout, gaps.data(), terms.data());
  Corners corners;
  for (const LinguisticTerm& term : terms) corners.push_back({term.a, term.b, term.c, term.d});
  return corners;
}

TEST(PartitionCorners, GridLayoutsPlaceEvenCornersWithShouldersToInfinity) {
  struct Case {
    int terms;
    bool trapezoids;
    Corners expected;
  } cases[] = {
      {2, false, {{-Inf, -Inf, 0, 6}, {0, 6, Inf, Inf}}},
      {2, true, {{-Inf, -Inf, 0, 6}, {0, 6, Inf, Inf}}},
      {3, false, {{-Inf, -Inf, 0, 3}, {0, 3, 3, 6}, {3, 6, Inf, Inf}}},
      {3, true, {{-Inf, -Inf, 0, 2}, {0, 2, 4, 6}, {4, 6, Inf, Inf}}},
      {4, false, {{-Inf, -Inf, 0, 2}, {0, 2, 2, 4}, {2, 4, 4, 6}, {4, 6, Inf, Inf}}},
  };
  // Over 0 to 6, n triangles share n corners, a step of 6 / (n - 1): 3 terms step by 3. Trapezoids
  // have 2(n - 1) corners, a step of 6 / (2n - 3): 3 terms step by 2, and 2 terms match the
  // triangles.
  for (const Case& c : cases) {
    CornerLayout layout = LayOutGrid(c.terms, c.trapezoids, 0, 6);
    EXPECT_EQ(place(layout, layout.gaps, size_t(c.terms)), c.expected) << c.terms << (c.trapezoids ? " trapezoids" : "");
  }
}

TEST(PartitionCorners, AnyPartitionComesBackFromItsOwnGaps) {
  /* shared corners, a term inside another, an infinite corner and a vertical edge */
  std::vector<LinguisticTerm> terms = {{"low", -Inf, 0, 2, 4}, {"medium", 2, 4, 6, 8}, {"inner", 3, 3, 4, 5},
                                       {"high", 6, 8, 10, 10}};
  // Only distinct finite corners count: 8 of them make 7 gaps. Infinite corners and vertical edges
  // add none.
  CornerLayout layout = LayOutCorners(terms.data(), int(terms.size()));
  EXPECT_EQ(layout.gapCount, 7); /* 0 2 3 4 5 6 8 10 */
  EXPECT_EQ(layout.low, 0);
  EXPECT_EQ(layout.high, 10);
  Corners placed = place(layout, layout.gaps, terms.size());
  for (size_t t = 0; t < terms.size(); ++t) {
    const double expected[4] = {terms[t].a, terms[t].b, terms[t].c, terms[t].d};
    for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(placed[t][i], expected[i]) << terms[t].name << " corner " << i;
  }
}

TEST(PartitionCorners, EveryPlacementWithinTheBoundsKeepsTheOrderAndTheSpan) {
  std::vector<LinguisticTerm> terms = {{"low", -Inf, -Inf, 1, 2}, {"medium", 1, 2, 2.5, 7}, {"high", 2.5, 7, 9, Inf}};
  CornerLayout layout = LayOutCorners(terms.data(), int(terms.size()));
  std::vector<double> lower, upper;
  BoundGaps(layout, lower, upper);
  std::mt19937_64 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<double> gaps;
    // Every third trial puts all gaps on their lower bounds together, a case that random draws
    // would practically never reach.
    for (size_t k = 0; k < lower.size(); ++k)
      gaps.push_back(trial % 3 == 0 ? lower[k] : std::uniform_real_distribution<double>(lower[k], upper[k])(random));
    Corners placed = place(layout, gaps, terms.size());
    // The gaps are drawn independently and need not add up to the span of 8, yet the end corners
    // must land on exactly 1 and 9.
    EXPECT_EQ(placed[0][2], 1);
    EXPECT_EQ(placed[2][2], 9);
    EXPECT_EQ(placed[0][0], -Inf);
    EXPECT_EQ(placed[2][3], Inf);
    for (const std::vector<double>& corners : placed)
      EXPECT_TRUE(corners[0] <= corners[1] && corners[1] <= corners[2] && corners[2] <= corners[3]);
    // In the starting partition low ends where medium reaches its top, at 2, and medium leaves its
    // top where high begins, at 2.5. Each pair has to move as one.
    EXPECT_TRUE(placed[0][3] == placed[1][1] && placed[1][2] == placed[2][0]) << "shared corners stay shared";
  }
}

TEST(PartitionCorners, APartitionOfOneFiniteCornerHasNoGap) {
  std::vector<LinguisticTerm> terms = {{"low", -Inf, -Inf, 3, 3}, {"high", 3, 3, Inf, Inf}};
  CornerLayout layout = LayOutCorners(terms.data(), 2);
  EXPECT_EQ(layout.gapCount, 0);
  // With no gap to place, the gap list is empty and its data() may be null, so nothing may be read
  // from it.
  EXPECT_EQ(place(layout, {}, 2), (Corners{{-Inf, -Inf, 3, 3}, {3, 3, Inf, Inf}}));
}
} // namespace
