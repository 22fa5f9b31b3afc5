/* Trapeze fuzzy core: the Mamdani rule base: rules over linguistic terms that conclude on
 * symbols, read from a rule file, registered as a names-only TabReference entry and
 * aggregated per conclusion symbol at every step. */
#pragma once
#include <cstdio>

#include "Operators.h"
#include "Partition.h"
#include "Reporter.h"
#include "RulePremises.h"

/* Most distinct conclusion symbols one rule file may use. */
constexpr int ConclusionCapacity = 100;

/* The rows once the file is read: exactly the number read, and the same rules as the step
 * reads them, laid out with the row references in one block. */
struct SizedTabRule {
  RuleRow* rows;   /* ruleCount row references, in file order */
  double* weights; /* per rule, its weight: element P + 1 of its row */
  int* indices;    /* per rule, P + 1 ints: its premise terms (-1 for "*"), then its symbol */
};

struct MamdaniRuleBase {
  FILE* file;                /* open from the parameter check until the rules are read */
  int referenceIndex;        /* the conclusion reference: its TabReference entry, -1 until registered */
  int premiseCount;          /* P, first header value */
  int ruleCount;             /* rules read */
  int symbolCount;           /* K, second header value */
  double** aggregateCells;   /* ChainSet only: K references, cell c reaching aggregateValues[c] */
  double* aggregateValues;   /* ChainSet only: the K aggregate slots behind the cells */
  FuzzyOperator aggregation; /* conorm over rules of one conclusion */
  FuzzyOperator weighting;   /* norm of activation and weight */
  FuzzyOperator conjunction; /* norm over a rule's premises */
  TabRule tabRule;           /* the rows while the file is read; empty once SizedTabRule exists */
  SizedTabRule rules;        /* the rows read; rows of P + 2: premises, symbol index, weight */
};

/* A rule base with its file open and nothing read (the block's Project creation opens it). */
MamdaniRuleBase OpenedMamdaniRules(FILE* file);

/* Reads the header "%d %d\n" into P and K, the file staying open for the rules; false after
 * closing the file and reporting "The file cannot be read" (also for a negative count). */
bool ReadMamdaniHeader(MamdaniRuleBase& base, const Reporter& reporter);

/* Selects aggregation, weighting and conjunction from their codes, in that order; false
 * after reporting "Unknown conorm" or "Unknown norm" for the first code refused. */
bool SelectRuleOperators(MamdaniRuleBase& base, int conormCode, int weightingCode,
                         int conjunctionCode, const Reporter& reporter);

/* Reads every rule (matching premise j against the entry of premise j's ReferenceIndex),
 * builds SizedTabRule, closes the file and registers the conclusion symbols as a new entry
 * of `table` (created when there is none), with the K aggregate cells first when
 * `aggregateInCells`; false after reporting the first failure, the file then closed. */
bool InitMamdaniRules(TabReference*& table, MamdaniRuleBase& base,
                      const PremiseReferences& premises, bool aggregateInCells,
                      const Reporter& reporter);

/* One inference step: slots[0..K-1] are set to 0.0, then each rule's weighted activation is
 * aggregated into the slot of its conclusion, in file order. Allocates nothing. */
void EvaluateMamdaniRules(const MamdaniRuleBase& base, const GradeSource& grades, double* slots);

/* Releases the conclusion entry (and the table with the last entry), the file if still
 * open, the rows, both tables and the aggregate cells; the rule base is left empty. */
void ReleaseMamdaniRules(TabReference*& table, MamdaniRuleBase& base);
