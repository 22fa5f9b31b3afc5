/* Trapeze code generation: the tables of a started controller. */
#include "CodeTables.h"

#include "Operators.h"

/* The dialog code of a selected operator; 0 for one the table does not hold. */
static int codeOf(FuzzyOperator op) {
  // Each code is turned into an operator by SelectOperator and compared with op, so the mapping
  // itself is not repeated here. Code 0 is skipped because it is the answer for an operator that
  // was not found.
  for (int code = -3; code <= 3; ++code)
    if (code != 0 && SelectOperator(code) == op) return code;
  return 0;
}

static CodeTerm termOf(const LinguisticTerm& term) { return CodeTerm{term.name, term.a, term.b, term.c, term.d}; }

static void tabulateInputs(const ControllerRecords& records, CodeTables& tables) {
  for (int j = 0; j < records.inputCount; ++j) {
    const Partition& partition = records.partitions[j];
    // firstTerm is the size of inputTerms before this input's terms are appended: with 3 and then
    // 2 terms, the inputs start at 0 and 3.
    tables.inputs.push_back(CodeInput{records.inputNames[j], int(tables.inputTerms.size()), partition.termCount});
    for (int t = 0; t < partition.termCount; ++t) tables.inputTerms.push_back(termOf(partition.terms[t]));
  }
}

/* A rule row's premises as indices among all input terms. */
static std::vector<int> premisesOf(const CodeTables& tables, const double* row) {
  std::vector<int> premises;
  // A cell of -1 stays -1; other cells are term indices local to the input and are shifted by
  // firstTerm, so cell 1 of an input starting at 3 becomes 4.
  for (size_t j = 0; j < tables.inputs.size(); ++j)
    premises.push_back(row[j] == -1.0 ? -1 : tables.inputs[j].firstTerm + int(row[j]));
  return premises;
}

static bool tabulateMamdani(const ControllerRecords& records, CodeTables& tables, std::string& error) {
  const MamdaniRuleBase& base = *records.mamdaniRules;
  const Defuzzifier& defuzzifier = *records.defuzzifier;
  int premiseCount = base.premiseCount;
  for (int i = 0; i < base.ruleCount; ++i) {
    const double* row = base.rules.rows[i];
    // A row holds the premises, then the conclusion symbol, then the weight.
    tables.rules.push_back(CodeRule{premisesOf(tables, row), int(row[premiseCount]), row[premiseCount + 1]});
  }
  tables.conjunctionCode = codeOf(base.conjunction);
  tables.weightingCode = codeOf(base.weighting);
  tables.aggregationCode = codeOf(base.aggregation);
  // Norms have positive codes and conorms negative ones. The 0 from codeOf fails each of these
  // tests, so an operator that was not found is refused too.
  if (tables.conjunctionCode <= 0 || tables.weightingCode <= 0 || tables.aggregationCode >= 0) {
    error = "the rule base's operators are not among the norms and conorms of the dialog codes";
    return false;
  }
  if (defuzzifier.method < KernelCentres || defuzzifier.method > CentreOfGravity) {
    error = "unknown defuzzification method " + std::to_string(defuzzifier.method) + " (the block reports it at every step)";
    return false;
  }
  tables.method = defuzzifier.method;
  tables.minAbscissa = defuzzifier.minAbscissa;
  tables.maxAbscissa = defuzzifier.maxAbscissa;
  tables.step = defuzzifier.step;
  for (int i = 0; i < defuzzifier.termCount; ++i) {
    tables.outputTerms.push_back(termOf(defuzzifier.terms[i]));
    tables.attributes.push_back(defuzzifier.attributes[i]);
  }
  return true;
}

static void tabulateSugeno(const ControllerRecords& records, CodeTables& tables) {
  const SugenoRuleBase& base = *records.sugenoRules;
  for (int i = 0; i < base.ruleCount; ++i) {
    const double* row = base.rules.rows[i];
    // A Sugeno row has its conclusion value directly after the premises; the symbol field is set
    // to 0 and not read by the evaluation.
    tables.rules.push_back(CodeRule{premisesOf(tables, row), 0, row[base.premiseCount]});
  }
}

bool TabulateController(const ControllerRecords& records, CodeTables& tables, std::string& error) {
  // Start from empty tables, since everything below appends. Inputs must come before rules because
  // premisesOf reads their firstTerm. After a false return the tables may be partly filled.
  tables = CodeTables{};
  tables.mamdani = records.mamdani;
  tabulateInputs(records, tables);
  if (!records.mamdani) {
    tabulateSugeno(records, tables);
    return true;
  }
  return tabulateMamdani(records, tables, error);
}
