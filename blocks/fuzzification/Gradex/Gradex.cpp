/* Gradex: the crisp fuzzification block. One crisp value in, its SymbolicSignal over the
 * partition named in the dialog out: a grade per term, then the partition's ReferenceIndex. */
#define S_FUNCTION_NAME Gradex
#define S_FUNCTION_LEVEL 2

#include "BlockDialogs.h"
#include "Partition.h"

static const char* const BlockName = "Gradex";
static constexpr const BlockDialog& Dialog = TabGradexDialog;
static constexpr int InputWidth = 1; /* the crisp value x */

/* The grade of x in each term. */
static const double* gradeInput(const double* input, Partition& partition) {
  return Fuzzify(input[0], partition);
}

#include "FuzzificationBlock.h"
#include "simulink.c"
