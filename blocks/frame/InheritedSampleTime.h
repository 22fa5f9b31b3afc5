/* Trapeze block frame: the sample-time callback every block shares: one sample time,
 * inherited from what feeds the block, with offset 0. A block source includes it once. */
#pragma once
#include "BlockFrame.h"

static void mdlInitializeSampleTimes(SimStruct* S) { DeclareInheritedSampleTime(S); }
