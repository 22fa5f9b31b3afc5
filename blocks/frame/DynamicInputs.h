/* Trapeze block frame: the width callbacks of a block whose inputs are dynamically sized
 * and whose outputs are fixed. A block source includes it once, before simulink.c. */
#pragma once
#include "simstruc.h"

/* Dynamically sized inputs take the width the platform proposes. */
#define MDL_SET_INPUT_PORT_WIDTH
static void mdlSetInputPortWidth(SimStruct* S, int_T port, int_T width) {
  ssSetInputPortWidth(S, port, width);
}

#define MDL_SET_OUTPUT_PORT_WIDTH
static void mdlSetOutputPortWidth(SimStruct*, int_T, int_T) {}
