/* Trapeze controller files: point lists. A list draws a trapezoid when its grades read
 * 0.. 1.. 0.. (zeros, then ones, then zeros, each run possibly empty but the ones): the last
 * leading zero is the trapezoid's a, the first and last ones b and c, the first trailing zero
 * d; a list with no leading zero is 1 all the way to the left, one with no trailing zero all
 * the way to the right. */
#include "PointList.h"

#include <cmath>
#include <limits>

namespace {

bool fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

bool checkPoints(const std::vector<double>& points, std::string& error) {
  if (points.empty() || points.size() % 2 != 0) return fail(error, "a point list needs pairs (x, y)");
  for (size_t k = 0; k < points.size(); k += 2) {
    if (!std::isfinite(points[k]) || !(points[k + 1] >= 0 && points[k + 1] <= 1))
      return fail(error, "a point needs a finite x and a grade from 0 to 1");
    if (k > 0 && points[k] < points[k - 2]) return fail(error, "the points of a list must come in order of x");
  }
  return true;
}

/* The trapezoid the grades draw, or false when they draw another shape. */
bool trapezoidOf(const std::vector<double>& points, double corners[4]) {
  const double infinity = std::numeric_limits<double>::infinity();
  size_t count = points.size() / 2, k = 0;
  while (k < count && points[2 * k + 1] == 0) ++k;
  if (k == count) return false; /* 0 everywhere */
  corners[0] = k == 0 ? -infinity : points[2 * (k - 1)];
  corners[1] = k == 0 ? -infinity : points[2 * k];
  while (k < count && points[2 * k + 1] == 1) ++k;
  if (k == 0 || points[2 * (k - 1) + 1] != 1) return false;
  corners[2] = k == count ? infinity : points[2 * (k - 1)];
  corners[3] = k == count ? infinity : points[2 * k];
  for (; k < count; ++k)
    if (points[2 * k + 1] != 0) return false;
  return true;
}

} // namespace

bool ReadPointList(const std::vector<double>& points, bool output, const double range[2], FisTerm& term,
                   std::string& error) {
  double corners[4];
  if (!checkPoints(points, error)) return false;
  term.numeric = true;
  if (!trapezoidOf(points, corners)) {
    term.type = "points";
    term.written = "point list";
    term.parameters = points;
    return true;
  }
  if (output && std::isinf(corners[0])) corners[0] = corners[1] = std::min(range[0], corners[2]);
  if (output && std::isinf(corners[3])) corners[2] = corners[3] = std::max(range[1], corners[1]);
  term.type = "trapmf";
  term.parameters.assign(corners, corners + 4);
  return true;
}
