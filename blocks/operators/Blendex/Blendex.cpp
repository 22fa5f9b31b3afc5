/* Blendex: N scalar grades combined by an operator written in MATLAB. At every step the
 * inputs become the assignment text u=[...], which goes with the operator text to the
 * MATLAB function ComputeFunction; the first element of its result is the output.
 * The operator text lives in PWork. */
#define S_FUNCTION_NAME Blendex
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "FuzzyNumbers.h"
#include "InheritedSampleTime.h"

static const char* const BlockName = "Blendex";

enum BlendexParameter {
  InputCountParameter,   /* N, truncated toward zero, at least 2 */
  OperatorTextParameter, /* the operator, as ComputeFunction takes it */
  BlendexParameterCount
};
static_assert(HasParameterSlots(TabBlendexDialog, {{"inputs", InputCountParameter}, {"operator", OperatorTextParameter}},
                                BlendexParameterCount));

/* Number of inputs: the count parameter truncated toward zero, at least 2. */
static int inputCount(SimStruct* S) {
  int count = ReadIntegerParameter(S, InputCountParameter);
  return count < 2 ? 2 : count;
}

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  CheckParameterClasses(S, TabBlendexDialog, BlockReporter(S, BlockName));
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, BlendexParameterCount, mdlCheckParameters)) return;
  if (DeclareScalarInputs(S, inputCount(S)) && DeclareOutputPort(S, 1)) DeclareSampleTimesAndWork(S, 0, 0, 1);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  const mxArray* text = ssGetSFcnParam(S, OperatorTextParameter);
  if (mxGetNumberOfElements(text) == 0) {
    ReportError(reporter, "The string must not be null");
    return;
  }
  ssGetPWork(S)[0] = CopyArrayText(text, reporter, "Incorrect memory allocation in Initialisation");
}

/* Writes the inputs as u=[...]; false after reporting the limit an input does not fit. */
static bool writeAssignment(SimStruct* S, AssignmentText& assignment) {
  int count = ssGetNumInputPorts(S);
  BeginAssignment(assignment);
  for (int port = 0; port < count; ++port) {
    AssignmentFit fit = AppendAssignmentValue(assignment, *ssGetInputPortRealSignalPtrs(S, port)[0], port + 1 == count);
    if (fit == AssignmentFit::Appended) continue;
    Reporter reporter = BlockReporter(S, BlockName);
    if (fit == AssignmentFit::NumberTooLong)
      ReportFormatted(reporter, "Input %d does not fit the %zu characters of one formatted number", port + 1,
                      NumberTextCapacity - 1);
    else
      ReportFormatted(reporter, "The inputs do not fit the %zu characters of the assignment text", AssignmentCapacity - 1);
    return false;
  }
  return true;
}

/* Has ComputeFunction evaluate the operator; its result, or none after reporting. */
static mxArray* computeOperator(SimStruct* S, const char* assignment, const char* operatorText) {
  mxArray* arguments[2] = {mxCreateString(assignment), mxCreateString(operatorText)};
  mxArray* result = nullptr;
  int status = mexCallMATLAB(1, &result, 2, arguments, "ComputeFunction");
  mxDestroyArray(arguments[0]);
  mxDestroyArray(arguments[1]);
  Reporter reporter = BlockReporter(S, BlockName);
  if (status != 0) {
    mxDestroyArray(result);
    ReportFormatted(reporter, "ComputeFunction failed for the operator \"%s\"", operatorText);
    return nullptr;
  }
  if (result != nullptr && mxIsDouble(result) && mxGetNumberOfElements(result) > 0) return result;
  mxDestroyArray(result);
  ReportFormatted(reporter, "ComputeFunction did not return a number for the operator \"%s\"", operatorText);
  return nullptr;
}

static void mdlOutputs(SimStruct* S, int_T) {
  const char* operatorText = static_cast<const char*>(ssGetPWork(S)[0]);
  AssignmentText assignment;
  if (operatorText == nullptr || !writeAssignment(S, assignment)) return;
  mxArray* result = computeOperator(S, assignment.text, operatorText);
  if (result == nullptr) return;
  ssGetOutputPortRealSignal(S, 0)[0] = mxGetPr(result)[0];
  mxDestroyArray(result);
}

/* A run that stopped before this block's start may have given it no work vector yet. */
static void mdlTerminate(SimStruct* S) {
  void** pwork = ssGetPWork(S);
  if (ssGetNumPWork(S) < 1 || pwork == nullptr) return;
  ReleaseMemory(pwork[0]);
  pwork[0] = nullptr;
}

#include "simulink.c"
