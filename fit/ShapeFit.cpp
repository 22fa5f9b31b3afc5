/* Trapeze fitting: nearest trapezoids. The parameters are the first corner and the three
 * gaps after it, kept non-negative by the search's box, so every trial is a trapezoid. */
#include "ShapeFit.h"

#include <cmath>
#include <limits>
#include <vector>

#include "Partition.h"
#include "ShapeGrades.h"
#include "Tuning.h"

namespace {

constexpr int Samples = 2001;

struct Target {
  std::vector<double> x, grade;
};

bool sampleTerm(const FisTerm& term, const double range[2], Target& target) {
  for (int k = 0; k < Samples; ++k) {
    double x = range[0] + (range[1] - range[0]) * k / (Samples - 1), grade;
    if (!GradeOfTerm(term, x, grade) || !std::isfinite(grade)) return false;
    target.x.push_back(x), target.grade.push_back(grade);
  }
  return true;
}

LinguisticTerm trapezoidOf(const double* p) { return LinguisticTerm{{}, p[0], p[0] + p[1], p[0] + p[1] + p[2], p[0] + p[1] + p[2] + p[3]}; }

double squaredDistance(const Target& target, const double* p) {
  LinguisticTerm trapezoid = trapezoidOf(p);
  double sum = 0;
  for (size_t k = 0; k < target.x.size(); ++k) {
    double difference = TrapezoidGrade(target.x[k], trapezoid) - target.grade[k];
    sum += difference * difference;
  }
  return sum;
}

/* The first and last sample at or above `level` of the largest grade. */
void levelSpan(const Target& target, double level, double& first, double& last) {
  double top = 0;
  for (double grade : target.grade) top = std::max(top, grade);
  first = target.x.back(), last = target.x.front();
  for (size_t k = 0; k < target.x.size(); ++k)
    if (target.grade[k] >= level * top) first = std::min(first, target.x[k]), last = std::max(last, target.x[k]);
}

TuningProblem problemOf(const Target& target, const double range[2]) {
  double span = range[1] - range[0], a, b, c, d;
  levelSpan(target, 0.02, a, d);
  levelSpan(target, 0.98, b, c);
  TuningProblem problem;
  problem.start = {a, b - a, c - b, d - c};
  problem.lower = {range[0] - span, 0, 0, 0};
  problem.upper = {range[1] + span, 3 * span, 3 * span, 3 * span};
  problem.initialStep = {span / 10, span / 10, span / 10, span / 10};
  return problem;
}

/* A trapezoid at its plateau at an end of the range is continued as the shape is. */
void continueShoulders(LinguisticTerm& t, const double range[2], bool output) {
  const double infinity = std::numeric_limits<double>::infinity();
  if (t.b <= range[0]) t.a = t.b = output ? range[0] : -infinity;
  if (t.c >= range[1]) t.c = t.d = output ? range[1] : infinity;
}

} // namespace

bool FitTrapezoid(const FisTerm& term, const double range[2], bool output, ExchangeTerm& trapezoid) {
  Target target;
  if (!(range[0] < range[1]) || !std::isfinite(range[1] - range[0]) || !sampleTerm(term, range, target)) return false;
  TuningProblem problem = problemOf(target, range);
  TuningOutcome outcome = MinimiseCost(problem, [&](const double* p) { return squaredDistance(target, p); });
  if (outcome.best.size() != 4) return false;
  LinguisticTerm fitted = trapezoidOf(outcome.best.data());
  continueShoulders(fitted, range, output);
  trapezoid.a = fitted.a, trapezoid.b = fitted.b, trapezoid.c = fitted.c, trapezoid.d = fitted.d;
  return true;
}
