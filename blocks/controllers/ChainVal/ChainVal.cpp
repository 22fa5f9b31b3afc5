/* ChainVal: a whole Sugeno controller in one block. N crisp inputs, each fuzzified with its
 * own partition file, and a Sugeno rule base whose activation-weighted average of numeric
 * conclusions is the one crisp output. With no rule active the output keeps its value and
 * the message ends the run. */
#define S_FUNCTION_NAME ChainVal
#define S_FUNCTION_LEVEL 2

#include "Controller.h"

static const char* const BlockName = "ChainVal";
static constexpr ControllerKind Kind = SugenoController;

#include "ControllerBlock.h"
#include "simulink.c"
