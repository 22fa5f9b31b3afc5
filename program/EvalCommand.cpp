/* trapeze host: one controller block evaluated on every row of an input table, through the
 * core's controller that the ChainSet and ChainVal blocks are thin over: opened from the
 * block's dialog values as the block opens it, so every number is the one `run` computes. */
#include <charconv>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "CommandLine.h"
#include "ModelController.h"
#include "ControllerCommands.h"
#include "OutputFile.h"
#include "OutputTargets.h"

namespace {

struct InputTable {
  std::vector<std::string> columns;
  std::vector<std::vector<double>> rows;
  std::vector<int> lines; /* each row's line in the file */
};

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r"), last = text.find_last_not_of(" \t\r");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) fields.push_back(trimmed(field));
  if (!line.empty() && line.back() == ',') fields.push_back("");
  return fields;
}

/* A field as strtod reads it in the C locale, the whole field. */
bool readValue(const std::string& field, double& value) {
  char* end = nullptr;
  value = std::strtod(field.c_str(), &end);
  return !field.empty() && *end == '\0';
}

bool readRow(const std::string& line, InputTable& table, std::string& error) {
  std::vector<std::string> fields = splitFields(line);
  if (fields.size() != table.columns.size()) {
    error = std::to_string(fields.size()) + " values where the header names " + std::to_string(table.columns.size());
    return false;
  }
  table.rows.emplace_back();
  for (const std::string& field : fields) {
    table.rows.back().push_back(0);
    if (!readValue(field, table.rows.back().back())) {
      error = "'" + field + "' is not a number";
      return false;
    }
  }
  return true;
}

/* Reads the header and every row that is not blank; false with a message and its line. */
bool readTable(std::istream& in, size_t inputs, InputTable& table, std::string& error) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (trimmed(line).empty()) continue;
    if (table.columns.empty()) {
      table.columns = splitFields(line);
      if (table.columns.size() == inputs) continue;
      error = "line " + std::to_string(number) + ": " + std::to_string(table.columns.size()) +
              " columns where the block has " + std::to_string(inputs) + " inputs";
      return false;
    }
    table.lines.push_back(number);
    if (!readRow(line, table, error)) {
      error = "line " + std::to_string(number) + ": " + error;
      return false;
    }
  }
  if (!table.columns.empty()) return true;
  error = "no header row";
  return false;
}

void printMessage(void*, const char* message) { std::fputs(message, stderr); }


struct EvalArguments {
  std::string model, block, inputs, out;
};

bool openTable(const EvalArguments& arguments, size_t inputs, InputTable& table, std::string& error) {
  bool fromStandardInput = arguments.inputs.empty() || arguments.inputs == "-";
  std::ifstream file;
  if (!fromStandardInput) file.open(arguments.inputs);
  if (!fromStandardInput && !file) {
    error = "cannot read " + arguments.inputs;
    return false;
  }
  if (readTable(fromStandardInput ? std::cin : file, inputs, table, error)) return true;
  error = (fromStandardInput ? std::string("standard input") : arguments.inputs) + ": " + error;
  return false;
}

/* Ends a row of the output, written in blocks as a run's CSV is; false once writing failed or
 * the reader went away. */
bool endRow(OutputFile& out, ExitCode& code) {
  if (EndOutputRow(out)) return true;
  if (!out.readerGone) code = SayProblem(out.error, ExitBlockError);
  return false;
}

/* Evaluates every row; the row that fails stops the rest, the rows before it written. */
ExitCode evaluateRows(Controller& controller, const Reporter& reporter, const InputTable& table,
                      const EvalArguments& arguments, OutputFile& out) {
  ExitCode code = ExitSuccess;
  for (const std::string& column : table.columns) out.pending += column + ",";
  out.pending += arguments.block + "\n";
  double output = 0.0;
  for (size_t r = 0; r < table.rows.size() && endRow(out, code); ++r) {
    if (!EvaluateController(controller, table.rows[r].data(), &output, reporter))
      return SayProblem("eval: " + arguments.block + " failed on row " + std::to_string(r + 1) + " (line " +
                     std::to_string(table.lines[r]) + " of the input table)",
                 ExitBlockError);
    for (double value : table.rows[r]) out.pending += ExactNumber(value) + ",";
    out.pending += ExactNumber(output) + "\n";
  }
  if (code == ExitSuccess && !CloseOutputFile(out) && !out.readerGone) code = SayProblem(out.error, ExitBlockError);
  return code;
}

/* The output may be neither the model, nor a file its blocks read, nor the input table. */
bool checkTargets(const ModelPlan& model, const EvalArguments& arguments, std::string& error) {
  if (!CheckOutputTargets(model, arguments.out, "", error)) return false;
  std::error_code failure;
  if (arguments.inputs.empty() || arguments.inputs == "-" || arguments.out == "-" ||
      !std::filesystem::equivalent(arguments.inputs, arguments.out, failure))
    return true;
  error = arguments.out + ": the output would overwrite the input table";
  return false;
}

ExitCode startAndEvaluate(const ModelPlan& model, const EvalArguments& arguments, ModelController& block) {
  ExitCode code;
  if (!StartControllerBlock(model, "eval", block, &code)) return code;
  Controller& controller = block.controller;
  Reporter reporter{block.entry->sfunction.c_str(), printMessage, nullptr};
  InputTable rows;
  OutputFile out;
  std::string error;
  if (!openTable(arguments, size_t(controller.inputCount), rows, error)) code = SayProblem("eval: " + error, ExitModelError);
  else if (!OpenOutputFile(out, arguments.out)) code = SayProblem("eval: " + out.error, ExitModelError);
  else code = evaluateRows(controller, reporter, rows, arguments, out);
  CloseOutputFile(out);
  CloseControllerBlock(block);
  return code;
}

ExitCode evaluateBlock(const ModelPlan& model, const EvalArguments& arguments) {
  ModelController block;
  if (!FindControllerBlock(model, arguments.block, "eval", block)) return ExitModelError;
  std::string error;
  if (!checkTargets(model, arguments, error)) return SayProblem("eval: " + error, ExitModelError);
  return startAndEvaluate(model, arguments, block);
}

} // namespace

ExitCode EvalCommand(const std::vector<std::string>& words) {
  std::vector<std::string> options; /* -i, -o */
  if (!ReadVerbOptions(words, 3, {"-i", "-o"}, options))
    return SayVerbUsage("eval", "an option without its value");
  EvalArguments arguments{words[1], words[2], options[0], AbsoluteOutputPath(options[1].empty() ? "-" : options[1])};
  ModelPlan model;
  std::string error;
  ExitCode code = ReadModelFile(arguments.model, model, error) ? evaluateBlock(model, arguments) : SayProblem(error, ExitModelError);
  ReleaseModel(model);
  return code;
}
