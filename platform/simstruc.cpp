/* Trapeze platform stand-in: the SimStruct accessors. */
#include "standin.h"

// Keeps what a block declares about its parameters, ports, sample times and work vectors in the
// SimStruct, and gives it back the signals, storage and time held there. Order matters: setting a
// port count creates the entries that the width and feedthrough setters then fill, and setting a
// sample time count does the same for times and offsets. Work vector counts are only noted until
// AllocateWorkVectors creates the storage.
void ssSetNumSFcnParams(SimStruct* S, int_T count) { S->declaredParameterCount = count; }

int_T ssGetNumSFcnParams(SimStruct* S) { return S->declaredParameterCount; }

// Counts the parameters actually supplied, which can differ from the number the block declared.
int_T ssGetSFcnParamsCount(SimStruct* S) { return int_T(S->parameters.size()); }

const mxArray* ssGetSFcnParam(SimStruct* S, int_T index) {
  return index >= 0 && index < ssGetSFcnParamsCount(S) ? S->parameters[index] : nullptr;
}

/* More ports than this are refused, as a platform refuses what it cannot hold. */
static const int_T MaxPortCount = 1 << 16;

/* A refused count is noted for the host, which names it rather than the ports missing. */
static bool isPortCount(SimStruct* S, int_T count, const char* kind) {
  // Zero ports is a valid declaration; 65536 is accepted, while -1 and 65537 are refused.
  if (count >= 0 && count <= MaxPortCount) return true;
  S->refusal = "declares " + std::to_string(count) + " " + kind + " ports, at most " + std::to_string(MaxPortCount);
  return false;
}

bool ssSetNumInputPorts(SimStruct* S, int_T count) {
  if (!isPortCount(S, count, "input")) return false;
  // Replaces all entries, so declaring the count again resets widths and feedthrough to 0. A
  // refused count returns earlier and leaves the previous ports as they were.
  S->inputs.assign(count, InputPortData{});
  // Tells a block that declared zero ports from one that declared none at all, as both have an
  // empty list.
  S->inputPortsDeclared = true;
  return true;
}

bool ssSetNumOutputPorts(SimStruct* S, int_T count) {
  if (!isPortCount(S, count, "output")) return false;
  S->outputs.assign(count, OutputPortData{});
  S->outputPortsDeclared = true;
  return true;
}

int_T ssGetNumInputPorts(SimStruct* S) { return int_T(S->inputs.size()); }

int_T ssGetNumOutputPorts(SimStruct* S) { return int_T(S->outputs.size()); }

// Also checks sample time indexes. With a count of 2, indexes 0 and 1 pass, -1 and 2 do not.
static bool isPort(int_T port, size_t count) { return port >= 0 && size_t(port) < count; }

bool ssSetInputPortWidth(SimStruct* S, int_T port, int_T width) {
  if (!isPort(port, S->inputs.size())) return false;
  // Only the number is stored, including DYNAMICALLY_SIZED (-1); the port's signal pointers are
  // not resized here.
  S->inputs[port].width = width;
  return true;
}

bool ssSetOutputPortWidth(SimStruct* S, int_T port, int_T width) {
  if (!isPort(port, S->outputs.size())) return false;
  S->outputs[port].width = width;
  return true;
}

void ssSetInputPortDirectFeedThrough(SimStruct* S, int_T port, int_T flag) {
  if (isPort(port, S->inputs.size())) S->inputs[port].directFeedThrough = flag;
}

// Gives 0 for a port that does not exist, and -1 for one whose width is still dynamic.
int_T ssGetInputPortWidth(SimStruct* S, int_T port) {
  return isPort(port, S->inputs.size()) ? S->inputs[port].width : 0;
}

int_T ssGetOutputPortWidth(SimStruct* S, int_T port) {
  return isPort(port, S->outputs.size()) ? S->outputs[port].width : 0;
}

// The port must exist, as the index is not checked. The result holds one pointer per element, so
// element i is read as *pointers[i].
InputRealPtrsType ssGetInputPortRealSignalPtrs(SimStruct* S, int_T port) {
  return S->inputs[port].signals.data();
}

real_T* ssGetOutputPortRealSignal(SimStruct* S, int_T port) { return S->outputs[port].buffer.data(); }

void ssSetNumSampleTimes(SimStruct* S, int_T count) {
  S->sampleTimeCount = count;
  // The count is kept as given, but a negative one yields empty lists, since assign would take it
  // as a huge size.
  S->sampleTimes.assign(count > 0 ? count : 0, 0.0);
  S->offsetTimes.assign(count > 0 ? count : 0, 0.0);
}

void ssSetSampleTime(SimStruct* S, int_T index, real_T time) {
  if (isPort(index, S->sampleTimes.size())) S->sampleTimes[index] = time;
}

void ssSetOffsetTime(SimStruct* S, int_T index, real_T time) {
  if (isPort(index, S->offsetTimes.size())) S->offsetTimes[index] = time;
}

void ssSetNumRWork(SimStruct* S, int_T count) { S->rworkCount = count; }
void ssSetNumIWork(SimStruct* S, int_T count) { S->iworkCount = count; }
void ssSetNumPWork(SimStruct* S, int_T count) { S->pworkCount = count; }
int_T ssGetNumRWork(SimStruct* S) { return S->rworkCount; }
int_T ssGetNumIWork(SimStruct* S) { return S->iworkCount; }
int_T ssGetNumPWork(SimStruct* S) { return S->pworkCount; }
real_T* ssGetRWork(SimStruct* S) { return S->rwork.data(); }
int_T* ssGetIWork(SimStruct* S) { return S->iwork.data(); }
void** ssGetPWork(SimStruct* S) { return S->pwork.data(); }

// Sizes the storage from the noted counts and clears it to zeros and null pointers. Calling it
// again wipes the contents and may move the storage, so pointers obtained earlier from the work
// vector getters must not be kept across it.
void AllocateWorkVectors(SimStruct* S) {
  S->rwork.assign(S->rworkCount > 0 ? S->rworkCount : 0, 0.0);
  S->iwork.assign(S->iworkCount > 0 ? S->iworkCount : 0, 0);
  S->pwork.assign(S->pworkCount > 0 ? S->pworkCount : 0, nullptr);
}

void ssSetOptions(SimStruct* S, uint_T options) { S->options = options; }

real_T ssGetT(SimStruct* S) { return S->time; }

void* ssGetUserData(SimStruct* S) { return S->userData; }

void ssSetUserData(SimStruct* S, void* data) { S->userData = data; }

// A null root means the block is its own root, so callers get a usable SimStruct either way.
SimStruct* ssGetRootSS(SimStruct* S) { return S->root != nullptr ? S->root : S; }

void ssSetErrorStatus(SimStruct* S, const char* message) { S->errorStatus = message; }

const char* ssGetErrorStatus(SimStruct* S) { return S->errorStatus; }
