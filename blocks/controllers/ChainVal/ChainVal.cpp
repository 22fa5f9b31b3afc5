/* ChainVal: a whole Sugeno controller in one block. N crisp inputs, each fuzzified with its
 * own partition file, and a Sugeno rule base whose activation-weighted average of numeric
 * conclusions is the one crisp output. */
#define S_FUNCTION_NAME ChainVal
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "ChainInputs.h"
#include "SugenoRules.h"

static const char* const BlockName = "ChainVal";

struct Project {
  ChainInputs inputs;    /* the N partitions, one per input */
  SugenoRuleBase rules;  /* the rules over their terms */
  bool ready;            /* every step of the start succeeded */
};

static Project* projectOf(SimStruct* S) { return static_cast<Project*>(ssGetUserData(S)); }

/* Releases what the Project holds and the Project; `table` is none for an own root. */
static void releaseProject(SimStruct* S, TabReference*& table, Project* project) {
  ReleaseChainInputs(table, project->inputs);
  ReleaseSugenoRules(project->rules);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}

/* The Project with the partition files of parameter 1 and the rule file of parameter 2
 * open; none for an empty name or after reporting a failure, nothing then left open. */
static Project* createProject(SimStruct* S, const Reporter& reporter) {
  Project* project = AllocateArray<Project>(1);
  if (project == nullptr) {
    ReportError(reporter, "Incorrect memory allocation when creating the project");
    return nullptr;
  }
  project->rules = OpenedSugenoRules(nullptr);
  if (OpenChainInputs(ssGetSFcnParam(S, 0), project->inputs, reporter) &&
      (project->rules.file = OpenFileParameter(ssGetSFcnParam(S, 1), reporter)) != nullptr)
    return project;
  TabReference* noTable = nullptr; /* nothing is registered yet */
  releaseProject(S, noTable, project);
  return nullptr;
}

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  if (!CheckParameterClasses(S, "ss", reporter)) return;
  ssSetUserData(S, createProject(S, reporter));
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, 2, mdlCheckParameters)) return;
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

/* Reads the rule header and the rules against the partitions; the premises must match the
 * inputs one to one. */
static bool startRules(SimStruct* S, Project* project, const Reporter& reporter) {
  SugenoRuleBase& rules = project->rules;
  if (!ReadSugenoHeader(rules, reporter) ||
      !MatchPremisesToInputs(rules.file, rules.premiseCount, project->inputs, reporter))
    return false;
  int references[MaxPartitionFiles];
  ListChainReferences(project->inputs, references);
  return InitSugenoRules(ReferenceTableOf(S), rules, ReferenceList(references), reporter);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  project->ready = LoadChainInputs(S, project->inputs, reporter) && startRules(S, project, reporter);
}

/* With no rule active the output keeps its value and the message ends the run. */
static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = projectOf(S);
  if (project == nullptr || !project->ready) return;
  GradeSource grades = FuzzifyChainInputs(S, project->inputs);
  EvaluateSugenoRules(project->rules, grades, nullptr, nullptr, ssGetOutputPortRealSignal(S, 0),
                      BlockReporter(S, BlockName));
}

static void mdlTerminate(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  TabReference* table = ReferenceTableOf(S);
  releaseProject(S, table, project);
  KeepReferenceTable(S, table);
}

#include "simulink.c"
