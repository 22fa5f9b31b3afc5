/* Trapeze code generation: single against double precision. */
#include "SinglePrecision.h"

#include <cmath>
#include <cstdio>

#include "Arithmetic.h"
#include "InputSamples.h"
#include "Operators.h"

namespace {

// Evaluates a controller's tables on the same inputs in double and in float, and measures how far
// the two outputs lie apart. An evaluation first grades the inputs in the input terms. Sugeno
// tables then average the rules' conclusions directly, while Mamdani tables fold the rules into
// one grade per output term, which the selected method turns into a number. Both precisions run
// the same templates, since a different order of operations would change the rounding being
// measured. MeasureSinglePrecision gathers the differences into a report that DescribePrecision
// puts into words.
template <class Real>
Real gradeIn(const CodeTerm& t, Real x) {
  return GradeInTrapezoid(x, t);
}

// The result is indexed like inputTerms, across all inputs, so a rule's premise indices can look
// grades up in it directly.
template <class Real>
std::vector<Real> fuzzify(const CodeTables& tables, const Real* in) {
  std::vector<Real> grades(tables.inputTerms.size());
  for (size_t j = 0; j < tables.inputs.size(); ++j)
    for (int k = tables.inputs[j].firstTerm; k < tables.inputs[j].firstTerm + tables.inputs[j].termCount; ++k)
      grades[size_t(k)] = gradeIn(tables.inputTerms[size_t(k)], in[j]);
  return grades;
}

/* From 1, norm(running value, grade) over the premises that name a term. */
template <class Real>
Real conjoin(const CodeRule& rule, const std::vector<Real>& grades, OperatorOf<Real> norm) {
  // A rule whose premises are all -1 keeps this 1 and is fully active whatever the inputs.
  Real activation = Real(1);
  for (int premise : rule.premises)
    if (premise >= 0) activation = norm(activation, grades[size_t(premise)]);
  return activation;
}

template <class Real>
std::vector<Real> aggregate(const CodeTables& tables, const std::vector<Real>& grades) {
  std::vector<Real> slots(tables.outputTerms.size(), Real(0));
  OperatorOf<Real> conjunction = SelectOperatorOf<Real>(tables.conjunctionCode);
  OperatorOf<Real> weighting = SelectOperatorOf<Real>(tables.weightingCode);
  OperatorOf<Real> aggregation = SelectOperatorOf<Real>(tables.aggregationCode);
  for (const CodeRule& rule : tables.rules) {
    Real weighted = weighting(conjoin(rule, grades, conjunction), Real(rule.value));
    // The new value goes first and the slot second, in rule order; swapping or reordering could
    // round differently. A term that no rule concludes keeps grade 0.
    slots[size_t(rule.conclusion)] = aggregation(weighted, slots[size_t(rule.conclusion)]);
  }
  return slots;
}

template <class Real>
CodeStatus meanOf(const WeightedSums<Real>& sums, Real* out) {
  return WeightedMean(sums, out) ? CodeOk : CodeNoRule;
}

template <class Real>
CodeStatus maxima(const CodeTables& tables, const std::vector<Real>& g, Real* out) {
  Real (*start)(Real, Real) = StartMean<Real>;
  Real (*fold)(Real, Real, Real) = FoldMean<Real>;
  if (tables.method == SmallestOfMaxima) start = StartSmallest<Real>, fold = FoldSmallest<Real>;
  if (tables.method == LargestOfMaxima) start = StartLargest<Real>, fold = FoldLargest<Real>;
  size_t m = 0;
  // The strict comparison keeps the first of equal maxima, so the later loop need only look beyond
  // m. With grades 0.2, 0.7, 0.7, m is 1: term 1 starts the result and term 2 is folded in. When
  // all grades are 0, m stays 0 and every term ties.
  for (size_t i = 1; i < g.size(); ++i)
    if (g[i] > g[m]) m = i;
  auto cut = [&](size_t i, Real* left, Real* right) {
    const CodeTerm& t = tables.outputTerms[i];
    CutTrapezoid(Real(t.a), Real(t.b), Real(t.c), Real(t.d), g[i], left, right);
  };
  Real left, right;
  cut(m, &left, &right);
  Real result = start(left, right);
  for (size_t i = m + 1; i < g.size(); ++i) {
    if (g[i] != g[m]) continue;
    cut(i, &left, &right);
    result = fold(result, left, right);
  }
  *out = result;
  return CodeOk;
}

template <class Real>
CodeStatus centreOfGravity(const CodeTables& tables, const std::vector<Real>& g, Real* out) {
  WeightedSums<Real> sums;
  const Real last = Real(tables.maxAbscissa), step = Real(tables.step);
  // x is accumulated in Real, so rounding can decide whether the last sample is taken. From 0 to 1
  // by 0.1, ten additions give just under 1 in double, hence 11 samples, but about 1.0000001 in
  // float, hence only 10.
  for (Real x = Real(tables.minAbscissa); x <= last; x = x + step) {
    Real mu = Real(0);
    for (size_t i = 0; i < g.size(); ++i) mu = ClipInto(mu, gradeIn(tables.outputTerms[i], x), g[i]);
    AddSample(sums, x, mu);
  }
  if (WeightedMean(sums, out)) return CodeOk;
  // Without a mean, a nonzero grade shows that a term was active but the samples missed it;
  // otherwise no rule was active.
  for (Real grade : g)
    if (grade != Real(0)) return CodeNoSample;
  return CodeNoRule;
}

template <class Real>
CodeStatus defuzzify(const CodeTables& tables, const std::vector<Real>& g, Real* out) {
  WeightedSums<Real> sums;
  switch (tables.method) {
    case KernelCentres:
      for (size_t i = 0; i < g.size(); ++i) AddKernelCentre(sums, g[i], Real(tables.attributes[i].kernelCentre));
      return meanOf(sums, out);
    case AreaCentroids:
      for (size_t i = 0; i < g.size(); ++i)
        AddAreaCentroid(sums, g[i], Real(tables.attributes[i].centroid), Real(tables.attributes[i].area));
      return meanOf(sums, out);
    case CentreOfGravity: return centreOfGravity(tables, g, out);
    // The remaining methods share maxima, which picks its start and fold functions from the method
    // code.
    default: return maxima(tables, g, out);
  }
}

template <class Real>
CodeStatus sugeno(const CodeTables& tables, const std::vector<Real>& grades, Real* out) {
  WeightedSums<Real> sums;
  for (const CodeRule& rule : tables.rules)
    AddSugenoRule(sums, conjoin(rule, grades, NormProductOf<Real>), Real(rule.value));
  return SugenoAverage(sums, out) ? CodeOk : CodeNoRule;
}

} // namespace

template <class Real>
CodeStatus EvaluateTables(const CodeTables& tables, const Real* in, Real* out) {
  std::vector<Real> grades = fuzzify(tables, in);
  if (!tables.mamdani) return sugeno(tables, grades, out);
  return defuzzify(tables, aggregate(tables, grades), out);
}

// The template's body is visible only here, so other sources can link to these two instantiations
// alone.
template CodeStatus EvaluateTables<double>(const CodeTables&, const double*, double*);
template CodeStatus EvaluateTables<float>(const CodeTables&, const float*, float*);

PrecisionReport MeasureSinglePrecision(const CodeTables& tables) {
  PrecisionReport report{0, 0.0, 0.0, {}, 0};
  std::vector<float> single(tables.inputs.size());
  auto samples = SampleInputs(tables, PrecisionCornerSamples, PrecisionRandomSamples, PrecisionSeed);
  size_t firstRandom = samples.size() - size_t(PrecisionRandomSamples); /* the random inputs come last */
  for (size_t s = 0; s < samples.size(); ++s) {
    const std::vector<double>& in = samples[s];
    // Rounding the input is part of what is measured: a sample one double below a corner at 5
    // becomes exactly 5 in float, and may fall on the other side of a vertical edge.
    for (size_t j = 0; j < in.size(); ++j) single[j] = float(in[j]);
    double exact = 0.0;
    float rounded = 0.0f;
    bool exactGiven = EvaluateTables<double>(tables, in.data(), &exact) == CodeOk;
    bool roundedGiven = EvaluateTables<float>(tables, single.data(), &rounded) == CodeOk;
    ++report.inputCount;
    // Only having an output or not is compared, so CodeNoRule against CodeNoSample counts as
    // agreement.
    if (exactGiven != roundedGiven) ++report.statusDisagreements;
    if (!exactGiven || !roundedGiven) continue;
    double difference = std::fabs(double(rounded) - exact);
    if (s >= firstRandom && !(difference <= report.largestRandom)) report.largestRandom = difference;
    // A NaN difference replaces a number and then stays, because no later comparison with it
    // succeeds. A difference of 0 never passes, so identical outputs leave `where` empty.
    if (difference > report.largestDifference || (std::isnan(difference) && !std::isnan(report.largestDifference))) {
      report.largestDifference = difference;
      report.where = in;
    }
  }
  return report;
}

std::string DescribePrecision(const PrecisionReport& report) {
  char text[160];
  std::snprintf(text, sizeof text, "Measured over %d inputs (term corners, points beyond the partitions, random points): ",
                report.inputCount);
  std::string description = text;
  std::snprintf(text, sizeof text, "the largest difference from the double-precision output is %.3g (%.3g over the random points alone)",
                report.largestDifference, report.largestRandom);
  description += text;
  if (!report.where.empty()) {
    description += ", at in = {";
    for (size_t j = 0; j < report.where.size(); ++j) {
      // Seventeen significant digits let the printed input be read back as the same double.
      std::snprintf(text, sizeof text, "%s%.17g", j ? ", " : "", report.where[j]);
      description += text;
    }
    description += "}";
  }
  std::snprintf(text, sizeof text, "; at %d of them only one of the two finds an output.", report.statusDisagreements);
  return description + text;
}
