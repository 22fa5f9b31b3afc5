/* Trapeze fuzzy core: trapezoidal fuzzy numbers as four abscissae (start of the support,
 * start and end of the kernel, end of the support): their signed sums, the triangular
 * numbers built from a crisp signal, and the assignment text u=[...] handed to MATLAB. */
#pragma once
#include <cstddef>

#include "Reporter.h"

constexpr int TrapezoidWidth = 4; /* elements of a TrapezoidSignal */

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

/* Appends one value as "%f " ("%f]" for the last); false, the text unchanged, when the value
 * does not fit its number buffer or the text. */
bool AppendAssignmentValue(AssignmentText& assignment, double value, bool last);
