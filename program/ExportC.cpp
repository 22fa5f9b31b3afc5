/* trapeze host: export-c. The block's controller is started from its dialog as the block
 * starts it, and its tables are written out as C. */
#include "CommandLine.h"
#include "ExportC.h"

#include <filesystem>

#include "CCode.h"
#include "CodeTables.h"
#include "FileSet.h"
#include "ModelController.h"
#include "OutputTargets.h"
#include "SinglePrecision.h"

namespace {

// Writes one controller block of a model as a C header and source pair. ExportCCommand reads the
// words and the model, then exportFromModel finds and starts the block, exportController has both
// texts generated in memory and writeCode puts them on disk. Generation comes first, so a block
// that cannot be expressed as C leaves no file behind. The started block is closed and the model
// released whether or not the export succeeds. GenerateBlockCode needs a block that has already
// been started, since it reads the controller's tables.
struct ExportArguments {
  std::string model, block, prefix, folder;
  bool single = false;
};

int say(const std::string& why, ExitCode code) { return SayProblem("export-c: " + why, code); }

int unusable(const std::string& why) { return say(why, ExitModelError); }

bool readArguments(const std::vector<std::string>& words, ExportArguments& arguments, std::string& error) {
  std::vector<std::string> positional;
  // words[0] is the verb, so reading starts at 1. An -o or --name as the last word has no value
  // and falls through to the unknown-option message. A lone "-" is refused there too, because it
  // begins with a dash.
  for (size_t at = 1; at < words.size(); ++at) {
    const std::string& word = words[at];
    if (word == "--float") arguments.single = true;
    else if ((word == "--name" || word == "-o") && at + 1 < words.size()) (word == "-o" ? arguments.folder : arguments.prefix) = words[++at];
    else if (word.rfind("-", 0) == 0) return error = "unknown option or option without its value: " + word, false;
    else positional.push_back(word);
  }
  if (positional.size() != 2 || arguments.folder.empty())
    return error = "takes MODEL.json BLOCK and -o DIR", false;
  if (arguments.folder == "-") return error = "-o takes a folder: the two files cannot go to standard output", false;
  arguments.model = positional[0];
  arguments.block = positional[1];
  // The default has to be set before the two checks below, so that a block name unfit for C or for
  // a header file is refused like a given prefix, and the message points to --name.
  if (arguments.prefix.empty()) arguments.prefix = arguments.block;
  if (!IsCodePrefix(arguments.prefix))
    return error = "\"" + arguments.prefix + "\" cannot start C names (a letter, then letters, digits or _, at most 40); give --name PREFIX", false;
  if (IsStandardHeaderName(arguments.prefix))
    return error = "\"" + arguments.prefix + "\" would write " + arguments.prefix + ".h, which hides the standard C header <" +
                   arguments.prefix + ".h>; give --name PREFIX", false;
  return true;
}

/* Writes both files into the folder, made when missing, or neither; neither may be an input
 * of the model. The host's exit code. */
int writeCode(const ExportArguments& arguments, const CheckedModel& model, const GeneratedCode& code) {
  std::filesystem::path folder = std::filesystem::absolute(arguments.folder);
  std::filesystem::path header = folder / (arguments.prefix + ".h"), source = folder / (arguments.prefix + ".c");
  std::string error;
  /* a folder still to be made holds no input */
  bool made = std::filesystem::is_directory(folder);
  // Both targets are checked before either is written, so a clash on the .c file also keeps the .h
  // file from appearing.
  if (made && (!CheckOutputTargets(model, header.string(), "", error) || !CheckOutputTargets(model, source.string(), "", error)))
    return say(error, ExitModelError);
  // The input list stays empty because CheckOutputTargets has already compared the targets with
  // the model's inputs; the last value lets the folder be made.
  FileSetOutcome outcome = WriteFileSet(FileSet{{{header.string(), code.header}, {source.string(), code.source}}, {}, true}, error);
  if (outcome == FileSetOutcome::Written) return ExitSuccess;
  return say(error, outcome == FileSetOutcome::Refused ? ExitModelError : ExitBlockError);
}

/* The tables of a started controller block, written out. */
int exportController(const ExportArguments& arguments, const CheckedModel& model, const ModelController& block) {
  GeneratedCode code;
  std::string error;
  if (!GenerateBlockCode(block, arguments.prefix, arguments.single, arguments.model, code, error)) return unusable(error);
  return writeCode(arguments, model, code);
}

/* Starts the block's controller as the block starts (its messages if it cannot) and exports it. */
int exportFromModel(const ExportArguments& arguments, const CheckedModel& model) {
  ModelController block;
  // Has no value until StartControllerBlock sets it, and is read below only when that call returns
  // false.
  ExitCode code;
  if (!FindControllerBlock(model, arguments.block, "export-c", block)) return ExitModelError;
  int exported = StartControllerBlock(model, "export-c", block, &code) ? exportController(arguments, model, block) : code;
  // Reached after a failed start as well as after an export; only a block that was not found
  // returns earlier.
  CloseControllerBlock(block);
  return exported;
}

}  // namespace

bool GenerateBlockCode(const ModelController& block, const std::string& prefix, bool singlePrecision, const std::string& model,
                       GeneratedCode& code, std::string& error) {
  const Controller& controller = block.controller;
  const BlockEntry& entry = *block.entry;
  // These pointers lead into block.inputNames, and the records below keep the array itself by
  // pointer. The list must therefore be complete before names.data() is taken, as a later
  // push_back could move it, and must live until the tables are made.
  std::vector<const char*> names;
  for (const std::string& name : block.inputNames) names.push_back(name.c_str());
  ControllerRecords records{controller.kind == MamdaniController, controller.inputCount, controller.partitions,
                            names.data(), &controller.mamdani, &controller.defuzzifier, &controller.sugeno};
  CodeTables tables;
  if (!TabulateController(records, tables, error)) return error = entry.place + ": " + error, false;
  // Only the file name of the model goes into the banner: models/tank.json gives tank.json, so the
  // generated text does not change with the folder the command is run from. The empty last field
  // is the precision note, filled in below for single precision alone.
  CodeOptions options{prefix, singlePrecision,
                      entry.sfunction + " block \"" + entry.name + "\" of " + std::filesystem::path(model).filename().string(), ""};
  if (singlePrecision) options.precisionNote = DescribePrecision(MeasureSinglePrecision(tables));
  code = WriteControllerCode(tables, options);
  return true;
}

int ExportCCommand(const std::vector<std::string>& words) {
  ExportArguments arguments;
  std::string error;
  if (!readArguments(words, arguments, error)) return SayVerbUsage("export-c", error);
  CheckedModel model;
  int code = ReadModelFile(arguments.model, model, error) ? exportFromModel(arguments, model) : unusable(error);
  ReleaseModel(model);
  return code;
}
