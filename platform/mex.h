/* Trapeze platform stand-in: the MEX calls a command or block makes of MATLAB.
 * mexErrMsgTxt ends the running command and does not return. */
#pragma once
#include "matrix.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

/* Calls a MATLAB function; 0 on success, with new arrays in plhs. */
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name);
/* Runs a MATLAB command text; 0 on success. */
int mexEvalString(const char* command);
int mexPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void mexErrMsgTxt(const char* message);
