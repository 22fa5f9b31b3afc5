/* Trapeze block frame. */
#include "BlockFrame.h"

#include <cmath>
#include <cstdio>
#include <limits>

/* The platform keeps the pointer to an error status, so the text must outlive the report. */
static char errorStatus[MessageCapacity];

static void setErrorStatus(void* block, const char* message) {
  std::snprintf(errorStatus, sizeof errorStatus, "%s", message);
  ssSetErrorStatus(static_cast<SimStruct*>(block), errorStatus);
}

Reporter BlockReporter(SimStruct* S, const char* blockName) {
  return Reporter{blockName, setErrorStatus, S};
}

bool HasFailed(SimStruct* S) { return ssGetErrorStatus(S) != nullptr; }

bool IsOwnRoot(SimStruct* S) { return ssGetRootSS(S) == S; }

bool CheckDialog(SimStruct* S, int count, void (*checkParameters)(SimStruct* S)) {
  ssSetNumSFcnParams(S, count);
  if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return false;
  checkParameters(S);
  return !HasFailed(S);
}

bool CheckParameterClasses(SimStruct* S, const char* classes, const Reporter& reporter) {
  for (int i = 0; classes[i] != '\0'; ++i) {
    const mxArray* parameter = ssGetSFcnParam(S, i);
    bool isString = classes[i] == 's';
    if (isString ? mxIsChar(parameter) : mxIsNumeric(parameter)) continue;
    ReportError(reporter, isString ? "Parameter must be a string" : "Parameter must be a number");
    return false;
  }
  return true;
}

int ReadIntegerParameter(SimStruct* S, int index) {
  double value = std::trunc(mxGetScalar(ssGetSFcnParam(S, index)));
  /* a cast of NaN or of a value beyond int is undefined; saturate instead */
  if (std::isnan(value)) return 0;
  if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(value);
}

char* ReadStringParameter(const mxArray* parameter, const Reporter& reporter,
                          const char* allocationText) {
  size_t length = mxGetNumberOfElements(parameter);
  char* text = AllocateArray<char>(length + 1);
  if (text == nullptr) {
    ReportError(reporter, allocationText);
    return nullptr;
  }
  mxGetString(parameter, text, length + 1);
  return text;
}

FILE* OpenFileParameter(const mxArray* parameter, const Reporter& reporter) {
  if (mxGetNumberOfElements(parameter) == 0) return nullptr;
  char* name = ReadStringParameter(parameter, reporter, "Incorrect memory allocation in Initialisation");
  if (name == nullptr) return nullptr;
  FILE* file = OpenDataFile(name);
  ReleaseMemory(name);
  if (file == nullptr) ReportError(reporter, "The file cannot be opened");
  return file;
}

TabReference* ReferenceTableOf(SimStruct* S) {
  return static_cast<TabReference*>(ssGetUserData(ssGetRootSS(S)));
}

void KeepReferenceTable(SimStruct* S, TabReference* table) { ssSetUserData(ssGetRootSS(S), table); }

bool InitBlockPartition(SimStruct* S, Partition& partition, const Reporter& reporter) {
  TabReference* table = ReferenceTableOf(S);
  bool loaded = InitPartition(table, partition, reporter);
  KeepReferenceTable(S, table);
  return loaded;
}

void ReleaseBlockPartition(SimStruct* S, Partition& partition) {
  TabReference* table = ReferenceTableOf(S);
  ReleasePartition(table, partition);
  KeepReferenceTable(S, table);
}

void DeclareSampleTimesAndWork(SimStruct* S, int rwork, int iwork, int pwork) {
  ssSetNumSampleTimes(S, 1);
  ssSetNumRWork(S, rwork);
  ssSetNumIWork(S, iwork);
  ssSetNumPWork(S, pwork);
  ssSetOptions(S, 2);
}

void DeclareInheritedSampleTime(SimStruct* S) {
  ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
  ssSetOffsetTime(S, 0, 0.0);
}

bool DeclareInputPorts(SimStruct* S, const int* widths, int count) {
  if (!ssSetNumInputPorts(S, count)) return false;
  for (int port = 0; port < count; ++port) {
    ssSetInputPortWidth(S, port, widths[port]);
    ssSetInputPortDirectFeedThrough(S, port, 1);
  }
  return true;
}

bool DeclareOutputPort(SimStruct* S, int width) {
  if (!ssSetNumOutputPorts(S, 1)) return false;
  ssSetOutputPortWidth(S, 0, width);
  return true;
}
