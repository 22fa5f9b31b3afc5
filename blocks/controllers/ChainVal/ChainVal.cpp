/* ChainVal: a whole Sugeno controller in one block. N crisp inputs, each fuzzified with its
 * own partition file, and a Sugeno rule base whose activation-weighted average of numeric
 * conclusions is the one crisp output. */
#define S_FUNCTION_NAME ChainVal
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "ControllerBlock.h"

static const char* const BlockName = "ChainVal";

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  if (!CheckParameterClasses(S, "ss", reporter)) return;
  ssSetUserData(S, CreateControllerProject(S, SugenoController, reporter));
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, 2, mdlCheckParameters)) return;
  Controller* project = ProjectOf(S);
  if (project == nullptr) return;
  DeclareControllerPorts(S, *project);
  TabReference* noTable = nullptr; /* an own root's user data is this Project */
  if (IsOwnRoot(S)) ReleaseControllerProject(S, noTable, project);
}

#define MDL_SET_INPUT_PORT_WIDTH
static void mdlSetInputPortWidth(SimStruct* S, int_T port, int_T width) { ssSetInputPortWidth(S, port, width); }

#define MDL_SET_OUTPUT_PORT_WIDTH
static void mdlSetOutputPortWidth(SimStruct*, int_T, int_T) {}

static void mdlInitializeSampleTimes(SimStruct* S) { DeclareInheritedSampleTime(S); }

#define MDL_START
static void mdlStart(SimStruct* S) {
  Controller* project = ProjectOf(S);
  if (project != nullptr) StartControllerProject(S, project, ControllerSettings{}, BlockReporter(S, BlockName));
}

/* With no rule active the output keeps its value and the message ends the run. */
static void mdlOutputs(SimStruct* S, int_T) {
  Controller* project = ProjectOf(S);
  if (project != nullptr && project->ready) OutputController(S, *project, BlockReporter(S, BlockName));
}

static void mdlTerminate(SimStruct* S) { TerminateControllerProject(S); }

#include "simulink.c"
