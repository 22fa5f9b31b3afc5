/* GradexDuo: the two-dimensional fuzzification block. A point (x, y) in, its SymbolicSignal
 * over the triangulated partition file named in the dialog out: a grade per symbol,
 * interpolated over the triangle that holds the point, then the partition's ReferenceIndex. */
#define S_FUNCTION_NAME GradexDuo
#define S_FUNCTION_LEVEL 2

#include <cstring>

#include "BlockFrame.h"
#include "PlanarPartition.h"
#include "mex.h"

static const char* const BlockName = "GradexDuo";

struct Project {
  FILE* file;          /* open from the parameter check until the load */
  int referenceIndex;  /* -1 until the load registers the symbols */
  PlanePartition plane;
  double* grades;      /* symbolCount grades, none until the load */
};

static Project* projectOf(SimStruct* S) { return static_cast<Project*>(ssGetUserData(S)); }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  if (!CheckParameterClasses(S, "s", reporter)) return;
  Project* project = CreateProject<Project>(ssGetSFcnParam(S, 0), reporter);
  if (project != nullptr) project->plane.console = mexPrintf;
  ssSetUserData(S, project);
}

/* Closes the file if still open and frees everything the Project holds, then the Project. */
static void releaseProject(SimStruct* S, Project* project) {
  if (project->file != nullptr) std::fclose(project->file);
  ReleasePlanePartition(project->plane, project->grades);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, 1, mdlCheckParameters)) return;
  Project* project = projectOf(S);
  if (project == nullptr) return;
  bool sized = ReadPlaneHeader(project->plane, project->file, BlockReporter(S, BlockName));
  const int inputWidths[] = {1, 1};
  if (sized && DeclareInputPorts(S, inputWidths, 2) &&
      DeclareOutputPort(S, project->plane.symbolCount + 1))
    DeclareSampleTimesAndWork(S, 0, 0, 0);
  if (IsOwnRoot(S)) releaseProject(S, project);
}

static void mdlInitializeSampleTimes(SimStruct* S) { DeclareInheritedSampleTime(S); }

#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  TabReference* table = ReferenceTableOf(S);
  InitPlanePartition(table, project->referenceIndex, project->grades, project->plane,
                     project->file, BlockReporter(S, BlockName));
  KeepReferenceTable(S, table);
  /* never past the port: the symbols stored are at most the header's count */
  ssGetOutputPortRealSignal(S, 0)[project->plane.symbolCount] = project->referenceIndex;
}

static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = projectOf(S);
  if (project == nullptr || project->grades == nullptr) return;
  double x = *ssGetInputPortRealSignalPtrs(S, 0)[0];
  double y = *ssGetInputPortRealSignalPtrs(S, 1)[0];
  const double* grades = PlaneGrades(project->plane, project->grades, x, y, BlockReporter(S, BlockName));
  /* a point in no triangle leaves the previous outputs in place */
  if (grades != nullptr)
    std::memcpy(ssGetOutputPortRealSignal(S, 0), grades, sizeof(double) * project->plane.symbolCount);
}

static void mdlTerminate(SimStruct* S) {
  Project* project = projectOf(S);
  if (project == nullptr) return;
  TabReference* table = ReferenceTableOf(S);
  if (project->referenceIndex != -1 && table != nullptr) ReleaseReference(table, project->referenceIndex);
  KeepReferenceTable(S, table);
  releaseProject(S, project);
}

#include "simulink.c"
