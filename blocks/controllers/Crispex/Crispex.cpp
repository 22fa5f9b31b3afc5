/* Crispex: the defuzzification block. One SymbolicSignal in (a grade per symbol, then the
 * ReferenceIndex of the registered symbols), one crisp value out, by the method chosen in
 * the dialog over the trapezoids of a defuzzification file. */
#define S_FUNCTION_NAME Crispex
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "Defuzzification.h"
#include "InheritedSampleTime.h"

static const char* const BlockName = "Crispex";

/* The Project of Crispex is exactly one Defuzzifier. */
using Project = Defuzzifier;
enum CrispexParameter {
  DefuzzificationFileParameter = DataFileParameter,
  MethodParameter,     /* the defuzzification method's code */
  PointCountParameter, /* the number of points the attributes are sampled at */
  CrispexParameterCount
};
static_assert(HasParameterSlots(TabCrispexDialog,
                                {{"defuzzification", DefuzzificationFileParameter}, {"method", MethodParameter},
                                 {"points", PointCountParameter}},
                                CrispexParameterCount));

/* The attributes are computed last, once the terms agree with the input's symbols. */
static bool hasStarted(SimStruct*, const Project& project) { return project.attributes != nullptr; }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  CheckProjectParameters<Project>(S, TabCrispexDialog, BlockReporter(S, BlockName));
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, CrispexParameterCount, mdlCheckParameters)) return;
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  bool sized = ReadDefuzzHeader(*project, ReadNumberParameter(S, MethodParameter), reporter);
  const int inputWidths[] = {DYNAMICALLY_SIZED};
  if (sized && DeclareInputPorts(S, inputWidths, 1) && DeclareOutputPort(S, 1))
    DeclareSampleTimesAndWork(S, 0, 0, 0);
  if (IsOwnRoot(S)) ReleaseProject(S, ReleaseDefuzzifier);
}

/* Takes the input as a SymbolicSignal (one grade per registered symbol, then its
 * ReferenceIndex), matches the file against those symbols, then computes the attributes. */
#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  int referenceIndex;
  if (!AcceptSymbolicInput(S, 0, &referenceIndex, reporter) ||
      !ReadDefuzzTerms(*project, ReferenceTableOf(S), referenceIndex, reporter))
    return;
  InitAttributes(*project, ReadNumberParameter(S, PointCountParameter), reporter);
}

static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = StartedProjectOf(S, hasStarted);
  if (project == nullptr) return;
  ssGetOutputPortRealSignal(S, 0)[0] =
      Defuzzify(*project, ssGetInputPortRealSignalPtrs(S, 0), BlockReporter(S, BlockName));
}

static void mdlTerminate(SimStruct* S) { ReleaseProject(S, ReleaseDefuzzifier); }

#include "simulink.c"
