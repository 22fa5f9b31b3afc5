/* Trapeze benchmarks: the floor of a ChainSet step, written out by hand. */
#include "Floor.h"

#include <algorithm>
#include <cstring>

namespace {

LinguisticTerm termOf(const Shape& shape) {
  LinguisticTerm term{};
  std::strncpy(term.name, shape.name.c_str(), sizeof term.name - 1);
  term.a = shape.a, term.b = shape.b, term.c = shape.c, term.d = shape.d;
  return term;
}

/* The trapezoid grade, the same tests in the same order as the core's. */
inline double gradeOf(double x, const LinguisticTerm& t) {
  if (t.a > x) return 0.0;
  if (x <= t.b) return t.a == t.b ? 1.0 : (x - t.a) / (t.b - t.a);
  if (x <= t.c) return 1.0;
  if (x <= t.d) return t.c == t.d ? 1.0 : (t.d - x) / (t.d - t.c);
  return 0.0;
}

inline double minimum(double a, double b) { return b > a ? a : b; }
inline double maximum(double a, double b) { return b >= a ? b : a; }

/* The grid from the smallest a to the largest d, by repeated addition of the step. */
bool layOutGrid(const Variable& output, FloorController& floor) {
  double low = output.terms[0].a, high = output.terms[0].d;
  for (const Shape& s : output.terms) low = s.a < low ? s.a : low, high = s.d > high ? s.d : high;
  double step = (high - low) / (FloorPoints - 1.0);
  int k = 0;
  for (double x = low; x <= high; x = x + step) {
    if (k == FloorPoints) return false;
    floor.abscissae[k++] = x;
  }
  if (k != FloorPoints) return false;
  for (int i = 0; i < FloorSymbols; ++i) {
    floor.first[i] = FloorPoints, floor.end[i] = 0;
    for (k = 0; k < FloorPoints; ++k) {
      floor.grades[i][k] = gradeOf(floor.abscissae[k], termOf(output.terms[i]));
      if (floor.grades[i][k] > 0.0) floor.first[i] = std::min(floor.first[i], k), floor.end[i] = k + 1;
    }
  }
  return true;
}

}  // namespace

bool LayOutFloor(const ExchangeController& plan, FloorController& floor) {
  if (plan.inputs.size() != size_t(FloorInputs) || plan.output.terms.size() != size_t(FloorSymbols) ||
      plan.premises.size() != size_t(FloorRules))
    return false;
  for (int j = 0; j < FloorInputs; ++j) {
    if (plan.inputs[j].terms.size() != size_t(FloorTerms)) return false;
    for (int t = 0; t < FloorTerms; ++t) floor.terms[j][t] = termOf(plan.inputs[j].terms[t]);
  }
  for (int r = 0; r < FloorRules; ++r) {
    for (int j = 0; j < FloorInputs; ++j) floor.premises[r][j] = plan.premises[r][j];
    floor.conclusions[r] = plan.conclusions[r];
  }
  return layOutGrid(plan.output, floor);
}

/* One routine on purpose: split in two, it measured slower. */
double StepFloor(const FloorController& floor, const double* inputs) {
  double grades[FloorInputs][FloorTerms];
  for (int j = 0; j < FloorInputs; ++j)
    for (int t = 0; t < FloorTerms; ++t) grades[j][t] = gradeOf(inputs[j], floor.terms[j][t]);
  double slots[FloorSymbols] = {};
  for (int r = 0; r < FloorRules; ++r) {
    double activation = minimum(minimum(1.0, grades[0][floor.premises[r][0]]), grades[1][floor.premises[r][1]]);
    double weighted = minimum(activation, 1.0);
    int c = floor.conclusions[r];
    slots[c] = maximum(weighted, slots[c]);
  }
  /* only the supports of the active terms can be above 0, so only their hull is sampled */
  int low = FloorPoints, high = 0;
  for (int i = 0; i < FloorSymbols; ++i)
    if (slots[i] > 0.0) low = std::min(low, floor.first[i]), high = std::max(high, floor.end[i]);
  double mu[FloorPoints];
  for (int k = low; k < high; ++k) mu[k] = 0.0;
  for (int i = 0; i < FloorSymbols; ++i) {
    if (slots[i] <= 0.0) continue;
    for (int k = floor.first[i]; k < floor.end[i]; ++k) {
      double v = std::min(floor.grades[i][k], slots[i]);
      mu[k] = v >= mu[k] ? v : mu[k];
    }
  }
  /* the two sums: chains of dependent additions, in the order of the abscissae */
  double sum = 0.0, weight = 0.0;
  for (int k = low; k < high; ++k) {
    sum += floor.abscissae[k] * mu[k];
    weight += mu[k];
  }
  return weight != 0.0 ? sum / weight : 0.0;
}
