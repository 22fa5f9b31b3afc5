/* Trapeze fuzzy core: trapezoidal fuzzy numbers as four abscissae (start of the support,
 * start and end of the kernel, end of the support): their comparison, their signed sums,
 * the triangular numbers built from a crisp signal, and the assignment text u=[...] that
 * hands a set of values to MATLAB. */
#pragma once
#include <cstddef>

#include "Reporter.h"

constexpr int TrapezoidWidth = 4; /* elements of a TrapezoidSignal */

/* ---- comparison of two numbers A and B ---- */

/* +1.0 when A's kernel midpoint is not left of B's (a1 + a2 >= b1 + b2), else -1.0 (NaN too). */
double KernelSign(const double a[TrapezoidWidth], const double b[TrapezoidWidth]);

/* P(A, B): the height of the intersection of A and B (OverlapGrade of B in A). */
double PossibilityDegree(const double a[TrapezoidWidth], const double b[TrapezoidWidth]);

/* N(A; B): how far the values possible under B lie within A (InclusionGrade of B in A). */
double NecessityDegree(const double a[TrapezoidWidth], const double b[TrapezoidWidth]);

/* max(|l1 - l2|, |h1 - h2|), the second when they are equal. */
double IntervalDistance(double l1, double h1, double l2, double h2);

/* A - B = (a0 - b3, a1 - b2, a2 - b1, a3 - b0). */
void FuzzyDifference(const double a[TrapezoidWidth], const double b[TrapezoidWidth], double y[TrapezoidWidth]);

/* The distances d1 of the kernels and d0 of the supports, signed by KernelSign:
 * (d1, d1, d1, d0) when A lies right of B, (-d0, -d1, -d1, -d1) otherwise. */
void SignedDistance(const double a[TrapezoidWidth], const double b[TrapezoidWidth], double y[TrapezoidWidth]);

/* A comparison method: four output values from A and B. */
using ComparisonMethod = void (*)(const double a[TrapezoidWidth], const double b[TrapezoidWidth],
                                  double y[TrapezoidWidth]);

/* The comparison of method code 0 to 5, or none for any other code. */
ComparisonMethod SelectComparison(int code);

/* ---- signed sums ---- */

constexpr int SignListCapacity = 79; /* characters of a sign list */

/* Scans `length` characters of a sign list ('+', '-', blanks that only separate) into its
 * sign count, storing +1 or -1 for each of the first `capacity` signs when `signs` is given;
 * false after reporting a character that is no sign or a list without any sign. */
bool ScanSigns(const char* text, size_t length, int* signs, int capacity, int* count,
               const Reporter& reporter);

/* Adds `number` to `sum` for sign +1; for any other sign subtracts it, ends reversed. */
void AccumulateSigned(double sum[TrapezoidWidth], int sign, const double number[TrapezoidWidth]);

/* ---- triangular numbers from a crisp signal ---- */

constexpr double WindowThreshold = 5.0; /* shortest window of samples */
constexpr double SpreadFactor = 3.2;    /* standard errors on each side of the mean */

/* Writes the triangle (u + left, u, u, u + right). */
void SpreadNumber(double u, double left, double right, double number[TrapezoidWidth]);

/* Pushes u into the window (newest first, `length` samples, `count` of them taken into
 * account) and writes the triangle around the mean of the counted samples, spread by
 * SpreadFactor standard errors; (0, u, u, 0) while fewer than two samples were counted. */
void SlideWindow(double u, double* window, int length, int* count, double number[TrapezoidWidth]);

/* ---- the assignment text u=[...] ---- */

constexpr size_t AssignmentCapacity = 1000; /* bytes of the text, its zero included */
constexpr size_t NumberTextCapacity = 100;  /* bytes of one formatted value */

struct AssignmentText {
  char text[AssignmentCapacity]; /* "u=[" and the values so far, zero-terminated */
  size_t length;                 /* characters before the zero */
};

/* Starts the text as "u=[". */
void BeginAssignment(AssignmentText& assignment);

/* What appending a value came to; the text is unchanged unless it was appended. */
enum class AssignmentFit {
  Appended,
  NumberTooLong, /* the formatted value does not fit its NumberTextCapacity bytes */
  TextFull,      /* the value does not fit the rest of the AssignmentCapacity bytes */
};

/* Appends one value as "%f " ("%f]" for the last). */
AssignmentFit AppendAssignmentValue(AssignmentText& assignment, double value, bool last);
