/* Trapeze platform stand-in, host side: what the trapeze host and the tests see of the
 * platform's inside. Blocks and commands never include this header. */
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sfunction.h"

struct mxArray_tag {
  enum Kind { Double, Char, Registration } kind = Double;
  size_t rows = 0;
  size_t columns = 0;
  std::vector<double> values;         /* column-major, rows x columns */
  std::string text;                   /* a char row */
  SFunctionMethods* methods = nullptr; /* a registration request */
};

struct InputPortData {
  int_T width = 0;
  int_T directFeedThrough = 0;
  std::vector<const real_T*> signals; /* one pointer per element, set by the host */
};

struct OutputPortData {
  int_T width = 0;
  std::vector<real_T> buffer; /* keeps its values between steps */
};

struct SimStruct_tag {
  std::string name;
  SimStruct* root = nullptr; /* the model's root; the block itself when it is its own root */
  std::vector<const mxArray*> parameters;
  int_T declaredParameterCount = 0;
  bool inputPortsDeclared = false;
  bool outputPortsDeclared = false;
  std::vector<InputPortData> inputs;
  std::vector<OutputPortData> outputs;
  int_T sampleTimeCount = 0;
  std::vector<real_T> sampleTimes;
  std::vector<real_T> offsetTimes;
  int_T rworkCount = 0, iworkCount = 0, pworkCount = 0;
  std::vector<real_T> rwork;
  std::vector<int_T> iwork;
  std::vector<void*> pwork;
  uint_T options = 0;
  real_T time = 0.0;
  void* userData = nullptr;
  const char* errorStatus = nullptr;
  std::string refusal; /* a declaration the platform refused, for the host's message */
};

/* Raised by mexErrMsgTxt; the host catches it at the call of a command. */
struct MexError {
  std::string message;
};

/* Where mexPrintf and mexEvalString write: standard output unless the host says otherwise
 * (standard error while a run's CSV goes to standard output). */
void SetConsoleStream(FILE* stream);

/* A MATLAB function that the stand-in provides natively to mexCallMATLAB. */
using MatlabFunction = std::function<int(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[])>;
void RegisterMatlabFunction(const std::string& name, MatlabFunction function);

/* Registers the stand-in's native ComputeFunction (a MATLAB subset, compiled once per text);
 * the host calls it at start. */
void RegisterComputeFunction();

/* How many texts ComputeFunction has compiled on this thread. */
long ComputeFunctionCompilations();

/* Allocates the work vectors that sizing declared; called once before mdlStart. */
void AllocateWorkVectors(SimStruct* S);

/* The folder where the platform takes the relative file names of the blocks on this thread:
 * MATLAB's current folder, which `pwd` gives a block through mexCallMATLAB. Each thread has
 * its own, so that runs on several threads at once never see one another's; empty, the
 * process's current folder, as when nothing sets one. The host sets it for a run. */
void SetCurrentFolder(const std::string& folder);
const std::string& CurrentFolder();

/* Depth of stand-in calls under way on this thread whose allocations are the platform's, not
 * those of the block that made the call: the host's count of step allocations leaves them out. */
extern thread_local int PlatformCallDepth;

struct PlatformCall {
  PlatformCall() { ++PlatformCallDepth; }
  ~PlatformCall() { --PlatformCallDepth; }
  PlatformCall(const PlatformCall&) = delete;
};
