/* trapeze host: one controller block evaluated on every row of an input table, through the
 * core's controller that the ChainSet and ChainVal blocks are thin over: opened from the
 * block's dialog values as the block opens it, so every number is the one `run` computes.
 * The table streams: a block of rows is read, evaluated and written before the next is
 * read, so that memory does not grow with the rows and a pipe is answered as it gives. */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>

#include "Batch.h"
#include "CommandLine.h"
#include "ControllerCommands.h"
#include "CsvReader.h"
#include "CsvWriter.h"
#include "ModelController.h"
#include "OutputFile.h"
#include "OutputTargets.h"
#include "Signals.h"

namespace {

/* Rows read, evaluated and written at a time: as many as take about BlockSeconds, so that a
 * slow controller still writes rows and sees a stop signal within a fraction of a second. */
constexpr size_t MostBlockRows = 16384;
constexpr double BlockSeconds = 0.05;

/* The rows of the next block, from those of the last and the seconds it took. */
size_t nextBlockRows(size_t rows, double seconds) {
  if (seconds < BlockSeconds / 2 && rows < MostBlockRows) return rows * 2;
  if (seconds > BlockSeconds * 2 && rows > 1) return rows / 2;
  return rows;
}

struct EvalArguments {
  std::string model, block;
  std::string inputs = "-";     /* "-" standard input */
  std::string out = "-";        /* absolute, or "-" */
  bool inOrder = false;         /* --no-header: columns in port order, no header row */
  bool emptyWithoutResult = false; /* --no-result nan */
  int threads = 0;              /* --threads: 0 for one per processor */
};

/* How the evaluation ended, beyond its exit code. */
struct EvalEnd {
  int signal = 0;
  bool readerGone = false;
};

bool stopCaught() { return CaughtStopSignal() != 0; }

void keepMessage(void* context, const char* message) { *static_cast<std::string*>(context) = message; }

/* Whether a row without output is one where no rule fires, evaluated again to learn it and
 * the block's message. */
bool isRuleless(ModelController& block, const double* inputs, std::string& message) {
  Controller& controller = block.controller;
  Reporter keeper{block.entry->sfunction.c_str(), keepMessage, &message};
  double output = 0.0;
  EvaluateController(controller, inputs, &output, keeper);
  std::vector<double> strengths(size_t(CountControllerRules(controller)) + 1);
  ListFiringStrengths(controller, strengths.data());
  for (double strength : strengths)
    if (strength != 0.0 && !std::isnan(strength)) return false;
  return true;
}

/* The columns of the table: by the inputs' names in its header, else in port order. */
bool findColumns(CsvReader& reader, const ModelController& block, bool inOrder, CsvColumns& columns, std::string& error) {
  if (inOrder) {
    columns = TakeCsvColumnsInOrder(reader, block.inputNames);
    return true;
  }
  std::vector<std::string> header;
  if (!ReadCsvHeader(reader, header, error)) return false;
  if (reader.stopped) return true;
  if (header.empty()) return error = "empty, where a header of the inputs' names is expected", false;
  bool numbers = true;
  for (const std::string& name : header) {
    double value;
    numbers = numbers && ReadCsvNumber(name.data(), name.data() + name.size(), value);
  }
  if (numbers)
    return error = "the header is numbers, where the inputs' names are expected; --no-header takes the columns in "
                   "port order",
           false;
  if (FindCsvColumns(header, block.inputNames, columns, error)) return true;
  for (size_t j = block.inputNames.size(); j-- > 0;)
    if (std::find(header.begin(), header.end(), block.inputNames[j]) == header.end())
      error = "the header has no column " + QuoteCsvField(block.inputNames[j]) + ", input " + std::to_string(j + 1) +
              " of " + block.entry->name;
  return false;
}

void writeHeader(const ModelController& block, OutputFile& out) {
  for (const std::string& name : block.inputNames) out.pending += CsvField(name) + ",";
  out.pending += CsvField(block.entry->name) + "\n";
}

/* Whether writing goes on after a write that returned `wrote`; `code` set when it failed. */
bool keepsWriting(bool wrote, const OutputFile& out, ExitCode& code) {
  if (wrote) return true;
  if (!out.readerGone) code = SayProblem("eval: " + out.error, ExitBlockError);
  return false;
}

/* What a block of rows is evaluated with: the batch evaluation of the block's controller,
 * each row's output, and a mark for each row without one. */
struct RowEvaluation {
  BatchEvaluator* batch = nullptr;
  std::vector<double> outputs;
  std::vector<unsigned char> failed;
  /* With no --threads, the rows start on this thread alone, and go to one thread per
   * processor only once the controller is seen to take longer than reading and writing
   * them: for a light controller the pool's hand-offs cost more than they save. */
  bool choosing = false;
  double evaluating = 0, overall = 0; /* seconds, over the rows timed so far */
  size_t timed = 0;
};

/* Rows timed before the evaluation chooses its threads. */
constexpr size_t RowsBeforeChoosing = 4096;

/* Moves the evaluation onto the pool when the controller took most of the time. */
void chooseThreads(ModelController& block, RowEvaluation& evaluation) {
  if (!evaluation.choosing || evaluation.timed < RowsBeforeChoosing) return;
  evaluation.choosing = false;
  if (evaluation.evaluating < evaluation.overall - evaluation.evaluating) return;
  if (BatchEvaluator* pooled = OpenBatchEvaluator(block.controller, BatchOptions{0})) {
    CloseBatchEvaluator(evaluation.batch);
    evaluation.batch = pooled;
  }
}

/* The rows of one block: evaluated, then written in order up to a row that fails, which ends
 * the evaluation after the block's message; false when that or writing ends it. */
bool evaluateBlock(ModelController& block, const EvalArguments& arguments, const CsvRows& rows, long rowsBefore,
                   RowEvaluation& evaluation, OutputFile& out, ExitCode& code) {
  size_t width = size_t(block.controller.inputCount);
  std::vector<double> row(width + 1);
  evaluation.outputs.resize(std::max(rows.count, evaluation.outputs.size()));
  evaluation.failed.assign(std::max(rows.count, evaluation.failed.size()), 0);
  auto started = std::chrono::steady_clock::now();
  EvaluateBatch(*evaluation.batch, rows.values.data(), rows.count, evaluation.outputs.data(),
                BatchNoOutput{nullptr, evaluation.failed.data()});
  evaluation.evaluating += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  for (size_t r = 0; r < rows.count; ++r) {
    if (CaughtStopSignal() != 0) return false;
    const double* inputs = rows.values.data() + r * width;
    std::string message;
    bool computed = evaluation.failed[r] == 0;
    if (!computed && !(isRuleless(block, inputs, message) && arguments.emptyWithoutResult)) {
      std::fputs(message.c_str(), stderr);
      code = SayProblem("eval: " + arguments.block + " failed on row " + std::to_string(rowsBefore + long(r) + 1) +
                            " (line " + std::to_string(rows.lines[r]) + " of the input table)",
                        ExitBlockError);
      return false;
    }
    std::copy(inputs, inputs + width, row.begin());
    row[width] = evaluation.outputs[r];
    if (!keepsWriting(WriteNumberRow(out, row.data(), width + 1, !computed), out, code)) return false;
  }
  return true;
}

/* Reads, evaluates and writes block after block until the table ends, a row fails, writing
 * stops or a stop signal comes. */
ExitCode evaluateRowsOf(ModelController& block, const EvalArguments& arguments, CsvReader& reader,
                        const CsvColumns& columns, RowEvaluation& evaluation, OutputFile& out) {
  ExitCode code = ExitSuccess;
  writeHeader(block, out);
  CsvRows rows;
  std::string error;
  size_t most = 1;
  for (long done = 0; CaughtStopSignal() == 0; done += long(rows.count)) {
    auto reading = std::chrono::steady_clock::now();
    bool read = ReadCsvRows(reader, columns, most, rows, error);
    auto started = std::chrono::steady_clock::now();
    if (!evaluateBlock(block, arguments, rows, done, evaluation, out, code)) return code;
    evaluation.overall += std::chrono::duration<double>(std::chrono::steady_clock::now() - reading).count();
    evaluation.timed += rows.count;
    chooseThreads(block, evaluation);
    if (!read) return SayProblem("eval: " + reader.name + ": " + error, ExitModelError);
    if (rows.count == 0) break;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    /* the input has nothing more ready, or rows come slowly: what is pending goes now */
    bool slow = rows.count < most || seconds > BlockSeconds / 2;
    if (slow && out.watched && !keepsWriting(WritePending(out), out, code)) return code;
    if (rows.count == most) most = nextBlockRows(most, seconds);
  }
  if (!CloseOutputFile(out) && !out.readerGone) code = SayProblem("eval: " + out.error, ExitBlockError);
  return code;
}

/* The table evaluated through a batch evaluation of the block's controller. */
ExitCode evaluateTable(ModelController& block, const EvalArguments& arguments, CsvReader& reader,
                       const CsvColumns& columns, OutputFile& out) {
  RowEvaluation evaluation;
  evaluation.choosing = arguments.threads == 0;
  evaluation.batch = OpenBatchEvaluator(block.controller, BatchOptions{evaluation.choosing ? 1 : arguments.threads});
  if (evaluation.batch == nullptr) return SayProblem("eval: no memory for the evaluation of " + block.entry->name, ExitBlockError);
  ExitCode code = evaluateRowsOf(block, arguments, reader, columns, evaluation, out);
  CloseBatchEvaluator(evaluation.batch);
  return code;
}

/* The output may be neither the model, nor a file its blocks read, nor the input table. */
bool checkTargets(const CheckedModel& model, const EvalArguments& arguments, std::string& error) {
  if (!CheckOutputTargets(model, arguments.out, "", error)) return false;
  std::error_code failure;
  if (arguments.inputs == "-" || arguments.out == "-" || !std::filesystem::equivalent(arguments.inputs, arguments.out, failure))
    return true;
  error = arguments.out + ": the output would overwrite the input table";
  return false;
}

ExitCode startAndEvaluate(const CheckedModel& model, const EvalArguments& arguments, ModelController& block, EvalEnd& end) {
  ExitCode code;
  if (!StartControllerBlock(model, "eval", block, &code)) return code;
  CsvReader reader;
  reader.stopWaiting = stopCaught;
  CsvColumns columns;
  OutputFile out;
  std::string error;
  if (!OpenCsvInput(reader, arguments.inputs, true, error) ||
      !findColumns(reader, block, arguments.inOrder, columns, error))
    code = SayProblem("eval: " + reader.name + ": " + error, ExitModelError);
  else if (!OpenOutputFile(out, arguments.out))
    code = SayProblem("eval: " + out.error, ExitModelError);
  else if (CaughtStopSignal() == 0)
    code = evaluateTable(block, arguments, reader, columns, out);
  end.signal = CaughtStopSignal();
  CloseOutputFile(out); /* the whole rows gathered before a stop are written */
  end.readerGone = out.readerGone;
  CloseCsvInput(reader);
  CloseControllerBlock(block);
  return code;
}

ExitCode evaluateModel(const EvalArguments& arguments, EvalEnd& end) {
  CheckedModel model;
  std::string error;
  ModelController block;
  ExitCode code = ExitModelError;
  if (!ReadModelFile(arguments.model, model, error)) SayProblem(error, ExitModelError);
  else if (!FindControllerBlock(model, arguments.block, "eval", block)) code = ExitModelError;
  else if (!checkTargets(model, arguments, error)) SayProblem("eval: " + error, ExitModelError);
  else code = startAndEvaluate(model, arguments, block, end);
  ReleaseModel(model);
  return code;
}

/* The arranged words: MODEL BLOCK, then the options. */
bool readArguments(const std::vector<std::string>& words, EvalArguments& arguments, std::string& problem) {
  arguments.model = words[1];
  arguments.block = words[2];
  for (size_t at = 3; at < words.size(); ++at) {
    const std::string& option = words[at];
    if (option == "--no-header") {
      arguments.inOrder = true;
      continue;
    }
    const std::string& value = words[++at];
    if (option == "-i") arguments.inputs = value.empty() ? "-" : value;
    else if (option == "-o") arguments.out = AbsoluteOutputPath(value.empty() ? "-" : value);
    else if (option == "--threads" && !ReadThreadCount(value, arguments.threads))
      return problem = "--threads takes a whole number from 1 to " + std::to_string(MostThreads) + ", not " + value, false;
    else if (option == "--threads") continue;
    else if (value == "nan" || value == "error") arguments.emptyWithoutResult = value == "nan";
    else return problem = "--no-result takes nan or error, not " + value, false;
  }
  return true;
}

} // namespace

ExitCode EvalCommand(const std::vector<std::string>& words) {
  EvalArguments arguments;
  std::string problem;
  if (!readArguments(words, arguments, problem)) return SayVerbUsage("eval", problem);
  CatchStopSignals();
  EvalEnd end;
  ExitCode code = evaluateModel(arguments, end);
  if (end.signal != 0) {
    SayHostMessage("eval: " + arguments.model + ": stopped by " + StopSignalName(end.signal));
    EndBySignal(end.signal);
  }
  if (end.readerGone) EndBySignal(SIGPIPE); /* as the closed pipe would have ended it */
  return code;
}
