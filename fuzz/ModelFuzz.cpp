// Any bytes as a model file, as a JSON argument list or as the overrides of a model's
// blocks: read and released without a fault.
#include <unistd.h>

#include <string>

#include "FuzzSupport.h"
#include "ModelFile.h"

/* A model of every kind of block, written once, whose fields the overrides replace. */
static const std::string& writeOverriddenModel() {
  static const std::string path = "/tmp/trapeze-fuzz-overridden-" + std::to_string(getpid()) + ".json";
  static bool written = false;
  if (written) return path;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return path;
  std::fputs(R"({"steps": 2, "blocks": [{"name": "x", "source": [1, 2]}, {"name": "c", "constant": 1},
    {"name": "k", "gain": 2}, {"name": "s", "sum": "+-"}, {"name": "z", "delay": 0},
    {"name": "g", "sfunction": "Gradex", "parameters": ["p.txt"]}],
    "lines": [["x", "k"], ["k", "s:1"], ["c", "s:2"], ["s", "z"], ["x", "g"]], "record": ["z"]})", file);
  std::fclose(file);
  written = true;
  return path;
}

static void readOverrides(const uint8_t* data, size_t size) {
  CheckedModel model;
  std::string error;
  ReadModelFileWithOverrides(writeOverriddenModel(), std::string(reinterpret_cast<const char*>(data), size), model, error);
  ReleaseModel(model);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  readOverrides(data, size);
  static const std::string path = "/tmp/trapeze-fuzz-model-" + std::to_string(getpid()) + ".json";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  CheckedModel model;
  std::string error;
  ReadModelFile(path, model, error);
  std::remove(path.c_str());
  ReleaseModel(model);
  std::vector<mxArray*> arguments;
  ReadParameterList(std::string(reinterpret_cast<const char*>(data), size), "ChainSet", arguments, error);
  for (mxArray* argument : arguments) mxDestroyArray(argument);
  return 0;
}
