/* Crispex: the defuzzification block. One SymbolicSignal in (a grade per symbol, then the
 * ReferenceIndex of the registered symbols), one crisp value out, by the method chosen in
 * the dialog over the trapezoids of a defuzzification file. */
#define S_FUNCTION_NAME Crispex
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "Defuzzification.h"
#include "SymbolicSignal.h"

static const char* const BlockName = "Crispex";

/* The Project of Crispex is exactly one Defuzzifier. */
using Project = Defuzzifier;

static Project* projectOf(SimStruct* S) { return static_cast<Project*>(ssGetUserData(S)); }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  if (!CheckParameterClasses(S, "snn", reporter)) return;
  ssSetUserData(S, CreateProject<Project>(ssGetSFcnParam(S, 0), reporter));
}

/* Closes the file if still open and frees the Project. */
static void releaseProject(SimStruct* S, Project* project) {
  ReleaseDefuzzifier(*project);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, 3, mdlCheckParameters)) return;
  Project* project = projectOf(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  bool sized = ReadDefuzzHeader(*project, mxGetScalar(ssGetSFcnParam(S, 1)), reporter);
  const int inputWidths[] = {DYNAMICALLY_SIZED};
  if (sized && DeclareInputPorts(S, inputWidths, 1) && DeclareOutputPort(S, 1))
    DeclareSampleTimesAndWork(S, 0, 0, 0);
  if (IsOwnRoot(S)) releaseProject(S, project);
}

static void mdlInitializeSampleTimes(SimStruct* S) { DeclareInheritedSampleTime(S); }

/* Takes the input as a SymbolicSignal (one grade per registered symbol, then its
 * ReferenceIndex), matches the file against those symbols, then computes the attributes. */
#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  TabReference* table = ReferenceTableOf(S);
  int width = ssGetInputPortWidth(S, 0);
  double last = width > 0 ? *ssGetInputPortRealSignalPtrs(S, 0)[width - 1] : 0.0;
  int referenceIndex;
  if (!AcceptSymbolicSignal(table, last, width, 0, &referenceIndex, reporter) ||
      !ReadDefuzzTerms(*project, table, referenceIndex, reporter))
    return;
  InitAttributes(*project, mxGetScalar(ssGetSFcnParam(S, 2)), reporter);
}

static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = projectOf(S);
  if (project == nullptr || project->attributes == nullptr) return;
  ssGetOutputPortRealSignal(S, 0)[0] =
      Defuzzify(*project, ssGetInputPortRealSignalPtrs(S, 0), BlockReporter(S, BlockName));
}

static void mdlTerminate(SimStruct* S) {
  Project* project = projectOf(S);
  if (project != nullptr) releaseProject(S, project);
}

#include "simulink.c"
