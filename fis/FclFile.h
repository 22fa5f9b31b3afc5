/* Trapeze controller files: FCL, the fuzzy control language of IEC 61131-7, read into the
 * records of a .fis system (its words given their .fis meaning, kept for the messages) and
 * written from a controller's plan in the forms that fuzzylite 6 reads as well. */
#pragma once
#include <string>
#include <vector>

#include "ApproximationMeasure.h"
#include "ExchangeController.h"
#include "FisFile.h"
#include "FisImport.h"

/* The grammar (keywords in any case; comments (* ... *) and // to the end of the line; a
 * statement ends at ';' or at the end of its line):
 *   file      := "FUNCTION_BLOCK" [name] { block } "END_FUNCTION_BLOCK"
 *   block     := "VAR_INPUT" { name ':' type } "END_VAR"  |  "VAR_OUTPUT" { name ':' type } "END_VAR"
 *              | "FUZZIFY" name { range | term } "END_FUZZIFY"
 *              | "DEFUZZIFY" name { range | term | method | accu | default } "END_DEFUZZIFY"
 *              | "RULEBLOCK" [name] { operator | rule } "END_RULEBLOCK"
 *   range     := "RANGE" ":=" '(' number ".." number ')'
 *   term      := "TERM" name ":=" ( points | number | shape )
 *   points    := '(' number ',' number ')' { '(' number ',' number ')' }
 *   shape     := fuzzylite's term type and its numbers (Triangle a b c, Trapezoid a b c d, ...)
 *   method    := "METHOD" ':' ("COG" | "COGS" | "COA" | "LM" | "RM" | "MM")
 *   accu      := "ACCU" ':' name                       in DEFUZZIFY (fuzzylite) or RULEBLOCK
 *   default   := "DEFAULT" ":=" (number | "NC" | "nan") [ '|' "NC" ]
 *   operator  := ("AND" | "OR" | "ACT") ':' name
 *   rule      := "RULE" label ':' sentence              (RuleSentence.h, keywords in any case)
 * A number is what strtod reads in the C locale. */

/* What an FCL file says beyond a .fis system: whether its outputs keep their last value when no
 * rule is active (DEFAULT := NC). */
struct FclExtras {
  int keptLine = 0; /* the line of a DEFAULT := NC, 0 for none */
};

/* Reads an FCL text; false with the first problem, which names the statement and the line. */
bool ReadFclSystem(const std::string& text, FisSystem& system, FclExtras& extras, FisProblem& problem);

/* How FCL defines a function block's outputs: COG as the integral over the range, COGS as the
 * singletons' weighted average after each one's rules are accumulated (ACCU). */
OriginalSemantics FclSemantics(const FisSystem& system);

/* Reads and maps an FCL text as ImportFisSystem maps a .fis system, with the warnings of what
 * FCL defines otherwise (COG as an integral, DEFAULT := NC); COGS is refused where a singleton
 * concludes more than one rule, the one case where its accumulation and the blocks' weighted
 * average of the rules differ. *refused tells a refusal of the mapping from a text that does
 * not read. */
bool ImportFclText(const std::string& text, const ImportOptions& options, ExchangeController& plan, ImportReport& report,
                   FisProblem& problem, bool* refused);

/* The FCL text of a plan of one output, in the standard's forms that fuzzylite 6 also reads:
 * // comments, point lists, ACCU in DEFUZZIFY, no DEFAULT; a Sugeno output as singletons under
 * COGS, one singleton per rule so that the accumulation is the blocks' weighted average.
 * False with a message where FCL has no equivalent; warnings say what the file does not carry. */
bool WriteFclText(const ExchangeController& plan, std::string& text, std::vector<std::string>& warnings, std::string& error);
