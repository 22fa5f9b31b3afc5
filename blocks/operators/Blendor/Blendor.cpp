/* Blendor: folds one norm or conorm, chosen by the operator code in the dialog, over N
 * scalar grades. It keeps no Project: the code is read again at every step. */
#define S_FUNCTION_NAME Blendor
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "InheritedSampleTime.h"
#include "Operators.h"

static const char* const BlockName = "Blendor";

enum BlendorParameter {
  InputCountParameter,   /* N, truncated toward zero, at least 2 */
  OperatorCodeParameter, /* the norm or conorm, read again at every step */
  BlendorParameterCount
};
static_assert(HasParameterSlots(TabBlendorDialog, {{"inputs", InputCountParameter}, {"operator", OperatorCodeParameter}},
                                BlendorParameterCount));

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  CheckParameterClasses(S, TabBlendorDialog, BlockReporter(S, BlockName));
}

/* N width-1 inputs (a count below 2 gives 2), one output of width 1. */
static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, BlendorParameterCount, mdlCheckParameters)) return;
  int inputCount = ReadIntegerParameter(S, InputCountParameter);
  if (inputCount < 2) inputCount = 2;
  if (DeclareScalarInputs(S, inputCount) && DeclareOutputPort(S, 1)) DeclareSampleTimesAndWork(S, 0, 0, 0);
}

#define MDL_START
static void mdlStart(SimStruct*) {}

/* op(... op(op(x1, x2), x3) ..., xN), the running value first; an unknown code stops the
 * run with this step's output left as it was. */
static void mdlOutputs(SimStruct* S, int_T) {
  FuzzyOperator op = SelectOperator(ReadIntegerParameter(S, OperatorCodeParameter));
  if (op == nullptr) {
    ReportError(BlockReporter(S, BlockName), "Unknown fuzzy operator");
    return;
  }
  double result = *ssGetInputPortRealSignalPtrs(S, 0)[0];
  for (int port = 1; port < ssGetNumInputPorts(S); ++port)
    result = op(result, *ssGetInputPortRealSignalPtrs(S, port)[0]);
  ssGetOutputPortRealSignal(S, 0)[0] = result;
}

static void mdlTerminate(SimStruct*) {}

#include "simulink.c"
