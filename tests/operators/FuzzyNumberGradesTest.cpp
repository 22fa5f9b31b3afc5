// Overlap and inclusion grades of a trapezoidal fuzzy number in a term, and FuzzifyTrapezoid.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "Allocation.h"
#include "FuzzyNumberGrades.h"
#include "TestSupport.h"

namespace {

struct GradeRow {
  double p, q, r, s;  // the input number
  double a, b, c, d;  // the term
  double grade;
};

std::string Describe(double p, double q, double r, double s, const LinguisticTerm& t) {
  std::ostringstream text;
  text << "(" << p << "," << q << "," << r << "," << s << ") in (" << t.a << "," << t.b << ","
       << t.c << "," << t.d << ")";
  return text.str();
}

void ExpectTable(GradeFunction grade, const std::vector<GradeRow>& rows) {
  for (const GradeRow& row : rows) {
    LinguisticTerm term{"t", row.a, row.b, row.c, row.d};
    EXPECT_NEAR(grade(row.p, row.q, row.r, row.s, term), row.grade, 1e-12)
        << Describe(row.p, row.q, row.r, row.s, term);
  }
}

TEST(OverlapGrade, IsTheHighestPointTheNumberAndTheTermShare) {
  ExpectTable(OverlapGrade, {
      {4, 5, 5, 6, 0, 1, 10, 11, 1},      // kernel inside the term's kernel
      {1, 2, 2, 3, 2, 4, 6, 8, 1.0 / 3},  // falling edge meets rising edge at 8/3
      {7, 8, 9, 10, 2, 4, 6, 8, 1.0 / 3},
      {0, 2, 3, 5, 4, 6, 8, 9, 0.25},
      {5, 7, 7, 9, 2, 4, 6, 6, 0.5},      // vertical term edge met by the rising edge
      {0, 1, 1, 2, 5, 6, 7, 8, 0},        // supports apart
      {3, 3, 3, 3, 2, 4, 6, 8, 0.5},      // crisp: the term's grade of 3
      {3, 3, 3, 3, 3, 3, 6, 8, 1},        // crisp on a vertical left edge
      {8, 8, 8, 8, 2, 4, 6, 8, 0},        // crisp at the end of a sloped support
      {2, 4, 6, 8, 2, 4, 6, 8, 1},        // the number is the term
      {0, 1, 1, 2, 2, 3, 4, 5, 0},        // supports touching at one abscissa
      {0, 0, 1, 3, 2, 2, 5, 6, 0.5},      // vertical term edge at 2 on the falling edge
      {6, 7, 9, 9, 2, 4, 5, 7, 1.0 / 3},  // rising edge meets falling edge at 19/3
      {2, 3, 4, 4, 5, 5, 6, 6, 0},        // vertical edges facing each other, apart
  });
}

TEST(InclusionGrade, IsTheLowestCrossingOfTheTermWithTheComplements) {
  ExpectTable(InclusionGrade, {
      {3, 4, 5, 6, 0, 2, 8, 10, 1},        // support within the kernel
      {2, 3, 3, 4, 0, 2, 4, 6, 1},         // the same, ends included
      {6, 7, 8, 9, 0, 1, 2, 3, 0},         // kernel right of the support
      {0, 1, 1, 2, 5, 6, 7, 8, 0},         // kernel left of the support
      {4, 5, 5, 7, 0, 2, 4, 6, 0.25},
      {1, 3, 3, 5, 0, 2, 4, 6, 0.75},
      {0, 2, 3, 4, 1, 1, 5, 6, 0.5},       // vertical term edge at 1: (q - a) / (q - p)
      {0, 1, 5, 10, 2, 7, 8, 12, 0},       // kernel holds values left of the support
      {0, 1, 10, 11, 4, 5, 6, 7, 0},       // kernel holds the whole support
      {1, 2, 2, 3, 0, 2, 4, 6, 2.0 / 3},   // only the rising edge meets the complement
      {3, 3, 3, 3, 2, 4, 6, 8, 0.5},       // crisp: the term's grade of 3
      {2, 2, 2, 2, 2, 4, 6, 8, 0},         // crisp at a sloped support start
      {2, 4, 5, 6, 2, 4, 6, 8, 0.5},       // shared rising edge (2, 4), falling edge in
      {3, 4, 5, 6, 2, 2, 6, 6, 1},         // rectangle term holding the support
      {1, 2, 3, 3, 2, 2, 8, 9, 0},         // kernel starts on a vertical edge: the term is 0 just left
      {4, 4, 5, 7, 0, 2, 6, 8, 0.75},      // vertical input edge; falling edge meets the complement at 6.5
  });
}

TEST(FuzzifyTrapezoid, GradesEveryTermInFileOrder) {
  LinguisticTerm terms[3] = {{"low", 0, 0, 2, 4}, {"medium", 2, 4, 6, 8}, {"high", 6, 8, 10, 10}};
  double grades[3] = {-1, -1, -1};
  Partition partition{nullptr, 0, 3, terms, grades};
  const double input[4] = {1, 2, 2, 3};
  const double* high = FuzzifyTrapezoid(input, partition, OverlapGrade);
  EXPECT_EQ(high, grades) << "the partition's own buffer";
  EXPECT_EQ(grades[0], 1.0);
  EXPECT_NEAR(grades[1], 1.0 / 3, 1e-12);
  EXPECT_EQ(grades[2], 0.0);
  FuzzifyTrapezoid(input, partition, InclusionGrade);
  EXPECT_NEAR(grades[0], 2.0 / 3, 1e-12) << "the falling edge leaves the kernel at 2";
  EXPECT_EQ(grades[1], 0.0);
  EXPECT_EQ(grades[2], 0.0);
}

/* Brute force over a fine grid plus every edge abscissa; the number's grade follows the
 * same edge convention as a term's (a vertical edge belongs to the kernel). */
struct BruteForce {
  double overlap = 0.0;
  double inclusion = 1.0;
};

constexpr double GridStep = 1.0 / 1024;  // binary, so the grid holds every quarter exactly

BruteForce GradeByBruteForce(const double in[4], const LinguisticTerm& term) {
  LinguisticTerm number{"n", in[0], in[1], in[2], in[3]};
  BruteForce result;
  auto visit = [&](double x) {
    double inputGrade = TrapezoidGrade(x, number), termGrade = TrapezoidGrade(x, term);
    result.overlap = std::max(result.overlap, std::min(inputGrade, termGrade));
    result.inclusion = std::min(result.inclusion, std::max(1.0 - inputGrade, termGrade));
  };
  double low = std::min(in[0], term.a) - 1.0, high = std::max(in[3], term.d) + 1.0;
  for (double x = low; x <= high; x += GridStep) visit(x);
  for (double x : {in[0], in[1], in[2], in[3], term.a, term.b, term.c, term.d}) visit(x);
  return result;
}

/* Four sorted halves from 0 to 10: ties, and so vertical edges and shared abscissae, are common. */
void DrawOnLattice(std::mt19937& random, double out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<double>(random() % 21) / 2.0;
  std::sort(out, out + 4);
}

/* Four sorted values anywhere in [-1e3, 1e3], edges as narrow as chance makes them. */
void DrawAnywhere(std::mt19937& random, double out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = (static_cast<double>(random()) / random.max() - 0.5) * 2e3;
  std::sort(out, out + 4);
}

/* The inputs whose single-point kernel sits on a vertical term edge with their own edge on
 * that side vertical too; a vertical-edge candidate gives them 0. */
bool IsInclusionException(const double in[4], const LinguisticTerm& t) {
  bool onRising = in[0] == in[1] && in[1] == in[2] && in[2] == t.a && t.a == t.b;
  bool onFalling = in[1] == in[2] && in[2] == in[3] && in[3] == t.c && t.c == t.d;
  return onRising || onFalling;
}

/* A grade in [0, 1], never NaN, infinite or a negative zero. */
bool IsFiniteGrade(double grade) {
  return std::isfinite(grade) && grade >= 0.0 && grade <= 1.0 && !std::signbit(grade);
}

/* Compares both grades with brute force, the named exceptions aside; true for an exception. */
bool ExpectBruteForce(const double in[4], const double t[4], double tolerance) {
  LinguisticTerm term{"t", t[0], t[1], t[2], t[3]};
  BruteForce expected = GradeByBruteForce(in, term);
  std::string where = Describe(in[0], in[1], in[2], in[3], term);
  double overlap = OverlapGrade(in[0], in[1], in[2], in[3], term);
  EXPECT_TRUE(IsFiniteGrade(overlap)) << overlap << " for " << where;
  EXPECT_NEAR(overlap, expected.overlap, tolerance) << where;
  double inclusion = InclusionGrade(in[0], in[1], in[2], in[3], term);
  EXPECT_TRUE(IsFiniteGrade(inclusion)) << inclusion << " for " << where;
  if (IsInclusionException(in, term)) return true;
  EXPECT_NEAR(inclusion, expected.inclusion, tolerance) << where;
  return false;
}

TEST(FuzzyNumberGrades, MatchBruteForceOverRandomOrderedInputs) {
  std::mt19937 random(20240611);  // fixed: a failure reproduces
  for (int trial = 0; trial < 3000; ++trial) {
    double in[4], t[4];
    DrawOnLattice(random, in);
    DrawOnLattice(random, t);
    ExpectBruteForce(in, t, 2 * GridStep);  // slopes are at most 2 with half-wide edges
  }
}

TEST(FuzzyNumberGrades, MatchBruteForceOverEveryOrderedInputOnASmallLattice) {
  std::vector<std::array<double, 4>> quads;  // every ordered quadruple over {0, 1, 2, 3, 4}
  for (int i = 0; i <= 4; ++i)
    for (int j = i; j <= 4; ++j)
      for (int k = j; k <= 4; ++k)
        for (int l = k; l <= 4; ++l) quads.push_back({double(i), double(j), double(k), double(l)});
  int exceptions = 0;
  for (const auto& in : quads)
    for (const auto& t : quads) exceptions += ExpectBruteForce(in.data(), t.data(), GridStep);
  EXPECT_GT(exceptions, 0) << "the lattice holds the named exceptions too";
}

TEST(FuzzyNumberGrades, GiveNoNaNNorInfinityForOrderedInputsAnywhere) {
  std::mt19937 random(977);
  for (int trial = 0; trial < 100000; ++trial) {
    double in[4], t[4];
    DrawAnywhere(random, in);
    DrawAnywhere(random, t);
    LinguisticTerm term{"t", t[0], t[1], t[2], t[3]};
    for (GradeFunction grade : {OverlapGrade, InclusionGrade}) {
      double g = grade(in[0], in[1], in[2], in[3], term);
      ASSERT_TRUE(IsFiniteGrade(g)) << g << " for " << Describe(in[0], in[1], in[2], in[3], term);
    }
  }
}

}  // namespace
