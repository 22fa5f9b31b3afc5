/* Trapeze code generation: inputs to check a controller's code on. */
#include "InputSamples.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

/* The finite range of an input's terms; [-1, 1] when it has none. */
void rangeOf(const CodeTables& tables, int input, double* low, double* high) {
  *low = std::numeric_limits<double>::infinity();
  *high = -*low;
  const CodeInput& in = tables.inputs[input];
  for (int k = in.firstTerm; k < in.firstTerm + in.termCount; ++k)
    for (double v : {tables.inputTerms[k].a, tables.inputTerms[k].b, tables.inputTerms[k].c, tables.inputTerms[k].d})
      if (std::isfinite(v)) *low = std::min(*low, v), *high = std::max(*high, v);
  // Without a finite corner, low is still plus infinity and high minus infinity, so this test
  // recognises the empty case.
  if (*low > *high) *low = -1.0, *high = 1.0;
}

void addWithNeighbours(std::vector<double>& values, double v) {
  values.push_back(v);
  values.push_back(std::nextafter(v, -std::numeric_limits<double>::infinity()));
  values.push_back(std::nextafter(v, std::numeric_limits<double>::infinity()));
}

/* An even draw in [low, high] from 53 random bits, the same on every platform. */
double drawIn(std::mt19937_64& random, double low, double high) {
  // Dropping 11 of the 64 bits leaves 53, which a double holds exactly, so unit lies in [0, 1).
  // The standard distributions may give different values from one library to another.
  double unit = double(random() >> 11) * 0x1.0p-53;
  return low + unit * (high - low);
}

}  // namespace

std::vector<double> ListInputCandidates(const CodeTables& tables, int input) {
  std::vector<double> values;
  const CodeInput& in = tables.inputs[input];
  for (int k = in.firstTerm; k < in.firstTerm + in.termCount; ++k) {
    const CodeTerm& t = tables.inputTerms[k];
    for (double v : {t.a, t.b, t.c, t.d}) addWithNeighbours(values, v);
    // An infinite corner makes its edge's middle infinite or NaN; such values are filtered out
    // below.
    values.push_back((t.a + t.b) / 2.0);
    values.push_back((t.c + t.d) / 2.0);
  }
  double low, high;
  rangeOf(tables, input, &low, &high);
  // A range of a single point gets width 1, so that there are still points outside it. For [0, 10]
  // the points beyond are -10, -2.5, 12.5 and 20.
  double width = high - low > 0.0 ? high - low : 1.0;
  for (double v : {low - width, low - width / 4.0, high + width / 4.0, high + width, -1e300, 1e300, 0.0})
    values.push_back(v);
  // This must precede the sort: NaN has no place in the ordering that std::sort requires. The sort
  // in turn must precede std::unique, which only drops equal neighbours.
  std::erase_if(values, [](double v) { return !std::isfinite(v); });
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

std::vector<std::vector<double>> SampleInputs(const CodeTables& tables, int cornerCount, int randomCount,
                                              uint32_t seed) {
  int inputCount = int(tables.inputs.size());
  std::vector<std::vector<double>> candidates;
  // The product is kept as a double because many inputs could overflow an integer; it is converted
  // to int only once it is known not to exceed cornerCount.
  double combinations = 1.0;
  for (int j = 0; j < inputCount; ++j) {
    candidates.push_back(ListInputCandidates(tables, j));
    combinations *= double(candidates.back().size());
  }
  std::mt19937_64 random(seed);
  std::vector<std::vector<double>> samples;
  bool everyCombination = combinations <= double(cornerCount);
  int count = everyCombination ? int(combinations) : cornerCount;
  for (int s = 0; s < count; ++s) {
    std::vector<double> in(inputCount);
    size_t rest = size_t(s);
    for (int j = 0; j < inputCount; ++j) {
      size_t size = candidates[j].size();
      // When every combination is taken, s is read as a mixed-radix number with one digit per
      // input: for sizes 3 and 2, s = 4 gives indices 1 and 1. Otherwise each index is drawn, and
      // rest plays no part.
      in[j] = candidates[j][everyCombination ? rest % size : size_t(random() % size)];
      rest /= size;
    }
    samples.push_back(in);
  }
  for (int s = 0; s < randomCount; ++s) {
    std::vector<double> in(inputCount);
    for (int j = 0; j < inputCount; ++j) {
      double low, high;
      rangeOf(tables, j, &low, &high);
      // A range of [0, 10] is drawn from [-2.5, 12.5]. These vectors must stay behind the combined
      // ones, because MeasureSinglePrecision finds them by counting back from the end.
      double margin = (high - low) / 4.0;
      in[j] = drawIn(random, low - margin, high + margin);
    }
    samples.push_back(in);
  }
  return samples;
}
