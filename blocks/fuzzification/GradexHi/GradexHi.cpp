/* GradexHi: fuzzification of a fuzzy number by overlap. A TrapezoidSignal (p, q, r, s) in,
 * its SymbolicSignal over the partition named in the dialog out: per term the height of the
 * highest point the number and the term share, then the partition's ReferenceIndex. */
#define S_FUNCTION_NAME GradexHi
#define S_FUNCTION_LEVEL 2

#include "BlockDialogs.h"
#include "FuzzyNumberGrades.h"

static const char* const BlockName = "GradexHi";
static constexpr const BlockDialog& Dialog = TabGradexHiDialog;
static constexpr int InputWidth = 4; /* p, q, r, s */

/* The overlap grade of the number in each term. */
static const double* gradeInput(const double* input, Partition& partition) {
  return FuzzifyTrapezoid(input, partition, OverlapGrade);
}

#include "FuzzificationBlock.h"
#include "simulink.c"
