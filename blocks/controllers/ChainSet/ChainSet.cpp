/* ChainSet: a whole Mamdani controller in one block. N crisp inputs, each fuzzified with its
 * own partition file, a Mamdani rule base over their grades, and the aggregated conclusion
 * defuzzified into one crisp output. */
#define S_FUNCTION_NAME ChainSet
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "ChainInputs.h"
#include "Defuzzification.h"
#include "MamdaniRules.h"

static const char* const BlockName = "ChainSet";

struct Project {
  ChainInputs inputs;       /* the N partitions, one per input */
  MamdaniRuleBase rules;    /* with the K aggregate cells the defuzzification reads */
  Defuzzifier defuzzifier;  /* the trapezoids of the conclusion symbols */
  bool ready;               /* every step of the start succeeded */
};

static Project* projectOf(SimStruct* S) { return static_cast<Project*>(ssGetUserData(S)); }

/* Releases what the Project holds and the Project; `table` is none for an own root. */
static void releaseProject(SimStruct* S, TabReference*& table, Project* project) {
  ReleaseChainInputs(table, project->inputs);
  ReleaseMamdaniRules(table, project->rules);
  ReleaseDefuzzifier(project->defuzzifier);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}

/* The Project with every file open: the partition files of parameter 1, the rule file of
 * parameter 2 and the defuzzification file of parameter 6; none for an empty name or after
 * reporting a failure, nothing then left open. */
static Project* createProject(SimStruct* S, const Reporter& reporter) {
  Project* project = AllocateArray<Project>(1);
  if (project == nullptr) {
    ReportError(reporter, "Incorrect memory allocation when creating the project");
    return nullptr;
  }
  project->rules = OpenedMamdaniRules(nullptr);
  project->defuzzifier = OpenedDefuzzifier(nullptr);
  if (OpenChainInputs(ssGetSFcnParam(S, 0), project->inputs, reporter) &&
      (project->rules.file = OpenFileParameter(ssGetSFcnParam(S, 1), reporter)) != nullptr &&
      (project->defuzzifier.file = OpenFileParameter(ssGetSFcnParam(S, 5), reporter)) != nullptr)
    return project;
  TabReference* noTable = nullptr; /* nothing is registered yet */
  releaseProject(S, noTable, project);
  return nullptr;
}

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  if (!CheckParameterClasses(S, "ssnnnsnn", reporter)) return;
  ssSetUserData(S, createProject(S, reporter));
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, 8, mdlCheckParameters)) return;
  Project* project = projectOf(S);
  if (project == nullptr) return;
  DeclareChainPorts(S, project->inputs);
  TabReference* noTable = nullptr; /* an own root's user data is this Project */
  if (IsOwnRoot(S)) releaseProject(S, noTable, project);
}

#define MDL_SET_INPUT_PORT_WIDTH
static void mdlSetInputPortWidth(SimStruct* S, int_T port, int_T width) { ssSetInputPortWidth(S, port, width); }

#define MDL_SET_OUTPUT_PORT_WIDTH
static void mdlSetOutputPortWidth(SimStruct*, int_T, int_T) {}

static void mdlInitializeSampleTimes(SimStruct* S) { DeclareInheritedSampleTime(S); }

/* Reads the rule header and the rules against the partitions, registering the conclusion
 * symbols; the premises must match the inputs one to one. */
static bool startRules(SimStruct* S, Project* project, const Reporter& reporter) {
  MamdaniRuleBase& rules = project->rules;
  if (!ReadMamdaniHeader(rules, reporter) ||
      !MatchPremisesToInputs(rules.file, rules.premiseCount, project->inputs, reporter))
    return false;
  if (!SelectRuleOperators(rules, ReadIntegerParameter(S, 2), ReadIntegerParameter(S, 3),
                           ReadIntegerParameter(S, 4), reporter))
    return false;
  int references[MaxPartitionFiles];
  ListChainReferences(project->inputs, references);
  TabReference* table = ReferenceTableOf(S);
  bool read = InitMamdaniRules(table, rules, ReferenceList(references), true, reporter);
  KeepReferenceTable(S, table);
  return read;
}

/* Matches the defuzzification file against the conclusion symbols. */
static bool startDefuzzification(SimStruct* S, Project* project, const Reporter& reporter) {
  Defuzzifier& defuzzifier = project->defuzzifier;
  return ReadDefuzzHeader(defuzzifier, mxGetScalar(ssGetSFcnParam(S, 6)), reporter) &&
         ReadDefuzzTerms(defuzzifier, ReferenceTableOf(S), project->rules.referenceIndex, reporter) &&
         InitAttributes(defuzzifier, mxGetScalar(ssGetSFcnParam(S, 7)), reporter);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  project->ready = LoadChainInputs(S, project->inputs, reporter) && startRules(S, project, reporter) &&
                   startDefuzzification(S, project, reporter);
}

static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = projectOf(S);
  if (project == nullptr || !project->ready) return;
  GradeSource grades = FuzzifyChainInputs(S, project->inputs);
  EvaluateMamdaniRules(project->rules, grades, project->rules.aggregateValues);
  ssGetOutputPortRealSignal(S, 0)[0] =
      Defuzzify(project->defuzzifier, project->rules.aggregateCells, BlockReporter(S, BlockName));
}

static void mdlTerminate(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  TabReference* table = ReferenceTableOf(S);
  releaseProject(S, table, project);
  KeepReferenceTable(S, table);
}

#include "simulink.c"
