/* Trapeze platform stand-in: the SimStruct of a level-2 S-function and its accessors.
 * A block source defines S_FUNCTION_NAME and its mdl* methods, includes this header
 * and ends with #include "simulink.c", which registers the methods. */
#pragma once
#include "mex.h"
#include "tmwtypes.h"

struct SimStruct_tag;
typedef struct SimStruct_tag SimStruct;
typedef const real_T* const* InputRealPtrsType;

#define DYNAMICALLY_SIZED (-1)
#define INHERITED_SAMPLE_TIME (-1.0)

/* dialog parameters */
void ssSetNumSFcnParams(SimStruct* S, int_T count);
int_T ssGetNumSFcnParams(SimStruct* S);
int_T ssGetSFcnParamsCount(SimStruct* S);
const mxArray* ssGetSFcnParam(SimStruct* S, int_T index);

/* ports: the declarations return false when the platform refuses them */
bool ssSetNumInputPorts(SimStruct* S, int_T count);
bool ssSetNumOutputPorts(SimStruct* S, int_T count);
int_T ssGetNumInputPorts(SimStruct* S);
int_T ssGetNumOutputPorts(SimStruct* S);
bool ssSetInputPortWidth(SimStruct* S, int_T port, int_T width);
bool ssSetOutputPortWidth(SimStruct* S, int_T port, int_T width);
void ssSetInputPortDirectFeedThrough(SimStruct* S, int_T port, int_T flag);
int_T ssGetInputPortWidth(SimStruct* S, int_T port);
int_T ssGetOutputPortWidth(SimStruct* S, int_T port);
InputRealPtrsType ssGetInputPortRealSignalPtrs(SimStruct* S, int_T port);
real_T* ssGetOutputPortRealSignal(SimStruct* S, int_T port);

/* sample times, work vectors, options */
void ssSetNumSampleTimes(SimStruct* S, int_T count);
void ssSetSampleTime(SimStruct* S, int_T index, real_T time);
void ssSetOffsetTime(SimStruct* S, int_T index, real_T time);
void ssSetNumRWork(SimStruct* S, int_T count);
void ssSetNumIWork(SimStruct* S, int_T count);
void ssSetNumPWork(SimStruct* S, int_T count);
int_T ssGetNumRWork(SimStruct* S);
int_T ssGetNumIWork(SimStruct* S);
int_T ssGetNumPWork(SimStruct* S);
real_T* ssGetRWork(SimStruct* S);
int_T* ssGetIWork(SimStruct* S);
void** ssGetPWork(SimStruct* S);
void ssSetOptions(SimStruct* S, uint_T options);
real_T ssGetT(SimStruct* S);

/* user data, root, error status */
void* ssGetUserData(SimStruct* S);
void ssSetUserData(SimStruct* S, void* data);
SimStruct* ssGetRootSS(SimStruct* S);
/* The text must stay valid after the method returns: the platform keeps the pointer. */
void ssSetErrorStatus(SimStruct* S, const char* message);
const char* ssGetErrorStatus(SimStruct* S);
