/* trapeze: the host that runs Trapeze models and commands with the platform stand-in.
 *   trapeze run MODEL.json [-o OUT.csv]   simulate a model
 *   trapeze sizes NAME 'PARAMS-JSON'      size one block as its own root
 *   trapeze call NAME 'ARGS-JSON'         run one command */
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Simulation.h"

static const char* const Usage =
    "usage: trapeze [--path DIR]... [--fail-allocation NAME:N]... COMMAND\n"
    "  run MODEL.json [-o OUT.csv]   simulate a model; CSV on standard output or OUT.csv\n"
    "  sizes NAME 'PARAMS-JSON'      size one block as its own root; its sizes as JSON\n"
    "  call NAME 'ARGS-JSON'         run one command with its arguments\n"
    "  --help                        this text\n"
    "Deliverables are found in the folders given with --path, then in the build's own.\n"
    "--fail-allocation NAME:N lets N allocations of the deliverable NAME succeed and\n"
    "refuses the next (for tests of the allocation failures).\n"
    "Exit codes: 0 done, 1 a block or command reported an error, 2 unusable model or arguments.\n";

static int usageError(const std::string& text) {
  std::fprintf(stderr, "trapeze: %s\n%s", text.c_str(), Usage);
  return ExitModelError;
}

static bool readAllocationFailure(const std::string& text, DeliverableShelf& shelf) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon + 1 >= text.size() ||
      text.find_first_not_of("0123456789", colon + 1) != std::string::npos)
    return false;
  shelf.allocationFailures[text.substr(0, colon)] = std::stol(text.substr(colon + 1));
  return true;
}

static int runCommand(std::vector<std::string>& words, DeliverableShelf& shelf) {
  std::string modelPath = words[1], outPath;
  if (words.size() == 4 && words[2] == "-o") outPath = words[3];
  else if (words.size() != 2) return usageError("run takes MODEL.json [-o OUT.csv]");
  ModelSpec model;
  std::string error;
  if (!ReadModelFile(modelPath, model, error)) {
    ReleaseModel(model);
    std::fprintf(stderr, "trapeze: %s\n", error.c_str());
    return ExitModelError;
  }
  FILE* out = outPath.empty() ? stdout : std::fopen(outPath.c_str(), "w");
  if (out == nullptr) {
    ReleaseModel(model);
    return usageError("cannot write " + outPath);
  }
  /* relative data-file names in the parameters are relative to the model's folder */
  int code = chdir(model.folder.c_str()) == 0 ? RunModel(model, shelf, out) : usageError("cannot enter " + model.folder);
  if (out != stdout) std::fclose(out);
  ReleaseModel(model);
  return code;
}

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  DeliverableShelf shelf;
  size_t at = 0;
  for (; at < words.size() && words[at].rfind("--", 0) == 0; ++at) {
    if (words[at] == "--help") return std::printf("%s", Usage) < 0;
    if (at + 1 >= words.size()) return usageError(words[at] + " needs a value");
    if (words[at] == "--path") shelf.folders.push_back(words[++at]);
    else if (words[at] != "--fail-allocation" || !readAllocationFailure(words[++at], shelf))
      return usageError("unknown option " + words[at]);
  }
  shelf.folders.push_back(TRAPEZE_DEFAULT_PATH);
  words.erase(words.begin(), words.begin() + at);
  if (words.empty()) return usageError("no command");
  int code;
  if (words[0] == "run" && words.size() >= 2) code = runCommand(words, shelf);
  else if (words[0] == "sizes" && words.size() == 3) code = PrintBlockSizes(words[1], words[2], shelf);
  else if (words[0] == "call" && words.size() == 3) code = CallCommand(words[1], words[2], shelf);
  else code = usageError("unknown command or wrong arguments");
  UnloadDeliverables(shelf);
  return code;
}
