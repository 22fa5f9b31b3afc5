/* Trapeze fuzzification blocks: the callbacks that Gradex, GradexHi and GradexLo share. The
 * block source defines, before including this file, `BlockName`, `InputWidth` (the elements
 * of input port 0) and `gradeInput` (one step's grades of those elements in every term). */
#pragma once

#include <cstring>

#include "BlockFrame.h"
#include "Partition.h"

/* The Project of a fuzzification block is exactly one Partition. */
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
  if (!CheckDialog(S, 1, mdlCheckParameters)) return;
  Project* project = projectOf(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  bool sized = ReadPartitionSize(*project, reporter);
  const int inputWidths[] = {InputWidth};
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

/* Grades the input in every term; the last output element keeps the ReferenceIndex. */
static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = projectOf(S);
  if (project == nullptr || project->grades == nullptr) return;
  InputRealPtrsType signal = ssGetInputPortRealSignalPtrs(S, 0);
  double input[InputWidth];
  for (int i = 0; i < InputWidth; ++i) input[i] = *signal[i];
  const double* grades = gradeInput(input, *project);
  std::memcpy(ssGetOutputPortRealSignal(S, 0), grades, sizeof(double) * project->termCount);
}

static void mdlTerminate(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  ReleaseBlockPartition(S, *project);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}
