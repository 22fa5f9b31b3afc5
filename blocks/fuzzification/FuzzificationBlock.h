/* Trapeze fuzzification blocks: the callbacks that Gradex, GradexHi and GradexLo share. The
 * block source defines, before including this file, `BlockName`, `Dialog` (its dialog's
 * table), `InputWidth` (the elements of input port 0) and `gradeInput` (one step's grades of
 * those elements in every term). */
#pragma once

#include <cstring>

#include "BlockFrame.h"
#include "InheritedSampleTime.h"
#include "Partition.h"

/* The Project of a fuzzification block is exactly one Partition; its one dialog parameter
 * names the partition file. */
using Project = Partition;
enum FuzzificationParameter { PartitionFileParameter = DataFileParameter, FuzzificationParameterCount };
static_assert(HasParameterSlots(Dialog, {{"partition", PartitionFileParameter}}, FuzzificationParameterCount));

/* The grade buffer is allocated once the terms are read and registered. */
static bool hasStarted(SimStruct*, const Project& project) { return project.grades != nullptr; }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  CheckProjectParameters<Project>(S, Dialog, BlockReporter(S, BlockName));
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, FuzzificationParameterCount, mdlCheckParameters)) return;
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  bool sized = ReadPartitionSize(*project, BlockReporter(S, BlockName));
  const int inputWidths[] = {InputWidth};
  if (sized && DeclareInputPorts(S, inputWidths, 1) && DeclareOutputPort(S, project->termCount + 1))
    DeclareSampleTimesAndWork(S, 0, 0, 0);
  if (IsOwnRoot(S)) ReleaseProject(S, ReleasePartition);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  InitBlockPartition(S, *project, BlockReporter(S, BlockName));
  ssGetOutputPortRealSignal(S, 0)[project->termCount] = project->referenceIndex;
}

/* Grades the input in every term; the last output element keeps the ReferenceIndex. */
static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = StartedProjectOf(S, hasStarted);
  if (project == nullptr) return;
  InputRealPtrsType signal = ssGetInputPortRealSignalPtrs(S, 0);
  double input[InputWidth];
  for (int i = 0; i < InputWidth; ++i) input[i] = *signal[i];
  const double* grades = gradeInput(input, *project);
  std::memcpy(ssGetOutputPortRealSignal(S, 0), grades, sizeof(double) * project->termCount);
}

static void mdlTerminate(SimStruct* S) { ReleaseProject(S, ReleasePartition); }
