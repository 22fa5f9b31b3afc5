/* Gradex: the crisp fuzzification block. One crisp value in, its SymbolicSignal over the
 * partition named in the dialog out: a grade per term, then the partition's ReferenceIndex. */
#define S_FUNCTION_NAME Gradex
#define S_FUNCTION_LEVEL 2

#include <cstring>

#include "BlockFrame.h"
#include "Partition.h"

static const char* const BlockName = "Gradex";

/* The Project of Gradex is exactly one Partition. */
using Project = Partition;

static Project* projectOf(SimStruct* S) { return static_cast<Project*>(ssGetUserData(S)); }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  if (!CheckParameterClasses(S, "s", reporter)) return;
  ssSetUserData(S, CreateProject<Project>(ssGetSFcnParam(S, 0), reporter));
}

/* Own root: close the file if the header read left it open, and free the Project. */
static void releaseOwnRootProject(SimStruct* S, Project* project) {
  TabReference* noTable = nullptr;
  ReleasePartition(noTable, *project);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}

static void mdlInitializeSizes(SimStruct* S) {
  ssSetNumSFcnParams(S, 1);
  if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
  mdlCheckParameters(S);
  if (HasFailed(S)) return;
  Project* project = projectOf(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  bool sized = ReadPartitionSize(*project, reporter);
  const int inputWidths[] = {1};
  if (sized && DeclareInputPorts(S, inputWidths, 1) && DeclareOutputPort(S, project->termCount + 1))
    DeclareSampleTimesAndWork(S, 0, 0, 0);
  if (IsOwnRoot(S)) releaseOwnRootProject(S, project);
}

static void mdlInitializeSampleTimes(SimStruct* S) { DeclareInheritedSampleTime(S); }

#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  InitBlockPartition(S, *project, BlockReporter(S, BlockName));
  ssGetOutputPortRealSignal(S, 0)[project->termCount] = project->referenceIndex;
}

static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = projectOf(S);
  if (project == nullptr || project->grades == nullptr) return;
  const double* grades = Fuzzify(*ssGetInputPortRealSignalPtrs(S, 0)[0], *project);
  std::memcpy(ssGetOutputPortRealSignal(S, 0), grades, sizeof(double) * project->termCount);
}

static void mdlTerminate(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  ReleaseBlockPartition(S, *project);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}

#include "simulink.c"
