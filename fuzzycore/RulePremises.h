/* Trapeze fuzzy core: what the Mamdani and the Sugeno rule bases share: rule rows and their
 * tables, the premise tokens of a rule file matched against TabReference, and the
 * conjunction of a rule's premise grades at each step. */
#pragma once
#include <cstddef>
#include <cstdio>

#include "Operators.h"
#include "Partition.h"
#include "Reporter.h"
#include "TextReader.h"

/* One rule: P premise term indices (-1.0 for "*"), then its conclusion (and, Mamdani, its
 * weight), all as doubles. */
using RuleRow = double*;

/* The rows while a rule file is read: room for M of them. */
struct TabRule {
  RuleRow* rows; /* capacity row references; the first rowCount hold rows */
  int capacity;  /* M */
  int rowCount;  /* rows created so far, all owned by the table (the last may be unfinished) */
};

/* Where a rule base finds, while it reads its rules, the ReferenceIndex of premise j: the
 * TabReference entry whose names premise token j is matched against. */
struct PremiseReferences {
  int (*referenceOf)(const void* context, int premise);
  const void* context;
};

/* Where a rule base finds, at one step, the grade of term t of input j: rows[j][t] when
 * `rows` is given, else *elements[j][t] when `elements` is given, else gradeOf. */
struct GradeSource {
  double (*gradeOf)(const void* context, int input, int term);
  const void* context;
  const double* const* rows = nullptr;               /* a grade row per input */
  const double* const* const* elements = nullptr;    /* a reference per grade, per input */
};

/* Premise references taken from a list of P ReferenceIndex values (the list must outlive
 * the reading of the rules). */
PremiseReferences ReferenceList(const int* references);

/* Grades taken from P rows of grades, rows[j][t] (a block that fuzzifies its inputs itself). */
GradeSource GradeRows(const double* const* rows);

/* True for a count a rule-file header may give: 0 or more, and small enough that the port
 * widths and tables it sizes still fit an int. */
bool IsHeaderCount(int count);

/* The entry at `index` when it holds names; none for a missing table, an index outside the
 * entries handed out or an emptied entry (FindReferenceEntry), and for an entry of no
 * names: the rule bases take all of these as a partition of no terms. */
const TabReferenceEntry* PremiseEntry(const TabReference* table, int index);

/* M: `first` times the number of terms of each premise's entry; saturates at SIZE_MAX. */
size_t CountRuleCombinations(const TabReference* table, const PremiseReferences& premises,
                             int premiseCount, size_t first);

/* Creates TabRule with room for `capacity` rows; false after reporting "Incorrect memory
 * allocation when creating TabRule" (also for a capacity beyond int). */
bool CreateTabRule(TabRule& tabRule, size_t capacity, const Reporter& reporter);

/* Adds a zeroed row of `width` doubles to TabRule; none after reporting "Incorrect memory
 * allocation when creating the rules". The table must still have room. */
RuleRow CreateRuleRow(TabRule& tabRule, int width, const Reporter& reporter);

/* Releases every row TabRule owns and the table itself, leaving it empty. */
void ReleaseTabRule(TabRule& tabRule);

/* Closes a rule file if it is open, leaving none. */
void CloseRuleFile(FILE*& file);

/* Reads one name token as "%s" does, whole whatever its length; false after closing the
 * file and reporting "The file cannot be read" (no token) or "Linguistic terms are limited
 * to_X caracters" (over 32 characters). */
bool ReadRuleName(FILE*& file, NameToken& token, const Reporter& reporter);

/* Reads the P premise tokens of rule `ruleNumber` (from 1) into row[0..P-1]: the index of
 * the first equal name in the premise's entry, or -1.0 for "*"; false after closing the
 * file and reporting (ReadRuleName's messages, or "Incoherence in rule %d for the symbol
 * %s" for a name the entry lacks). */
bool ReadRulePremises(FILE*& file, const TabReference* table, const PremiseReferences& premises,
                      int premiseCount, int ruleNumber, double* row, const Reporter& reporter);

/* The activation of a rule's premises: from 1.0, norm(running value, grade of term t of
 * input j) for every premise j whose element is not -1.0, in premise order. */
double ConjoinPremises(const double* row, int premiseCount, const GradeSource& grades,
                       FuzzyOperator norm);

/* ---- for the evaluation loops: grade readers and operators the compiler can inline ---- */

struct RowGrades {
  const double* const* rows;
  double operator()(int input, int term) const { return rows[input][term]; }
};
struct ElementGrades {
  const double* const* const* elements;
  double operator()(int input, int term) const { return *elements[input][term]; }
};
struct CalledGrades {
  GradeSource source;
  double operator()(int input, int term) const { return source.gradeOf(source.context, input, term); }
};

/* NormMin, NormProduct and ConormMax, inlined. */
struct MinNorm {
  double operator()(double a, double b) const { return NormMinOf(a, b); }
};
struct ProductNorm {
  double operator()(double a, double b) const { return NormProductOf(a, b); }
};
struct MaxConorm {
  double operator()(double a, double b) const { return ConormMaxOf(a, b); }
};
/* Any other operator, called through its reference. */
struct CalledOperator {
  FuzzyOperator op;
  double operator()(double a, double b) const { return op(a, b); }
};

/* Calls `use` with the inlined form of a norm when there is one, else with the call. */
template <class Use>
inline void WithNorm(FuzzyOperator norm, Use&& use) {
  if (norm == NormMin) use(MinNorm{});
  else if (norm == NormProduct) use(ProductNorm{});
  else use(CalledOperator{norm});
}

/* ConjoinPremises with a grade reader and a norm known to the compiler. */
template <class Grades, class Norm>
inline double ConjoinWith(const double* row, int premiseCount, const Grades& grade, Norm norm) {
  double activation = 1.0;
  for (int j = 0; j < premiseCount; ++j) {
    if (row[j] == -1.0) continue; /* "*": this input is left out of the rule */
    activation = norm(activation, grade(j, int(row[j])));
  }
  return activation;
}
