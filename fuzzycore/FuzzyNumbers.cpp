/* Trapeze fuzzy core: trapezoidal fuzzy numbers. */
#include "FuzzyNumbers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Defuzzification.h"
#include "FuzzyNumberGrades.h"

/* ---- comparison of two numbers A and B ---- */

static LinguisticTerm termOf(const double a[TrapezoidWidth]) { return LinguisticTerm{"", a[0], a[1], a[2], a[3]}; }

// Sums are compared instead of midpoints, and a tie counts as +1: kernels [2, 4] and [3, 3] both
// sum to 6.
double KernelSign(const double a[TrapezoidWidth], const double b[TrapezoidWidth]) {
  return a[1] + a[2] >= b[1] + b[2] ? 1.0 : -1.0;
}

double PossibilityDegree(const double a[TrapezoidWidth], const double b[TrapezoidWidth]) {
  return OverlapGrade(b[0], b[1], b[2], b[3], termOf(a));
}

// The roles are not interchangeable: with A = (0, 2, 6, 8) and B = (3, 4, 5, 6) the degree is 1,
// with the two swapped it is 0.
double NecessityDegree(const double a[TrapezoidWidth], const double b[TrapezoidWidth]) {
  return InclusionGrade(b[0], b[1], b[2], b[3], termOf(a));
}

double IntervalDistance(double l1, double h1, double l2, double h2) {
  double low = std::fabs(l1 - l2), high = std::fabs(h1 - h2);
  return low > high ? low : high;
}

// y may be a but not b: y[0] is written before b[0] is read for y[3]. (1, 2, 3, 4) - (0, 1, 1, 2)
// gives (-1, 1, 2, 4).
void FuzzyDifference(const double a[TrapezoidWidth], const double b[TrapezoidWidth], double y[TrapezoidWidth]) {
  for (int i = 0; i < TrapezoidWidth; ++i) y[i] = a[i] - b[TrapezoidWidth - 1 - i];
}

/* The distance of the cuts of A and B at `level`. */
static double cutDistance(const double a[TrapezoidWidth], const double b[TrapezoidWidth], double level) {
  double al, ah, bl, bh;
  AlphaCut(termOf(a), level, &al, &ah);
  AlphaCut(termOf(b), level, &bl, &bh);
  return IntervalDistance(al, ah, bl, bh);
}

void SignedDistance(const double a[TrapezoidWidth], const double b[TrapezoidWidth], double y[TrapezoidWidth]) {
  // Level 1 cuts out the kernels and level 0 the supports. A = (4, 5, 6, 8) and B = (0, 1, 2, 3)
  // give 4 and 5, so y is (4, 4, 4, 5), or (-5, -4, -4, -4) with A and B swapped.
  double kernels = cutDistance(a, b, 1.0), supports = cutDistance(a, b, 0.0);
  const double right[TrapezoidWidth] = {kernels, kernels, kernels, supports};
  const double left[TrapezoidWidth] = {-supports, -kernels, -kernels, -kernels};
  std::memcpy(y, KernelSign(a, b) > 0.0 ? right : left, sizeof right);
}

static void fill(double y[TrapezoidWidth], double value) {
  for (int i = 0; i < TrapezoidWidth; ++i) y[i] = value;
}

// The size is 0 when the kernels meet and 1 when the numbers do not overlap; the kernel sign tells
// the side.
static void signedPossibility(const double a[TrapezoidWidth], const double b[TrapezoidWidth], double y[TrapezoidWidth]) {
  fill(y, KernelSign(a, b) * (1.0 - PossibilityDegree(a, b)));
}

// Equal numbers need not give 0: (0, 1, 1, 2) against itself has necessity 0.5, so every output is
// 0.5.
static void signedNecessity(const double a[TrapezoidWidth], const double b[TrapezoidWidth], double y[TrapezoidWidth]) {
  fill(y, KernelSign(a, b) * (1.0 - NecessityDegree(a, b)));
}

static void possibility(const double a[TrapezoidWidth], const double b[TrapezoidWidth], double y[TrapezoidWidth]) {
  fill(y, PossibilityDegree(a, b));
}

static void necessity(const double a[TrapezoidWidth], const double b[TrapezoidWidth], double y[TrapezoidWidth]) {
  fill(y, NecessityDegree(a, b));
}

/* Indexed by the method code. */
static const ComparisonMethod TabComparison[6] = {
    FuzzyDifference, signedPossibility, signedNecessity, SignedDistance, possibility, necessity,
};

// The bounds here must follow the size of TabComparison; a caller has to test for the null result
// before calling through it.
ComparisonMethod SelectComparison(int code) { return code >= 0 && code <= 5 ? TabComparison[code] : nullptr; }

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
    // Signs beyond the capacity are still counted, so the count may exceed what was stored; with
    // no array given the scan only validates and counts.
    if (signs != nullptr && *count < capacity) signs[*count] = text[i] == '+' ? 1 : -1;
    ++*count;
  }
  if (*count > 0) return true;
  ReportError(reporter, "Block must have at least one input");
  return false;
}

// Subtracting (1, 2, 3, 5) from zeros gives (-5, -3, -2, -1), ends still in order. For that case
// sum and number must be different arrays, since sum changes while number is read from the other
// end.
void AccumulateSigned(double sum[TrapezoidWidth], int sign, const double number[TrapezoidWidth]) {
  for (int i = 0; i < TrapezoidWidth; ++i)
    sum[i] = sign == 1 ? sum[i] + number[i] : sum[i] - number[TrapezoidWidth - 1 - i];
}

/* ---- triangular numbers from a crisp signal ---- */

void SpreadNumber(double u, double left, double right, double number[TrapezoidWidth]) {
  // Both offsets are added, so a left spread is passed as a negative value.
  number[0] = u + left;
  number[1] = u;
  number[2] = u;
  number[3] = u + right;
}

/* The triangle around the mean of window[0 .. n-1], spread by SpreadFactor standard errors. */
static void spreadByStandardError(const double* window, int n, double number[TrapezoidWidth]) {
  // Needs n of at least 2, or the division by pairs is 0 / 0. Samples 1 and 3 give mean 2, squares
  // 2, pairs 2 and error 1, hence (-1.2, 2, 2, 5.2).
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
  // Shifting starts at the oldest end, so each sample is copied before its slot is overwritten.
  for (int k = length - 2; k >= 0; --k) window[k + 1] = window[k];
  window[0] = u;
  /* fewer than two samples have no standard error: the ends stay at 0 */
  if (*count < 2) {
    // The count tested leaves out the sample just pushed, so starting from 0 the first two calls
    // both end here.
    ++*count;
    const double early[TrapezoidWidth] = {0.0, u, u, 0.0};
    std::memcpy(number, early, sizeof early);
    return;
  }
  // Once the count reaches the window length it stays there, and each push drops the oldest
  // sample.
  if (*count < length) ++*count;
  spreadByStandardError(window, *count, number);
}

/* ---- the assignment text u=[...] ---- */

void BeginAssignment(AssignmentText& assignment) {
  std::strcpy(assignment.text, "u=[");
  assignment.length = 3;
}

AssignmentFit AppendAssignmentValue(AssignmentText& assignment, double value, bool last) {
  char number[NumberTextCapacity];
  int written = std::snprintf(number, sizeof number, last ? "%f]" : "%f ", value);
  // snprintf returns the length the whole text would need, so a cut-off value such as 1e300 shows
  // up here.
  if (written < 0 || size_t(written) >= sizeof number) return AssignmentFit::NumberTooLong;
  // The >= keeps a byte for the zero: at length 990 a value of 9 characters fits, one of 10 does
  // not.
  if (assignment.length + size_t(written) >= AssignmentCapacity) return AssignmentFit::TextFull;
  std::memcpy(assignment.text + assignment.length, number, size_t(written) + 1);
  assignment.length += size_t(written);
  return AssignmentFit::Appended;
}
