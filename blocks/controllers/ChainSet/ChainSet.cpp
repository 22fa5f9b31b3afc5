/* ChainSet: a whole Mamdani controller in one block. N crisp inputs, each fuzzified with its
 * own partition file, a Mamdani rule base over their grades, and the aggregated conclusion
 * defuzzified into one crisp output. */
#define S_FUNCTION_NAME ChainSet
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "ControllerBlock.h"

static const char* const BlockName = "ChainSet";

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  if (!CheckParameterClasses(S, "ssnnnsnn", reporter)) return;
  ssSetUserData(S, CreateControllerProject(S, MamdaniController, reporter));
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, 8, mdlCheckParameters)) return;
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

/* Parameters 3 to 5 are the operator codes, 7 the method and 8 the number of points. */
#define MDL_START
static void mdlStart(SimStruct* S) {
  Controller* project = ProjectOf(S);
  if (project == nullptr) return;
  ControllerSettings settings{ReadIntegerParameter(S, 2), ReadIntegerParameter(S, 3), ReadIntegerParameter(S, 4),
                              mxGetScalar(ssGetSFcnParam(S, 6)), mxGetScalar(ssGetSFcnParam(S, 7))};
  StartControllerProject(S, project, settings, BlockReporter(S, BlockName));
}

/* A value the defuzzification cannot give is reported and the output is 0. */
static void mdlOutputs(SimStruct* S, int_T) {
  Controller* project = ProjectOf(S);
  if (project != nullptr && project->ready) OutputController(S, *project, BlockReporter(S, BlockName));
}

static void mdlTerminate(SimStruct* S) { TerminateControllerProject(S); }

#include "simulink.c"
