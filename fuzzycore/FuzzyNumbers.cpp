/* Trapeze fuzzy core: trapezoidal fuzzy numbers. */
#include "FuzzyNumbers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

/* ---- signed sums ---- */

bool ScanSigns(const char* text, size_t length, int* signs, int capacity, int* count,
               const Reporter& reporter) {
  *count = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == ' ') continue;
    if (text[i] != '+' && text[i] != '-') {
      ReportError(reporter, "Parameter must contain only + or - signs");
      return false;
    }
    if (signs != nullptr && *count < capacity) signs[*count] = text[i] == '+' ? 1 : -1;
    ++*count;
  }
  if (*count > 0) return true;
  ReportError(reporter, "Block must have at least one input");
  return false;
}

void AccumulateSigned(double sum[TrapezoidWidth], int sign, const double number[TrapezoidWidth]) {
  for (int i = 0; i < TrapezoidWidth; ++i)
    sum[i] = sign == 1 ? sum[i] + number[i] : sum[i] - number[TrapezoidWidth - 1 - i];
}

/* ---- triangular numbers from a crisp signal ---- */

void SpreadNumber(double u, double left, double right, double number[TrapezoidWidth]) {
  number[0] = u + left;
  number[1] = u;
  number[2] = u;
  number[3] = u + right;
}

/* The triangle around the mean of window[0 .. n-1], spread by SpreadFactor standard errors. */
static void spreadByStandardError(const double* window, int n, double number[TrapezoidWidth]) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += window[i];
  double mean = sum / n;
  double squares = 0.0;
  for (int i = 0; i < n; ++i) squares += (window[i] - mean) * (window[i] - mean);
  long long pairs = (long long)n * (n - 1); /* an integer product, as wide as any window needs */
  double error = std::sqrt(squares / pairs);
  SpreadNumber(mean, -SpreadFactor * error, SpreadFactor * error, number);
}

void SlideWindow(double u, double* window, int length, int* count, double number[TrapezoidWidth]) {
  for (int k = length - 2; k >= 0; --k) window[k + 1] = window[k];
  window[0] = u;
  /* fewer than two samples have no standard error: the ends stay at 0 */
  if (*count < 2) {
    ++*count;
    const double early[TrapezoidWidth] = {0.0, u, u, 0.0};
    std::memcpy(number, early, sizeof early);
    return;
  }
  if (*count < length) ++*count;
  spreadByStandardError(window, *count, number);
}

/* ---- the assignment text u=[...] ---- */

void BeginAssignment(AssignmentText& assignment) {
  std::strcpy(assignment.text, "u=[");
  assignment.length = 3;
}

bool AppendAssignmentValue(AssignmentText& assignment, double value, bool last) {
  char number[NumberTextCapacity];
  int written = std::snprintf(number, sizeof number, last ? "%f]" : "%f ", value);
  if (written < 0 || size_t(written) >= sizeof number) return false;
  if (assignment.length + size_t(written) >= AssignmentCapacity) return false;
  std::memcpy(assignment.text + assignment.length, number, size_t(written) + 1);
  assignment.length += size_t(written);
  return true;
}
