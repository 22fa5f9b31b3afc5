/* Trapeze platform stand-in: the MEX calls. Console output and command texts go to the
 * console stream, standard output unless the host chose another; an error ends the command
 * by unwinding to the host. */
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <map>

#include "standin.h"

static thread_local std::string currentFolder; /* empty: the process's current folder */

void SetCurrentFolder(const std::string& folder) { currentFolder = folder; }

const std::string& CurrentFolder() { return currentFolder; }

/* pwd: MATLAB's current folder as a char array; 1 when the process's cannot be named. */
static int printWorkingDirectory(int nlhs, mxArray* plhs[], int nrhs, mxArray*[]) {
  if (nlhs > 1 || nrhs != 0) return 1;
  std::string folder = currentFolder;
  if (folder.empty()) {
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return 1;
    folder = here;
  }
  if (nlhs == 1) plhs[0] = mxCreateString(folder.c_str());
  return 0;
}

/* The MATLAB functions the stand-in provides natively; the host registers the rest. */
static std::map<std::string, MatlabFunction>& matlabFunctions() {
  static std::map<std::string, MatlabFunction> functions = {{"pwd", printWorkingDirectory}};
  return functions;
}

void RegisterMatlabFunction(const std::string& name, MatlabFunction function) {
  matlabFunctions()[name] = std::move(function);
}

/* A failure, an unknown function included, is a nonzero status with no results, so that
 * the caller still destroys its arguments and reports in its own way. */
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
  PlatformCall platform; /* what the MATLAB function allocates is the platform's */
  for (int i = 0; i < nlhs; ++i) plhs[i] = nullptr;
  auto found = matlabFunctions().find(name);
  if (found == matlabFunctions().end()) return 1;
  int status = found->second(nlhs, plhs, nrhs, prhs);
  for (int i = 0; status != 0 && i < nlhs; ++i) {
    mxDestroyArray(plhs[i]); /* a failed call hands back nothing */
    plhs[i] = nullptr;
  }
  return status;
}

static FILE* console = nullptr; /* standard output unless the host chose another */

void SetConsoleStream(FILE* stream) { console = stream; }

static FILE* consoleStream() { return console != nullptr ? console : stdout; }

int mexEvalString(const char* command) {
  std::fprintf(consoleStream(), "%s\n", command);
  return 0;
}

int mexPrintf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int written = std::vfprintf(consoleStream(), format, arguments);
  va_end(arguments);
  return written;
}

void mexErrMsgTxt(const char* message) { throw MexError{message}; }
