/* GradexLo: fuzzification of a fuzzy number by inclusion. A TrapezoidSignal (p, q, r, s) in,
 * its SymbolicSignal over the partition named in the dialog out: per term how far the values
 * the number allows lie within the term, then the partition's ReferenceIndex. */
#define S_FUNCTION_NAME GradexLo
#define S_FUNCTION_LEVEL 2

#include "BlockDialogs.h"
#include "FuzzyNumberGrades.h"

static const char* const BlockName = "GradexLo";
static constexpr const BlockDialog& Dialog = TabGradexLoDialog;
static constexpr int InputWidth = 4; /* p, q, r, s */

/* The inclusion grade of the number in each term. */
static const double* gradeInput(const double* input, Partition& partition) {
  return FuzzifyTrapezoid(input, partition, InclusionGrade);
}

#include "FuzzificationBlock.h"
#include "simulink.c"
