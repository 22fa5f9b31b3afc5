/* Trapeze fuzzy core: a whole controller in one record. */
#include "Controller.h"

#include <cstring>

#include "Allocation.h"
#include "Arithmetic.h"
#include "Operators.h"

namespace {
/* The partition file names of a list, in input order. */
struct PartitionFileList {
  int count;
  char names[MaxControllerInputs][FileNameCapacity];
};

const char* const AllocationText = "Incorrect memory allocation in Initialisation";
}

Controller ClosedController(ControllerKind kind) {
  Controller controller{};
  controller.kind = kind;
  controller.mamdani = OpenedMamdaniRules(nullptr);
  controller.defuzzifier = OpenedDefuzzifier(nullptr);
  controller.sugeno = OpenedSugenoRules(nullptr);
  return controller;
}

/* Splits `text` at spaces into the list: skip spaces, take the run up to the next space as a
 * name, repeat to the end. False after reporting a list longer than the list holds. */
static bool splitFileList(const char* text, PartitionFileList& list, const Reporter& reporter) {
  list.count = 0;
  for (const char* at = text; *at != '\0';) {
    if (*at == ' ') {
      ++at;
      continue;
    }
    size_t length = std::strcspn(at, " ");
    if (list.count == MaxControllerInputs) {
      ReportError(reporter, "The list of partition files is limited to 20 names");
      return false;
    }
    if (length >= size_t(FileNameCapacity)) {
      ReportError(reporter, "The names of the partition files are limited to 79 characters");
      return false;
    }
    std::memcpy(list.names[list.count], at, length);
    list.names[list.count++][length] = '\0';
    at += length;
  }
  return true;
}

/* A file over a text in memory (read only: the text is never written). */
static FILE* openText(const char* text) {
  return fmemopen(const_cast<char*>(text), std::strlen(text), "r");
}

static FILE* openSource(const ControllerSources& sources, const char* nameOrText) {
  return sources.fromTexts ? openText(nameOrText) : OpenDataFileIn(sources.folder, nameOrText);
}

/* The input's name: the file name without its folder and its last extension. */
static void nameAfterFile(char* inputName, const char* fileName) {
  const char* base = std::strrchr(fileName, '/');
  base = base != nullptr ? base + 1 : fileName;
  const char* dot = std::strrchr(base, '.');
  size_t length = dot != nullptr && dot != base ? size_t(dot - base) : std::strlen(base);
  std::memcpy(inputName, base, length);
  inputName[length] = '\0';
}

/* Releases the partitions and their list; nothing is registered yet. */
static void releaseInputs(Controller& controller) {
  TabReference* noTable = nullptr;
  for (int j = 0; j < controller.inputCount; ++j) ReleasePartition(noTable, controller.partitions[j]);
  ReleaseMemory(controller.partitions);
  controller.partitions = nullptr;
  controller.inputCount = 0;
}

/* Opens the N partition files (or texts) in order; false after reporting, nothing open. */
static bool openInputs(Controller& controller, const ControllerSources& sources, int count,
                       const char* const* namesOrTexts, const Reporter& reporter) {
  controller.partitions = AllocateArray<Partition>(size_t(count));
  if (controller.partitions == nullptr) {
    ReportNoMemory(reporter, AllocationText);
    return false;
  }
  for (controller.inputCount = 0; controller.inputCount < count; ++controller.inputCount) {
    FILE* file = openSource(sources, namesOrTexts[controller.inputCount]);
    if (file == nullptr) {
      releaseInputs(controller);
      ReportCannotOpen(reporter);
      return false;
    }
    controller.partitions[controller.inputCount] = OpenedPartition(file);
  }
  return true;
}

/* Names the inputs after their files, or input1, input2... when there are none. */
static void nameInputs(Controller& controller, const char* const* fileNames) {
  for (int j = 0; j < controller.inputCount; ++j)
    if (fileNames != nullptr) nameAfterFile(controller.inputNames[j], fileNames[j]);
    else std::snprintf(controller.inputNames[j], FileNameCapacity, "input%d", j + 1);
}

/* Opens the partitions of `sources`: the texts as they are, or the names split from the list. */
static ControllerOpening openPartitions(Controller& controller, const ControllerSources& sources,
                                        const Reporter& reporter) {
  const char* namesOrTexts[MaxControllerInputs];
  PartitionFileList list;
  if (sources.fromTexts) {
    list.count = sources.partitionTextCount;
    if (list.count > MaxControllerInputs) {
      ReportError(reporter, "The list of partition files is limited to 20 names");
      return ControllerRefused;
    }
    for (int j = 0; j < list.count; ++j) namesOrTexts[j] = sources.partitionTexts[j];
  } else {
    if (sources.partitionList[0] == '\0') return NothingNamed;
    if (!splitFileList(sources.partitionList, list, reporter)) return ControllerRefused;
    for (int j = 0; j < list.count; ++j) namesOrTexts[j] = list.names[j];
  }
  if (!openInputs(controller, sources, list.count, namesOrTexts, reporter)) return ControllerRefused;
  nameInputs(controller, sources.fromTexts ? nullptr : namesOrTexts);
  return ControllerOpened;
}

/* Opens one more file of the controller into *file; on an empty name or a failure every
 * file already open is closed. */
static ControllerOpening openOneFile(Controller& controller, const ControllerSources& sources,
                                     const char* nameOrText, FILE** file, const Reporter& reporter) {
  bool named = sources.fromTexts || nameOrText[0] != '\0';
  if (named) *file = openSource(sources, nameOrText);
  if (named && *file != nullptr) return ControllerOpened;
  TabReference* noTable = nullptr; /* nothing is registered yet */
  ReleaseController(noTable, controller);
  if (!named) return NothingNamed;
  ReportCannotOpen(reporter);
  return ControllerRefused;
}

ControllerOpening OpenController(Controller& controller, const ControllerSources& sources,
                                 const Reporter& reporter) {
  ControllerOpening opening = openPartitions(controller, sources, reporter);
  if (opening == ControllerOpened)
    opening = openOneFile(controller, sources, sources.rules,
                          controller.kind == MamdaniController ? &controller.mamdani.file : &controller.sugeno.file,
                          reporter);
  if (opening == ControllerOpened && controller.kind == MamdaniController)
    opening = openOneFile(controller, sources, sources.defuzzification, &controller.defuzzifier.file, reporter);
  return opening;
}

/* Reads and registers every partition in input order and notes its grade buffer. */
static bool loadInputs(Controller& controller, TabReference*& table, const Reporter& reporter) {
  for (int j = 0; j < controller.inputCount; ++j) {
    Partition& partition = controller.partitions[j];
    if (!ReadPartitionSize(partition, reporter) || !InitPartition(table, partition, reporter)) return false;
    controller.gradeRows[j] = partition.grades;
  }
  return true;
}

/* True when the rule file has one premise per input; otherwise closes it and reports. */
static bool matchPremisesToInputs(FILE*& ruleFile, int premiseCount, const Controller& controller,
                                  const Reporter& reporter) {
  if (premiseCount == controller.inputCount) return true;
  CloseRuleFile(ruleFile);
  ReportError(reporter, "The number of premises in the rule file is not coherent with the number of partition files");
  return false;
}

/* The ReferenceIndex of each partition, premise j taking partition j's. */
static void listReferences(const Controller& controller, int* references) {
  for (int j = 0; j < controller.inputCount; ++j) references[j] = controller.partitions[j].referenceIndex;
}

/* The rule header and the rules against the partitions, registering the conclusion
 * symbols; then the defuzzification file matched against them. */
static bool startMamdani(Controller& controller, TabReference*& table, const ControllerSettings& settings,
                         const Reporter& reporter) {
  MamdaniRuleBase& rules = controller.mamdani;
  if (!ReadMamdaniHeader(rules, reporter) || !matchPremisesToInputs(rules.file, rules.premiseCount, controller, reporter) ||
      !SelectRuleOperators(rules, settings.aggregationCode, settings.weightingCode, settings.conjunctionCode, reporter))
    return false;
  int references[MaxControllerInputs];
  listReferences(controller, references);
  Defuzzifier& defuzzifier = controller.defuzzifier;
  return InitMamdaniRules(table, rules, ReferenceList(references), true, reporter) &&
         ReadDefuzzHeader(defuzzifier, settings.method, reporter) &&
         ReadDefuzzTerms(defuzzifier, table, rules.referenceIndex, reporter) &&
         InitAttributes(defuzzifier, settings.numberOfPoints, reporter);
}

/* The rule header and the rules against the partitions. */
static bool startSugeno(Controller& controller, TabReference*& table, const Reporter& reporter) {
  SugenoRuleBase& rules = controller.sugeno;
  if (!ReadSugenoHeader(rules, reporter) || !matchPremisesToInputs(rules.file, rules.premiseCount, controller, reporter))
    return false;
  int references[MaxControllerInputs];
  listReferences(controller, references);
  return InitSugenoRules(table, rules, ReferenceList(references), reporter);
}

/* Indexes the rules by the inputs' terms, last of the start: without the memory for it, every
 * rule is visited and nothing is reported. */
static void indexRules(Controller& controller) {
  int termCounts[MaxControllerInputs];
  for (int j = 0; j < controller.inputCount; ++j) termCounts[j] = controller.partitions[j].termCount;
  RuleIndex& index = controller.ruleIndex;
  index = controller.kind == MamdaniController ? IndexMamdaniRules(controller.mamdani, termCounts)
                                               : IndexSugenoRules(controller.sugeno, termCounts);
  if (index.ruleCount == 0) return;
  controller.ruleChoice = AllocateArray<uint64_t>(2 * size_t(index.wordCount));
  if (controller.ruleChoice == nullptr) ReleaseRuleIndex(index);
}

bool StartController(Controller& controller, TabReference*& table, const ControllerSettings& settings,
                     const Reporter& reporter) {
  controller.ready = loadInputs(controller, table, reporter) &&
                     (controller.kind == MamdaniController ? startMamdani(controller, table, settings, reporter)
                                                           : startSugeno(controller, table, reporter));
  if (controller.ready) indexRules(controller);
  return controller.ready;
}

namespace {
/* A reporter that notes whether the one it stands for was told anything. */
struct WatchedReporter {
  const Reporter* reporter;
  bool reported;
};
}

static void deliverWatched(void* context, const char* message) {
  auto* watched = static_cast<WatchedReporter*>(context);
  watched->reported = true;
  watched->reporter->deliver(watched->reporter->context, message);
}

/* The rules the active terms allow into controller.ruleChoice; false when every rule is to
 * be visited. */
static bool chooseRules(Controller& controller) {
  const RuleIndex& index = controller.ruleIndex;
  if (!MayChooseRules(index, controller.gradeRows)) return false;
  const double* const* grades = controller.gradeRows;
  ChooseRules(
      index, [grades](int j, int t) { return grades[j][t] != 0.0; }, controller.ruleChoice + index.wordCount,
      controller.ruleChoice);
  return true;
}

/* The Sugeno step over the chosen rules, with EvaluateSugenoRules' outcome. */
static bool evaluateChosenSugeno(const Controller& controller, double* output, const Reporter& reporter) {
  WeightedSums<double> sums;
  SumChosenSugenoRules(controller.sugeno, controller.gradeRows, controller.ruleChoice, controller.ruleIndex.wordCount,
                       &sums.sum, &sums.weight);
  if (SugenoAverage(sums, output)) return true;
  ReportError(reporter, "The output cannot be computed - No rule is active.");
  return false;
}

bool EvaluateController(Controller& controller, const double* inputs, double* output, const Reporter& reporter) {
  for (int j = 0; j < controller.inputCount; ++j) Fuzzify(inputs[j], controller.partitions[j]);
  controller.evaluated = true;
  GradeSource grades = GradeRows(controller.gradeRows);
  bool chosen = chooseRules(controller);
  if (controller.kind == SugenoController)
    return chosen ? evaluateChosenSugeno(controller, output, reporter)
                  : EvaluateSugenoRules(controller.sugeno, grades, nullptr, nullptr, output, reporter);
  MamdaniRuleBase& rules = controller.mamdani;
  if (chosen)
    EvaluateChosenMamdaniRules(rules, controller.gradeRows, controller.ruleChoice, controller.ruleIndex.wordCount,
                               rules.aggregateValues);
  else
    EvaluateMamdaniRules(rules, grades, rules.aggregateValues);
  /* Defuzzify reports a value it cannot give and returns 0 */
  WatchedReporter watched{&reporter, false};
  *output = Defuzzify(controller.defuzzifier, rules.aggregateCells,
                      Reporter{reporter.deliverable, deliverWatched, &watched, reporter.kind});
  return !watched.reported;
}

int CountControllerRules(const Controller& controller) {
  return controller.kind == MamdaniController ? controller.mamdani.ruleCount : controller.sugeno.ruleCount;
}

void ListFiringStrengths(const Controller& controller, double* strengths) {
  GradeSource grades = GradeRows(controller.gradeRows);
  int premiseCount = controller.inputCount;
  for (int i = 0; i < CountControllerRules(controller); ++i) {
    if (!controller.evaluated) {
      strengths[i] = 0.0;
    } else if (controller.kind == SugenoController) {
      strengths[i] = ConjoinPremises(controller.sugeno.rules.rows[i], premiseCount, grades, NormProduct);
    } else {
      const MamdaniRuleBase& rules = controller.mamdani;
      const double* row = rules.rules.rows[i];
      strengths[i] = rules.weighting(ConjoinPremises(row, premiseCount, grades, rules.conjunction), row[premiseCount + 1]);
    }
  }
}

/* True when the term's grade of every input is a number in [0, 1]. */
static bool gradesAreNumbers(const LinguisticTerm& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
         std::isfinite(t.b - t.a) && std::isfinite(t.d - t.c);
}

bool OutputMeansFiring(const Controller& controller) {
  if (controller.kind == SugenoController) return true; /* a total of activations that is a number and not 0 */
  int method = controller.defuzzifier.method;
  if (method != CentreOfGravity && method != KernelCentres && method != AreaCentroids) return false;
  for (int i = 0; i < controller.mamdani.ruleCount; ++i) {
    double weight = controller.mamdani.rules.weights[i];
    if (!(weight >= 0.0 && weight <= 1.0)) return false;
  }
  for (int j = 0; j < controller.inputCount; ++j)
    for (int t = 0; t < controller.partitions[j].termCount; ++t)
      if (!gradesAreNumbers(controller.partitions[j].terms[t])) return false;
  /* strengths in [0, 1]: all 0 leave every aggregate 0, and each of the three methods a weight of 0 */
  return true;
}

int CountConclusions(const Controller& controller) {
  return controller.kind == MamdaniController ? controller.mamdani.symbolCount : 0;
}

const double* ConclusionAggregates(const Controller& controller) { return controller.mamdani.aggregateValues; }

const char* ConclusionName(const Controller& controller, int symbol) { return controller.defuzzifier.terms[symbol].name; }

const char* TermName(const Controller& controller, int input, int term) {
  return controller.partitions[input].terms[term].name;
}

void ReleaseController(TabReference*& table, Controller& controller) {
  for (int j = 0; j < controller.inputCount; ++j) ReleasePartition(table, controller.partitions[j]);
  ReleaseMemory(controller.partitions);
  ReleaseMamdaniRules(table, controller.mamdani);
  ReleaseDefuzzifier(controller.defuzzifier);
  ReleaseSugenoRules(controller.sugeno);
  ReleaseRuleIndex(controller.ruleIndex);
  ReleaseMemory(controller.ruleChoice);
  controller = ClosedController(controller.kind);
}
