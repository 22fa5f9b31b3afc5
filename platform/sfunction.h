/* Trapeze platform stand-in: the method table through which the host drives a block.
 * A block library's mexFunction fills it when handed a registration request. */
#pragma once
#include "simstruc.h"

struct SFunctionMethods {
  void (*initializeSizes)(SimStruct* S);
  void (*checkParameters)(SimStruct* S);                         /* none when not defined */
  void (*setInputPortWidth)(SimStruct* S, int_T port, int_T width); /* none when not defined */
  void (*setOutputPortWidth)(SimStruct* S, int_T port, int_T width);
  void (*initializeSampleTimes)(SimStruct* S);
  void (*start)(SimStruct* S);                                   /* none when not defined */
  void (*outputs)(SimStruct* S, int_T tid);
  void (*terminate)(SimStruct* S);
};

/* A registration request is an array only the host creates; it carries the table to fill. */
mxArray* mxCreateRegistrationRequest(SFunctionMethods* methods);
SFunctionMethods* mxGetRegistrationRequest(const mxArray* array); /* none for any other array */
