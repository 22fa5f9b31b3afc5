/* Trapeze .fis files: a fuzzy inference system mapped onto Trapeze's controllers, exactly
 * where the two compute the same, with a warning that says what differs where they nearly
 * do, and refused with the feature, the variable and the line where they do not. */
#pragma once
#include <string>
#include <vector>

#include "ExchangeController.h"
#include "FisFile.h"

/* The trapezoid nearest a smooth term over a variable's range (an output's when `output`);
 * false when there is none to give. */
using ApproximateShape = bool (*)(const FisTerm& term, const double range[2], bool output, ExchangeTerm& trapezoid);

struct ImportOptions {
  double points = 101;      /* sampling points of the centre of gravity */
  bool pointsGiven = false; /* points given by the user, over a file's own resolution */
  ApproximateShape approximate = nullptr; /* given: smooth shapes approximated, not refused */
};

/* Notes (ignored keys, rewritten names) and warnings (what differs from the .fis
 * semantics), each one sentence that starts with its line when it has one; with
 * --approximate, per output the line that measures what the approximation costs. */
struct ImportReport {
  std::vector<std::string> notes;
  std::vector<std::string> warnings;
  /* per warning of the mapping, the outputs it concerns (their places among the system's
   * outputs); none, or a warning past the end of this list, concerns every output */
  std::vector<std::vector<int>> warningOutputs;
  bool approximated = false;               /* something was mapped by approximation */
  std::vector<std::string> approximations; /* "approximation OUTPUT: largest ..." */
};

/* Maps the system onto one controller block per output; false with the first refusal, in
 * which case the controller is not to be used. */
bool ImportFisSystem(const FisSystem& system, const ImportOptions& options, ExchangeController& plan,
                     ImportReport& report, FisProblem& problem);
