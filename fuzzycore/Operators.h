/* Trapeze fuzzy core: the norms and conorms on membership grades, and the selectors that
 * turn a dialog code into one of them. Codes 1 to 3 are norms, -1 to -3 their dual conorms.
 * Each operator is written once, for any number type: the blocks use it in double, the
 * single-precision measurement of generated code in float. */
#pragma once

/* An operator in Real: a plain function of (running value, next value), no state, no clamping. */
template <class Real>
using OperatorOf = Real (*)(Real a, Real b);

/* Code 1: a if b > a, otherwise b (so b on ties and whenever either is NaN). */
template <class Real>
Real NormMinOf(Real a, Real b) {
  return b > a ? a : b;
}

/* Code 2: a * b. */
template <class Real>
Real NormProductOf(Real a, Real b) {
  return a * b;
}

/* Code -1: b if b >= a, otherwise a (so b on ties, a whenever either is NaN). */
template <class Real>
Real ConormMaxOf(Real a, Real b) {
  return b >= a ? b : a;
}

/* Code 3: ConormMax(a + b - 1, 0). */
template <class Real>
Real NormBoundedDifferenceOf(Real a, Real b) {
  return ConormMaxOf(a + b - Real(1), Real(0));
}

/* Code -2: (a + b) - a * b. */
template <class Real>
Real ConormAlgebraicSumOf(Real a, Real b) {
  return (a + b) - a * b;
}

/* Code -3: NormMin(a + b, 1). */
template <class Real>
Real ConormBoundedSumOf(Real a, Real b) {
  return NormMinOf(a + b, Real(1));
}

/* The operator of any code from -3 to 3 but 0, or none: a table by code + 3, its middle
 * slot, code 0, no operator. */
template <class Real>
OperatorOf<Real> SelectOperatorOf(int code) {
  constexpr OperatorOf<Real> TabOperator[7] = {
      ConormBoundedSumOf<Real>, ConormAlgebraicSumOf<Real>, ConormMaxOf<Real>,      nullptr,
      NormMinOf<Real>,          NormProductOf<Real>,        NormBoundedDifferenceOf<Real>,
  };
  return code >= -3 && code <= 3 ? TabOperator[code + 3] : nullptr;
}

/* ---- in double, as the blocks take them ---- */

using FuzzyOperator = OperatorOf<double>;

/* The six operators in double: the entries of the table, so that a selected operator is one
 * of these names. */
inline constexpr FuzzyOperator NormMin = NormMinOf<double>;
inline constexpr FuzzyOperator NormProduct = NormProductOf<double>;
inline constexpr FuzzyOperator NormBoundedDifference = NormBoundedDifferenceOf<double>;
inline constexpr FuzzyOperator ConormMax = ConormMaxOf<double>;
inline constexpr FuzzyOperator ConormAlgebraicSum = ConormAlgebraicSumOf<double>;
inline constexpr FuzzyOperator ConormBoundedSum = ConormBoundedSumOf<double>;

/* The norm of code 1 to 3, or none for any other code. */
FuzzyOperator SelectNorm(int code);

/* The conorm of code -1 to -3, or none for any other code. */
FuzzyOperator SelectConorm(int code);

/* The operator of any code from -3 to 3 but 0, or none. */
FuzzyOperator SelectOperator(int code);
