/* EntailVal: the Sugeno inference block. One SymbolicSignal per premise in; out, the crisp
 * average of the rules' conclusions weighted by their activations. */
#define S_FUNCTION_NAME EntailVal
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "InferenceInputs.h"
#include "SugenoRules.h"

static const char* const BlockName = "EntailVal";

/* The Project of EntailVal is exactly one Sugeno rule base. */
using Project = SugenoRuleBase;

static Project* projectOf(SimStruct* S) { return static_cast<Project*>(ssGetUserData(S)); }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  if (!CheckParameterClasses(S, "s", reporter)) return;
  ssSetUserData(S, CreateProject<Project>(ssGetSFcnParam(S, 0), reporter));
}

static void releaseProject(SimStruct* S, Project* project) {
  ReleaseSugenoRules(*project);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, 1, mdlCheckParameters)) return;
  Project* project = projectOf(S);
  if (project == nullptr) return;
  if (ReadSugenoHeader(*project, BlockReporter(S, BlockName)) &&
      DeclarePremiseInputs(S, project->premiseCount, -1) && DeclareOutputPort(S, 1))
    DeclareSampleTimesAndWork(S, 0, 0, 0);
  if (IsOwnRoot(S)) releaseProject(S, project);
}

static void mdlInitializeSampleTimes(SimStruct* S) { DeclareInheritedSampleTime(S); }

#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  if (!CheckPremiseInputs(S, project->premiseCount, reporter)) return;
  InitSugenoRules(ReferenceTableOf(S), *project, InputReferences(S), reporter);
}

static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = projectOf(S);
  if (project == nullptr || project->rules.rows == nullptr) return;
  PremisePorts ports;
  GradeSource grades = InputGrades(S, project->premiseCount, ports);
  EvaluateSugenoRules(*project, grades, nullptr, nullptr, ssGetOutputPortRealSignal(S, 0),
                      BlockReporter(S, BlockName));
}

static void mdlTerminate(SimStruct* S) {
  Project* project = projectOf(S);
  if (project != nullptr) releaseProject(S, project);
}

#include "simulink.c"
