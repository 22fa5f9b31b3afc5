/* Trapeze fuzzy core: the norms and conorms on membership grades, and the selectors that
 * turn a dialog code into one of them. Codes 1 to 3 are norms, -1 to -3 their dual conorms. */
#pragma once

/* An operator: a plain function of (running value, next value), no state, no clamping. */
using FuzzyOperator = double (*)(double a, double b);

double NormMin(double a, double b);
double NormProduct(double a, double b);
double NormBoundedDifference(double a, double b);
double ConormMax(double a, double b);
double ConormAlgebraicSum(double a, double b);
double ConormBoundedSum(double a, double b);

/* The norm of code 1 to 3, or none for any other code. */
FuzzyOperator SelectNorm(int code);

/* The conorm of code -1 to -3, or none for any other code. */
FuzzyOperator SelectConorm(int code);

/* The operator of any code from -3 to 3 but 0, or none. */
FuzzyOperator SelectOperator(int code);
