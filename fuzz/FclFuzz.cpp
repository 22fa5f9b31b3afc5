// Any bytes as an FCL file: read by the grammar and mapped onto controller files without a
// fault; whatever is mapped is written back as FCL and read again.
#include <string>

#include "FclFile.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ExchangeController plan;
  ImportReport report;
  FisProblem problem;
  bool refused;
  if (!ImportFclText(text, ImportOptions{}, plan, report, problem, &refused)) return 0;
  WriteControllerFiles(plan, "fuzz");
  ExchangeController one{plan.inputs, {plan.outputs[0]}};
  std::string fcl, error;
  std::vector<std::string> warnings;
  if (WriteFclText(one, fcl, warnings, error)) ImportFclText(fcl, ImportOptions{}, plan, report, problem, &refused);
  return 0;
}
