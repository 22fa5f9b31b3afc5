/* Trapeze block frame: what every block shares on the platform: its reporter, the class
 * test of its dialog parameters, its Project (created with its data file, started, released),
 * the reference table on the root, and the sizing steps every block ends with. */
#pragma once
#include <cstdio>

#include "Allocation.h"
#include "ArrayText.h"
#include "BlockDialogs.h"
#include "Partition.h"
#include "Reporter.h"
#include "SymbolicSignal.h"
#include "simstruc.h"

/* The option word every block declares while sizing. */
constexpr uint_T BlockOptions = 2;

/* The feed-through flag of an input port read in the same step it feeds the output. */
constexpr int_T DirectFeedThrough = 1;

/* The dialog parameter that names the data file of a single-file Project. */
constexpr int DataFileParameter = 0;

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

/* Tests the class the dialog gives each of the first `count` parameters, in order; false
 * after reporting the first one that fails. */
bool CheckLeadingClasses(SimStruct* S, const BlockDialog& dialog, int count, const Reporter& reporter);

/* The same for every parameter of the dialog. */
bool CheckParameterClasses(SimStruct* S, const BlockDialog& dialog, const Reporter& reporter);

/* The value of the numeric parameter `index`, as the platform reads a scalar. */
double ReadNumberParameter(SimStruct* S, int index);

/* The numeric parameter `index` as a code or a count (TruncateCode). */
int ReadIntegerParameter(SimStruct* S, int index);

/* Creates a single-file Project (a zeroed record with `file` and `referenceIndex`), its
 * file open at the first byte; none on failure (reported) or for an empty file name. */
template <class Project>
Project* CreateProject(const mxArray* fileParameter, const Reporter& reporter) {
  auto* project = AllocateArray<Project>(1);
  if (project == nullptr) {
    ReportNoMemory(reporter, "Incorrect memory allocation when creating the project");
    return nullptr;
  }
  project->referenceIndex = -1;
  project->file = OpenNamedFile(fileParameter, reporter);
  if (project->file == nullptr) {
    ReleaseMemory(project);
    return nullptr;
  }
  return project;
}

/* The parameter check of a single-file block: tests the dialog's classes, then keeps on
 * the block's user data the Project of the file parameter 1 names; none when a class is
 * wrong or the Project cannot be had (reported), or for an empty file name. */
template <class Project>
Project* CheckProjectParameters(SimStruct* S, const BlockDialog& dialog, const Reporter& reporter) {
  if (!CheckParameterClasses(S, dialog, reporter)) return nullptr;
  Project* project = CreateProject<Project>(ssGetSFcnParam(S, DataFileParameter), reporter);
  ssSetUserData(S, project);
  return project;
}

/* The block's Project, kept on its user data from the parameter check until its release. */
template <class Project>
Project* ProjectOf(SimStruct* S) {
  return static_cast<Project*>(ssGetUserData(S));
}

/* The Project a step works on: the block's Project once its start succeeded, which the
 * block's own `hasStarted` tells; none otherwise, and the step then does nothing. */
template <class Project>
Project* StartedProjectOf(SimStruct* S, bool (*hasStarted)(SimStruct* S, const Project& project)) {
  Project* project = ProjectOf<Project>(S);
  return project != nullptr && hasStarted(S, *project) ? project : nullptr;
}

/* The model's reference table, kept on the root's user data. */
TabReference* ReferenceTableOf(SimStruct* S);
void KeepReferenceTable(SimStruct* S, TabReference* table);

/* InitPartition against the model's reference table. */
bool InitBlockPartition(SimStruct* S, Partition& partition, const Reporter& reporter);

/* Releases the block's Project, if it still has one: frees what the Project holds with
 * `release`, giving it the model's reference table to release its entries from, or none for
 * an own root (whose user data is this Project); then frees the Project and clears the
 * block's user data. */
template <class Project>
void ReleaseProject(SimStruct* S, void (*release)(TabReference*& table, Project& project)) {
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  TabReference* table = IsOwnRoot(S) ? nullptr : ReferenceTableOf(S);
  release(table, *project);
  if (!IsOwnRoot(S)) KeepReferenceTable(S, table);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}

/* The same for a Project that holds no entry of the reference table. */
template <class Project>
void ReleaseProject(SimStruct* S, void (*release)(Project& project)) {
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  release(*project);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}

/* Takes input port `port` as a SymbolicSignal of the model's reference table: true with its
 * ReferenceIndex in `*index`, false after reporting its fault. */
bool AcceptSymbolicInput(SimStruct* S, int port, int* index, const Reporter& reporter);

/* Sizing's last step: one sample time, the work vectors, BlockOptions. */
void DeclareSampleTimesAndWork(SimStruct* S, int rwork, int iwork, int pwork);

/* One inherited sample time with offset 0. */
void DeclareInheritedSampleTime(SimStruct* S);

/* Declares input ports of the given widths, all with direct feed-through; false when the
 * platform refuses the ports. */
bool DeclareInputPorts(SimStruct* S, const int* widths, int count);

/* Declares `count` input ports of width 1, all with direct feed-through; false when the
 * platform refuses the ports. */
bool DeclareScalarInputs(SimStruct* S, int count);

/* Declares `count` input ports of dynamic width, all with direct feed-through, and, when
 * `extraWidth` is 0 or more, one more port of that width; false when the platform refuses. */
bool DeclareDynamicInputs(SimStruct* S, int count, int extraWidth);

/* Declares the one output port; false when the platform refuses it. */
bool DeclareOutputPort(SimStruct* S, int width);
