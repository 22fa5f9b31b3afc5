/* trapeze: the host that runs Trapeze models and commands with the platform stand-in.
 *   trapeze run MODEL.json [-o OUT.csv] [--plot FILE.png|FILE.svg]   simulate a model
 *   trapeze sizes NAME 'PARAMS-JSON'      size one block as its own root
 *   trapeze call NAME 'ARGS-JSON'         run one command
 *   trapeze help [COMMAND]                the texts of Help.cpp */
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ControllerCommands.h"
#include "ExportC.h"
#include "Help.h"
#include "OutputTargets.h"
#include "Plot.h"
#include "Signals.h"
#include "Simulation.h"
#include "StepAllocations.h"
#include "TopicHelp.h"
#include "TuneCommand.h"
#include "NearestNames.h"
#include "ViewCommands.h"
#include "standin.h"

static int usageError(const std::string& text) {
  std::fprintf(stderr, "trapeze: %s\n", text.c_str());
  PrintShortUsage(stderr);
  return ExitModelError;
}

static std::string noCommand(const std::string& name) {
  return "no command '" + name + "'" + DidYouMean(name, CommandNames());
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

/* help [COMMAND], or COMMAND --help: the overview or one command's text. */
static int helpCommand(const std::vector<std::string>& words) {
  if (words.size() == 1) {
    PrintUsage(stdout);
    return ExitSuccess;
  }
  if (words.size() != 2) return usageError("help: takes one command, block or model");
  if (words[1] == "model") return PrintModelHelp(stdout), ExitSuccess;
  if (const CommandHelp* command = FindCommandHelp(words[1].c_str())) return PrintCommandHelp(stdout, *command), ExitSuccess;
  if (const BlockDialog* dialog = FindBlockDialogAnyCase(words[1])) return PrintBlockHelp(stdout, *dialog), ExitSuccess;
  std::vector<std::string> topics = CommandNames();
  topics.push_back("model");
  for (const BlockDialog* dialog : TabBlockDialog) topics.push_back(dialog->block);
  return usageError("help: no command or block '" + words[1] + "'" + DidYouMean(words[1], topics));
}

static bool isHelpOption(const std::string& word) { return word == "--help" || word == "-h"; }

/* --path=DIR and the like as two words, for the options before the command. */
static std::vector<std::string> splitGlobalOptionValues(std::vector<std::string> words) {
  for (size_t at = 0; at < words.size() && words[at].rfind("-", 0) == 0; ++at) {
    if (words[at] == "--path" || words[at] == "--fail-allocation") {
      ++at; /* its value, whatever it reads */
      continue;
    }
    for (std::string option : {"--path", "--fail-allocation"})
      if (words[at].rfind(option + "=", 0) == 0) {
        words.insert(words.begin() + long(at) + 1, words[at].substr(option.size() + 1));
        words[at] = option;
        ++at;
      }
  }
  return words;
}

/* COMMAND ... --help: a help option among a command's words, before any "--". */
static bool asksForHelp(const std::vector<std::string>& words) {
  for (size_t at = 1; at < words.size() && words[at] != "--"; ++at)
    if (isHelpOption(words[at])) return true;
  return false;
}

static bool readAllocationFailure(const std::string& text, DeliverableShelf& shelf) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon + 1 == text.size() || text[colon + 1] == '-') return false;
  long count = 0;
  const char* end = text.data() + text.size();
  auto [stop, status] = std::from_chars(text.data() + colon + 1, end, count);
  if (status != std::errc() || stop != end || count < 0) return false;
  shelf.allocationFailures[text.substr(0, colon)] = count;
  return true;
}

struct RunArguments {
  std::string model;
  std::string out = "-"; /* the CSV file, absolute; "-" for standard output */
  std::string plot;      /* the picture, absolute; none when empty */
};

/* Output names are made absolute here, against the current folder. */
static bool readRunArguments(const std::vector<std::string>& words, RunArguments& arguments) {
  arguments.model = words[1];
  for (size_t at = 2; at < words.size(); at += 2) {
    if (at + 1 >= words.size() || words[at + 1].empty()) return false;
    if (words[at] == "-o") arguments.out = AbsoluteOutputPath(words[at + 1]);
    else if (words[at] == "--plot") arguments.plot = std::filesystem::absolute(words[at + 1]).string();
    else return false;
  }
  return true;
}

/* Draws the run's picture unless the run was cut short; the exit code after it. */
static int drawRun(Recording& recording, const RunArguments& arguments, const RunEnd& end, int code) {
  if (end.signal != 0 || end.readerGone || recording.rowCount == 0) return code;
  std::string error;
  std::string title = arguments.model == "-" ? "standard input" : std::filesystem::path(arguments.model).filename().string();
  if (PlotRecording(recording, title, arguments.plot, error) || CaughtStopSignal() != 0) /* the run's line says it */
    return code;
  return SayProblem(error, code == ExitSuccess ? ExitBlockError : ExitCode(code));
}

/* Reads the model and checks where it writes before any block runs; false after saying why. */
static bool prepareRun(const RunArguments& arguments, CheckedModel& model, Recording& recording) {
  std::string error;
  bool ready = ReadModelFile(arguments.model, model, error) &&
               CheckOutputTargets(model, arguments.out, arguments.plot, error) &&
               (arguments.plot.empty() || OpenRecording(recording, error));
  if (!ready) SayHostMessage(error);
  return ready;
}

static int runCommand(const std::vector<std::string>& words, DeliverableShelf& shelf, bool countSteps) {
  RunArguments arguments;
  if (!readRunArguments(words, arguments)) return SayVerbUsage("run", "-o and --plot take a file name");
  CheckedModel model;
  Recording recording;
  CatchStopSignals();
  int code = ExitModelError;
  RunEnd end;
  if (prepareRun(arguments, model, recording)) {
    if (arguments.out == "-") SetConsoleStream(stderr); /* block texts stay out of the CSV */
    StepWatch watch = StepAllocationWatch();
    RunOptions options{arguments.out, arguments.plot.empty() ? nullptr : &recording, isatty(STDERR_FILENO) == 1,
                       countSteps ? &watch : nullptr};
    /* relative data-file names in the parameters are relative to the model's folder */
    code = RunModelInItsFolder(model, shelf, options, end);
    if (countSteps) ReportStepAllocations(watch);
    if (!arguments.plot.empty()) code = drawRun(recording, arguments, end, code);
  }
  RemoveRecording(recording);
  ReleaseModel(model);
  if (end.signal == 0) end.signal = CaughtStopSignal();
  if (end.signal != 0) SayHostMessage(arguments.model + ": " + DescribeStop(end.signal));
  if (end.signal != 0) EndBySignal(end.signal);
  if (end.readerGone) EndBySignal(SIGPIPE); /* as the closed pipe would have ended it */
  return code;
}

/* Runs the command words[0], its words in the order its reader takes (operands, then options). */
static int dispatch(const std::vector<std::string>& words, DeliverableShelf& shelf, bool countSteps) {
  const std::string& verb = words[0];
  if (verb == "run") return runCommand(words, shelf, countSteps);
  if (verb == "sizes") return PrintBlockSizes(words[1], words[2], shelf);
  if (verb == "call") return CallCommand(words[1], words[2], shelf);
  if (verb == "import") return ImportFisCommand(words);
  if (verb == "export") return ExportFisCommand(words);
  if (verb == "eval") return EvalCommand(words);
  if (verb == "export-c") return ExportCCommand(words);
  if (verb == "surface") return SurfaceCommand(words);
  if (verb == "explain") return ExplainCommand(words);
  if (verb == "plot") return PlotCommand(words);
  if (verb == "tune") return TuneCommand(words, shelf);
  if (verb == "design") return DesignCommand(words, shelf);
  if (verb == "fit") return FitCommand(words);
  return CheckCommand(words);
}

/* Standard output written to the end; a reader gone ends the process as a closed pipe does. */
static int finishStandardOutput(int code) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
  if (errno == EPIPE) EndBySignal(SIGPIPE);
  return SayProblem(std::string("standard output: cannot write: ") + std::strerror(errno),
                    code == ExitSuccess ? ExitBlockError : ExitCode(code));
}

int main(int argc, char** argv) {
  std::vector<std::string> words = splitGlobalOptionValues({argv + 1, argv + argc});
  RegisterComputeFunction(); /* the MATLAB function the blocks and commands call */
  IgnoreClosedPipes();
  DeliverableShelf shelf;
  size_t at = 0;
  bool countSteps = false;
  for (; at < words.size() && (words[at].rfind("--", 0) == 0 || words[at] == "-h"); ++at) {
    if (isHelpOption(words[at])) return finishStandardOutput(helpCommand({"help"}));
    if (words[at] == "--version") {
      PrintVersion(stdout);
      return finishStandardOutput(ExitSuccess);
    }
    if (words[at] == "--count-step-allocations") {
      if (!CanCountStepAllocations()) return usageError("--count-step-allocations is not available in this build");
      countSteps = true;
      continue;
    }
    if (words[at] != "--path" && words[at] != "--fail-allocation") return usageError("unknown option " + words[at]);
    if (at + 1 >= words.size() || words[at + 1].empty()) return usageError(words[at] + " needs a value");
    const std::string& value = words[++at];
    if (words[at - 1] == "--path") shelf.folders.push_back(std::filesystem::absolute(value).string());
    else if (!readAllocationFailure(value, shelf))
      return usageError("--fail-allocation takes NAME:N, N a count of allocations, not " + value);
  }
  if (std::string own = findOwnDeliverables(); !own.empty()) shelf.folders.push_back(own);
  words.erase(words.begin(), words.begin() + at);
  if (words.empty()) return usageError("no command");
  if (words[0] == "help") return finishStandardOutput(helpCommand(words));
  const CommandHelp* verb = FindCommandHelp(words[0].c_str());
  if (verb == nullptr) return usageError(noCommand(words[0]));
  if (asksForHelp(words)) return finishStandardOutput(helpCommand({"help", words[0]}));
  if (std::string problem; !ArrangeVerbWords(*verb, words, problem)) return SayVerbUsage(*verb, problem);
  int code = dispatch(words, shelf, countSteps);
  UnloadDeliverables(shelf);
  /* a verb stopped by a signal has said so and removed what it made */
  if (int signal = CaughtStopSignal(); signal != 0) EndBySignal(signal);
  return finishStandardOutput(code);
}
