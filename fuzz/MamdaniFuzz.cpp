// Any bytes as partition files and a Mamdani rule file over them: the partitions registered,
// the rules read against them, evaluated and released without a fault; no rule names a term
// its premise's partition lacks.
#include "FuzzSupport.h"
#include "MamdaniRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string ruleText;
  std::vector<std::string> files = SplitLastFile(data, size, 5, ruleText);
  RegisteredPartitions registered(files);
  FILE* file = registered.loaded ? OpenInput(ruleText) : nullptr;
  if (file == nullptr) return 0;
  Reporter reporter = SilentReporter();
  MamdaniRuleBase base = OpenedMamdaniRules(file);
  PremiseReferences premises{referenceOfPremise, &registered};
  bool inCells = size % 2 == 1; /* ChainSet aggregates into cells, EntailSet into its output */
  if (ReadMamdaniHeader(base, reporter) && SelectRuleOperators(base, -1, 1, 1, reporter) &&
      InitMamdaniRules(registered.table, base, premises, inCells, reporter)) {
    std::vector<double> slots(size_t(base.symbolCount) + 1);
    EvaluateMamdaniRules(base, GradeSource{checkedGrade, &registered}, inCells ? base.aggregateValues : slots.data());
  }
  ReleaseMamdaniRules(registered.table, base);
  return 0;
}
