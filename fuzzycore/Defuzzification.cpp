/* Trapeze fuzzy core: defuzzification. Term i of the defuzzification file belongs to
 * registered symbol i, whatever order the file names them in, and grade i of a step is that
 * symbol's. What a step reads (the attributes, the centre of gravity's range, step and grid)
 * is computed once at start from the terms, the method and the number of points alone. The
 * centre of gravity walks its abscissae from the smallest a by adding the step again and
 * again, never as a multiple of it, so that the grid laid out at start and the grading as it
 * goes visit the same abscissae and give the same sums to the bit. A method that has no value
 * to give reports it and returns 0. */
#include "Defuzzification.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Allocation.h"
#include "Arithmetic.h"
#include "BlockDialogs.h"
#include "SymbolicSignal.h"

Defuzzifier OpenedDefuzzifier(FILE* file) {
  return Defuzzifier{file, -1, 0, 0.0, 0.0, 0.0, 0.0, 0, nullptr, nullptr, CentreSamples{0, nullptr, nullptr, nullptr, nullptr}};
}

static void closeDefuzzFile(Defuzzifier& defuzzifier) {
  if (defuzzifier.file != nullptr) std::fclose(defuzzifier.file);
  defuzzifier.file = nullptr;
}

/* Closes the file and reports; false, for the caller to return. */
static bool failReading(Defuzzifier& defuzzifier, const Reporter& reporter, const char* text,
                        ReportKind kind = FaultReport) {
  closeDefuzzFile(defuzzifier);
  ReportFault(reporter, kind, text);
  return false;
}

int DefuzzMethodCode(double methodValue) { return std::isnan(methodValue) ? -1 : TruncateCode(methodValue); }

bool ReadDefuzzHeader(Defuzzifier& defuzzifier, double methodValue, const Reporter& reporter) {
  /* a negative count announces nothing that could be read */
  if (!ScanInteger(defuzzifier.file, &defuzzifier.termCount) || defuzzifier.termCount < 0 ||
      defuzzifier.termCount >= MaxHeaderCount)
    return failReading(defuzzifier, reporter, "The file cannot be read");
  defuzzifier.method = DefuzzMethodCode(methodValue);
  return true;
}

/* The first slot of `name` in the entry whose term is still empty; -1 when the name is not
 * registered, -2 when each of its slots is already filled (the file names it again). */
static int findFreeSlot(const TabReferenceEntry& entry, const LinguisticTerm* terms, const char* name) {
  int found = -1;
  for (int j = 0; j < entry.symbolCount; ++j) {
    if (std::strcmp(ReferenceName(entry, j), name) != 0) continue;
    if (terms[j].name[0] == '\0') return j; /* names are never empty, so the slot is free */
    found = -2;
  }
  return found;
}

/* Reads the termCount records into the slots of their names; the file stays open. */
static const char* readTermRecords(Defuzzifier& defuzzifier, const TabReferenceEntry& entry) {
  for (int i = 0; i < defuzzifier.termCount; ++i) {
    NameToken name;
    double abscissae[4];
    if (ScanNamedRecord(defuzzifier.file, &name, abscissae, 4) < 5) return "The file cannot be read";
    if (name.length > size_t(MaxNameLength)) return "Linguistic terms are limited to_X caracters";
    int slot = findFreeSlot(entry, defuzzifier.terms, name.text);
    if (slot == -1) return "One of the symbol in the defuzzification is not in the inference result";
    if (slot == -2) return "One of the symbol in the defuzzification is given more than once";
    LinguisticTerm& term = defuzzifier.terms[slot];
    std::memcpy(term.name, name.text, NameSlotSize);
    term.a = abscissae[0], term.b = abscissae[1], term.c = abscissae[2], term.d = abscissae[3];
  }
  return nullptr;
}

bool ReadDefuzzTerms(Defuzzifier& defuzzifier, const TabReference* table, int referenceIndex,
                     const Reporter& reporter) {
  defuzzifier.referenceIndex = referenceIndex;
  /* an index that names no filled entry would send the search outside the table */
  const TabReferenceEntry* entry = nullptr;
  SignalFault fault = FindReferenceEntry(table, referenceIndex, &entry);
  if (fault != SignalSound) {
    closeDefuzzFile(defuzzifier);
    return ReportSignalFault(reporter, fault, 0, 0, 0);
  }
  if (entry->symbolCount != defuzzifier.termCount)
    return failReading(defuzzifier, reporter,
                       "The number of symbols for the defuzzification file is not coherent with the inference result");
  defuzzifier.terms = AllocateArray<LinguisticTerm>(size_t(defuzzifier.termCount));
  if (defuzzifier.terms == nullptr)
    return failReading(defuzzifier, reporter, "Incorrect memory allocation in InitPartition", NoMemoryReport);
  const char* failure = readTermRecords(defuzzifier, *entry);
  if (failure != nullptr) return failReading(defuzzifier, reporter, failure);
  closeDefuzzFile(defuzzifier);
  return true;
}

/* True when adding the step moves every abscissa of the sampling range: the step is at
 * least the spacing of doubles at the range's largest magnitude. */
static bool stepAdvances(const Defuzzifier& defuzzifier) {
  double largest = std::max(std::fabs(defuzzifier.minAbscissa), std::fabs(defuzzifier.maxAbscissa));
  double spacing = std::nextafter(largest, std::numeric_limits<double>::infinity()) - largest;
  return defuzzifier.step >= spacing;
}

/* Sampling that CentreOfGravity could not finish: a count below one point, or a step that
 * leaves the abscissa where it is. One point samples minAbscissa alone, whatever the step. */
static const char* checkSampling(const Defuzzifier& defuzzifier) {
  if (defuzzifier.method != CentreOfGravity || defuzzifier.numberOfPoints == 1.0) return nullptr;
  if (!(defuzzifier.numberOfPoints > 1.0))
    return "Number of points should not be below 1 with this defuzzification method";
  if (!stepAdvances(defuzzifier))
    return "Number of points too large for the range of the defuzzification terms";
  return nullptr;
}

static TermAttributes attributesOf(const LinguisticTerm& t) {
  TermAttributes attributes;
  attributes.kernelCentre = (t.b + t.c) / 2.0;
  attributes.area = (((t.d - t.a) + t.c) - t.b) / 2.0;
  /* a term without area has no centroid; it weighs nothing in AreaCentroids, so its kernel
   * centre stands in and keeps the sums free of 0/0 */
  attributes.centroid = attributes.area == 0.0
                            ? attributes.kernelCentre
                            : (t.d * t.d - t.a * t.a + t.c * t.c - t.b * t.b + t.d * t.c - t.a * t.b) /
                                  (6.0 * attributes.area);
  return attributes;
}

/* Most abscissae, and most grades above 0, that CentreSamples lays out; a finer grid is
 * graded as it goes. */
constexpr int SampleCapacity = 1 << 18;

/* The number of abscissae CentreOfGravity samples, counted as far as `limit` + 1. */
static int countAbscissae(const Defuzzifier& f, int limit) {
  int count = 0;
  for (double x = f.minAbscissa; x <= f.maxAbscissa && count <= limit; x = x + f.step) ++count;
  return count;
}

/* Fills the abscissae, each term's grades and supports, walking the grid exactly as
 * CentreOfGravity does. */
static void fillSamples(const Defuzzifier& f, CentreSamples& samples) {
  int k = 0;
  for (double x = f.minAbscissa; k < samples.pointCount; x = x + f.step) samples.abscissae[k++] = x;
  for (int i = 0; i < f.termCount; ++i) {
    double* row = samples.grades + size_t(i) * size_t(samples.pointCount);
    SampledSupport support{samples.pointCount, 0};
    for (k = 0; k < samples.pointCount; ++k) {
      row[k] = TrapezoidGrade(samples.abscissae[k], f.terms[i]);
      if (row[k] > 0.0) support = SampledSupport{std::min(support.first, k), k + 1};
    }
    samples.supports[i] = support.end == 0 ? SampledSupport{0, 0} : support;
  }
}

/* Lays out CentreSamples when the method samples, the range is finite and the grid fits;
 * otherwise, or without the memory, the samples stay empty: nothing is reported. */
static void layOutSamples(Defuzzifier& f) {
  if (f.method != CentreOfGravity || !std::isfinite(f.minAbscissa) || !std::isfinite(f.maxAbscissa)) return;
  int points = countAbscissae(f, SampleCapacity);
  if (points > SampleCapacity || double(points) * (f.termCount + 2) > SampleCapacity) return;
  CentreSamples& samples = f.samples;
  double* values = AllocateArray<double>(size_t(points) * size_t(f.termCount + 2));
  samples.supports = values != nullptr ? AllocateArray<SampledSupport>(size_t(f.termCount)) : nullptr;
  if (samples.supports == nullptr) {
    ReleaseMemory(values);
    return;
  }
  samples.pointCount = points;
  samples.abscissae = values;
  samples.clipped = values + points;
  samples.grades = values + 2 * size_t(points);
  fillSamples(f, samples);
}

bool InitAttributes(Defuzzifier& defuzzifier, double numberOfPoints, const Reporter& reporter) {
  /* no term: no range to sample and nothing to defuzzify */
  if (defuzzifier.termCount < 1) {
    ReportError(reporter, "The defuzzification file should hold at least one symbol");
    return false;
  }
  defuzzifier.minAbscissa = defuzzifier.terms[0].a;
  defuzzifier.maxAbscissa = defuzzifier.terms[0].d;
  for (int i = 1; i < defuzzifier.termCount; ++i) {
    if (defuzzifier.minAbscissa > defuzzifier.terms[i].a) defuzzifier.minAbscissa = defuzzifier.terms[i].a;
    if (defuzzifier.maxAbscissa < defuzzifier.terms[i].d) defuzzifier.maxAbscissa = defuzzifier.terms[i].d;
  }
  defuzzifier.numberOfPoints = numberOfPoints;
  if (numberOfPoints == 0.0) {
    ReportError(reporter, "Number of points should not be null with this defuzzification method");
    return false;
  }
  defuzzifier.step = (defuzzifier.maxAbscissa - defuzzifier.minAbscissa) / (numberOfPoints - 1.0);
  if (const char* failure = checkSampling(defuzzifier)) {
    ReportError(reporter, failure);
    return false;
  }
  defuzzifier.attributes = AllocateArray<TermAttributes>(size_t(defuzzifier.termCount));
  if (defuzzifier.attributes == nullptr) {
    ReportNoMemory(reporter, "Incorrect memory allocation in InitAttributes");
    return false;
  }
  for (int i = 0; i < defuzzifier.termCount; ++i) defuzzifier.attributes[i] = attributesOf(defuzzifier.terms[i]);
  layOutSamples(defuzzifier);
  return true;
}

void AlphaCut(const LinguisticTerm& term, double level, double* left, double* right) {
  CutTrapezoid(term.a, term.b, term.c, term.d, level, left, right);
}

static const char* const NoRuleActive = "The output cannot be computed - No rule is active.";

/* S / W, or 0.0 after reporting when W is 0. */
static double meanOrReport(const WeightedSums<double>& sums, const Reporter& reporter) {
  double mean;
  if (WeightedMean(sums, &mean)) return mean;
  ReportError(reporter, NoRuleActive);
  return 0.0;
}

static double defuzzifyKernelCentres(const Defuzzifier& f, const double* const* g, const Reporter& reporter) {
  WeightedSums<double> sums;
  for (int i = 0; i < f.termCount; ++i) AddKernelCentre(sums, *g[i], f.attributes[i].kernelCentre);
  return meanOrReport(sums, reporter);
}

static double defuzzifyAreaCentroids(const Defuzzifier& f, const double* const* g, const Reporter& reporter) {
  WeightedSums<double> sums;
  for (int i = 0; i < f.termCount; ++i) AddAreaCentroid(sums, *g[i], f.attributes[i].centroid, f.attributes[i].area);
  return meanOrReport(sums, reporter);
}

/* The leading term: the first of the terms with the largest grade. */
static int leadingTerm(const Defuzzifier& f, const double* const* g) {
  int m = 0;
  for (int i = 1; i < f.termCount; ++i)
    if (*g[i] > *g[m]) m = i;
  return m;
}

/* What the three maxima methods fold over the leading term's cut and each tied term's. */
using FoldCut = double (*)(double result, double left, double right);

/* Starts from the leading term's cut and folds in the cut of every term whose grade equals
 * its grade exactly, in index order; each cut is taken at the term's own grade. */
static double foldMaxima(const Defuzzifier& f, const double* const* g, double (*start)(double, double), FoldCut fold) {
  int m = leadingTerm(f, g);
  double left, right;
  AlphaCut(f.terms[m], *g[m], &left, &right);
  double result = start(left, right);
  for (int i = m + 1; i < f.termCount; ++i) {
    if (*g[i] != *g[m]) continue;
    AlphaCut(f.terms[i], *g[i], &left, &right);
    result = fold(result, left, right);
  }
  return result;
}

static double defuzzifySmallestOfMaxima(const Defuzzifier& f, const double* const* g, const Reporter&) {
  return foldMaxima(f, g, StartSmallest<double>, FoldSmallest<double>);
}

static double defuzzifyLargestOfMaxima(const Defuzzifier& f, const double* const* g, const Reporter&) {
  return foldMaxima(f, g, StartLargest<double>, FoldLargest<double>);
}

static double defuzzifyMeanOfMaxima(const Defuzzifier& f, const double* const* g, const Reporter&) {
  return foldMaxima(f, g, StartMean<double>, FoldMean<double>);
}

/* Grade of the clipped and aggregated terms at x: the largest of min(term grade, grade). */
static double clippedGrade(const Defuzzifier& f, const double* const* g, double x) {
  double mu = 0.0;
  for (int i = 0; i < f.termCount; ++i) mu = ClipInto(mu, TrapezoidGrade(x, f.terms[i]), *g[i]);
  return mu;
}

/* S / W of CentreOfGravity. A zero total weight gives no value: with every grade 0 no rule
 * is active, otherwise no sample fell inside an active term. */
static double centreOrReport(const WeightedSums<double>& sums, const Defuzzifier& f, const double* const* g,
                             const Reporter& reporter) {
  double mean;
  if (WeightedMean(sums, &mean)) return mean;
  bool anyActive = false;
  for (int i = 0; i < f.termCount; ++i) anyActive = anyActive || *g[i] != 0.0;
  ReportError(reporter, anyActive ? "The output cannot be computed - No sampling point lies in an active term"
                                  : NoRuleActive);
  return 0.0;
}

/* Grading as it goes: from minAbscissa by repeated addition of the step, as far as
 * maxAbscissa, S += x * mu and W += mu. */
static double sampleGradedGrid(const Defuzzifier& f, const double* const* g, const Reporter& reporter) {
  WeightedSums<double> sums;
  for (double x = f.minAbscissa; x <= f.maxAbscissa; x = x + f.step) AddSample(sums, x, clippedGrade(f, g, x));
  return centreOrReport(sums, f, g, reporter);
}

/* Over the laid-out grid: the clipped grades term after term, then the sums. A term of grade
 * 0 or less, and any term outside its support, clips to at most 0, which can only leave a
 * zero where the running maximum is zero; and x * 0 and 0 add nothing to sums that never
 * hold -0. So only the supports of terms of grade above 0 (or NaN, which does not clip) are
 * visited, and the sums run over the hull of those supports alone, without a test per
 * abscissa: S and W are those of sampleGradedGrid to the bit. */
static double sampleLaidOutGrid(const Defuzzifier& f, const double* const* g, const Reporter& reporter) {
  const CentreSamples& samples = f.samples;
  int low = samples.pointCount, high = 0; /* the hull of the supports visited */
  for (int i = 0; i < f.termCount; ++i)
    if (!(*g[i] <= 0.0)) {
      low = std::min(low, samples.supports[i].first);
      high = std::max(high, samples.supports[i].end);
    }
  double* mu = samples.clipped;
  for (int k = low; k < high; ++k) mu[k] = 0.0;
  for (int i = 0; i < f.termCount; ++i) {
    if (*g[i] <= 0.0) continue;
    const double* row = samples.grades + size_t(i) * size_t(samples.pointCount);
    double grade = *g[i];
    for (int k = samples.supports[i].first; k < samples.supports[i].end; ++k) mu[k] = ClipInto(mu[k], row[k], grade);
  }
  WeightedSums<double> sums;
  for (int k = low; k < high; ++k) AddSample(sums, samples.abscissae[k], mu[k]);
  return centreOrReport(sums, f, g, reporter);
}

static double defuzzifyCentreOfGravity(const Defuzzifier& f, const double* const* g, const Reporter& reporter) {
  return f.samples.abscissae != nullptr ? sampleLaidOutGrid(f, g, reporter) : sampleGradedGrid(f, g, reporter);
}

using DefuzzMethodFunction = double (*)(const Defuzzifier&, const double* const*, const Reporter&);

/* Indexed by the DefuzzMethod code. */
static const DefuzzMethodFunction TabDefuzzMethod[6] = {
    defuzzifyKernelCentres,    defuzzifyAreaCentroids, defuzzifySmallestOfMaxima,
    defuzzifyLargestOfMaxima, defuzzifyMeanOfMaxima,  defuzzifyCentreOfGravity,
};

double Defuzzify(const Defuzzifier& defuzzifier, const double* const* grades, const Reporter& reporter) {
  if (defuzzifier.method < KernelCentres || defuzzifier.method > CentreOfGravity) {
    ReportError(reporter, "Unknown defuzzification method");
    return 0.0;
  }
  return TabDefuzzMethod[defuzzifier.method](defuzzifier, grades, reporter);
}

void ReleaseDefuzzifier(Defuzzifier& defuzzifier) {
  closeDefuzzFile(defuzzifier);
  ReleaseMemory(defuzzifier.terms);
  ReleaseMemory(defuzzifier.attributes);
  ReleaseMemory(defuzzifier.samples.abscissae); /* the block of every sampled value */
  ReleaseMemory(defuzzifier.samples.supports);
  defuzzifier.terms = nullptr;
  defuzzifier.attributes = nullptr;
  defuzzifier.samples = CentreSamples{0, nullptr, nullptr, nullptr, nullptr};
}
