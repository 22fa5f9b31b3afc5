/* trapeze host: one run of a model. */
#include "Simulation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "CsvWriter.h"
#include "Progress.h"
#include "RunWiring.h"
#include "Signals.h"
#include "SymbolicSignal.h"

namespace {

/* Gives each built-in block its inputs and its state, before any block starts; a model
 * error when a block would keep more than the host holds. */
ExitCode startBuiltins(Run& run) {
  for (Node& node : run.nodes) {
    if (IsSFunction(node)) continue;
    for (const InputPortData& input : node.S.inputs)
      node.inputStarts.push_back(input.signals.empty() ? nullptr : input.signals[0]);
    node.builtin.width = node.S.outputs[0].width;
    std::string error;
    if (node.builtin.kind->start != nullptr && !node.builtin.kind->start(node.builtin, error))
      return SayModelError(run, node.entry->place + ": " + error);
  }
  return ExitSuccess;
}

void computeBuiltin(const StepCall& call, long step) {
  call.builtin(call.node->builtin, call.node->inputStarts.data(), call.output, step);
}

/* The built-in blocks hold their first values before any block starts, as constant blocks do
 * on the platform, so that a consumer's mdlStart reads what its inputs will carry. */
void initializeBuiltinOutputs(Run& run) {
  for (const StepCall& call : run.calls)
    if (call.builtin != nullptr) computeBuiltin(call, 0);
}

ExitCode startBlocks(Run& run) {
  if (ExitCode code = startBuiltins(run)) return code;
  initializeBuiltinOutputs(run);
  for (int i : run.order) {
    Node& node = run.nodes[i];
    if (!IsSFunction(node)) continue;
    if (!CallBlock(run, node, {"sizing", 0}, node.methods.initializeSampleTimes)) return ExitBlockError;
    AllocateWorkVectors(&node.S);
  }
  for (int i : run.order) {
    Node& node = run.nodes[i];
    if (IsSFunction(node) && node.methods.start != nullptr && !CallBlock(run, node, {"start", 0}, node.methods.start))
      return ExitBlockError;
  }
  return ExitSuccess;
}

/* What the built-in blocks keep moves on to the next step, once every block has written. */
void advanceBuiltins(Run& run) {
  for (Node* node : run.updates)
    node->builtin.kind->update(node->builtin, node->inputStarts.data(), node->S.outputs[0].buffer.data());
}

/* The recorded ports' elements, column by column. */
RowFormat recordedRows(const Run& run) {
  std::vector<const double*> elements;
  for (const OutputPortData* port : run.recordedPorts)
    for (const double& element : port->buffer) elements.push_back(&element);
  return FormatRows(std::move(elements));
}

/* The blocks whose first output is a SymbolicSignal: its grades, then its ReferenceIndex. */
const char* const TabSymbolicProducer[] = {"Gradex", "GradexHi", "GradexLo", "GradexDuo", "EntailSet"};

bool isSymbolicProducer(const BlockEntry& entry) {
  for (const char* name : TabSymbolicProducer)
    if (entry.builtin == nullptr && entry.sfunction == name) return true;
  return false;
}

/* The registry entry naming the grades of a recorded port, once every block has started:
 * the entry a symbolic signal's last element names; none for any other port. */
const TabReferenceEntry* findTermNames(Run& run, const PortRef& ref) {
  if (ref.port != 1 || !isSymbolicProducer(run.model.blocks[size_t(FindBlock(run.model, ref.block))])) return nullptr;
  const OutputPortData* output = OutputOf(run, ref);
  const auto* table = static_cast<const TabReference*>(run.root.userData);
  int index = -1;
  if (output->buffer.empty() ||
      CheckSymbolicSignal(output->buffer.back(), output->width, table, &index) != SignalSound)
    return nullptr;
  return &table->entries[index];
}

/* The name of element i of a recorded port: the term of a symbolic signal's grade, `index`
 * for its ReferenceIndex, the position otherwise. */
std::string elementName(const std::string& port, int width, int i, const TabReferenceEntry* terms) {
  if (width == 1 && terms == nullptr) return port;
  if (terms == nullptr) return port + "[" + std::to_string(i) + "]";
  return port + "[" + (i < terms->symbolCount ? std::string(terms->names + 33 * i) : std::string("index")) + "]";
}

/* "block", or "block:N" for a port N > 1. */
std::string portTitle(const PortRef& ref) {
  std::string title = ref.block;
  if (ref.port > 1) title.append(":").append(std::to_string(ref.port));
  return title;
}

/* A recorded port's columns; a symbolic signal's ReferenceIndex is written but not drawn. */
Recording::Panel panelOf(Run& run, const PortRef& ref, size_t& dataColumn) {
  Recording::Panel panel{portTitle(ref), {}, {}, {}, {}};
  int width = OutputOf(run, ref)->width;
  const TabReferenceEntry* terms = findTermNames(run, ref);
  for (int i = 0; i < width; ++i, ++dataColumn) {
    panel.names.push_back(elementName(panel.title, width, i, terms));
    panel.header.push_back(CsvField(panel.names.back()));
    if (terms != nullptr && i == terms->symbolCount) continue;
    panel.columns.push_back(elementName(panel.title, width, i, terms));
    panel.dataColumns.push_back(dataColumn);
  }
  return panel;
}

void keepPanel(Recording& keep, const PortRef& ref, Recording::Panel& panel) {
  if (panel.columns.empty()) return; /* a symbolic signal of no term: nothing to draw */
  if (!ref.sharesPanel || keep.panels.empty()) {
    keep.panels.push_back(std::move(panel));
    return;
  }
  Recording::Panel& shared = keep.panels.back();
  shared.title += ", " + panel.title;
  shared.columns.insert(shared.columns.end(), panel.columns.begin(), panel.columns.end());
  shared.dataColumns.insert(shared.dataColumns.end(), panel.dataColumns.begin(), panel.dataColumns.end());
}

bool isWritingCsv(const Run& run) { return !run.options.out.empty(); }

/* Ends a piece of the CSV's pending text, when there is a CSV; false as EndOutputRow. */
bool endCsvPiece(Run& run) {
  if (isWritingCsv(run)) return EndOutputRow(run.csv);
  run.csv.pending.clear();
  return true;
}

/* The header goes out in blocks as it grows, however many columns there are. */
bool writeHeader(Run& run) {
  std::string& header = run.csv.pending;
  header = "step,time";
  size_t dataColumn = 2; /* column 1 of the picture's rows is the time */
  RecordedTable* table = run.options.table;
  if (table != nullptr) table->columns = {"step", "time"};
  for (const PortRef& ref : run.model.record) {
    Recording::Panel panel = panelOf(run, ref, dataColumn);
    if (table != nullptr) table->columns.insert(table->columns.end(), panel.names.begin(), panel.names.end());
    for (const std::string& column : panel.header) {
      header += "," + column;
      if (!endCsvPiece(run)) return false;
    }
    if (run.options.keep != nullptr) keepPanel(*run.options.keep, ref, panel);
  }
  header += "\n";
  return endCsvPiece(run);
}

/* Keeps the row of a finished step in the run's table, when it has one. */
void keepRow(Run& run, const RowFormat& rows, long step, double time) {
  RecordedTable* table = run.options.table;
  if (table == nullptr) return;
  table->values.push_back(double(step));
  table->values.push_back(time);
  for (const double* element : rows.elements) table->values.push_back(*element);
}

/* Keeps the row of a finished step in the table, writes it to the CSV and the picture's rows;
 * false when a write failed. */
bool writeRow(Run& run, RowFormat& rows, long step, double time) {
  keepRow(run, rows, step, time);
  if (isWritingCsv(run) && !WriteCsvRow(run.csv, rows, step, time)) return false;
  Recording* keep = run.options.keep;
  if (keep == nullptr) return true;
  ++keep->rowCount;
  return WritePlotRow(keep->rows, rows, time);
}

/* Calls a block's mdlOutputs, within the run's watch when it has one. */
bool callOutputs(Run& run, Node& node, long step) {
  StepWatch* watch = run.options.watch;
  if (watch == nullptr) return CallBlock(run, node, {"step", step}, node.methods.outputs, 0);
  watch->begin();
  bool done = CallBlock(run, node, {"step", step}, node.methods.outputs, 0);
  long count = watch->end();
  watch->counts[node.entry->name] += count;
  return done;
}

/* Every block's outputs of one step, in order; an error in a step ends the run after that step. */
void runStep(Run& run, long step, double time) {
  for (const StepCall& call : run.calls) {
    if (call.builtin != nullptr) {
      computeBuiltin(call, step);
      continue;
    }
    call.node->S.time = time;
    if (!run.stepFailed) run.stepFailed = !callOutputs(run, *call.node, step);
  }
}

/* A failed write ends the run with its message; a reader gone ends it quietly. */
ExitCode stopWriting(Run& run) {
  OutputFile& failed = run.csv.error.empty() && !run.csv.readerGone ? run.options.keep->rows : run.csv;
  run.end.readerGone = failed.readerGone;
  if (failed.readerGone) return ExitSuccess;
  SayRunMessage(run, failed.error);
  return ExitBlockError;
}

/* True when the run's stop hook, asked at most every StopAskInterval, wants the run to end. */
bool isStopAsked(Run& run, long step, std::chrono::steady_clock::time_point& nextAsk) {
  if (run.options.stopAsked == nullptr || step % 64 != 0) return false; /* a clock read every 64 steps */
  auto now = std::chrono::steady_clock::now();
  if (now < nextAsk) return false;
  nextAsk = now + StopAskInterval;
  run.end.stopAsked = run.options.stopAsked();
  return run.end.stopAsked;
}

ExitCode runSteps(Run& run) {
  Progress progress = StartProgress(run.options.showProgress, run.model.steps);
  RowFormat rows = recordedRows(run);
  long step = 0;
  bool written = true;
  std::chrono::steady_clock::time_point nextAsk{};
  for (; step < run.model.steps && written && !run.stepFailed; ++step) {
    if ((run.end.signal = CaughtStopSignal()) != 0) break; /* the rows gathered are whole */
    if (isStopAsked(run, step, nextAsk)) break;
    ShowProgress(progress, step);
    double time = double(step) * run.model.sampleTime;
    runStep(run, step, time);
    written = writeRow(run, rows, step, time);
    advanceBuiltins(run);
  }
  EndProgress(progress, step);
  if (!written) return stopWriting(run);
  return run.stepFailed ? ExitBlockError : ExitSuccess;
}

void terminateBlocks(Run& run) {
  for (int i : run.order) {
    Node& node = run.nodes[i];
    if (!node.sized) continue;
    try {
      node.methods.terminate(&node.S);
    } catch (const MexError& error) {
      ReportBlockError(run, node, {"termination", 0}, error.message + "\n");
    }
  }
}

ExitCode simulate(Run& run) {
  ExitCode code;
  if ((code = WireRun(run)) || (code = startBlocks(run))) return code;
  if (isWritingCsv(run) && !OpenOutputFile(run.csv, run.options.out)) {
    SayRunMessage(run, run.csv.error);
    return ExitModelError;
  }
  if (!writeHeader(run)) return stopWriting(run);
  return runSteps(run);
}

} // namespace

int CountOpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

ExitCode RunModel(CheckedModel& model, DeliverableShelf& shelf, const RunOptions& options, RunEnd& end) {
  Run run{model, shelf, options, {}, {}, {}, {}, {}, {}, false, {}, end};
  run.root.name = "root";
  int descriptors = CountOpenDescriptors();
  ExitCode code = simulate(run);
  terminateBlocks(run);
  if (!CloseOutputFile(run.csv) && code == ExitSuccess && !run.csv.readerGone) {
    SayRunMessage(run, run.csv.error);
    code = ExitBlockError;
  }
  end.readerGone = end.readerGone || run.csv.readerGone; /* rows still gathered when the reader went */
  if (!options.checkLeftovers) return code;
  if (run.root.userData != nullptr) SayRunMessage(run, "the blocks left the model's user data set after the run");
  if (CountOpenDescriptors() != descriptors) SayRunMessage(run, "the blocks left files open after the run");
  return code;
}

/* True when `folder` is a folder whose files can be reached; false with `why` set. */
static bool isEnterableFolder(const std::string& folder, std::string& why) {
  struct stat status;
  if (stat(folder.c_str(), &status) != 0 || access(folder.c_str(), X_OK) != 0) why = std::strerror(errno);
  else if (!S_ISDIR(status.st_mode)) why = "not a folder";
  return why.empty();
}

ExitCode RunModelInItsFolder(CheckedModel& model, DeliverableShelf& shelf, const RunOptions& options, RunEnd& end) {
  std::string why;
  if (!isEnterableFolder(model.folder, why)) {
    TellRunMessage(options, "trapeze: ", "cannot enter " + model.folder + ": " + why + "\n");
    return ExitModelError;
  }
  std::string before = CurrentFolder();
  SetCurrentFolder(model.folder); /* this thread's runs only: the process stays where it is */
  ExitCode code = RunModel(model, shelf, options, end);
  SetCurrentFolder(before);
  return code;
}
