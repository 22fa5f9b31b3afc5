/* EntailTune: the adaptive Sugeno inference block. As EntailVal, but each rule's conclusion
 * is a working value that an extra input adjusts at every step; optional outputs give the
 * current conclusions and the rules' activations. */
#define S_FUNCTION_NAME EntailTune
#define S_FUNCTION_LEVEL 2

#include <algorithm>

#include "BlockFrame.h"
#include "InferenceInputs.h"
#include "InheritedSampleTime.h"
#include "SugenoRules.h"

static const char* const BlockName = "EntailTune";

/* The Project of EntailTune is exactly one Sugeno rule base. RWork holds the R current
 * conclusions, then the R activations of the last step; IWork the adaptation's code. */
using Project = SugenoRuleBase;

enum EntailTuneParameter {
  RuleFileParameter = DataFileParameter,
  AdaptationParameter,       /* "+", "-", "*" or "/": how an adjustment changes a conclusion */
  ConclusionsPortParameter,  /* nonzero for an output port of the current conclusions */
  ActivationsPortParameter,  /* nonzero for an output port of the activations */
  EntailTuneParameterCount
};
static_assert(HasParameterSlots(TabEntailTuneDialog,
                                {{"rules", RuleFileParameter}, {"adaptation", AdaptationParameter},
                                 {"conclusions-port", ConclusionsPortParameter},
                                 {"activations-port", ActivationsPortParameter}},
                                EntailTuneParameterCount));

/* The adaptation's code is stored last, once the rules and the adaptation are read. */
static bool hasStarted(SimStruct* S, const Project&) { return ssGetIWork(S)[0] >= 0; }

/* The code of the adaptation the parameter names by its first character, or -1. */
static int readAdaptationCode(SimStruct* S) {
  char first[2] = {'\0', '\0'};
  /* only the first character counts */
  mxGetString(ssGetSFcnParam(S, AdaptationParameter), first, sizeof first);
  return SelectAdaptation(first[0]); /* none for an empty string */
}

static bool hasConclusionsPort(SimStruct* S) { return ReadIntegerParameter(S, ConclusionsPortParameter) != 0; }
static bool hasActivationsPort(SimStruct* S) { return ReadIntegerParameter(S, ActivationsPortParameter) != 0; }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  CheckProjectParameters<Project>(S, TabEntailTuneDialog, BlockReporter(S, BlockName));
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
  if (!CheckDialog(S, EntailTuneParameterCount, mdlCheckParameters)) return;
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  if (ReadSugenoHeader(*project, reporter) && CountSugenoRules(*project, reporter) &&
      DeclareDynamicInputs(S, project->premiseCount, project->ruleCount) &&
      declareOutputs(S, project->ruleCount))
    DeclareSampleTimesAndWork(S, 2 * project->ruleCount, 1, 0);
  if (IsOwnRoot(S)) ReleaseProject(S, ReleaseSugenoRules);
}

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
  Project* project = ProjectOf<Project>(S);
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
  Project* project = StartedProjectOf(S, hasStarted);
  if (project == nullptr) return;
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

static void mdlTerminate(SimStruct* S) { ReleaseProject(S, ReleaseSugenoRules); }

#include "simulink.c"
