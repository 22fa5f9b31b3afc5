// Any bytes as a .fis file: read by the grammar, mapped onto controller files and written
// as their texts, without a fault; whatever is mapped is also written back as .fis.
#include <string>

#include "FisExport.h"
#include "FisImport.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  FisSystem system;
  FisProblem problem;
  ExchangeController plan;
  ImportReport report;
  if (!ReadFisSystem(text, system, problem) || !ImportFisSystem(system, ImportOptions{}, plan, report, problem)) return 0;
  std::vector<WrittenFile> files = WriteControllerFiles(plan, "fuzz");
  ExchangeController one{plan.inputs, {plan.outputs[0]}};
  std::string fis, error;
  std::vector<std::string> warnings;
  WriteFisText(one, fis, warnings, error);
  return 0;
}
