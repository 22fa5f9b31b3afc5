/* Rankora: the comparison of two trapezoidal fuzzy numbers A (input 1) and B (input 2) by
 * one of six methods: their fuzzy difference, two signed indices of how distinct they are,
 * their signed distance, and the possibility and necessity degrees. The method is in IWork. */
#define S_FUNCTION_NAME Rankora
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "FuzzyNumbers.h"
#include "InheritedSampleTime.h"

static const char* const BlockName = "Rankora";

enum RankoraParameter {
  MethodParameter, /* the comparison method's code, read once at start */
  RankoraParameterCount
};
static_assert(HasParameterSlots(TabRankoraDialog, {{"method", MethodParameter}}, RankoraParameterCount));

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  CheckParameterClasses(S, TabRankoraDialog, BlockReporter(S, BlockName));
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, RankoraParameterCount, mdlCheckParameters)) return;
  const int inputWidths[] = {TrapezoidWidth, TrapezoidWidth};
  if (DeclareInputPorts(S, inputWidths, 2) && DeclareOutputPort(S, TrapezoidWidth))
    DeclareSampleTimesAndWork(S, 0, 1, 0);
}

/* The method is fixed for the whole run; the parameter is not read again. */
#define MDL_START
static void mdlStart(SimStruct* S) { ssGetIWork(S)[0] = ReadIntegerParameter(S, MethodParameter); }

static void readNumber(SimStruct* S, int port, double number[TrapezoidWidth]) {
  InputRealPtrsType input = ssGetInputPortRealSignalPtrs(S, port);
  for (int i = 0; i < TrapezoidWidth; ++i) number[i] = *input[i];
}

static void mdlOutputs(SimStruct* S, int_T) {
  ComparisonMethod method = SelectComparison(ssGetIWork(S)[0]);
  if (method == nullptr) {
    ReportError(BlockReporter(S, BlockName), "Unknown comparison method");
    return;
  }
  double a[TrapezoidWidth], b[TrapezoidWidth];
  readNumber(S, 0, a);
  readNumber(S, 1, b);
  method(a, b, ssGetOutputPortRealSignal(S, 0));
}

static void mdlTerminate(SimStruct*) {}

#include "simulink.c"
