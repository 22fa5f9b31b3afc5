/* Trapeze platform stand-in: the S-function entry, included at the end of a block source.
 * It exports mexFunction, which hands the block's methods to the host on request. */
#include "sfunction.h"

#define SFUNCTION_TEXT_OF(name) #name
#define SFUNCTION_TEXT(name) SFUNCTION_TEXT_OF(name)

extern "C" __attribute__((visibility("default"))) void mexFunction(int, mxArray*[], int nrhs,
                                                                   const mxArray* prhs[]) {
  SFunctionMethods* methods = nrhs == 1 ? mxGetRegistrationRequest(prhs[0]) : nullptr;
  if (methods == nullptr) mexErrMsgTxt("[" SFUNCTION_TEXT(S_FUNCTION_NAME) "] : This block is an S-function\n");
  *methods = SFunctionMethods{};
  methods->initializeSizes = mdlInitializeSizes;
#if defined(MDL_CHECK_PARAMETERS)
  methods->checkParameters = mdlCheckParameters;
#endif
#if defined(MDL_SET_INPUT_PORT_WIDTH)
  methods->setInputPortWidth = mdlSetInputPortWidth;
#endif
#if defined(MDL_SET_OUTPUT_PORT_WIDTH)
  methods->setOutputPortWidth = mdlSetOutputPortWidth;
#endif
  methods->initializeSampleTimes = mdlInitializeSampleTimes;
#if defined(MDL_START)
  methods->start = mdlStart;
#endif
  methods->outputs = mdlOutputs;
  methods->terminate = mdlTerminate;
}
