/* Apexel: a triangular fuzzy number from a crisp signal, either the input widened by two
 * fixed spreads or the mean of a sliding window of samples spread by their standard error.
 * The window lives in RWork (newest first), the count of samples in IWork. */
#define S_FUNCTION_NAME Apexel
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "FuzzyNumbers.h"
#include "InheritedSampleTime.h"

static const char* const BlockName = "Apexel";

enum ApexelParameter {
  ModeParameter,       /* 1 for fixed spreads, else the window length */
  LeftSpreadParameter, /* the fixed spreads, read again at every step */
  RightSpreadParameter,
  ApexelParameterCount
};
static_assert(HasParameterSlots(TabApexelDialog,
                                {{"mode", ModeParameter}, {"left-spread", LeftSpreadParameter},
                                 {"right-spread", RightSpreadParameter}},
                                ApexelParameterCount));

/* The mode is 1 (fixed spreads) or a window length of at least 5; NaN is neither. */
static bool isValidMode(double mode) { return mode == 1.0 || mode >= WindowThreshold; }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  /* the mode first: the spreads are tested only once the mode is known to be valid */
  if (!CheckLeadingClasses(S, TabApexelDialog, ModeParameter + 1, reporter)) return;
  double mode = ReadNumberParameter(S, ModeParameter);
  if (!isValidMode(mode)) {
    ReportError(reporter, "The first parameter must be equla to 1 or greater or equal than 5");
    return;
  }
  const mxArray* spreads[] = {ssGetSFcnParam(S, LeftSpreadParameter), ssGetSFcnParam(S, RightSpreadParameter)};
  if (!mxIsNumeric(spreads[0]) || !mxIsNumeric(spreads[1])) {
    ReportError(reporter, "Parameter must be a number");
    return;
  }
  if (mode == 1.0 && mxGetScalar(spreads[0]) > 0.0)
    ReportError(reporter, "The second parameter must be negative or null");
  else if (mode == 1.0 && mxGetScalar(spreads[1]) < 0.0)
    ReportError(reporter, "The third parameter must be positive or null");
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, ApexelParameterCount, mdlCheckParameters)) return;
  const int inputWidths[] = {1};
  int window = ReadNumberParameter(S, ModeParameter) < WindowThreshold ? 0 : ReadIntegerParameter(S, ModeParameter);
  if (DeclareInputPorts(S, inputWidths, 1) && DeclareOutputPort(S, TrapezoidWidth))
    DeclareSampleTimesAndWork(S, window, 1, 0);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  for (int k = 0; k < ssGetNumRWork(S); ++k) ssGetRWork(S)[k] = 0.0;
  ssGetIWork(S)[0] = 0;
}

/* The window declared at sizing decides the mode, so that the window is never written
 * beyond what was declared; the spreads are read again at every step. */
static void mdlOutputs(SimStruct* S, int_T) {
  double u = *ssGetInputPortRealSignalPtrs(S, 0)[0];
  real_T* output = ssGetOutputPortRealSignal(S, 0);
  if (ssGetNumRWork(S) == 0)
    SpreadNumber(u, ReadNumberParameter(S, LeftSpreadParameter), ReadNumberParameter(S, RightSpreadParameter), output);
  else
    SlideWindow(u, ssGetRWork(S), ssGetNumRWork(S), ssGetIWork(S), output);
}

static void mdlTerminate(SimStruct*) {}

#include "simulink.c"
