/* Trapeze block frame: what every block shares on the platform: its reporter, the class
 * test of its dialog parameters, the creation of its Project with its data file, the
 * reference table on the root, and the sizing steps every block ends with. */
#pragma once
#include <cstdio>

#include "Allocation.h"
#include "Partition.h"
#include "Reporter.h"
#include "simstruc.h"

/* The reporter that records a message as the block's error status. */
Reporter BlockReporter(SimStruct* S, const char* blockName);

/* True once the block's error status is set. */
bool HasFailed(SimStruct* S);

/* True when the block is its own root, called only to report its sizes. */
bool IsOwnRoot(SimStruct* S);

/* Sizing's first steps: declares `count` dialog parameters and, when the dialog gives that
 * many, runs the block's parameter check; true when sizing goes on (a wrong count is the
 * platform's to report, a failed check has set the error status). */
bool CheckDialog(SimStruct* S, int count, void (*checkParameters)(SimStruct* S));

/* Tests the class of each dialog parameter in order, 's' for a string and 'n' for a number;
 * false after reporting the first one that fails. */
bool CheckParameterClasses(SimStruct* S, const char* classes, const Reporter& reporter);

/* The numeric parameter `index` truncated toward zero; 0 for NaN, saturated beyond int. */
int ReadIntegerParameter(SimStruct* S, int index);

/* Copies a string parameter into a new zero-terminated buffer; none after reporting
 * `allocationText` when the buffer cannot be had. */
char* ReadStringParameter(const mxArray* parameter, const Reporter& reporter,
                          const char* allocationText);

/* Opens the file a string parameter names for reading; none when the name is empty (no
 * message) or after reporting a failure. */
FILE* OpenFileParameter(const mxArray* parameter, const Reporter& reporter);

/* Creates a single-file Project (a zeroed record with `file` and `referenceIndex`), its
 * file open at the first byte; none on failure (reported) or for an empty file name. */
template <class Project>
Project* CreateProject(const mxArray* fileParameter, const Reporter& reporter) {
  auto* project = AllocateArray<Project>(1);
  if (project == nullptr) {
    ReportError(reporter, "Incorrect memory allocation when creating the project");
    return nullptr;
  }
  project->referenceIndex = -1;
  project->file = OpenFileParameter(fileParameter, reporter);
  if (project->file == nullptr) {
    ReleaseMemory(project);
    return nullptr;
  }
  return project;
}

/* The model's reference table, kept on the root's user data. */
TabReference* ReferenceTableOf(SimStruct* S);
void KeepReferenceTable(SimStruct* S, TabReference* table);

/* InitPartition and ReleasePartition against the model's reference table. */
bool InitBlockPartition(SimStruct* S, Partition& partition, const Reporter& reporter);
void ReleaseBlockPartition(SimStruct* S, Partition& partition);

/* Sizing's last step: one sample time, the work vectors, options 2. */
void DeclareSampleTimesAndWork(SimStruct* S, int rwork, int iwork, int pwork);

/* One inherited sample time with offset 0. */
void DeclareInheritedSampleTime(SimStruct* S);

/* Declares input ports of the given widths, all with direct feed-through; false when the
 * platform refuses the ports. */
bool DeclareInputPorts(SimStruct* S, const int* widths, int count);

/* Declares the one output port; false when the platform refuses it. */
bool DeclareOutputPort(SimStruct* S, int width);
