// Any bytes as a model file or as a JSON argument list: read and released without a fault.
#include <unistd.h>

#include <string>

#include "FuzzSupport.h"
#include "ModelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/trapeze-fuzz-model-" + std::to_string(getpid()) + ".json";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  ModelPlan model;
  std::string error;
  ReadModelFile(path, model, error);
  std::remove(path.c_str());
  ReleaseModel(model);
  std::vector<mxArray*> arguments;
  ReadParameterList(std::string(reinterpret_cast<const char*>(data), size), arguments, error);
  for (mxArray* argument : arguments) mxDestroyArray(argument);
  return 0;
}
