/* Trapeze fuzzy core: the Mamdani rule base. */
#include "MamdaniRules.h"

#include <cmath>
#include <cstring>

#include "Allocation.h"

namespace {
/* The distinct conclusion names in order of first appearance, while the file is read. */
struct ConclusionSymbols {
  char names[ConclusionCapacity][NameSlotSize];
  int count;
};
}

MamdaniRuleBase OpenedMamdaniRules(FILE* file) {
  MamdaniRuleBase base{};
  base.file = file;
  base.referenceIndex = -1;
  return base;
}

bool ReadMamdaniHeader(MamdaniRuleBase& base, const Reporter& reporter) {
  if (base.file != nullptr && ScanInteger(base.file, &base.premiseCount) &&
      ScanInteger(base.file, &base.symbolCount) && IsHeaderCount(base.premiseCount) &&
      IsHeaderCount(base.symbolCount))
    return true;
  CloseRuleFile(base.file);
  ReportError(reporter, "The file cannot be read");
  return false;
}

bool SelectRuleOperators(MamdaniRuleBase& base, int conormCode, int weightingCode,
                         int conjunctionCode, const Reporter& reporter) {
  base.aggregation = SelectConorm(conormCode);
  if (base.aggregation == nullptr) {
    ReportError(reporter, "Unknown conorm");
    return false;
  }
  base.weighting = SelectNorm(weightingCode);
  base.conjunction = base.weighting != nullptr ? SelectNorm(conjunctionCode) : nullptr;
  if (base.conjunction == nullptr) {
    ReportError(reporter, "Unknown norm");
    return false;
  }
  return true;
}

/* Reads the weight after a conclusion as " %lf\n" does, 0 when none follows. A failed
 * "%lf" may have swallowed the start of the next rule's first name ("NB", "near"), so the
 * file is put back where it stood before the attempt. */
static double readWeight(FILE* file) {
  long position = std::ftell(file);
  double weight = 0.0;
  if (ScanNumber(file, &weight)) {
    SkipWhiteSpace(file);
    return weight;
  }
  if (position >= 0) std::fseek(file, position, SEEK_SET); /* also clears the end-of-file mark */
  return 0.0;
}

/* The index of `name` among the symbols found so far, appended when new; -1 when the table
 * of symbols is full. */
static int findOrAddSymbol(ConclusionSymbols& symbols, const char* name) {
  for (int c = 0; c < symbols.count; ++c)
    if (std::strcmp(symbols.names[c], name) == 0) return c;
  if (symbols.count == ConclusionCapacity) return -1;
  std::memcpy(symbols.names[symbols.count], name, NameSlotSize);
  return symbols.count++;
}

/* Reads a rule's conclusion and optional weight into row[P] and row[P + 1]. */
static bool readConclusion(MamdaniRuleBase& base, ConclusionSymbols& symbols, RuleRow row,
                           const Reporter& reporter) {
  NameToken token;
  if (!ReadRuleName(base.file, token, reporter)) return false;
  double weight = readWeight(base.file);
  int symbol = findOrAddSymbol(symbols, token.text);
  if (symbol < 0) {
    ReportError(reporter, "The rule file uses more than 100 conclusion symbols");
    return false;
  }
  int premiseCount = base.premiseCount;
  row[premiseCount] = symbol;
  /* a weight of 0, or none, counts as 1; so does a NaN */
  row[premiseCount + 1] = weight == 0.0 || std::isnan(weight) ? 1.0 : weight;
  return true;
}

/* Reads the rules into TabRule, at most M of them; the caller closes the file. */
static bool readRules(const TabReference* table, MamdaniRuleBase& base,
                      const PremiseReferences& premises, ConclusionSymbols& symbols,
                      const Reporter& reporter) {
  size_t capacity = CountRuleCombinations(table, premises, base.premiseCount,
                                          size_t(base.symbolCount));
  if (!CreateTabRule(base.tabRule, capacity, reporter)) return false;
  base.ruleCount = 0;
  while (!AtEndOfFile(base.file) && base.ruleCount < base.tabRule.capacity) {
    RuleRow row = CreateRuleRow(base.tabRule, base.premiseCount + 2, reporter);
    if (row == nullptr ||
        !ReadRulePremises(base.file, table, premises, base.premiseCount, base.ruleCount + 1, row,
                          reporter) ||
        !readConclusion(base, symbols, row, reporter))
      return false;
    ++base.ruleCount;
  }
  return true;
}

/* Copies every row's premise terms, symbol and weight into the step's form. */
static void layOutStepForm(SizedTabRule& rules, int ruleCount, int premiseCount) {
  int* indices = rules.indices;
  for (int i = 0; i < ruleCount; ++i) {
    const double* row = rules.rows[i];
    for (int j = 0; j < premiseCount; ++j) *indices++ = row[j] == -1.0 ? -1 : int(row[j]);
    *indices++ = int(row[premiseCount]);
    rules.weights[i] = row[premiseCount + 1];
  }
}

/* Moves the rows read from TabRule into SizedTabRule, lays out the step's form beside them
 * in the same block, and releases TabRule. */
static bool sizeRules(MamdaniRuleBase& base, const Reporter& reporter) {
  size_t ruleCount = size_t(base.ruleCount), indexCount = ruleCount * size_t(base.premiseCount + 1);
  size_t words = 2 * ruleCount + (indexCount + 1) / 2; /* references and weights, then the ints */
  void* block = AllocateZeroed(words, sizeof(double));
  if (block == nullptr) {
    ReportNoMemory(reporter, "Incorrect memory allocation when creating SizedTabRule");
    return false;
  }
  base.rules.rows = static_cast<RuleRow*>(block);
  base.rules.weights = reinterpret_cast<double*>(base.rules.rows + ruleCount);
  base.rules.indices = reinterpret_cast<int*>(base.rules.weights + ruleCount);
  std::memcpy(base.rules.rows, base.tabRule.rows, sizeof(RuleRow) * ruleCount);
  base.tabRule.rowCount = 0; /* the rows now belong to SizedTabRule */
  ReleaseTabRule(base.tabRule);
  layOutStepForm(base.rules, base.ruleCount, base.premiseCount);
  return true;
}

/* The K aggregate slots and a reference to each, for a block that defuzzifies them. */
static bool createAggregateCells(MamdaniRuleBase& base, const Reporter& reporter) {
  size_t count = size_t(base.symbolCount);
  base.aggregateValues = AllocateArray<double>(count);
  if (base.aggregateValues != nullptr) base.aggregateCells = AllocateArray<double*>(count);
  if (base.aggregateCells == nullptr) {
    ReportNoMemory(reporter, "Incorrect memory allocation in fuzzification");
    return false;
  }
  for (size_t c = 0; c < count; ++c) base.aggregateCells[c] = &base.aggregateValues[c];
  return true;
}

/* Registers the conclusion symbols as a names-only entry; counted only once complete. */
static bool registerConclusions(TabReference*& table, MamdaniRuleBase& base,
                                const ConclusionSymbols& symbols, bool aggregateInCells,
                                const Reporter& reporter) {
  if (!AcquireReferenceTable(table, reporter)) return false;
  base.referenceIndex = table->entryCount;
  if (!FillReferenceEntry(*table, symbols.names[0], NameSlotSize, symbols.count, reporter))
    return false;
  if (aggregateInCells && !createAggregateCells(base, reporter)) return false;
  CountReferenceEntry(*table);
  return true;
}

bool InitMamdaniRules(TabReference*& table, MamdaniRuleBase& base,
                      const PremiseReferences& premises, bool aggregateInCells,
                      const Reporter& reporter) {
  if (base.file == nullptr) { /* the header could not be read: there is nothing to read on */
    ReportError(reporter, "The file cannot be read");
    return false;
  }
  ConclusionSymbols symbols;
  symbols.count = 0;
  bool read = readRules(table, base, premises, symbols, reporter) && sizeRules(base, reporter);
  CloseRuleFile(base.file);
  if (!read) return false;
  if (symbols.count != base.symbolCount) {
    ReportError(reporter,
                "The number of symbols in the conclusion is not coherent with the number of "
                "output symbols in the file (second parameter on the first line)");
    return false;
  }
  return registerConclusions(table, base, symbols, aggregateInCells, reporter);
}

/* The premise count as the loop sees it: known to the compiler (Count above 0), or read at
 * run time (Count 0). */
template <int Count>
inline int PremisesOf(const MamdaniRuleBase&) {
  return Count;
}
template <>
inline int PremisesOf<0>(const MamdaniRuleBase& base) {
  return base.premiseCount;
}

/* The rules in file order with the grade reader and the three operators given, read from
 * the step's form of the rows. */
template <int Count, class Grades, class Conjunction, class Weighting, class Aggregation>
static void evaluateRules(const MamdaniRuleBase& base, const Grades& grade, Conjunction conjunction,
                          Weighting weighting, Aggregation aggregation, double* slots) {
  const int premiseCount = PremisesOf<Count>(base), ruleCount = base.ruleCount;
  const int* indices = base.rules.indices;
  const double* weights = base.rules.weights;
  for (int i = 0; i < ruleCount; ++i, indices += premiseCount + 1) {
    double activation = 1.0;
    for (int j = 0; j < premiseCount; ++j)
      if (indices[j] != -1) activation = conjunction(activation, grade(j, indices[j])); /* -1: "*" */
    double weighted = weighting(activation, weights[i]);
    int symbol = indices[premiseCount];
    slots[symbol] = aggregation(weighted, slots[symbol]);
  }
}

/* The rule bases of one to three premises with the premise loop unrolled. */
template <class... Arguments>
static void evaluateRulesOfCount(const MamdaniRuleBase& base, Arguments... arguments) {
  switch (base.premiseCount) {
    case 1: return evaluateRules<1>(base, arguments...);
    case 2: return evaluateRules<2>(base, arguments...);
    case 3: return evaluateRules<3>(base, arguments...);
    default: return evaluateRules<0>(base, arguments...);
  }
}

/* Picks the inlined forms of the rule base's operators once per step. */
template <class Grades>
static void evaluateWithOperators(const MamdaniRuleBase& base, const Grades& grade, double* slots) {
  WithNorm(base.conjunction, [&](auto conjunction) {
    WithNorm(base.weighting, [&](auto weighting) {
      if (base.aggregation == ConormMax)
        evaluateRulesOfCount(base, grade, conjunction, weighting, MaxConorm{}, slots);
      else
        evaluateRulesOfCount(base, grade, conjunction, weighting, CalledOperator{base.aggregation}, slots);
    });
  });
}

void EvaluateMamdaniRules(const MamdaniRuleBase& base, const GradeSource& grades, double* slots) {
  for (int c = 0; c < base.symbolCount; ++c) slots[c] = 0.0;
  if (grades.rows != nullptr)
    evaluateWithOperators(base, RowGrades{grades.rows}, slots);
  else if (grades.elements != nullptr)
    evaluateWithOperators(base, ElementGrades{grades.elements}, slots);
  else
    evaluateRules<0>(base, CalledGrades{grades}, CalledOperator{base.conjunction}, CalledOperator{base.weighting},
                     CalledOperator{base.aggregation}, slots);
}

void ReleaseMamdaniRules(TabReference*& table, MamdaniRuleBase& base) {
  if (base.referenceIndex != -1 && table != nullptr) ReleaseReference(table, base.referenceIndex);
  CloseRuleFile(base.file);
  ReleaseTabRule(base.tabRule);
  if (base.rules.rows != nullptr)
    for (int i = 0; i < base.ruleCount; ++i) ReleaseMemory(base.rules.rows[i]);
  ReleaseMemory(base.rules.rows);
  ReleaseMemory(base.aggregateCells);
  ReleaseMemory(base.aggregateValues);
  base = OpenedMamdaniRules(nullptr);
}
