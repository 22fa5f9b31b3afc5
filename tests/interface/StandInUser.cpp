/* A deliverable that reaches inside the stand-in, past the platform's interface: the
 * interface check must name the call. */
#include "standin.h"

extern "C" void mexFunction(int, mxArray*[], int, const mxArray*[]) { RegisterComputeFunction(); }
