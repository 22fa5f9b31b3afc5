/* Trapeze code generation: single against double precision. */
#include "SinglePrecision.h"

#include <cmath>
#include <cstdio>

#include "InputSamples.h"
#include "TablesEvaluation.h"

PrecisionReport MeasureSinglePrecision(const CodeTables& tables) {
  PrecisionReport report{0, 0.0, 0.0, {}, 0};
  std::vector<float> single(tables.inputs.size());
  auto samples = SampleInputs(tables, PrecisionCornerSamples, PrecisionRandomSamples, PrecisionSeed);
  size_t firstRandom = samples.size() - size_t(PrecisionRandomSamples); /* the random inputs come last */
  for (size_t s = 0; s < samples.size(); ++s) {
    const std::vector<double>& in = samples[s];
    // The inputs are rounded to float as well, so the measured difference includes the rounding of
    // the input and not just that of the arithmetic.
    for (size_t j = 0; j < in.size(); ++j) single[j] = float(in[j]);
    double exact = 0.0;
    float rounded = 0.0f;
    bool exactGiven = EvaluateTables<double>(tables, in.data(), &exact) == CodeOk;
    bool roundedGiven = EvaluateTables<float>(tables, single.data(), &rounded) == CodeOk;
    ++report.inputCount;
    if (exactGiven != roundedGiven) ++report.statusDisagreements;
    // An input without two outputs has no difference to measure; a disagreement has already been
    // counted above.
    if (!exactGiven || !roundedGiven) continue;
    double difference = std::fabs(double(rounded) - exact);
    if (s >= firstRandom && !(difference <= report.largestRandom)) report.largestRandom = difference;
    // A NaN difference counts as larger than any number. The first one is stored with its input
    // and then stays, since no later comparison with NaN succeeds and the second condition admits
    // only one.
    if (difference > report.largestDifference || (std::isnan(difference) && !std::isnan(report.largestDifference))) {
      report.largestDifference = difference;
      report.where = in;
    }
  }
  return report;
}

std::string DescribePrecision(const PrecisionReport& report) {
  char text[160];
  // The sentence is put together piece by piece through the one small buffer, so the list of
  // inputs can be of any length.
  std::snprintf(text, sizeof text, "Measured over %d inputs (term corners, points beyond the partitions, random points): ",
                report.inputCount);
  std::string description = text;
  std::snprintf(text, sizeof text, "the largest difference from the double-precision output is %.3g (%.3g over the random points alone)",
                report.largestDifference, report.largestRandom);
  description += text;
  // The stored input is empty when no difference exceeded 0, and the position is then left out.
  if (!report.where.empty()) {
    description += ", at in = {";
    for (size_t j = 0; j < report.where.size(); ++j) {
      // 17 significant digits are enough for a double to read back exactly, so the input can be
      // reproduced.
      std::snprintf(text, sizeof text, "%s%.17g", j ? ", " : "", report.where[j]);
      description += text;
    }
    description += "}";
  }
  std::snprintf(text, sizeof text, "; at %d of them only one of the two finds an output.", report.statusDisagreements);
  return description + text;
}
