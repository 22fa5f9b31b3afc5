/* Trapeze controller files: membership grades by the formulas of the .fis tools' reference
 * (the same as fuzzylite's terms of those shapes; fuzzylite's SigmoidDifference takes the
 * absolute difference where the .fis dsigmf does not). */
#include "ShapeGrades.h"

#include <cmath>

#include "Partition.h"

namespace {

// Computes the membership grade of a term at x. GradeOfTerm looks the term's type up in TabShape,
// checks the number of parameters and calls the formula stored there; point lists, constants,
// trapezoids and triangles are handled after the table. The formulas index their parameters
// without counting them, so a call must pass that check first.
double sigmoid(double slope, double centre, double x) { return 1 / (1 + std::exp(-slope * (x - centre))); }

double gaussian(double sigma, double centre, double x) { return std::exp(-(x - centre) * (x - centre) / (2 * sigma * sigma)); }

// The two early returns leave a < x < b, so the divisions are by a positive width; with a equal to
// b the curve is a step, 0 up to a and 1 after it. For a = 0 and b = 10, x = 5 gives 0.5 and x =
// 7.5 gives 0.875.
double sShape(double a, double b, double x) {
  if (x <= a) return 0;
  if (x >= b) return 1;
  double middle = (a + b) / 2;
  if (x <= middle) return 2 * ((x - a) / (b - a)) * ((x - a) / (b - a));
  return 1 - 2 * ((x - b) / (b - a)) * ((x - b) / (b - a));
}

double zShape(double a, double b, double x) { return 1 - sShape(a, b, x); }

// Needs at least one point and the points in order of x. Between (0, 0) and (10, 1), x = 4 gives
// 0.4. Where two points share an x, the grade there is the first one's, and the second counts just
// beyond it.
double pointsGrade(const std::vector<double>& p, double x) {
  size_t count = p.size() / 2;
  if (x <= p[0]) return p[1];
  for (size_t k = 1; k < count; ++k)
    if (x <= p[2 * k]) {
      double x0 = p[2 * k - 2], y0 = p[2 * k - 1], x1 = p[2 * k], y1 = p[2 * k + 1];
      return x1 == x0 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    }
  return p[2 * count - 1];
}

struct Shape {
  const char* type;
  size_t parameters;
  double (*grade)(const std::vector<double>& p, double x);
};

const Shape TabShape[] = {
    {"gaussmf", 2, [](const std::vector<double>& p, double x) { return gaussian(p[0], p[1], x); }},
    {"gauss2mf", 4, [](const std::vector<double>& p, double x) {
       // Each side has its own sigma and centre; between the centres both factors are 1.
       return (x < p[1] ? gaussian(p[0], p[1], x) : 1.0) * (x > p[3] ? gaussian(p[2], p[3], x) : 1.0);
     }},
    {"gbellmf", 3, [](const std::vector<double>& p, double x) { return 1 / (1 + std::pow(std::fabs((x - p[2]) / p[0]), 2 * p[1])); }},
    {"sigmf", 2, [](const std::vector<double>& p, double x) { return sigmoid(p[0], p[1], x); }},
    {"dsigmf", 4, [](const std::vector<double>& p, double x) { return sigmoid(p[0], p[1], x) - sigmoid(p[2], p[3], x); }},
    {"psigmf", 4, [](const std::vector<double>& p, double x) { return sigmoid(p[0], p[1], x) * sigmoid(p[2], p[3], x); }},
    {"pimf", 4, [](const std::vector<double>& p, double x) { return sShape(p[0], p[1], x) * zShape(p[2], p[3], x); }},
    {"smf", 2, [](const std::vector<double>& p, double x) { return sShape(p[0], p[1], x); }},
    {"zmf", 2, [](const std::vector<double>& p, double x) { return zShape(p[0], p[1], x); }},
};

const Shape* findShape(const FisTerm& term) {
  for (const Shape& shape : TabShape)
    if (term.type == shape.type) return &shape;
  return nullptr;
}

} // namespace

// Also true for point lists, while trapmf, trimf and constant give false. The parameter count is
// not looked at here.
bool IsSmoothShape(const FisTerm& term) { return term.numeric && (findShape(term) != nullptr || term.type == "points"); }

// On false, grade is left unchanged.
bool GradeOfTerm(const FisTerm& term, double x, double& grade) {
  const std::vector<double>& p = term.parameters;
  if (const Shape* shape = findShape(term)) {
    if (p.size() != shape->parameters) return false;
    grade = shape->grade(p, x);
    // The formula gives a signed difference, so 0.2 - 0.7 is turned from -0.5 into 0.5 for a term
    // written this way.
    if (term.written == "SigmoidDifference") grade = std::fabs(grade);
    return true;
  }
  if (term.type == "points" && p.size() >= 2 && p.size() % 2 == 0) return grade = pointsGrade(p, x), true;
  if (term.type == "constant" && p.size() == 1) return grade = p[0], true;
  if ((term.type == "trapmf" && p.size() == 4) || (term.type == "trimf" && p.size() == 3)) {
    // A triangle is a trapezoid with its peak used twice: 0, 5, 10 becomes 0, 5, 5, 10.
    LinguisticTerm trapezoid{{}, p[0], p[1], p.size() == 4 ? p[2] : p[1], p.back()};
    grade = TrapezoidGrade(x, trapezoid);
    return true;
  }
  return false;
}
