/* trapeze host: the count of heap allocations each block makes in its mdlOutputs, for the
 * test option --count-step-allocations. The host's own malloc, calloc and realloc count
 * while a block's outputs run, leaving out the platform calls the block makes. */
#pragma once
#include "Simulation.h"

/* False in a build whose allocator belongs to the sanitizers, where nothing is counted. */
bool CanCountStepAllocations();

/* A watch that counts allocations. */
StepWatch StepAllocationWatch();

/* Prints "trapeze: allocations in mdlOutputs of NAME: N" for every block on standard error. */
void ReportStepAllocations(const StepWatch& watch);
