// Any bytes as partition files and a Sugeno rule file over them: the partitions registered,
// the rules counted (as EntailTune does) or not, read against them, evaluated, adapted and
// released without a fault; no rule names a term its premise's partition lacks.
#include "FuzzSupport.h"
#include "SugenoRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string ruleText;
  std::vector<std::string> files = SplitLastFile(data, size, 5, ruleText);
  RegisteredPartitions registered(files);
  FILE* file = registered.loaded ? OpenInput(ruleText) : nullptr;
  if (file == nullptr) return 0;
  Reporter reporter = SilentReporter();
  SugenoRuleBase base = OpenedSugenoRules(file);
  PremiseReferences premises{referenceOfPremise, &registered};
  bool tuned = size % 2 == 1; /* EntailTune counts the rules while sizing */
  if (ReadSugenoHeader(base, reporter) && (!tuned || CountSugenoRules(base, reporter)) &&
      InitSugenoRules(registered.table, base, premises, reporter)) {
    int count = base.ruleCount;
    size_t rules = static_cast<size_t>(count);
    std::vector<double> conclusions(rules), activations(rules), adjustments(rules, 0.5);
    std::vector<const double*> adjustmentCells(rules);
    for (int i = 0; i < count; ++i) {
      conclusions[size_t(i)] = base.rules.rows[i][base.premiseCount];
      adjustmentCells[size_t(i)] = &adjustments[size_t(i)];
    }
    if (tuned) AdaptConclusions(int(size % 4), conclusions.data(), adjustmentCells.data(), count);
    double output = 0.0;
    EvaluateSugenoRules(base, GradeSource{checkedGrade, &registered}, tuned ? conclusions.data() : nullptr,
                        activations.data(), &output, reporter);
  }
  ReleaseSugenoRules(base);
  return 0;
}
