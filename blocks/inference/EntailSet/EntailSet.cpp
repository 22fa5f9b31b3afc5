/* EntailSet: the Mamdani inference block. One SymbolicSignal per premise in; out, the
 * aggregated grade of each conclusion symbol, then the ReferenceIndex of those symbols. */
#define S_FUNCTION_NAME EntailSet
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "InferenceInputs.h"
#include "MamdaniRules.h"

static const char* const BlockName = "EntailSet";

/* The Project of EntailSet is exactly one Mamdani rule base; its cells stay unused, the
 * block aggregating straight into its output. */
using Project = MamdaniRuleBase;

static Project* projectOf(SimStruct* S) { return static_cast<Project*>(ssGetUserData(S)); }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  if (!CheckParameterClasses(S, "snnn", reporter)) return;
  ssSetUserData(S, CreateProject<Project>(ssGetSFcnParam(S, 0), reporter));
}

/* Releases the rules (and their entry in `table`, none for an own root) and the Project. */
static void releaseProject(SimStruct* S, Project* project, TabReference*& table) {
  ReleaseMamdaniRules(table, *project);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, 4, mdlCheckParameters)) return;
  Project* project = projectOf(S);
  if (project == nullptr) return;
  if (ReadMamdaniHeader(*project, BlockReporter(S, BlockName)) &&
      DeclarePremiseInputs(S, project->premiseCount, -1) &&
      DeclareOutputPort(S, project->symbolCount + 1))
    DeclareSampleTimesAndWork(S, 0, 0, 0);
  TabReference* noTable = nullptr;
  if (IsOwnRoot(S)) releaseProject(S, project, noTable);
}

static void mdlInitializeSampleTimes(SimStruct* S) { DeclareInheritedSampleTime(S); }

#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  if (!SelectRuleOperators(*project, ReadIntegerParameter(S, 1), ReadIntegerParameter(S, 2),
                           ReadIntegerParameter(S, 3), reporter))
    return;
  if (!CheckPremiseInputs(S, project->premiseCount, reporter)) return;
  TabReference* table = ReferenceTableOf(S);
  bool loaded = InitMamdaniRules(table, *project, InputReferences(S), false, reporter);
  KeepReferenceTable(S, table);
  if (loaded) ssGetOutputPortRealSignal(S, 0)[project->symbolCount] = project->referenceIndex;
}

static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = projectOf(S);
  /* registered only once every rule is read and the symbols agree with the header */
  if (project == nullptr || project->referenceIndex == -1) return;
  PremisePorts ports;
  GradeSource grades = InputGrades(S, project->premiseCount, ports);
  EvaluateMamdaniRules(*project, grades, ssGetOutputPortRealSignal(S, 0));
}

static void mdlTerminate(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  TabReference* table = ReferenceTableOf(S);
  releaseProject(S, project, table);
  KeepReferenceTable(S, table);
}

#include "simulink.c"
