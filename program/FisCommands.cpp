/* trapeze host: import and export of .fis files. */
#include <filesystem>
#include <iostream>
#include <sstream>

#include "CommandLine.h"
#include "ControllerCommands.h"
#include "DialogValues.h"
#include "FileSet.h"
#include "OutputFile.h"
#include "OutputTargets.h"
#include "ControllerFormats.h"
#include "FisExport.h"
#include "FisImport.h"
#include "ShapeFit.h"

namespace {

// Carries controllers between model files and the exchange formats, in both directions. On import
// the text is read whole, the chosen format turns it into an ExchangeController plan, and the
// files made from that plan are stored as one set. On export FindControllerFiles collects file
// paths and codes from the block's dialog, ReadControllerDialog builds the plan from them, and the
// format writes it as text. Both commands settle the format before they read any input, and the
// plan is the only thing that passes between the model side and the format side.
std::string lineOf(int line) { return line > 0 ? "line " + std::to_string(line) + ": " : ""; }

/* The exit code of a file set not written: 2 for a target refused before anything was
 * written, 1 for a write that failed. */
ExitCode sayNotWritten(const std::string& verb, FileSetOutcome outcome, const std::string& error) {
  return SayProblem(verb + ": " + error, outcome == FileSetOutcome::Refused ? ExitModelError : ExitBlockError);
}

/* A whole number of sampling points from 2 to a million. */
bool readPoints(const std::string& text, double& points) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "100x" and "1e3" fail on *end. Empty
  // text needs its own test, since end then already stands on the terminator. A number too large
  // for long comes back as the largest long and fails the upper bound.
  if (text.empty() || *end != '\0' || value < 2 || value > 1000000) return false;
  points = double(value);
  return true;
}

// The exit codes SayProblem returns are dropped here, so an import with warnings or approximations
// still succeeds.
void printReport(const std::string& place, const ImportReport& report) {
  for (const std::string& note : report.notes) SayProblem(place + ": note: " + note, ExitSuccess);
  for (const std::string& warning : report.warnings) SayProblem(place + ": warning: " + warning, ExitSuccess);
  for (const std::string& line : report.approximations) SayProblem(place + ": " + line, ExitSuccess);
}

/* The text of a controller file, or of standard input for "-", of at most FisFileCapacity
 * bytes; false with `error` saying why. */
bool readControllerText(const std::string& path, std::string& text, std::string& error) {
  if (path != "-") return ReadRegularFile(path, text, error, FisFileCapacity);
  char buffer[1 << 16];
  while (text.size() <= FisFileCapacity && std::cin.read(buffer, sizeof buffer)) text.append(buffer, sizeof buffer);
  // The last, short read makes the loop condition fail although its bytes are in the buffer;
  // gcount tells how many to add. When the loop ended on the capacity instead, gcount still
  // describes a block already appended, so the test keeps it from being added twice.
  if (text.size() <= FisFileCapacity) text.append(buffer, size_t(std::cin.gcount()));
  if (text.size() > FisFileCapacity) return error = "cannot be read: larger than " + std::to_string(FisFileCapacity) + " bytes", false;
  // A short read happens both at the end of input and on a read error; only eof tells the complete
  // text from a broken one.
  return std::cin.eof() || (error = "cannot be read", false);
}

/* Writes every file into the folder, made when missing, or none of them; never over the
 * controller file read. Prints the model's path. */
ExitCode writeFiles(const std::string& folder, const std::vector<WrittenFile>& files, const std::vector<std::string>& inputs) {
  // The files read are handed over as inputs of the set, which is how a target that would
  // overwrite one of them gets refused.
  FileSet set{{}, inputs, true};
  for (const WrittenFile& file : files) set.files.push_back({(std::filesystem::path(folder) / file.name).string(), file.text});
  std::string error;
  FileSetOutcome outcome = WriteFileSet(set, error);
  if (outcome != FileSetOutcome::Written) return sayNotWritten("import", outcome, error + "; nothing written");
  // The last file of the set is taken to be the model, so WriteControllerFiles must keep putting
  // it last and the list must not be empty.
  std::printf("%s\n", set.files.back().path.c_str());
  return ExitSuccess;
}

/* ---- export ---- */

std::vector<std::string> splitNames(const std::string& list) {
  // White space separates the names, so "a.txt b.txt" gives two files, and blanks at either end or
  // in a row add no empty name.
  std::vector<std::string> names;
  std::istringstream words(list);
  for (std::string name; words >> name;) names.push_back(name);
  return names;
}

/* ChainSet's defuzzification file and codes, truncated as the block truncates them. */
bool readMamdaniCodes(const BlockEntry& entry, const CheckedModel& model, ControllerDialog& block) {
  double aggregation, weighting, conjunction, method;
  if (entry.parameters.size() != size_t(TabChainSetDialog.parameterCount) ||
      !ReadDialogText(entry, "defuzzification", block.defuzzFile) || !ReadDialogNumber(entry, "aggregation", aggregation) ||
      !ReadDialogNumber(entry, "weighting", weighting) || !ReadDialogNumber(entry, "conjunction", conjunction) ||
      !ReadDialogNumber(entry, "method", method) || !ReadDialogNumber(entry, "points", block.points))
    return false;
  // The dialog holds the codes as doubles, so they are read into locals first and converted only
  // once every parameter has been read. The method has its own conversion, DefuzzMethodCode.
  block.aggregation = TruncateCode(aggregation), block.weighting = TruncateCode(weighting);
  block.conjunction = TruncateCode(conjunction), block.method = DefuzzMethodCode(method);
  block.defuzzFile = ModelDataPath(model, block.defuzzFile);
  return true;
}

/* The block's files and codes from its dialog parameters; false with a message. */
bool readControllerEntry(const CheckedModel& model, const BlockEntry& entry, ControllerDialog& block, std::string& error) {
  block.name = entry.name;
  std::string list;
  // block.kind must be set before this call: it decides whether only the parameter count is
  // checked, for Sugeno, or the defuzzification file and codes are read as well.
  bool read = ReadDialogText(entry, "partitions", list) && ReadDialogText(entry, "rules", block.ruleFile) &&
              (block.kind == SugenoController ? entry.parameters.size() == size_t(TabChainValDialog.parameterCount)
                                              : readMamdaniCodes(entry, model, block));
  // A partition list of nothing but blanks reads well as text yet names no input, so it is refused
  // with the same message.
  if (!read || splitNames(list).empty()) {
    error = entry.place + ": its parameters are not those of a " + entry.sfunction + " block";
    return false;
  }
  for (const std::string& file : splitNames(list)) {
    // An input is first named after its partition file without folder and extension, as
    // data/speed.txt gives speed. The two lists grow together, so an index means the same input in
    // both.
    block.inputNames.push_back(std::filesystem::path(file).stem().string());
    block.partitionFiles.push_back(ModelDataPath(model, file));
  }
  // The file stems are only a proposal: NameControllerInputs gets them with the model and the
  // block's name, and its answer replaces them.
  block.inputNames = NameControllerInputs(model, entry.name, block.inputNames);
  block.ruleFile = ModelDataPath(model, block.ruleFile);
  return true;
}

} // namespace

bool FindControllerFiles(const CheckedModel& model, const std::string& name, ControllerDialog& block, std::string& error) {
  int index = FindBlock(model, name);
  if (index < 0) {
    error = model.file + ": no block " + name;
    return false;
  }
  const BlockEntry& entry = model.blocks[size_t(index)];
  // FindControllerKind also stores the kind in the block, and readControllerEntry depends on it.
  // Built-in blocks are ruled out first, before their sfunction is looked at.
  if (entry.builtin != nullptr || !FindControllerKind(entry.sfunction.c_str(), &block.kind)) {
    error = entry.place + ": only a ChainSet or ChainVal block is a controller .fis can hold";
    return false;
  }
  return readControllerEntry(model, entry, block, error);
}

namespace {

ExitCode exportBlock(const CheckedModel& model, const std::string& name, const std::string& out, const ControllerFormat& format) {
  ControllerDialog block;
  ExchangeController plan;
  std::string error, text;
  std::vector<std::string> warnings;
  if (!FindControllerFiles(model, name, block, error) || !ReadControllerDialog(block, plan, error))
    return SayProblem("export: " + error, ExitModelError);
  // The whole text exists in memory before the output is touched, so a controller the format
  // cannot hold leaves an existing file as it was.
  if (!format.write(plan, text, warnings, error)) return SayProblem("export: " + name + ": " + error + "; nothing written", ExitModelError);
  for (const std::string& warning : warnings) SayProblem("export: " + name + ": warning: " + warning, ExitSuccess);
  if (!CheckOutputTargets(model, out, "", error)) return SayProblem("export: " + error, ExitModelError);
  // A named file goes through the file set without any folder being made for it; only standard
  // output takes the OutputFile path below.
  if (out != "-") {
    FileSetOutcome outcome = WriteFileSet(FileSet{{{out, text}}, {}, false}, error);
    return outcome == FileSetOutcome::Written ? ExitSuccess : sayNotWritten("export", outcome, error);
  }
  OutputFile file;
  if (!OpenOutputFile(file, out)) return SayProblem("export: " + file.error, ExitModelError);
  file.pending = text;
  // The pending text goes out on closing, so this is where a failed write shows. A reader that
  // stopped early, as head does in a pipe, is not counted as a failure.
  if (!CloseOutputFile(file) && !file.readerGone) return SayProblem("export: " + file.error, ExitBlockError);
  return ExitSuccess;
}

} // namespace

bool ReadVerbOptions(const std::vector<std::string>& words, size_t fixed, const std::vector<std::string>& known,
                     std::vector<std::string>& values) {
  // Each value stands at the index of its option in `known`, which is how callers pick it up: with
  // {"-o", "--format"} the words "--format fis" set values[1] and leave values[0] empty. An option
  // not given and one given as empty text look the same.
  values.assign(known.size(), "");
  if (words.size() < fixed) return false;
  // Everything after the fixed words is taken in pairs of option and value. A repeated option
  // keeps its last value; an unknown name or a missing value fails the whole reading.
  for (size_t at = fixed; at < words.size(); at += 2) {
    size_t option = 0;
    while (option < known.size() && known[option] != words[at]) ++option;
    if (option == known.size() || at + 1 >= words.size()) return false;
    values[option] = words[at + 1];
  }
  return true;
}

/* The format --format names, or the one the path's extension tells; nullptr after saying why. */
const ControllerFormat* chooseFormat(const std::string& verb, const std::string& given, const std::string& path) {
  if (given.empty()) return &FormatOfPath(path);
  const ControllerFormat* format = FindControllerFormat(given);
  if (format == nullptr) SayVerbUsage(verb.c_str(), "--format takes " + ControllerFormatNames() + ", not " + given);
  return format;
}

ExitCode ImportFisCommand(const std::vector<std::string>& given) {
  std::vector<std::string> options; /* -o, --points, --format */
  ImportOptions importOptions;
  std::vector<std::string> words; /* the words less the flag --approximate */
  // The flag has no value, so it must be taken out before ReadVerbOptions, whose reading in pairs
  // would otherwise take the next option for its value.
  for (const std::string& word : given)
    if (word == "--approximate") importOptions.approximate = FitTrapezoid;
    else words.push_back(word);
  if (!ReadVerbOptions(words, 2, {"-o", "--points", "--format"}, options) || options[0].empty() ||
      (!options[1].empty() && !readPoints(options[1], importOptions.points)))
    return SayVerbUsage("import", "takes -o DIR, and --points N a whole number from 2 to 1000000");
  importOptions.pointsGiven = !options[1].empty();
  // Present for certain here: ReadVerbOptions has refused fewer than the two fixed words.
  const std::string& path = words[1];
  const ControllerFormat* format = chooseFormat("import", options[2], path);
  if (format == nullptr) return ExitModelError;
  bool standardInput = path == "-";
  std::string place = standardInput ? "standard input" : path, text, error;
  if (!readControllerText(path, text, error)) return SayProblem("import: " + place + ": " + error, ExitModelError);
  FisProblem problem;
  ExchangeController plan;
  ImportReport report;
  bool refused = false;
  if (!format->import(text, importOptions, plan, report, problem, &refused))
    return SayProblem("import: " + place + ": " + lineOf(problem.line) + problem.text + (refused ? "; nothing written" : ""),
                      ExitModelError);
  printReport("import: " + place, report);
  // The stem names the files to be written; standard input has no file name to take it from, so a
  // fixed one stands in.
  std::string stem = standardInput ? "controller" : std::filesystem::path(path).stem().string();
  return writeFiles(options[0], WriteControllerFiles(plan, stem), standardInput ? std::vector<std::string>{}
                                                                                : std::vector<std::string>{path});
}

ExitCode ExportFisCommand(const std::vector<std::string>& words) {
  std::vector<std::string> options; /* -o, --format */
  if (!ReadVerbOptions(words, 3, {"-o", "--format"}, options)) return SayVerbUsage("export", "-o without its file");
  const ControllerFormat* format = chooseFormat("export", options[1], options[0]);
  if (format == nullptr) return ExitModelError;
  CheckedModel model;
  std::string error;
  // Without -o the text goes to standard output. The format was chosen above from the path as it
  // was typed.
  std::string out = AbsoluteOutputPath(options[0].empty() ? "-" : options[0]);
  ExitCode code = ReadModelFile(words[1], model, error) ? exportBlock(model, words[2], out, *format)
                                                         : SayProblem(error, ExitModelError);
  ReleaseModel(model);
  return code;
}
