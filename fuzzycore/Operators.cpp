/* Trapeze fuzzy core: norms and conorms. */
#include "Operators.h"

/* Ties and NaN follow the single comparison: both give b on equal arguments. */
double NormMin(double a, double b) { return b > a ? a : b; }

double NormProduct(double a, double b) { return a * b; }

double NormBoundedDifference(double a, double b) { return ConormMax(a + b - 1.0, 0.0); }

double ConormMax(double a, double b) { return b >= a ? b : a; }

double ConormAlgebraicSum(double a, double b) { return (a + b) - a * b; }

double ConormBoundedSum(double a, double b) { return NormMin(a + b, 1.0); }

/* Indexed by code + 3; the middle slot, code 0, is no operator. */
static const FuzzyOperator TabOperator[7] = {
    ConormBoundedSum, ConormAlgebraicSum, ConormMax, nullptr, NormMin, NormProduct, NormBoundedDifference,
};

FuzzyOperator SelectOperator(int code) { return code >= -3 && code <= 3 ? TabOperator[code + 3] : nullptr; }

FuzzyOperator SelectNorm(int code) { return code > 0 ? SelectOperator(code) : nullptr; }

FuzzyOperator SelectConorm(int code) { return code < 0 ? SelectOperator(code) : nullptr; }
