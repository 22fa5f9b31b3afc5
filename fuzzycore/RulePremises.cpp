/* Trapeze fuzzy core: rule rows, premise reading and conjunction shared by the rule bases. */
#include "RulePremises.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "Allocation.h"
#include "SymbolicSignal.h"

// Turns the tokens of a rule file into rows of doubles and later conjoins the grades those rows
// point to. A rule base sizes its table with CountRuleCombinations and CreateTabRule, then calls
// CreateRuleRow and ReadRulePremises for each rule, and ends with ReleaseTabRule. Premise
// references and grades come through a callback with its context, so the code need not know where
// they are stored. A failed read closes the file and clears the caller's pointer, but rows already
// created stay in the table until it is released.
static int referenceFromList(const void* context, int premise) {
  return static_cast<const int*>(context)[premise];
}

PremiseReferences ReferenceList(const int* references) {
  return PremiseReferences{referenceFromList, references};
}

static double gradeFromRows(const void* context, int input, int term) {
  return static_cast<const double* const*>(context)[input][term];
}

// The rows are passed twice: as the context of gradeFromRows, for callers such as ConjoinPremises
// that go through the callback, and as `rows`, which lets EvaluateSugenoRules read them directly.
GradeSource GradeRows(const double* const* rows) { return GradeSource{gradeFromRows, rows, rows}; }

bool IsHeaderCount(int count) { return count >= 0 && count < MaxHeaderCount; }

const TabReferenceEntry* PremiseEntry(const TabReference* table, int index) {
  const TabReferenceEntry* entry = nullptr;
  if (FindReferenceEntry(table, index, &entry) != SignalSound) return nullptr;
  return entry->symbolCount > 0 ? entry : nullptr;
}

size_t CountRuleCombinations(const TabReference* table, const PremiseReferences& premises,
                             int premiseCount, size_t first) {
  size_t combinations = first;
  for (int j = 0; j < premiseCount; ++j) {
    const TabReferenceEntry* entry = PremiseEntry(table, premises.referenceOf(premises.context, j));
    // A premise without terms makes the product 0, and it stays 0 from there on.
    size_t terms = entry != nullptr ? size_t(entry->symbolCount) : 0;
    // Tested by division before multiplying, since the product itself would wrap around; the test
    // for 0 guards that division. From 1, premises of 3 and 5 terms give 3, then 15.
    if (terms != 0 && combinations > SIZE_MAX / terms) return SIZE_MAX;
    combinations *= terms;
  }
  return combinations;
}

bool CreateTabRule(TabRule& tabRule, size_t capacity, const Reporter& reporter) {
  // Cleared first so that a capacity that is too large ends in the same report as a refused
  // allocation.
  tabRule.rows = nullptr;
  /* a table beyond int rows could not be counted, so it cannot be had either */
  if (capacity <= size_t(std::numeric_limits<int>::max()))
    tabRule.rows = AllocateArray<RuleRow>(capacity);
  if (tabRule.rows == nullptr) {
    ReportNoMemory(reporter, "Incorrect memory allocation when creating TabRule");
    return false;
  }
  tabRule.capacity = int(capacity);
  tabRule.rowCount = 0;
  return true;
}

RuleRow CreateRuleRow(TabRule& tabRule, int width, const Reporter& reporter) {
  RuleRow row = AllocateArray<double>(size_t(width));
  if (row == nullptr) {
    ReportNoMemory(reporter, "Incorrect memory allocation when creating the rules");
    return nullptr;
  }
  // The row is counted before it is filled, so ReleaseTabRule also frees it when reading its
  // premises fails halfway.
  tabRule.rows[tabRule.rowCount++] = row;
  return row;
}

void ReleaseTabRule(TabRule& tabRule) {
  for (int i = 0; i < tabRule.rowCount; ++i) ReleaseMemory(tabRule.rows[i]);
  ReleaseMemory(tabRule.rows);
  tabRule = TabRule{nullptr, 0, 0};
}

void CloseRuleFile(FILE*& file) {
  // The pointer is the caller's own, and clearing it lets later code close again without a second
  // fclose on the same file.
  if (file != nullptr) std::fclose(file);
  file = nullptr;
}

/* Closes the rule file and reports; always false, for the readers' one-line failures. */
static bool failReading(FILE*& file, const Reporter& reporter, const char* text) {
  CloseRuleFile(file);
  ReportError(reporter, text);
  return false;
}

bool ReadRuleName(FILE*& file, NameToken& token, const Reporter& reporter) {
  if (!ScanName(file, &token)) return failReading(file, reporter, "The file cannot be read");
  if (token.length > size_t(MaxNameLength))
    return failReading(file, reporter, "Linguistic terms are limited to_X caracters");
  return true;
}

/* The first slot of the entry holding `name`, or -1 (also for an entry that names nothing). */
static int findTerm(const TabReferenceEntry* entry, const char* name) {
  if (entry == nullptr) return -1;
  // The comparison is exact, case included, and the lowest slot wins when a name occurs twice.
  for (int slot = 0; slot < entry->symbolCount; ++slot)
    if (std::strcmp(ReferenceName(*entry, slot), name) == 0) return slot;
  return -1;
}

bool ReadRulePremises(FILE*& file, const TabReference* table, const PremiseReferences& premises,
                      int premiseCount, int ruleNumber, double* row, const Reporter& reporter) {
  for (int j = 0; j < premiseCount; ++j) {
    NameToken token;
    if (!ReadRuleName(file, token, reporter)) return false;
    // Tested before the lookup, so "*" needs no entry for its premise and never matches a term of
    // that name.
    if (std::strcmp(token.text, "*") == 0) {
      row[j] = -1.0;
      continue;
    }
    int term = findTerm(PremiseEntry(table, premises.referenceOf(premises.context, j)), token.text);
    if (term < 0) {
      CloseRuleFile(file);
      ReportFormatted(reporter, "Incoherence in rule %d for the symbol %s", ruleNumber, token.text);
      return false;
    }
    // A term index is held exactly by a double, so the int(row[j]) in ConjoinWith gives it back
    // unchanged.
    row[j] = term;
  }
  return true;
}

double ConjoinPremises(const double* row, int premiseCount, const GradeSource& grades,
                       FuzzyOperator norm) {
  // Goes through gradeOf even when `rows` or `elements` is given, so the source must carry a
  // callback here.
  return ConjoinWith(row, premiseCount, CalledGrades{grades}, CalledOperator{norm});
}
