/* ChainSet: a whole Mamdani controller in one block. N crisp inputs, each fuzzified with its
 * own partition file, a Mamdani rule base over their grades, and the aggregated conclusion
 * defuzzified into one crisp output. A value the defuzzification cannot give is reported and
 * the output is 0. */
#define S_FUNCTION_NAME ChainSet
#define S_FUNCTION_LEVEL 2

#include "Controller.h"

static const char* const BlockName = "ChainSet";
static constexpr ControllerKind Kind = MamdaniController;

#include "ControllerBlock.h"
#include "simulink.c"
