/* Trapeze fuzzy core: the Sugeno rule base. */
#include "SugenoRules.h"


#include "Arithmetic.h"
#include "Operators.h"

// Reads Sugeno rules from an open file into rows and averages their conclusions, weighted by
// activation. The header is read first, CountSugenoRules may then run ahead over the rules, and
// InitSugenoRules reads them into TabRule from the position just after the header. The file
// pointer in the rule base carries the state between these calls: a failed read clears it, and the
// next reader then reports the file as unreadable. At each step EvaluateSugenoRules works on the
// rows alone, or on a separate array of conclusions, which AdaptConclusions can change in place.
SugenoRuleBase OpenedSugenoRules(FILE* file) {
  SugenoRuleBase base{};
  base.file = file;
  base.referenceIndex = -1;
  return base;
}

/* Closes the rule file and reports that it cannot be read; always false. */
static bool failUnreadable(SugenoRuleBase& base, const Reporter& reporter) {
  CloseRuleFile(base.file);
  ReportError(reporter, "The file cannot be read");
  return false;
}

bool ReadSugenoHeader(SugenoRuleBase& base, const Reporter& reporter) {
  // The order matters: the file is checked before it is read, and the count is tested only once it
  // has been scanned.
  if (base.file != nullptr && ScanInteger(base.file, &base.premiseCount) &&
      IsHeaderCount(base.premiseCount))
    return true;
  return failUnreadable(base, reporter);
}

/* Reads a conclusion as "%lf\n" does. */
static bool readConclusion(FILE* file, double* conclusion) {
  if (!ScanNumber(file, conclusion)) return false;
  // Without this, the newline after the last rule would hide the end of the file, and the loops on
  // AtEndOfFile would try to read one rule more.
  SkipWhiteSpace(file);
  return true;
}

/* Passes over one rule: P tokens of any length, then a number. */
static bool skipRule(FILE* file, int premiseCount) {
  // The tokens are dropped and their length is not tested, so an overlong name passes the count
  // and is refused only by ReadRuleName.
  NameToken token;
  for (int j = 0; j < premiseCount; ++j)
    if (!ScanName(file, &token)) return false;
  double conclusion;
  return readConclusion(file, &conclusion);
}

bool CountSugenoRules(SugenoRuleBase& base, const Reporter& reporter) {
  if (base.file == nullptr) return failUnreadable(base, reporter);
  base.ruleCount = 0;
  while (!AtEndOfFile(base.file)) {
    /* more rules than a port width can count are as unreadable as a broken one */
    if (base.ruleCount >= MaxHeaderCount || !skipRule(base.file, base.premiseCount))
      return failUnreadable(base, reporter);
    ++base.ruleCount;
  }
  // Rewinding goes back before the header, so it is read again to leave the file at the first
  // rule, where readRules starts.
  std::rewind(base.file);
  return ReadSugenoHeader(base, reporter);
}

/* Reads the rules into TabRule, at most M of them; the caller closes the file. */
static bool readRules(const TabReference* table, SugenoRuleBase& base,
                      const PremiseReferences& premises, const Reporter& reporter) {
  int premiseCount = base.premiseCount;
  // The capacity is one rule per combination of terms: two premises of 3 and 4 terms give room for
  // 12.
  size_t capacity = CountRuleCombinations(table, premises, premiseCount, 1);
  if (!CreateTabRule(base.rules, capacity, reporter)) return false;
  // Drops the total that CountSugenoRules may have left; from here on it counts rows read to the
  // end.
  base.ruleCount = 0;
  // CreateRuleRow does not check for room, so the capacity has to be tested before each call.
  while (!AtEndOfFile(base.file) && base.ruleCount < base.rules.capacity) {
    RuleRow row = CreateRuleRow(base.rules, premiseCount + 1, reporter);
    if (row == nullptr || !ReadRulePremises(base.file, table, premises, premiseCount,
                                            base.ruleCount + 1, row, reporter))
      return false;
    // The count goes up only after the conclusion is in, so a failure can leave rowCount one above
    // ruleCount: release goes by the former, evaluation by the latter.
    if (!readConclusion(base.file, &row[premiseCount])) return failUnreadable(base, reporter);
    ++base.ruleCount;
  }
  return true;
}

bool InitSugenoRules(const TabReference* table, SugenoRuleBase& base,
                     const PremiseReferences& premises, const Reporter& reporter) {
  /* the header could not be read: there is nothing to read on */
  if (base.file == nullptr) return failUnreadable(base, reporter);
  bool read = readRules(table, base, premises, reporter);
  // Needed after success and after a failed allocation, which both leave the file open; after a
  // failed read it is already closed and this does nothing.
  CloseRuleFile(base.file);
  return read;
}

/* The weighted sums of the rules in file order, with the grade reader given. */
template <class Grades>
static void sumRules(const SugenoRuleBase& base, const Grades& grade, const double* conclusions,
                     double* activations, WeightedSums<double>* average) {
  int premiseCount = base.premiseCount;
  WeightedSums<double> sums;
  for (int i = 0; i < base.ruleCount; ++i) {
    const double* row = base.rules.rows[i];
    double activation = ConjoinWith(row, premiseCount, grade, ProductNorm{});
    if (activations != nullptr) activations[i] = activation;
    // Given conclusions replace those in the rows, which stay as they were read.
    AddSugenoRule(sums, activation, conclusions != nullptr ? conclusions[i] : row[premiseCount]);
  }
  *average = sums;
}

bool EvaluateSugenoRules(const SugenoRuleBase& base, const GradeSource& grades,
                         const double* conclusions, double* activations, double* output,
                         const Reporter& reporter) {
  WeightedSums<double> sums;
  // The grade reader is picked once per step, outside the loop over the rules, and `rows` wins
  // over `elements` when both are given.
  if (grades.rows != nullptr)
    sumRules(base, RowGrades{grades.rows}, conclusions, activations, &sums);
  else if (grades.elements != nullptr)
    sumRules(base, ElementGrades{grades.elements}, conclusions, activations, &sums);
  else
    sumRules(base, CalledGrades{grades}, conclusions, activations, &sums);
  // Activations of 0.2 and 0.6 with conclusions 10 and 20 give (2 + 12) / 0.8 = 17.5.
  if (SugenoAverage(sums, output)) return true;
  ReportError(reporter, "The output cannot be computed - No rule is active.");
  return false;
}

static double addAdjustment(double conclusion, double adjustment) { return conclusion + adjustment; }
static double subtractAdjustment(double conclusion, double adjustment) { return conclusion - adjustment; }
static double multiplyAdjustment(double conclusion, double adjustment) { return conclusion * adjustment; }
static double divideAdjustment(double conclusion, double adjustment) { return conclusion / adjustment; }

/* The adaptations in code order. */
static const struct {
  // The position in the table is the code that SelectAdaptation returns, so reordering the entries
  // changes what each code means.
  char symbol;
  double (*adapt)(double conclusion, double adjustment);
} Adaptations[] = {
    {'+', addAdjustment}, {'-', subtractAdjustment}, {'*', multiplyAdjustment}, {'/', divideAdjustment}};

int SelectAdaptation(char symbol) {
  for (int code = 0; code < int(sizeof Adaptations / sizeof Adaptations[0]); ++code)
    if (Adaptations[code].symbol == symbol) return code;
  return -1;
}

void AdaptConclusions(int code, double* conclusions, const double* const* adjustments, int count) {
  // The code indexes the table directly, so a caller must first turn away the -1 that
  // SelectAdaptation gives for an unknown character.
  auto adapt = Adaptations[code].adapt;
  // Works in place, so repeated calls add up: 10 with "+" and an adjustment of 2 becomes 12, then
  // 14.
  for (int i = 0; i < count; ++i) conclusions[i] = adapt(conclusions[i], *adjustments[i]);
}

void ReleaseSugenoRules(SugenoRuleBase& base) {
  CloseRuleFile(base.file);
  ReleaseTabRule(base.rules);
  // With no rules left, sumRules has nothing to visit and does not touch the released rows.
  base.ruleCount = 0;
}
