/* Trapeze controller files: what an approximated import costs. The original controller is
 * evaluated by its format's own definition (a small evaluator written for this purpose and
 * held to Octave's evalfis and fuzzylite by the tests), the imported one through the core,
 * on a grid over the inputs' ranges refined near the largest difference. */
#pragma once
#include <string>

#include "ExchangeController.h"
#include "FisFile.h"
#include "FisImport.h"

/* How a format defines a Mamdani output's centre of gravity, and a singleton output. */
enum class CentroidRule {
  EndToEnd,  /* .fis: `samples` points from end to end of the range, integrated by the trapezoid rule */
  Midpoints, /* FLL: `samples` midpoints of the range, summed */
  Integral,  /* FCL: the integral over the range (2,001 points, the trapezoid rule) */
};

struct OriginalSemantics {
  CentroidRule centroid = CentroidRule::EndToEnd;
  double samples = 101;
  bool accumulateSingletons = false; /* FCL's COGS: each singleton's rules accumulated first */
};

/* How the .fis tools define them: evalfis's 101 samples from end to end of the range. */
OriginalSemantics FisToolsSemantics();

/* The original system's output `output` at inputs[0..N-1] by the semantics: every rule's
 * activation (AND by the system's conjunction, OR by max, times the weight), then for
 * Mamdani the terms clipped, joined by max and defuzzified on the semantics' grid, for
 * Sugeno the weighted average of the constants. False where no rule is active. */
bool EvaluateOriginal(const FisSystem& system, const OriginalSemantics& semantics, size_t output, const double* inputs,
                      double& value);

/* Measures every output of the plan imported from the system against the original and adds
 * its line "approximation OUTPUT: largest D (P% of the range) at INPUTS, mean M, on GRID" to
 * report.approximations; points where either has no output are left out. */
void MeasureApproximation(const FisSystem& system, const OriginalSemantics& semantics, const ExchangeController& plan,
                          ImportReport& report);
