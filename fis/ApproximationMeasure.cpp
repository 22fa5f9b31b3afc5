/* Trapeze controller files: the original's evaluation and the measure. The evaluator needs
 * only what the mapping lets through (AND min, prod or bounded difference, OR max, clipping,
 * max aggregation, centroid and the maxima, weighted averages), since a system is measured
 * only once imported. */
#include "ApproximationMeasure.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "Controller.h"
#include "ShapeGrades.h"

namespace {

std::string meaningOf(const FisSetting& setting, const char* fallback) {
  if (setting.line == 0) return fallback;
  if (!setting.meaning.empty()) return setting.meaning;
  std::string text = setting.text;
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A term whose grade cannot be computed counts as 0, so it silences an AND rule and adds nothing
// to an OR rule.
double gradeOf(const FisTerm& term, double x) {
  double grade = 0;
  return GradeOfTerm(term, x, grade) ? grade : 0;
}

/* The rule's activation at the inputs, its weight included. */
double activation(const FisSystem& system, const std::string& conjunction, const FisRule& rule, const double* inputs) {
  // Starts from the neutral value: 0 for the maximum of an OR, 1 for an AND. An AND rule that
  // names no input therefore fires at its full weight.
  double result = rule.connection == 2 ? 0 : 1;
  for (size_t j = 0; j < rule.antecedents.size(); ++j) {
    // Term indices count from 1; 0 means the rule does not use this input.
    int index = int(rule.antecedents[j]);
    if (index == 0) continue;
    double grade = gradeOf(system.inputs[j].terms[size_t(index - 1)], inputs[j]);
    if (rule.connection == 2) result = std::max(result, grade);
    else if (conjunction == "prod") result *= grade;
    else if (conjunction == "bounded_difference") result = std::max(0.0, result + grade - 1);
    else result = std::min(result, grade);
  }
  // The weight scales the combined grade, not each grade. With bounded difference, grades 0.7 and
  // 0.6 give 0.7, then 0.3; a weight of 0.5 makes that 0.15.
  return result * rule.weight;
}

// For 0.6 and 0.7, probor gives 0.88, bounded_sum 1, sum 1.3 and the maximum 0.7. Any other method
// name falls to the maximum.
double accumulate(const std::string& method, double sum, double value) {
  if (method == "probor") return sum + value - sum * value;
  if (method == "bounded_sum") return std::min(1.0, sum + value);
  if (method == "sum") return sum + value;
  return std::max(sum, value);
}

// Weighted average of the concluded terms' first parameters. False means no rule with a conclusion
// for this output fired, and `value` is then left as it was.
bool sugenoOutput(const FisSystem& system, const OriginalSemantics& semantics, size_t output, const std::vector<double>& firing,
                  double& value) {
  const FisVariable& variable = system.outputs[output];
  std::vector<double> accumulated(variable.terms.size(), 0);
  double weights = 0, sum = 0;
  std::string method = meaningOf(system.aggMethod, "max");
  for (size_t r = 0; r < system.rules.size(); ++r) {
    int index = int(system.rules[r].consequents[output]);
    if (index <= 0 || firing[r] == 0) continue;
    // Rules concluding the same term are merged before averaging. Say two rules fire at 0.6 and
    // 0.7 for the value 10 and one at 0.7 for 20: merged by maximum the output is 21 / 1.4 = 15,
    // while unmerged it is 27 / 2 = 13.5.
    if (semantics.accumulateSingletons) {
      accumulated[size_t(index - 1)] = accumulate(method, accumulated[size_t(index - 1)], firing[r]);
      continue;
    }
    weights += firing[r], sum += firing[r] * variable.terms[size_t(index - 1)].parameters[0];
  }
  // When singletons are not merged, the accumulated strengths are all 0 and this loop changes
  // nothing.
  for (size_t t = 0; t < accumulated.size(); ++t) weights += accumulated[t], sum += accumulated[t] * variable.terms[t].parameters[0];
  if (weights == 0) return false;
  value = sum / weights;
  return true;
}

/* The abscissae the semantics samples the output's range at, and whether they are summed by
 * the trapezoid rule. */
std::vector<double> gridOf(const OriginalSemantics& semantics, const double range[2], bool& trapezoidRule) {
  bool midpoints = semantics.centroid == CentroidRule::Midpoints;
  // At least two points, so that the division by count - 1 below is never by zero. Over 0 to 10,
  // five midpoints are 1, 3, 5, 7, 9, while five end-to-end points are 0, 2.5, 5, 7.5, 10.
  int count = semantics.centroid == CentroidRule::Integral ? 2001 : std::max(2, int(semantics.samples));
  trapezoidRule = !midpoints;
  std::vector<double> grid;
  for (int k = 0; k < count; ++k)
    grid.push_back(midpoints ? range[0] + (range[1] - range[0]) * (k + 0.5) / count
                             : range[0] + (range[1] - range[0]) * k / (count - 1));
  return grid;
}

// `grid` and `grades` run in parallel and must not be empty. False means there is nothing to
// defuzzify: no grade is above 0, or the area is not.
bool defuzzify(const std::string& method, const std::vector<double>& grid, const std::vector<double>& grades, bool trapezoidRule,
               double& value) {
  double top = *std::max_element(grades.begin(), grades.end());
  if (!(top > 0)) return false;
  if (method != "centroid") {
    std::vector<double> at;
    // Exact equality is sound here, since `top` is itself one of the grades.
    for (size_t k = 0; k < grid.size(); ++k)
      if (grades[k] == top) at.push_back(grid[k]);
    // With maxima at 2, 3 and 7, som gives 2, lom 7, mom their mean 4, and any other name the
    // middle of the outermost two, 4.5.
    value = method == "som" ? at.front() : method == "lom" ? at.back() : (at.front() + at.back()) / 2;
    if (method == "mom") {
      value = 0;
      for (double x : at) value += x / double(at.size());
    }
    return true;
  }
  double moment = 0, area = 0;
  for (size_t k = 0; k < grid.size(); ++k) {
    // The trapezoid rule halves the two end points. The spacing is left out because it is the same
    // factor in moment and area and cancels in their quotient.
    double weight = trapezoidRule && (k == 0 || k + 1 == grid.size()) ? 0.5 : 1.0;
    moment += weight * grid[k] * grades[k], area += weight * grades[k];
  }
  if (!(area > 0)) return false;
  value = moment / area;
  return true;
}

// Clips each fired rule's term at the rule's activation and keeps the maximum at each sample.
// Rules that did not fire or conclude nothing for this output are skipped, so if none remain the
// grades stay 0 and defuzzify returns false.
bool mamdaniOutput(const FisSystem& system, const OriginalSemantics& semantics, size_t output, const std::vector<double>& firing,
                   double& value) {
  const FisVariable& variable = system.outputs[output];
  bool trapezoidRule;
  std::vector<double> grid = gridOf(semantics, variable.range, trapezoidRule), grades(grid.size(), 0);
  for (size_t r = 0; r < system.rules.size(); ++r) {
    int index = int(system.rules[r].consequents[output]);
    if (index <= 0 || firing[r] == 0) continue;
    const FisTerm& term = variable.terms[size_t(index - 1)];
    for (size_t k = 0; k < grid.size(); ++k) grades[k] = std::max(grades[k], std::min(firing[r], gradeOf(term, grid[k])));
  }
  return defuzzify(meaningOf(system.defuzzMethod, "centroid"), grid, grades, trapezoidRule, value);
}

/* ---- the imported controller through the core ---- */

void quiet(void*, const char*) {}

// The table and controller are released together by MeasureApproximation, whether or not the start
// succeeded.
struct Imported {
  TabReference* table = nullptr;
  Controller controller = ClosedController(MamdaniController);
  bool started = false;
};

// The pointer looks into `files` and lasts only as long as that vector is left alone; null when no
// file has the name.
const std::string* textOf(const std::vector<WrittenFile>& files, const std::string& name) {
  for (const WrittenFile& file : files)
    if (file.name == name) return &file.text;
  return nullptr;
}

// Writes the plan with this single output as controller files in memory, then opens and starts
// them from their texts. The partition and rule texts must be among the files written, as they are
// used without a test; only the defuzzification text may be absent.
void startImported(const ExchangeController& plan, const ExchangeOutput& output, Imported& imported) {
  std::vector<WrittenFile> files = WriteControllerFiles(ExchangeController{plan.inputs, {output}}, "measure");
  std::vector<const char*> partitions;
  for (const ExchangeVariable& input : plan.inputs) partitions.push_back(textOf(files, PartitionFileName(input))->c_str());
  const std::string* defuzz = textOf(files, DefuzzFileName(output));
  ControllerSources sources{true, nullptr, partitions.data(), int(partitions.size()), textOf(files, RuleFileName(output))->c_str(),
                            defuzz != nullptr ? defuzz->c_str() : nullptr, nullptr};
  ControllerSettings settings{output.aggregation, output.weighting, output.conjunction, double(output.method), output.points};
  Reporter reporter{DialogOfKind(output.kind).block, quiet, nullptr};
  imported.controller = ClosedController(output.kind);
  imported.started = OpenController(imported.controller, sources, reporter) == ControllerOpened &&
                     StartController(imported.controller, imported.table, settings, reporter);
}

/* ---- the grid and its refinement ---- */

struct Measure {
  // The references must outlive the measure. `largest` starts below 0 so that even a difference of
  // exactly 0 is recorded with its point; `worst` stays empty until a point has been compared.
  const FisSystem& system;
  const OriginalSemantics& semantics;
  size_t output;
  Imported& imported;
  double largest = -1, sum = 0;
  long counted = 0;
  std::vector<double> worst;
};

/* The difference at one input vector; false where either has no output. */
bool differenceAt(Measure& measure, const std::vector<double>& inputs, double& difference) {
  double original, ours;
  Reporter reporter{"ChainSet", quiet, nullptr};
  if (!EvaluateOriginal(measure.system, measure.semantics, measure.output, inputs.data(), original) ||
      !EvaluateController(measure.imported.controller, inputs.data(), &ours, reporter))
    return false;
  difference = std::fabs(original - ours);
  // An infinite or NaN difference is treated like a missing output, so it can spoil neither the
  // mean nor the largest.
  return std::isfinite(difference);
}

/* Visits every point of the grid of `counts[j]` points over [low[j], high[j]]. */
void sweep(Measure& measure, const std::vector<double>& low, const std::vector<double>& high, const std::vector<int>& counts,
           bool mean) {
  // `at` works as an odometer with the first axis turning fastest: counts of 3 and 2 visit 6
  // points. An axis with a count of 1 stays at its low value, which refine uses to hold inputs
  // still.
  size_t n = low.size();
  std::vector<int> at(n, 0);
  std::vector<double> point(n);
  for (bool more = true; more;) {
    for (size_t j = 0; j < n; ++j) point[j] = counts[j] == 1 ? low[j] : low[j] + (high[j] - low[j]) * at[j] / (counts[j] - 1);
    double difference;
    if (differenceAt(measure, point, difference)) {
      // The mean is gathered only in the first, even pass; refinement points crowd around the
      // largest difference and would pull it up.
      if (mean) measure.sum += difference, ++measure.counted;
      if (difference > measure.largest) measure.largest = difference, measure.worst = point;
    }
    more = false;
    // Advances one axis and resets those that overflow; when every axis has wrapped to 0, `more`
    // stays false and the sweep ends.
    for (size_t j = 0; j < n && !more; ++j) {
      if (++at[j] < counts[j]) more = true;
      else at[j] = 0;
    }
  }
}

constexpr int Refinements = 3;

/* Points per axis of the grid, within the budget; below 3 the inputs are too many for a grid
 * and a quasi-random sample of the budget's size stands in. */
int perAxis(size_t inputs, double budget) { return int(std::floor(std::pow(budget, 1.0 / double(inputs)) + 1e-9)); }

/* The k-th point of the Halton sequence in `base`, in [0, 1). */
double halton(long k, int base) {
  // Mirrors the digits of k in `base` behind the point. For k = 6 in base 2, the digits 110 read
  // from the lowest give 0 + 0.25 + 0.125 = 0.375.
  double value = 0, share = 1.0 / base;
  for (; k > 0; k /= base, share /= base) value += share * double(k % base);
  return value;
}

/* `count` points of the Halton sequence over the box, the first primes as bases. */
void sample(Measure& measure, const std::vector<double>& low, const std::vector<double>& high, long count) {
  static const int TabPrime[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71};
  std::vector<double> point(low.size());
  // Starts at 1 because point 0 would be the low corner of the box on every axis.
  for (long k = 1; k <= count; ++k) {
    for (size_t j = 0; j < low.size(); ++j) point[j] = low[j] + (high[j] - low[j]) * halton(k, TabPrime[j % 20]);
    double difference;
    if (!differenceAt(measure, point, difference)) continue;
    measure.sum += difference, ++measure.counted;
    if (difference > measure.largest) measure.largest = difference, measure.worst = point;
  }
}

// A positive `samples` means the Halton sample was used, and `count` is then not shown.
std::string gridText(size_t inputs, int count, long samples) {
  std::string refined = ", refined " + std::to_string(Refinements) + " times near the largest";
  if (samples > 0) return std::to_string(samples) + " Halton points over the inputs' ranges" + refined;
  if (inputs == 1) return std::to_string(count) + " points over the input's range" + refined;
  std::string text = std::to_string(count);
  for (size_t j = 1; j < inputs; ++j) text += "x" + std::to_string(count);
  return "a " + text + " grid over the inputs' ranges" + refined;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

/* Three significant digits, rounded up: a largest difference is never stated smaller than found. */
std::string upperNumber(double value) {
  // Zero, negative and non-finite values have no usable logarithm to scale by and are printed as
  // they are.
  if (!(value > 0) || !std::isfinite(value)) return number(value);
  // The scale is the unit of the third significant digit. For 0.012341 it is 0.0001, so 123.41
  // rounds up to 124 and the result is 0.0124.
  double scale = std::pow(10.0, std::floor(std::log10(value)) - 2), rounded = std::ceil(value / scale) * scale;
  // Multiplying back can land just under the value through floating-point rounding; one more unit
  // keeps the promise.
  if (rounded < value) rounded += scale;
  return number(rounded);
}

// Must run after refine, so that the largest difference and its point are final; the mean still
// describes the first pass alone.
std::string lineOf(const Measure& measure, int count, long samples) {
  const FisVariable& variable = measure.system.outputs[measure.output];
  // Returning here also keeps the mean below from dividing by 0.
  if (measure.counted == 0) return "approximation " + variable.name + ": no point of the grid where both give an output";
  double span = variable.range[1] - variable.range[0];
  std::string at;
  for (size_t j = 0; j < measure.worst.size(); ++j) {
    char value[40];
    std::snprintf(value, sizeof value, "%.6g", measure.worst[j]);
    at += (j == 0 ? "" : " ") + measure.system.inputs[j].name + "=" + value;
  }
  // The percentage relates the difference to the output's range: 0.05 over a range of 0 to 20 is
  // 0.25%. A range without positive width prints a question mark instead.
  return "approximation " + variable.name + ": largest " + upperNumber(measure.largest) + " (" +
         (span > 0 ? upperNumber(100 * measure.largest / span) + "%" : "?%") + " of the range) at " + at + ", mean " +
         number(measure.sum / double(measure.counted)) + ", on " + gridText(measure.worst.size(), count, samples);
}

/* Around the largest difference: a grid of `local` points an axis over one step either side
 * (few inputs), or a line of them along each axis in turn (many); each round a finer step. */
void refine(Measure& measure, const std::vector<double>& low, const std::vector<double>& high, std::vector<double> step) {
  // `step` is a copy, made finer in each round. Nothing is refined when the first pass found no
  // comparable point.
  size_t inputs = low.size();
  int local = inputs == 1 ? 41 : inputs == 2 ? 11 : inputs == 3 ? 5 : 11;
  for (int round = 0; round < Refinements && !measure.worst.empty(); ++round) {
    std::vector<double> from = measure.worst, to = measure.worst;
    for (size_t j = 0; j < inputs; ++j) {
      // The neighbourhood is cut to the input's range, so refinement never leaves the box. It must
      // be computed before the step is reduced on the next line.
      double lowest = std::max(low[j], measure.worst[j] - step[j]), highest = std::min(high[j], measure.worst[j] + step[j]);
      // The new step is the spacing of the local grid: 41 points over one step either side divide
      // it by 20, 11 points by 5, and 5 points by 2.
      step[j] /= (local - 1) / 2.0;
      if (inputs <= 3) {
        from[j] = lowest, to[j] = highest;
        continue;
      }
      // Each line starts from the current worst point, which the line along the previous axis may
      // just have moved.
      std::vector<double> lineFrom = measure.worst, lineTo = measure.worst;
      std::vector<int> counts(inputs, 1);
      lineFrom[j] = lowest, lineTo[j] = highest, counts[j] = local;
      sweep(measure, lineFrom, lineTo, counts, false);
    }
    // With few inputs the loop has only gathered the box, which is swept once here: 41, 121 or 125
    // points for one, two or three inputs.
    if (inputs <= 3) sweep(measure, from, to, std::vector<int>(inputs, local), false);
  }
}

void measureOutput(Measure& measure, size_t inputs, bool mamdani, std::vector<std::string>& lines) {
  // A Mamdani point costs more, since the original grades the term of each fired rule at every
  // output sample; its budget is a tenth of the other.
  double budget = mamdani ? 4000 : 40000;
  // With a budget of 4000, two inputs get 63 points an axis and seven get 3. From eight inputs on
  // it falls to 2, and the Halton sample takes over; with 40000 that happens from ten.
  int count = perAxis(inputs, budget);
  long samples = count < 3 ? long(budget) : 0;
  std::vector<double> low, high, step;
  for (const FisVariable& input : measure.system.inputs) {
    low.push_back(input.range[0]), high.push_back(input.range[1]);
    // A sample has no spacing of its own, so the step is that of an imagined grid with as many
    // points, its points per axis left fractional.
    step.push_back((input.range[1] - input.range[0]) / (samples > 0 ? std::pow(budget, 1.0 / double(inputs)) : count - 1));
  }
  // Either pass sets the worst point, which refine needs as its starting place.
  if (samples > 0) sample(measure, low, high, samples);
  else sweep(measure, low, high, std::vector<int>(inputs, count), true);
  refine(measure, low, high, step);
  lines.push_back(lineOf(measure, count, samples));
}

} // namespace

// Samples the range from end to end at 101 points, which is 100 intervals, and averages rules one
// by one without merging those that share a term.
OriginalSemantics FisToolsSemantics() { return OriginalSemantics{CentroidRule::EndToEnd, 101, false}; }

// `inputs` must hold a value for each of the system's inputs. The activations are computed once,
// in rule order, because the output functions look them up by rule index. A system that gives no
// type, or one other than sugeno, is evaluated as Mamdani.
bool EvaluateOriginal(const FisSystem& system, const OriginalSemantics& semantics, size_t output, const double* inputs,
                      double& value) {
  std::string conjunction = meaningOf(system.andMethod, "min");
  std::vector<double> firing;
  for (const FisRule& rule : system.rules) firing.push_back(activation(system, conjunction, rule, inputs));
  bool sugeno = meaningOf(system.type, "mamdani") == "sugeno";
  return sugeno ? sugenoOutput(system, semantics, output, firing, value) : mamdaniOutput(system, semantics, output, firing, value);
}

// Pairs the plan's outputs with the system's by position and stops at the shorter list. Each
// output gets a controller of its own and adds one line to the report, even when that controller
// does not start.
void MeasureApproximation(const FisSystem& system, const OriginalSemantics& semantics, const ExchangeController& plan,
                          ImportReport& report) {
  for (size_t o = 0; o < plan.outputs.size() && o < system.outputs.size(); ++o) {
    Imported imported;
    startImported(plan, plan.outputs[o], imported);
    if (imported.started) {
      Measure measure{system, semantics, o, imported, -1, 0, 0, {}};
      measureOutput(measure, system.inputs.size(), plan.outputs[o].kind == MamdaniController, report.approximations);
    } else {
      report.approximations.push_back("approximation " + system.outputs[o].name + ": the imported controller did not start");
    }
    ReleaseController(imported.table, imported.controller);
  }
}
