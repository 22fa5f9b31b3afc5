/* Tallyx: the signed sum of trapezoidal fuzzy numbers. A sign list of '+' and '-' gives one
 * input per sign; the output is their sum in interval arithmetic. The signs live in IWork. */
#define S_FUNCTION_NAME Tallyx
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "FuzzyNumbers.h"
#include "InheritedSampleTime.h"

static const char* const BlockName = "Tallyx";

enum TallyxParameter {
  SignListParameter, /* one '+' or '-' per input */
  TallyxParameterCount
};
static_assert(HasParameterSlots(TabTallyxDialog, {{"signs", SignListParameter}}, TallyxParameterCount));

/* Reads the sign list into `text` (SignListCapacity characters and a zero, zero-filled);
 * its length, or -1 after reporting a list too long for the buffer. */
static int readSignList(SimStruct* S, char (&text)[SignListCapacity + 1], const Reporter& reporter) {
  const mxArray* parameter = ssGetSFcnParam(S, SignListParameter);
  size_t length = mxGetNumberOfElements(parameter);
  if (length > size_t(SignListCapacity)) {
    ReportError(reporter, "The sign list is limited to 79 characters");
    return -1;
  }
  mxGetString(parameter, text, sizeof text);
  return int(length);
}

/* Scans the sign list, storing the signs into `signs` (up to `capacity`) when given;
 * the number of signs, or -1 after reporting. */
static int scanSignList(SimStruct* S, int* signs, int capacity) {
  Reporter reporter = BlockReporter(S, BlockName);
  char text[SignListCapacity + 1] = {};
  int length = readSignList(S, text, reporter);
  int count = 0;
  if (length < 0 || !ScanSigns(text, size_t(length), signs, capacity, &count, reporter)) return -1;
  return count;
}

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  CheckParameterClasses(S, TabTallyxDialog, BlockReporter(S, BlockName));
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, TallyxParameterCount, mdlCheckParameters)) return;
  int count = scanSignList(S, nullptr, 0);
  if (count < 0) return;
  int widths[SignListCapacity]; /* a list of at most 79 characters holds at most 79 signs */
  for (int k = 0; k < count; ++k) widths[k] = TrapezoidWidth;
  if (DeclareInputPorts(S, widths, count) && DeclareOutputPort(S, TrapezoidWidth))
    DeclareSampleTimesAndWork(S, 0, count, 0);
}

#define MDL_START
static void mdlStart(SimStruct* S) { scanSignList(S, ssGetIWork(S), ssGetNumIWork(S)); }

static void mdlOutputs(SimStruct* S, int_T) {
  double sum[TrapezoidWidth] = {0.0, 0.0, 0.0, 0.0};
  const int* signs = ssGetIWork(S);
  for (int k = 0; k < ssGetNumIWork(S); ++k) {
    InputRealPtrsType input = ssGetInputPortRealSignalPtrs(S, k);
    const double number[TrapezoidWidth] = {*input[0], *input[1], *input[2], *input[3]};
    AccumulateSigned(sum, signs[k], number);
  }
  real_T* output = ssGetOutputPortRealSignal(S, 0);
  for (int i = 0; i < TrapezoidWidth; ++i) output[i] = sum[i];
}

static void mdlTerminate(SimStruct*) {}

#include "simulink.c"
