/* Trapeze code generation: the tables evaluated as the generated code does. Every constant
 * is the table's double converted to Real, as the generated code's literals are. */
#include "TablesEvaluation.h"

namespace {

template <class Real>
Real termGrade(const CodeTerm& t, Real x) {
  return GradeIn<Real>(x, Real(t.a), Real(t.b), Real(t.c), Real(t.d));
}

template <class Real>
std::vector<Real> fuzzify(const CodeTables& tables, const Real* in) {
  // Grades are stored under the index among all input terms, the same index that the rules'
  // premises hold, so conjoin can look them up directly.
  std::vector<Real> grades(tables.inputTerms.size());
  for (size_t j = 0; j < tables.inputs.size(); ++j)
    for (int k = tables.inputs[j].firstTerm; k < tables.inputs[j].firstTerm + tables.inputs[j].termCount; ++k)
      grades[k] = termGrade(tables.inputTerms[k], in[j]);
  return grades;
}

/* From 1, norm(running value, grade) over the premises that name a term. */
template <class Real, class Norm>
Real conjoin(const CodeRule& rule, const std::vector<Real>& grades, Norm norm) {
  // A rule whose premises are all -1 keeps this 1 and is fully active for every input.
  Real activation = Real(1);
  for (int premise : rule.premises)
    if (premise >= 0) activation = norm(activation, grades[premise]);
  return activation;
}

template <class Real>
std::vector<Real> aggregate(const CodeTables& tables, const std::vector<Real>& grades) {
  // Each slot collects the rules of one conclusion symbol, starting from 0, so a symbol without
  // rules stays at 0. The symbol is used as the index and must lie within outputTerms. With
  // minimum, product and maximum, grades 0.6 and 0.8 and weight 0.5 give 0.6, then 0.3, and raise
  // an empty slot to 0.3.
  std::vector<Real> slots(tables.outputTerms.size(), Real(0));
  for (const CodeRule& rule : tables.rules) {
    Real activation = conjoin(rule, grades, [&](Real a, Real b) { return ApplyOperator(tables.conjunctionCode, a, b); });
    Real weighted = ApplyOperator(tables.weightingCode, activation, Real(rule.value));
    slots[rule.conclusion] = ApplyOperator(tables.aggregationCode, weighted, slots[rule.conclusion]);
  }
  return slots;
}

template <class Real>
CodeStatus weightedMean(Real sum, Real weight, Real* out) {
  // Tested before the division; *out is left untouched when nothing is active.
  if (weight == Real(0)) return CodeNoRule;
  *out = sum / weight;
  return CodeOk;
}

template <class Real>
CodeStatus kernelCentres(const CodeTables& tables, const std::vector<Real>& g, Real* out) {
  Real sum = Real(0), weight = Real(0);
  for (size_t i = 0; i < g.size(); ++i) {
    sum += g[i] * Real(tables.attributes[i].kernelCentre);
    weight += g[i];
  }
  return weightedMean(sum, weight, out);
}

template <class Real>
CodeStatus areaCentroids(const CodeTables& tables, const std::vector<Real>& g, Real* out) {
  Real sum = Real(0), weight = Real(0);
  for (size_t i = 0; i < g.size(); ++i) {
    // The grouping of the products is part of the result: another order could round differently
    // and no longer match the generated code.
    sum += (g[i] * Real(tables.attributes[i].centroid)) * Real(tables.attributes[i].area);
    weight += g[i] * Real(tables.attributes[i].area);
  }
  return weightedMean(sum, weight, out);
}

// Finds where the two sloping edges reach the given level. For the trapezoid 0, 2, 4, 6 at level
// 0.5, left is 1 and right is 5.
template <class Real>
void cut(const CodeTerm& t, Real level, Real* left, Real* right) {
  *left = Real(t.a) + level * (Real(t.b) - Real(t.a));
  *right = Real(t.d) + level * (Real(t.c) - Real(t.d));
}

/* The three maxima methods: start from the leading term's cut, fold in every tied term's. */
template <class Real>
CodeStatus maxima(const CodeTables& tables, const std::vector<Real>& g, Real* out) {
  // The strict comparison keeps the first of several equal grades, so ties can only follow m and
  // the second loop may start at m + 1. At least one output term is needed. If all grades are 0,
  // all terms tie and are cut at level 0, so this method does not answer CodeNoRule.
  size_t m = 0;
  for (size_t i = 1; i < g.size(); ++i)
    if (g[i] > g[m]) m = i;
  Real left, right, r;
  cut(tables.outputTerms[m], g[m], &left, &right);
  r = tables.method == SmallestOfMaxima ? left : tables.method == LargestOfMaxima ? right : (right + left) / Real(2);
  for (size_t i = m + 1; i < g.size(); ++i) {
    if (g[i] != g[m]) continue;
    cut(tables.outputTerms[i], g[i], &left, &right);
    // The mean is a running one: each tied term's midpoint is averaged with the result so far, so
    // later terms weigh more. Midpoints 2, 4 and 8 give 3 and then 5.5. The order of the terms
    // therefore matters.
    if (tables.method == SmallestOfMaxima) r = left <= r ? left : r;
    else if (tables.method == LargestOfMaxima) r = right >= r ? right : r;
    else r = r / Real(2) + (right + left) / Real(4);
  }
  *out = r;
  return CodeOk;
}

template <class Real>
CodeStatus centreOfGravity(const CodeTables& tables, const std::vector<Real>& g, Real* out) {
  Real sum = Real(0), weight = Real(0);
  const Real last = Real(tables.maxAbscissa), step = Real(tables.step);
  // x is advanced by repeated addition, and its accumulated rounding settles both the sampling
  // points and whether the last one is still reached. Computing x from a counter could change the
  // result. The step must be positive for the loop to end.
  for (Real x = Real(tables.minAbscissa); x <= last; x = x + step) {
    Real mu = Real(0);
    for (size_t i = 0; i < g.size(); ++i) {
      Real grade = termGrade(tables.outputTerms[i], x);
      // Each output term is clipped at its activation, and mu becomes the highest of the clipped
      // grades at x.
      Real v = g[i] < grade ? g[i] : grade;
      if (v >= mu) mu = v;
    }
    sum += x * mu;
    weight += mu;
  }
  if (weight != Real(0)) {
    *out = sum / weight;
    return CodeOk;
  }
  // A zero weight has two causes: a nonzero grade here means that terms are active but the samples
  // missed them.
  for (Real grade : g)
    if (grade != Real(0)) return CodeNoSample;
  return CodeNoRule;
}

template <class Real>
CodeStatus defuzzify(const CodeTables& tables, const std::vector<Real>& g, Real* out) {
  switch (tables.method) {
    case KernelCentres: return kernelCentres(tables, g, out);
    case AreaCentroids: return areaCentroids(tables, g, out);
    case CentreOfGravity: return centreOfGravity(tables, g, out);
    // The three maxima methods arrive here; tabulateMamdani has already refused codes outside the
    // known range.
    default: return maxima(tables, g, out);
  }
}

template <class Real>
CodeStatus sugeno(const CodeTables& tables, const std::vector<Real>& grades, Real* out) {
  Real sum = Real(0), total = Real(0);
  for (const CodeRule& rule : tables.rules) {
    // Sugeno rules are conjoined by the product; conjunctionCode is not set for them.
    Real activation = conjoin(rule, grades, [](Real a, Real b) { return a * b; });
    sum += activation * Real(rule.value);
    total += activation;
  }
  // The second test is true only for NaN, which the comparison with 0 would let through.
  if (total == Real(0) || total != total) return CodeNoRule;
  *out = sum / total;
  return CodeOk;
}

}  // namespace

template <class Real>
CodeStatus EvaluateTables(const CodeTables& tables, const Real* in, Real* out) {
  std::vector<Real> grades = fuzzify(tables, in);
  if (!tables.mamdani) return sugeno(tables, grades, out);
  return defuzzify(tables, aggregate(tables, grades), out);
}

// The template's body is visible only in this source file, so these two instantiations are what
// other files can link to. Another Real type needs its own line here.
template CodeStatus EvaluateTables<double>(const CodeTables&, const double*, double*);
template CodeStatus EvaluateTables<float>(const CodeTables&, const float*, float*);
