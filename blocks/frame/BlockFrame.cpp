/* Trapeze block frame. */
#include "BlockFrame.h"

// Reporter carries its target as an untyped pointer, so the cast undoes the SimStruct* that
// BlockReporter stored. The platform keeps the message pointer rather than a copy, so the text
// must outlive the call.
static void setErrorStatus(void* block, const char* message) {
  ssSetErrorStatus(static_cast<SimStruct*>(block), message);
}

Reporter BlockReporter(SimStruct* S, const char* blockName) {
  return Reporter{blockName, setErrorStatus, S};
}

bool HasFailed(SimStruct* S) { return ssGetErrorStatus(S) != nullptr; }

bool IsOwnRoot(SimStruct* S) { return ssGetRootSS(S) == S; }

bool CheckDialog(SimStruct* S, int count, void (*checkParameters)(SimStruct* S)) {
  ssSetNumSFcnParams(S, count);
  // The count declared just above is what this compares with the dialog's. On a mismatch the check
  // never runs, so it cannot index a parameter that the dialog lacks.
  if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return false;
  checkParameters(S);
  // The check returns nothing, so the error status is its only sign of failure. An empty file name
  // leaves no Project and no error, which is why callers still test the Project for null.
  return !HasFailed(S);
}

bool CheckLeadingClasses(SimStruct* S, const BlockDialog& dialog, int count, const Reporter& reporter) {
  for (int i = 0; i < count; ++i) {
    const mxArray* parameter = ssGetSFcnParam(S, i);
    bool isString = dialog.parameters[i].kind == ParameterClass::Text;
    // Every kind other than Text must be numeric, and the platform does not count logical or char
    // arrays as numeric.
    if (isString ? mxIsChar(parameter) : mxIsNumeric(parameter)) continue;
    ReportError(reporter, isString ? "Parameter must be a string" : "Parameter must be a number");
    return false;
  }
  return true;
}

bool CheckParameterClasses(SimStruct* S, const BlockDialog& dialog, const Reporter& reporter) {
  return CheckLeadingClasses(S, dialog, dialog.parameterCount, reporter);
}

double ReadNumberParameter(SimStruct* S, int index) { return mxGetScalar(ssGetSFcnParam(S, index)); }

int ReadIntegerParameter(SimStruct* S, int index) { return TruncateCode(ReadNumberParameter(S, index)); }

TabReference* ReferenceTableOf(SimStruct* S) {
  return static_cast<TabReference*>(ssGetUserData(ssGetRootSS(S)));
}

void KeepReferenceTable(SimStruct* S, TabReference* table) { ssSetUserData(ssGetRootSS(S), table); }

bool InitBlockPartition(SimStruct* S, Partition& partition, const Reporter& reporter) {
  TabReference* table = ReferenceTableOf(S);
  bool loaded = InitPartition(table, partition, reporter);
  // Stored back even when loading failed, so the root keeps whatever table head the call left in
  // the local pointer.
  KeepReferenceTable(S, table);
  return loaded;
}

bool AcceptSymbolicInput(SimStruct* S, int port, int* index, const Reporter& reporter) {
  // With width 4, elements 0 to 2 are grades and element 3 is the ReferenceIndex.
  int width = ssGetInputPortWidth(S, port);
  /* the last element is there when the width is 1 or more */
  double last = width > 0 ? *ssGetInputPortRealSignalPtrs(S, port)[width - 1] : 0.0;
  return AcceptSymbolicSignal(ReferenceTableOf(S), last, width, port, index, reporter);
}

void DeclareSampleTimesAndWork(SimStruct* S, int rwork, int iwork, int pwork) {
  ssSetNumSampleTimes(S, 1);
  ssSetNumRWork(S, rwork);
  ssSetNumIWork(S, iwork);
  ssSetNumPWork(S, pwork);
  ssSetOptions(S, BlockOptions);
}

void DeclareInheritedSampleTime(SimStruct* S) {
  ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
  ssSetOffsetTime(S, 0, 0.0);
}

/* Declares `count` input ports, port k of width widthOf(k, context), all with direct
 * feed-through; false when the platform refuses the ports. */
static bool declareInputs(SimStruct* S, int count, int (*widthOf)(int port, const void* context),
                          const void* context) {
  // The port count must be accepted first, since the width and feed-through calls below address
  // ports by index.
  if (!ssSetNumInputPorts(S, count)) return false;
  for (int port = 0; port < count; ++port) {
    ssSetInputPortWidth(S, port, widthOf(port, context));
    ssSetInputPortDirectFeedThrough(S, port, DirectFeedThrough);
  }
  return true;
}

static int listedWidth(int port, const void* widths) { return static_cast<const int*>(widths)[port]; }

bool DeclareInputPorts(SimStruct* S, const int* widths, int count) {
  return declareInputs(S, count, listedWidth, widths);
}

static int scalarWidth(int, const void*) { return 1; }

bool DeclareScalarInputs(SimStruct* S, int count) { return declareInputs(S, count, scalarWidth, nullptr); }

/* The ports before `dynamicCount` are dynamically sized, the one after them takes `extraWidth`. */
struct DynamicInputs {
  int dynamicCount;
  int extraWidth;
};

// With dynamicCount 3 and extraWidth 4, ports 0 to 2 are dynamically sized and port 3 has width 4.
static int dynamicOrExtraWidth(int port, const void* context) {
  const auto* inputs = static_cast<const DynamicInputs*>(context);
  return port < inputs->dynamicCount ? DYNAMICALLY_SIZED : inputs->extraWidth;
}

bool DeclareDynamicInputs(SimStruct* S, int count, int extraWidth) {
  DynamicInputs inputs{count, extraWidth};
  // A negative extraWidth adds no port, so its value is never used as a width, while 0 still adds
  // one. Passing the address of a local is enough because declareInputs uses the context only
  // during the call.
  return declareInputs(S, count + (extraWidth >= 0 ? 1 : 0), dynamicOrExtraWidth, &inputs);
}

bool DeclareOutputPort(SimStruct* S, int width) {
  if (!ssSetNumOutputPorts(S, 1)) return false;
  ssSetOutputPortWidth(S, 0, width);
  return true;
}
