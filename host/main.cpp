/* trapeze: the host that runs Trapeze models and commands with the platform stand-in.
 *   trapeze run MODEL.json [-o OUT.csv] [--plot FILE.png|FILE.svg]   simulate a model
 *   trapeze sizes NAME 'PARAMS-JSON'      size one block as its own root
 *   trapeze call NAME 'ARGS-JSON'         run one command
 *   trapeze help [COMMAND]                the texts of Help.cpp */
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Help.h"
#include "Plot.h"
#include "Simulation.h"
#include "standin.h"

static int usageError(const std::string& text) {
  std::fprintf(stderr, "trapeze: %s\n", text.c_str());
  PrintUsage(stderr);
  return ExitModelError;
}

/* The deliverables beside the running program: the build's deliverables folder when it
 * runs from its build, lib/trapeze under its prefix otherwise, so a copied tree works;
 * empty when the program's own place is unknown. */
static std::string findOwnDeliverables() {
  std::error_code failed;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return ""; /* no /proc mounted? */
  std::filesystem::path built = program.parent_path() / TRAPEZE_BUILD_DELIVERABLES;
  if (std::filesystem::is_directory(built, failed)) return built.string();
  return (program.parent_path() / TRAPEZE_INSTALLED_DELIVERABLES).lexically_normal().string();
}

/* Done when what was printed reached standard output (not so on a full disk). */
static int finishPrinting() { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? ExitSuccess : ExitBlockError; }

/* help [COMMAND], or COMMAND --help: the overview or one command's text. */
static int helpCommand(const std::vector<std::string>& words) {
  if (words.size() == 1) {
    PrintUsage(stdout);
    return finishPrinting();
  }
  const CommandHelp* command = words.size() == 2 ? FindCommandHelp(words[1].c_str()) : nullptr;
  if (command == nullptr) return usageError("help: " + (words.size() == 2 ? "no command '" + words[1] + "'" : "takes one command"));
  PrintCommandHelp(stdout, *command);
  return finishPrinting();
}

static bool isHelpOption(const std::string& word) { return word == "--help" || word == "-h"; }

static bool readAllocationFailure(const std::string& text, DeliverableShelf& shelf) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon + 1 >= text.size() ||
      text.find_first_not_of("0123456789", colon + 1) != std::string::npos)
    return false;
  shelf.allocationFailures[text.substr(0, colon)] = std::stol(text.substr(colon + 1));
  return true;
}

struct RunArguments {
  std::string model;
  std::string out;  /* the CSV file; standard output when empty */
  std::string plot; /* the picture, absolute; none when empty */
};

static bool readRunArguments(const std::vector<std::string>& words, RunArguments& arguments) {
  arguments.model = words[1];
  for (size_t at = 2; at < words.size(); at += 2) {
    if (at + 1 >= words.size()) return false;
    if (words[at] == "-o") arguments.out = words[at + 1];
    else if (words[at] == "--plot" && IsPlotFile(words[at + 1]))
      arguments.plot = std::filesystem::absolute(words[at + 1]).string();
    else return false;
  }
  return true;
}

static int runCommand(const std::vector<std::string>& words, DeliverableShelf& shelf, bool countSteps) {
  RunArguments arguments;
  if (!readRunArguments(words, arguments)) return usageError("run takes MODEL.json [-o OUT.csv] [--plot FILE.png|FILE.svg]");
  ModelPlan model;
  std::string error;
  if (!ReadModelFile(arguments.model, model, error)) {
    ReleaseModel(model);
    std::fprintf(stderr, "trapeze: %s\n", error.c_str());
    return ExitModelError;
  }
  if (arguments.out == "-") arguments.out.clear();
  FILE* out = arguments.out.empty() ? stdout : std::fopen(arguments.out.c_str(), "w");
  if (out == nullptr) {
    ReleaseModel(model);
    return usageError("cannot write " + arguments.out);
  }
  Recording recording;
  StepWatch watch = StepAllocationWatch();
  RunOptions options{out, arguments.plot.empty() ? nullptr : &recording, isatty(STDERR_FILENO) == 1,
                     countSteps ? &watch : nullptr};
  /* relative data-file names in the parameters are relative to the model's folder */
  int code = chdir(model.folder.c_str()) == 0 ? RunModel(model, shelf, options) : usageError("cannot enter " + model.folder);
  if (out != stdout) std::fclose(out);
  if (countSteps) ReportStepAllocations(watch);
  if (!arguments.plot.empty() && !recording.rows.empty() &&
      !PlotRecording(recording, arguments.model == "-" ? "standard input" : std::filesystem::path(arguments.model).filename().string(),
                     arguments.plot, error)) {
    std::fprintf(stderr, "trapeze: %s\n", error.c_str());
    code = code == ExitSuccess ? ExitModelError : code;
  }
  ReleaseModel(model);
  return code;
}

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  RegisterComputeFunction(); /* the MATLAB function the blocks and commands call */
  DeliverableShelf shelf;
  size_t at = 0;
  bool countSteps = false;
  for (; at < words.size() && (words[at].rfind("--", 0) == 0 || words[at] == "-h"); ++at) {
    if (isHelpOption(words[at])) return helpCommand({"help"});
    if (words[at] == "--version") {
      PrintVersion(stdout);
      return finishPrinting();
    }
    if (words[at] == "--count-step-allocations") {
      if (!CanCountStepAllocations()) return usageError("--count-step-allocations is not available in this build");
      countSteps = true;
      continue;
    }
    if (at + 1 >= words.size()) return usageError(words[at] + " needs a value");
    if (words[at] == "--path") shelf.folders.push_back(words[++at]);
    else if (words[at] != "--fail-allocation" || !readAllocationFailure(words[++at], shelf))
      return usageError("unknown option " + words[at]);
  }
  if (std::string own = findOwnDeliverables(); !own.empty()) shelf.folders.push_back(own);
  words.erase(words.begin(), words.begin() + at);
  if (words.empty()) return usageError("no command");
  if (words.size() == 2 && isHelpOption(words[1])) words = {"help", words[0]};
  int code;
  if (words[0] == "help") code = helpCommand(words);
  else if (words[0] == "run" && words.size() >= 2) code = runCommand(words, shelf, countSteps);
  else if (words[0] == "sizes" && words.size() == 3) code = PrintBlockSizes(words[1], words[2], shelf);
  else if (words[0] == "call" && words.size() == 3) code = CallCommand(words[1], words[2], shelf);
  else code = usageError("unknown command or wrong arguments");
  UnloadDeliverables(shelf);
  return code;
}
