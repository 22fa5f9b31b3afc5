/* Trapeze platform stand-in: the MEX calls. Console output and command texts go to
 * standard output; an error ends the command by unwinding to the host. */
#include <cstdarg>
#include <cstdio>
#include <map>

#include "standin.h"

static std::map<std::string, MatlabFunction>& matlabFunctions() {
  static std::map<std::string, MatlabFunction> functions;
  return functions;
}

void RegisterMatlabFunction(const std::string& name, MatlabFunction function) {
  matlabFunctions()[name] = std::move(function);
}

int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
  auto found = matlabFunctions().find(name);
  if (found == matlabFunctions().end())
    throw MexError{std::string("Undefined function '") + name + "'"};
  return found->second(nlhs, plhs, nrhs, prhs);
}

int mexEvalString(const char* command) {
  std::printf("%s\n", command);
  return 0;
}

int mexPrintf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int written = std::vprintf(format, arguments);
  va_end(arguments);
  return written;
}

void mexErrMsgTxt(const char* message) { throw MexError{message}; }
