/* Trapeze fuzzy core: the arithmetic of an evaluation, written once for any number type: the
 * grade of a value in a trapezoid, the alpha-cut, the sums and folds of the defuzzification
 * methods and the Sugeno average (the operators are in Operators.h). The blocks use them in
 * double; the single-precision measurement of generated code in float, operation for
 * operation as the generated C computes. */
#pragma once
#include <cmath>

/* The grade of x in the trapezoid a <= b <= c <= d of `term` (any record with those fields,
 * each taken as a Real where it is used): 0 left of a, the rising side up to b (1 for a
 * vertical one), 1 up to c, the falling side up to d, 0 beyond; NaN grades 0. */
template <class Real, class Term>
inline Real GradeInTrapezoid(Real x, const Term& term) {
  if (Real(term.a) > x) return Real(0);
  if (x <= Real(term.b)) return Real(term.a) == Real(term.b) ? Real(1) : (x - Real(term.a)) / (Real(term.b) - Real(term.a));
  if (x <= Real(term.c)) return Real(1);
  if (x <= Real(term.d)) return Real(term.c) == Real(term.d) ? Real(1) : (Real(term.d) - x) / (Real(term.d) - Real(term.c));
  return Real(0);
}

/* The ends of the trapezoid's cut at `level`: a + level (b - a) and d + level (c - d). */
template <class Real>
inline void CutTrapezoid(Real a, Real b, Real c, Real d, Real level, Real* left, Real* right) {
  *left = a + level * (b - a);
  *right = d + level * (c - d);
}

/* A weighted mean being summed: S and W, S / W once done. */
template <class Real>
struct WeightedSums {
  Real sum = Real(0);
  Real weight = Real(0);
};

/* Kernel centres: S += grade * centre, W += grade. */
template <class Real>
inline void AddKernelCentre(WeightedSums<Real>& sums, Real grade, Real kernelCentre) {
  sums.sum += grade * kernelCentre;
  sums.weight += grade;
}

/* Area centroids: S += (grade * centroid) * area, W += grade * area. */
template <class Real>
inline void AddAreaCentroid(WeightedSums<Real>& sums, Real grade, Real centroid, Real area) {
  sums.sum += (grade * centroid) * area;
  sums.weight += grade * area;
}

/* Centre of gravity, one abscissa: S += x * mu, W += mu. */
template <class Real>
inline void AddSample(WeightedSums<Real>& sums, Real x, Real mu) {
  sums.sum += x * mu;
  sums.weight += mu;
}

/* Centre of gravity: the aggregate `mu` at an abscissa with one more term clipped in, the
 * term's grade there cut at the symbol's grade: the later term wins a tie. */
template <class Real>
inline Real ClipInto(Real mu, Real termGrade, Real grade) {
  Real clipped = grade < termGrade ? grade : termGrade;
  return clipped >= mu ? clipped : mu;
}

/* S / W into *mean; false when W is 0, the mean then not given. */
template <class Real>
inline bool WeightedMean(const WeightedSums<Real>& sums, Real* mean) {
  if (sums.weight == Real(0)) return false;
  *mean = sums.sum / sums.weight;
  return true;
}

/* The maxima methods: a start from the leading term's cut, then a fold of each tied term's. */
template <class Real>
inline Real StartSmallest(Real left, Real) {
  return left;
}
template <class Real>
inline Real FoldSmallest(Real result, Real left, Real) {
  return left <= result ? left : result;
}
template <class Real>
inline Real StartLargest(Real, Real right) {
  return right;
}
template <class Real>
inline Real FoldLargest(Real result, Real, Real right) {
  return right >= result ? right : result;
}
/* The running halving mean: each tied term weighs one half, all earlier ones halved again. */
template <class Real>
inline Real StartMean(Real left, Real right) {
  return (right + left) / Real(2);
}
template <class Real>
inline Real FoldMean(Real result, Real left, Real right) {
  return result / Real(2) + (right + left) / Real(4);
}

/* Sugeno: S += activation * conclusion, W += activation. */
template <class Real>
inline void AddSugenoRule(WeightedSums<Real>& sums, Real activation, Real conclusion) {
  sums.sum += activation * conclusion;
  sums.weight += activation;
}

/* The Sugeno average S / W into *output; false when no rule is active (W 0 or NaN). */
template <class Real>
inline bool SugenoAverage(const WeightedSums<Real>& sums, Real* output) {
  if (sums.weight == Real(0) || std::isnan(sums.weight)) return false;
  *output = sums.sum / sums.weight;
  return true;
}
