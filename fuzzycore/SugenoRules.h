/* Trapeze fuzzy core: the Sugeno rule base: rules over linguistic terms that conclude on
 * numbers, read from a rule file and evaluated as the activation-weighted average of their
 * conclusions, the activation being the product of the premise grades. */
#pragma once
#include <cstdio>

#include "Partition.h"
#include "Reporter.h"
#include "RulePremises.h"

struct SugenoRuleBase {
  FILE* file;         /* open from the parameter check until the rules are read */
  int referenceIndex; /* always -1: a Sugeno rule base registers nothing (the Project's shape) */
  int premiseCount;   /* P, the header value */
  int ruleCount;      /* rules read (EntailTune first keeps the count CountSugenoRules found) */
  TabRule rules;      /* rows of P + 1: premises, conclusion; room for M, ruleCount used */
};

/* A rule base with its file open and nothing read (the block's Project creation opens it). */
SugenoRuleBase OpenedSugenoRules(FILE* file);

/* Reads the header "%d\n" into P, the file staying open for the rules; false after closing
 * the file and reporting "The file cannot be read" (also for a negative count). */
bool ReadSugenoHeader(SugenoRuleBase& base, const Reporter& reporter);

/* Counts the rules after the header (P tokens and a number each) into ruleCount, then
 * rewinds and reads the header again; false after closing the file and reporting "The file
 * cannot be read" for a rule it cannot read. Names are not checked here. */
bool CountSugenoRules(SugenoRuleBase& base, const Reporter& reporter);

/* Reads at most M rules (matching premise j against the entry of premise j's ReferenceIndex)
 * into TabRule and closes the file; false after reporting the first failure. */
bool InitSugenoRules(const TabReference* table, SugenoRuleBase& base,
                     const PremiseReferences& premises, const Reporter& reporter);

/* One inference step: the activation-weighted average of the conclusions (conclusions[i]
 * for rule i, or each row's own when `conclusions` is none) into *output, each activation
 * kept in activations[i] unless that is none. When the total activation is 0 or not a
 * number, reports "The output cannot be computed - No rule is active.", leaves *output as
 * it was and returns false. Allocates nothing. */
bool EvaluateSugenoRules(const SugenoRuleBase& base, const GradeSource& grades,
                         const double* conclusions, double* activations, double* output,
                         const Reporter& reporter);

/* The adaptation codes of a tuned rule base, by the operator's character: "+" 0, "-" 1,
 * "*" 2, "/" 3; -1 for any other character. */
int SelectAdaptation(char symbol);

/* Adapts every conclusion by its adjustment with the operator of `code` (0 to 3):
 * conclusions[i] = conclusions[i] op *adjustments[i], for i from 0 to count - 1. */
void AdaptConclusions(int code, double* conclusions, const double* const* adjustments, int count);

/* Releases the file if still open, the rows and the table; the rule base is left empty. */
void ReleaseSugenoRules(SugenoRuleBase& base);
