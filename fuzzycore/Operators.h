/* Trapeze fuzzy core: the norms and conorms on membership grades, and the selectors that
 * turn a dialog code into one of them. Codes 1 to 3 are norms, -1 to -3 their dual conorms. */
#pragma once

/* An operator: a plain function of (running value, next value), no state, no clamping. */
using FuzzyOperator = double (*)(double a, double b);

/* Code 1: a if b > a, otherwise b (so b on ties and whenever either is NaN). */
double NormMin(double a, double b);

/* Code 2: a * b. */
double NormProduct(double a, double b);

/* Code 3: ConormMax(a + b - 1, 0). */
double NormBoundedDifference(double a, double b);

/* Code -1: b if b >= a, otherwise a (so b on ties, a whenever either is NaN). */
double ConormMax(double a, double b);

/* Code -2: (a + b) - a * b. */
double ConormAlgebraicSum(double a, double b);

/* Code -3: NormMin(a + b, 1). */
double ConormBoundedSum(double a, double b);

/* The norm of code 1 to 3, or none for any other code. */
FuzzyOperator SelectNorm(int code);

/* The conorm of code -1 to -3, or none for any other code. */
FuzzyOperator SelectConorm(int code);

/* The operator of any code from -3 to 3 but 0, or none. */
FuzzyOperator SelectOperator(int code);
