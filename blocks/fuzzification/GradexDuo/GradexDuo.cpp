/* GradexDuo: the two-dimensional fuzzification block. A point (x, y) in, its SymbolicSignal
 * over the triangulated partition file named in the dialog out: a grade per symbol,
 * interpolated over the triangle that holds the point, then the partition's ReferenceIndex. */
#define S_FUNCTION_NAME GradexDuo
#define S_FUNCTION_LEVEL 2

#include <cstring>

#include "BlockFrame.h"
#include "InheritedSampleTime.h"
#include "mex.h"
#include "PlanarPartition.h"

static const char* const BlockName = "GradexDuo";

struct Project {
  FILE* file;          /* open from the parameter check until the load */
  int referenceIndex;  /* -1 until the load registers the symbols */
  PlanePartition plane;
  double* grades;      /* symbolCount grades, none until the load */
};

/* The one dialog parameter names the triangulated partition file. */
enum GradexDuoParameter { PlaneFileParameter = DataFileParameter, GradexDuoParameterCount };
static_assert(HasParameterSlots(TabGradexDuoDialog, {{"plane", PlaneFileParameter}}, GradexDuoParameterCount));

/* The grade buffer is allocated once the symbols are registered. */
static bool hasStarted(SimStruct*, const Project& project) { return project.grades != nullptr; }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Project* project = CheckProjectParameters<Project>(S, TabGradexDuoDialog, BlockReporter(S, BlockName));
  if (project != nullptr) project->plane.console = mexPrintf;
}

/* Closes the file if still open and frees everything the Project holds, its entry in
 * `table` included. */
static void releaseProject(TabReference*& table, Project& project) {
  if (project.referenceIndex != -1 && table != nullptr) ReleaseReference(table, project.referenceIndex);
  if (project.file != nullptr) std::fclose(project.file);
  ReleasePlanePartition(project.plane, project.grades);
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, GradexDuoParameterCount, mdlCheckParameters)) return;
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  bool sized = ReadPlaneHeader(project->plane, project->file, BlockReporter(S, BlockName));
  const int inputWidths[] = {1, 1};
  if (sized && DeclareInputPorts(S, inputWidths, 2) &&
      DeclareOutputPort(S, project->plane.symbolCount + 1))
    DeclareSampleTimesAndWork(S, 0, 0, 0);
  if (IsOwnRoot(S)) ReleaseProject(S, releaseProject);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  TabReference* table = ReferenceTableOf(S);
  InitPlanePartition(table, project->referenceIndex, project->grades, project->plane,
                     project->file, BlockReporter(S, BlockName));
  KeepReferenceTable(S, table);
  /* never past the port: the symbols stored are at most the header's count */
  ssGetOutputPortRealSignal(S, 0)[project->plane.symbolCount] = project->referenceIndex;
}

static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = StartedProjectOf(S, hasStarted);
  if (project == nullptr) return;
  double x = *ssGetInputPortRealSignalPtrs(S, 0)[0];
  double y = *ssGetInputPortRealSignalPtrs(S, 1)[0];
  const double* grades = PlaneGrades(project->plane, project->grades, x, y, BlockReporter(S, BlockName));
  /* a point in no triangle leaves the previous outputs in place */
  if (grades != nullptr)
    std::memcpy(ssGetOutputPortRealSignal(S, 0), grades, sizeof(double) * project->plane.symbolCount);
}

static void mdlTerminate(SimStruct* S) { ReleaseProject(S, releaseProject); }

#include "simulink.c"
