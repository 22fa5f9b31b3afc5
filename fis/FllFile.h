/* Trapeze controller files: FLL, fuzzylite's own language, read into the records of a .fis
 * system (its names given their .fis meaning, kept for the messages) and written from a
 * controller's plan. */
#pragma once
#include <string>
#include <vector>

#include "ApproximationMeasure.h"
#include "ExchangeController.h"
#include "FisFile.h"
#include "FisImport.h"

/* The grammar, line by line (text from '#' to the end of the line and blank lines are skipped;
 * blanks may stand around every symbol; keys and type names in fuzzylite's spelling):
 *   section  := ("Engine" | "InputVariable" | "OutputVariable" | "RuleBlock") ':' [name]
 *   property := key ':' value                                    under a section
 *   term     := "term" ':' name type { number }                  a variable's terms, in order
 *   range    := "range" ':' number number
 *   rule     := "rule" ':' sentence                              (RuleSentence.h)
 * Other keys: description (ignored), enabled and lock-range (true | false), aggregation (or
 * the older accumulation), defuzzifier (a name, then a resolution or a weighted average's
 * kind), default, lock-previous (or lock-valid), conjunction, disjunction, implication,
 * activation; keys of no meaning here are kept as extra keys. A number is what strtod reads in
 * the C locale (nan, inf and -inf included). */

/* What an FLL file says beyond a .fis system: its outputs' defuzzifier resolution, and
 * whether an output keeps its last value when no rule is active. */
struct FllExtras {
  double resolution = 0; /* the outputs' resolution (fuzzylite's samples), 0 when none is given */
  int resolutionLine = 0;
  int holdLine = 0;      /* the line of a lock-previous: true, 0 for none */
};

/* Reads a term as fuzzylite names it, words[0] its type and the rest its numbers, into term
 * (its name and line set): the .fis type and parameter order where there is one, a point list
 * as PointList.h reads it, any other type kept by name for the mapping to refuse; false with
 * a message for a known type with the wrong parameters. */
bool ReadFuzzyliteTerm(const std::vector<std::string>& words, bool output, const double range[2], FisTerm& term,
                       std::string& error);

/* The warning for an output kept when no rule is active (`what` says how the file asks it). */
std::string KeptOutputWarning(const std::string& what);

/* Reads an FLL text; false with the first problem, which names the key and the line. */
bool ReadFllSystem(const std::string& text, FisSystem& system, FllExtras& extras, FisProblem& problem);

/* How fuzzylite defines an FLL engine's outputs: a centroid on N midpoints of the range (N the
 * defuzzifier's resolution, fuzzylite's 100 when none is given). */
OriginalSemantics FllSemantics(const FllExtras& extras);

/* Reads and maps an FLL text as ImportFisSystem maps a .fis system; a defuzzifier's resolution
 * N becomes N + 1 points (the same step) unless the options give the points. *refused tells a
 * refusal of the mapping from a text that does not read. */
bool ImportFllText(const std::string& text, const ImportOptions& options, ExchangeController& plan, ImportReport& report,
                   FisProblem& problem, bool* refused);

/* The FLL text of a plan of one output; false with a message where FLL has no equivalent. */
bool WriteFllText(const ExchangeController& plan, std::string& text, std::vector<std::string>& warnings, std::string& error);
