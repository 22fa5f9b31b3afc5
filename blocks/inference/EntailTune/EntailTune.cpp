/* EntailTune: the adaptive Sugeno inference block. As EntailVal, but each rule's conclusion
 * is a working value that an extra input adjusts at every step; optional outputs give the
 * current conclusions and the rules' activations. */
#define S_FUNCTION_NAME EntailTune
#define S_FUNCTION_LEVEL 2

#include <algorithm>

#include "BlockFrame.h"
#include "InferenceInputs.h"
#include "SugenoRules.h"

static const char* const BlockName = "EntailTune";

/* The Project of EntailTune is exactly one Sugeno rule base. RWork holds the R current
 * conclusions, then the R activations of the last step; IWork the adaptation's code. */
using Project = SugenoRuleBase;

static Project* projectOf(SimStruct* S) { return static_cast<Project*>(ssGetUserData(S)); }

/* The code of the adaptation parameter 2 names by its first character, or -1. */
static int readAdaptationCode(SimStruct* S) {
  char first[2] = {'\0', '\0'};
  mxGetString(ssGetSFcnParam(S, 1), first, sizeof first); /* only the first character counts */
  return SelectAdaptation(first[0]); /* none for an empty string */
}

static bool hasConclusionsPort(SimStruct* S) { return ReadIntegerParameter(S, 2) != 0; }
static bool hasActivationsPort(SimStruct* S) { return ReadIntegerParameter(S, 3) != 0; }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  if (!CheckParameterClasses(S, "ssnn", reporter)) return;
  ssSetUserData(S, CreateProject<Project>(ssGetSFcnParam(S, 0), reporter));
}

static void releaseProject(SimStruct* S, Project* project) {
  ReleaseSugenoRules(*project);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}

/* The crisp result, then a port of R for each flag that is set; false when refused. */
static bool declareOutputs(SimStruct* S, int ruleCount) {
  int ports = 1 + (hasConclusionsPort(S) ? 1 : 0) + (hasActivationsPort(S) ? 1 : 0);
  if (!ssSetNumOutputPorts(S, ports)) return false;
  ssSetOutputPortWidth(S, 0, 1);
  for (int port = 1; port < ports; ++port) ssSetOutputPortWidth(S, port, ruleCount);
  return true;
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, 4, mdlCheckParameters)) return;
  Project* project = projectOf(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  if (ReadSugenoHeader(*project, reporter) && CountSugenoRules(*project, reporter) &&
      DeclarePremiseInputs(S, project->premiseCount, project->ruleCount) &&
      declareOutputs(S, project->ruleCount))
    DeclareSampleTimesAndWork(S, 2 * project->ruleCount, 1, 0);
  if (IsOwnRoot(S)) releaseProject(S, project);
}

static void mdlInitializeSampleTimes(SimStruct* S) { DeclareInheritedSampleTime(S); }

/* The adjustments input must hold one value per rule counted while sizing; false after
 * reporting another width. */
static bool checkAdjustments(SimStruct* S, const Project& project, const Reporter& reporter) {
  int width = ssGetInputPortWidth(S, project.premiseCount);
  if (width == project.ruleCount) return true;
  ReportFormatted(reporter,
                  "Input %d is not the adjustments: its width is %d where the rules need %d",
                  project.premiseCount + 1, width, project.ruleCount);
  return false;
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  ssGetIWork(S)[0] = -1; /* no adaptation until the rules are loaded */
  if (!CheckPremiseInputs(S, project->premiseCount, reporter) ||
      !checkAdjustments(S, *project, reporter))
    return;
  if (!InitSugenoRules(ReferenceTableOf(S), *project, InputReferences(S), reporter)) return;
  int code = readAdaptationCode(S);
  if (code < 0) {
    ReportError(reporter, "Parameter must be +, -, *, /");
    return;
  }
  /* the file was counted while sizing; should it have grown since, RWork still bounds it */
  project->ruleCount = std::min(project->ruleCount, ssGetNumRWork(S) / 2);
  double* conclusions = ssGetRWork(S);
  for (int i = 0; i < project->ruleCount; ++i)
    conclusions[i] = project->rules.rows[i][project->premiseCount];
  ssGetIWork(S)[0] = code;
}

/* Writes the R values of `values` into output port `port`, when the block has that port. */
static void writeRulePort(SimStruct* S, int port, const double* values, int ruleCount) {
  if (port >= ssGetNumOutputPorts(S)) return; /* a flag changed since the ports were declared */
  std::copy(values, values + ruleCount, ssGetOutputPortRealSignal(S, port));
}

static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = projectOf(S);
  if (project == nullptr || ssGetIWork(S)[0] < 0) return;
  int ruleCount = project->ruleCount;
  double* conclusions = ssGetRWork(S);
  double* activations = conclusions + ssGetNumRWork(S) / 2;
  /* every rule is adapted at every step, active or not, before the average uses it */
  AdaptConclusions(ssGetIWork(S)[0], conclusions,
                   ssGetInputPortRealSignalPtrs(S, project->premiseCount), ruleCount);
  double result;
  PremisePorts ports;
  GradeSource grades = InputGrades(S, project->premiseCount, ports);
  if (!EvaluateSugenoRules(*project, grades, conclusions, activations, &result, BlockReporter(S, BlockName)))
    return;
  ssGetOutputPortRealSignal(S, 0)[0] = result;
  bool conclusionsPort = hasConclusionsPort(S);
  if (conclusionsPort) writeRulePort(S, 1, conclusions, ruleCount);
  if (hasActivationsPort(S)) writeRulePort(S, conclusionsPort ? 2 : 1, activations, ruleCount);
}

static void mdlTerminate(SimStruct* S) {
  Project* project = projectOf(S);
  if (project != nullptr) releaseProject(S, project);
}

#include "simulink.c"
