/* trapeze host: one run of a model. */
#include "Simulation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <queue>

#include "BlockFailure.h"
#include "Progress.h"
#include "Signals.h"
#include "SymbolicSignal.h"
#include "standin.h"

namespace {

struct Node {
  BlockEntry* entry = nullptr;
  SimStruct S;
  SFunctionMethods methods{};
  bool sized = false;
  long stepsRun = 0;
  BuiltinBlock builtin;                   /* a built-in block's run */
  std::vector<const double*> inputStarts; /* a built-in block's inputs, each its elements in a row */
};

struct Run {
  ModelPlan& model;
  DeliverableShelf& shelf;
  const RunOptions& options;
  SimStruct root;
  std::vector<Node> nodes;
  std::vector<int> order; /* file order until sorted */
  bool sorted = false;
  bool stepFailed = false;
  OutputFile csv;
  RunEnd& end;
};

/* Hands a message on: kept without its line break when the run keeps its messages, else
 * printed on standard error with `prefix` before it. */
void tell(const RunOptions& options, const char* prefix, std::string text) {
  if (options.messages == nullptr) {
    BreakProgressLine();
    std::fprintf(stderr, "%s%s", prefix, text.c_str());
    return;
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();
  options.messages->push_back(std::move(text));
}

void say(const Run& run, const std::string& text) { tell(run.options, "trapeze: ", text + "\n"); }

ExitCode modelError(const Run& run, const std::string& text) {
  say(run, run.model.file + ": " + text);
  return ExitModelError;
}

/* Hands on a block's message after the host's line saying where it failed; the first one of
 * the run is also kept as the block's failure when the run keeps that. */
void reportBlockError(const Run& run, const Node& node, BlockPhase phase, const std::string& message) {
  say(run, DescribeBlockFailure(run.model.file, run.model.folder, *node.entry, phase, message));
  tell(run.options, "", message);
  std::string* failure = run.options.blockFailure;
  if (failure == nullptr || !failure->empty()) return;
  *failure = message;
  if (!failure->empty() && failure->back() == '\n') failure->pop_back();
}

/* Calls one method of a block; false once the block's error status is set or it raised. */
template <class Method, class... Arguments>
bool callBlock(const Run& run, Node& node, BlockPhase phase, Method method, Arguments... arguments) {
  try {
    method(&node.S, arguments...);
  } catch (const MexError& error) {
    reportBlockError(run, node, phase, error.message + "\n");
    return false;
  }
  if (node.S.errorStatus == nullptr) return true;
  reportBlockError(run, node, phase, node.S.errorStatus);
  return false;
}

bool isSFunction(const Node& node) { return node.entry->builtin == nullptr; }

void declareBuiltinPorts(Node& node) {
  BuiltinPorts ports = node.entry->builtin->ports(node.entry->settings);
  SimStruct* S = &node.S;
  ssSetNumInputPorts(S, ports.inputs);
  for (int port = 0; port < ports.inputs; ++port) {
    ssSetInputPortWidth(S, port, DYNAMICALLY_SIZED);
    ssSetInputPortDirectFeedThrough(S, port, ports.directFeedThrough ? 1 : 0);
  }
  ssSetNumOutputPorts(S, 1);
  ssSetOutputPortWidth(S, 0, ports.outputWidth < 0 ? DYNAMICALLY_SIZED : ports.outputWidth);
}

/* A built-in block is sized from its parameters and the data files they name. */
ExitCode sizeBuiltin(Run& run, Node& node) {
  declareBuiltinPorts(node);
  node.builtin.kind = node.entry->builtin;
  node.builtin.parameters = &node.entry->settings;
  node.builtin.sampleTime = run.model.sampleTime;
  std::string error;
  if (node.builtin.kind->load != nullptr && !node.builtin.kind->load(node.builtin, run.model.folder, error))
    return modelError(run, node.entry->place + ": " + error);
  return ExitSuccess;
}

ExitCode loadBlocks(Run& run) {
  run.nodes.resize(run.model.blocks.size());
  for (size_t i = 0; i < run.nodes.size(); ++i) {
    Node& node = run.nodes[i];
    node.entry = &run.model.blocks[i];
    node.S.name = node.entry->name;
    node.S.root = &run.root;
    node.S.parameters.assign(node.entry->parameters.begin(), node.entry->parameters.end());
    run.order.push_back(int(i));
    if (!isSFunction(node)) continue;
    std::string error;
    const Deliverable* deliverable = LoadDeliverable(run.shelf, node.entry->sfunction, error);
    if (deliverable == nullptr) return modelError(run, node.entry->place + ": " + error);
    if (!RegisterBlockMethods(*deliverable, node.methods))
      return modelError(run, node.entry->place + ": " + node.entry->sfunction + " is not a block");
  }
  return ExitSuccess;
}

bool isHoldable(int count) { return count >= DYNAMICALLY_SIZED && count <= MaxPortWidth; }

/* Ports, widths and work vectors the host can hold; a count past them is taken for a fault. */
bool checkDeclaredSizes(const Node& node, std::string& error) {
  const std::string most = ", at most " + std::to_string(MaxPortWidth);
  for (size_t p = 0; p < node.S.inputs.size(); ++p)
    if (!isHoldable(node.S.inputs[p].width))
      error = "input " + std::to_string(p + 1) + " declares width " + std::to_string(node.S.inputs[p].width) + most;
  for (size_t p = 0; p < node.S.outputs.size(); ++p)
    if (!isHoldable(node.S.outputs[p].width))
      error = "output " + std::to_string(p + 1) + " declares width " + std::to_string(node.S.outputs[p].width) + most;
  const std::pair<const char*, int> works[] = {
      {"RWork", node.S.rworkCount}, {"IWork", node.S.iworkCount}, {"PWork", node.S.pworkCount}};
  for (auto [kind, count] : works)
    if (count < 0 || count > MaxPortWidth) error = "declares " + std::to_string(count) + " " + kind + " elements" + most;
  if (!node.S.refusal.empty()) error = node.S.refusal;
  if (!error.empty()) error = node.entry->place + ": " + error;
  return error.empty();
}

ExitCode sizeBlocks(Run& run) {
  for (Node& node : run.nodes) {
    if (!isSFunction(node)) {
      if (ExitCode code = sizeBuiltin(run, node)) return code;
      continue;
    }
    node.sized = true;
    if (!callBlock(run, node, {"sizing", 0}, node.methods.initializeSizes)) return ExitBlockError;
    if (node.S.declaredParameterCount != ssGetSFcnParamsCount(&node.S)) {
      return modelError(run, node.entry->place + ": " + node.entry->sfunction + " takes " +
                                 std::to_string(node.S.declaredParameterCount) + " parameter(s), " +
                                 std::to_string(ssGetSFcnParamsCount(&node.S)) + " given");
    }
    std::string error;
    if (!checkDeclaredSizes(node, error)) return modelError(run, error);
  }
  return ExitSuccess;
}

OutputPortData* outputOf(Run& run, const PortRef& ref) {
  Node& node = run.nodes[FindBlock(run.model, ref.block)];
  return ref.port <= int(node.S.outputs.size()) ? &node.S.outputs[ref.port - 1] : nullptr;
}

ExitCode checkPorts(Run& run) {
  std::map<std::pair<int, int>, std::string> fed;
  for (const LineEntry& line : run.model.lines) {
    if (outputOf(run, line.from) == nullptr)
      return modelError(run, line.place + ": \"" + line.from.block + "\" has no output " + std::to_string(line.from.port));
    int consumer = FindBlock(run.model, line.to.block);
    if (line.to.port > int(run.nodes[consumer].S.inputs.size()))
      return modelError(run, line.place + ": \"" + line.to.block + "\" has no input " + std::to_string(line.to.port));
    if (!fed.emplace(std::make_pair(consumer, line.to.port), line.place).second)
      return modelError(run, line.place + ": input \"" + line.to.text + "\" is fed twice");
  }
  for (size_t i = 0; i < run.nodes.size(); ++i)
    for (size_t p = 1; p <= run.nodes[i].S.inputs.size(); ++p)
      if (!fed.count({int(i), int(p)}))
        return modelError(run, run.nodes[i].entry->place + ": input " + std::to_string(p) + " is not fed");
  for (size_t i = 0; i < run.model.record.size(); ++i)
    if (outputOf(run, run.model.record[i]) == nullptr)
      return modelError(run, "record[" + std::to_string(i) + "]: \"" + run.model.record[i].block +
                                 "\" has no output " + std::to_string(run.model.record[i].port));
  return ExitSuccess;
}

/* Proposes a settled width to a dynamically sized input; false on a block error. */
bool proposeInputWidth(const Run& run, Node& node, int port, int width) {
  if (isSFunction(node) && node.methods.setInputPortWidth != nullptr)
    return callBlock(run, node, {"sizing", 0}, node.methods.setInputPortWidth, port, width);
  node.S.inputs[port].width = width;
  return true;
}

/* A built-in block of dynamic width, such as a gain or sum: its output takes the width of the first input that is known, so that a
 * loop through a sum settles; the other inputs are checked against it afterwards. */
bool settleBuiltinOutput(Node& node) {
  if (isSFunction(node) || node.S.outputs[0].width != DYNAMICALLY_SIZED) return false;
  for (const InputPortData& input : node.S.inputs)
    if (input.width != DYNAMICALLY_SIZED) {
      node.S.outputs[0].width = input.width;
      return true;
    }
  return false;
}

ExitCode settleWidths(Run& run) {
  for (bool changed = true; changed;) {
    changed = false;
    for (const LineEntry& line : run.model.lines) {
      int width = outputOf(run, line.from)->width;
      Node& consumer = run.nodes[FindBlock(run.model, line.to.block)];
      if (width == DYNAMICALLY_SIZED || consumer.S.inputs[line.to.port - 1].width != DYNAMICALLY_SIZED) continue;
      if (!proposeInputWidth(run, consumer, line.to.port - 1, width)) return ExitBlockError;
      changed = true;
    }
    for (Node& node : run.nodes) changed = settleBuiltinOutput(node) || changed;
  }
  for (const LineEntry& line : run.model.lines) {
    int from = outputOf(run, line.from)->width;
    int to = run.nodes[FindBlock(run.model, line.to.block)].S.inputs[line.to.port - 1].width;
    if (from == DYNAMICALLY_SIZED) return modelError(run, line.place + ": the width of \"" + line.from.text + "\" cannot be settled");
    if (from != to)
      return modelError(run, line.place + ": width mismatch: \"" + line.from.text + "\" gives " +
                                 std::to_string(from) + ", \"" + line.to.text + "\" takes " + std::to_string(to));
  }
  return ExitSuccess;
}

/* Orders the blocks so that each runs after the producers of its direct-feed-through inputs. */
ExitCode sortBlocks(Run& run) {
  size_t count = run.nodes.size();
  std::vector<std::vector<int>> consumers(count);
  std::vector<int> waiting(count, 0);
  for (const LineEntry& line : run.model.lines) {
    int producer = FindBlock(run.model, line.from.block), consumer = FindBlock(run.model, line.to.block);
    if (!run.nodes[consumer].S.inputs[line.to.port - 1].directFeedThrough) continue;
    consumers[producer].push_back(consumer);
    ++waiting[consumer];
  }
  std::priority_queue<int, std::vector<int>, std::greater<int>> ready; /* file order among the ready */
  for (size_t i = 0; i < count; ++i)
    if (waiting[i] == 0) ready.push(int(i));
  std::vector<int> order;
  while (!ready.empty()) {
    int next = ready.top();
    ready.pop();
    order.push_back(next);
    for (int consumer : consumers[next])
      if (--waiting[consumer] == 0) ready.push(consumer);
  }
  if (order.size() != count) {
    std::string loop;
    for (size_t i = 0; i < count; ++i)
      if (waiting[i] > 0) loop += (loop.empty() ? "\"" : ", \"") + run.nodes[i].entry->name + "\"";
    return modelError(run, "algebraic loop through " + loop + " (a delay breaks a loop)");
  }
  run.order = order;
  run.sorted = true;
  return ExitSuccess;
}

void wireBuffers(Run& run) {
  for (Node& node : run.nodes)
    for (OutputPortData& output : node.S.outputs) output.buffer.assign(output.width, 0.0);
  for (const LineEntry& line : run.model.lines) {
    OutputPortData* output = outputOf(run, line.from);
    InputPortData& input = run.nodes[FindBlock(run.model, line.to.block)].S.inputs[line.to.port - 1];
    input.signals.clear();
    for (double& element : output->buffer) input.signals.push_back(&element);
  }
}

ExitCode checkRecordedWidth(Run& run) {
  long width = 0;
  for (const PortRef& ref : run.model.record) width += outputOf(run, ref)->width;
  if (width <= MaxRecordedWidth) return ExitSuccess;
  return modelError(run, "record: the recorded ports hold " + std::to_string(width) + " elements, at most " +
                             std::to_string(MaxRecordedWidth));
}

/* "a delay", "an integrator": a built-in kind's name for messages. */
std::string nounOf(const BuiltinKind& kind) {
  return std::string(std::strchr("aeiou", kind.name[0]) != nullptr ? "an " : "a ") + kind.name;
}

/* Every input of a built-in block has the width of its output. */
ExitCode checkBuiltinWidths(Run& run) {
  for (Node& node : run.nodes) {
    if (isSFunction(node)) continue;
    const BuiltinKind& kind = *node.entry->builtin;
    bool fixed = kind.ports(node.entry->settings).outputWidth >= 0;
    for (const InputPortData& input : node.S.inputs) {
      if (input.width == node.S.outputs[0].width) continue;
      if (fixed) return modelError(run, node.entry->place + ": " + nounOf(kind) + "'s input has the width of its initial output");
      return modelError(run, node.entry->place + ": the inputs of " + nounOf(kind) + " have one width");
    }
  }
  return ExitSuccess;
}

/* Gives each built-in block its inputs and its state, before any block starts; a model
 * error when a block would keep more than the host holds. */
ExitCode startBuiltins(Run& run) {
  for (Node& node : run.nodes) {
    if (isSFunction(node)) continue;
    for (const InputPortData& input : node.S.inputs)
      node.inputStarts.push_back(input.signals.empty() ? nullptr : input.signals[0]);
    node.builtin.width = node.S.outputs[0].width;
    std::string error;
    if (node.builtin.kind->start != nullptr && !node.builtin.kind->start(node.builtin, error))
      return modelError(run, node.entry->place + ": " + error);
  }
  return ExitSuccess;
}

void computeBuiltin(Node& node, long step) {
  node.builtin.kind->outputs(node.builtin, node.inputStarts.data(), node.S.outputs[0].buffer.data(), step);
}

/* The built-in blocks hold their first values before any block starts, as constant blocks do
 * on the platform, so that a consumer's mdlStart reads what its inputs will carry. */
void initializeBuiltinOutputs(Run& run) {
  for (int i : run.order)
    if (!isSFunction(run.nodes[i])) computeBuiltin(run.nodes[i], 0);
}

ExitCode startBlocks(Run& run) {
  if (ExitCode code = startBuiltins(run)) return code;
  initializeBuiltinOutputs(run);
  for (int i : run.order) {
    Node& node = run.nodes[i];
    if (!isSFunction(node)) continue;
    if (!callBlock(run, node, {"sizing", 0}, node.methods.initializeSampleTimes)) return ExitBlockError;
    AllocateWorkVectors(&node.S);
  }
  for (int i : run.order) {
    Node& node = run.nodes[i];
    if (isSFunction(node) && node.methods.start != nullptr && !callBlock(run, node, {"start", 0}, node.methods.start))
      return ExitBlockError;
  }
  return ExitSuccess;
}

/* What the built-in blocks keep moves on to the next step, once every block has written. */
void advanceBuiltins(Run& run) {
  for (Node& node : run.nodes)
    if (!isSFunction(node) && node.builtin.kind->update != nullptr)
      node.builtin.kind->update(node.builtin, node.inputStarts.data(), node.S.outputs[0].buffer.data());
}

/* Appends a number so that it reads back exactly. */
void appendNumber(std::string& text, double value) {
  char digits[64];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

/* The header's columns go out in pieces, however many there are. */
constexpr size_t HeaderPiece = 1 << 16;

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
  const OutputPortData* output = outputOf(run, ref);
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

/* A recorded port's columns; a symbolic signal's ReferenceIndex is written but not drawn. */
Recording::Panel panelOf(Run& run, const PortRef& ref, size_t& dataColumn) {
  Recording::Panel panel{ref.block + (ref.port > 1 ? ":" + std::to_string(ref.port) : ""), {}, {}, {}, {}};
  int width = outputOf(run, ref)->width;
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

/* Writes the pending text of the CSV, when there is one. */
bool writeCsv(Run& run) {
  if (isWritingCsv(run)) return WritePending(run.csv);
  run.csv.pending.clear();
  return true;
}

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
      if (header.size() >= HeaderPiece && !writeCsv(run)) return false;
    }
    if (run.options.keep != nullptr) keepPanel(*run.options.keep, ref, panel);
  }
  header += "\n";
  return writeCsv(run);
}

/* Keeps the row of a finished step in the run's table, when it has one. */
void keepRow(Run& run, long step, double time) {
  RecordedTable* table = run.options.table;
  if (table == nullptr) return;
  table->values.push_back(double(step));
  table->values.push_back(time);
  for (const PortRef& ref : run.model.record) {
    const std::vector<double>& buffer = outputOf(run, ref)->buffer;
    table->values.insert(table->values.end(), buffer.begin(), buffer.end());
  }
}

/* Appends every recorded element of the step, each after `separator`, then a line break. */
void appendRecorded(Run& run, std::string& text, char separator) {
  for (const PortRef& ref : run.model.record)
    for (double value : outputOf(run, ref)->buffer) {
      text += separator;
      appendNumber(text, value);
    }
  text += '\n';
}

/* Keeps the row of a finished step in the table, writes it to the CSV and the picture's rows;
 * false when a write failed. */
bool writeRow(Run& run, long step, double time) {
  keepRow(run, step, time);
  if (isWritingCsv(run)) {
    std::string& row = run.csv.pending;
    row = std::to_string(step);
    row += ',';
    appendNumber(row, time);
    appendRecorded(run, row, ',');
    if (!WritePending(run.csv)) return false;
  }
  Recording* keep = run.options.keep;
  if (keep == nullptr) return true;
  keep->rows.pending.clear();
  appendNumber(keep->rows.pending, time);
  appendRecorded(run, keep->rows.pending, ' ');
  ++keep->rowCount;
  return WritePending(keep->rows);
}

/* Calls a block's mdlOutputs, within the run's watch when it has one. */
bool callOutputs(Run& run, Node& node, long step) {
  StepWatch* watch = run.options.watch;
  if (watch == nullptr) return callBlock(run, node, {"step", step}, node.methods.outputs, 0);
  watch->begin();
  bool done = callBlock(run, node, {"step", step}, node.methods.outputs, 0);
  long count = watch->end();
  watch->counts[node.entry->name] += count;
  return done;
}

/* A failed write ends the run with its message; a reader gone ends it quietly. */
ExitCode stopWriting(Run& run) {
  OutputFile& failed = run.csv.error.empty() && !run.csv.readerGone ? run.options.keep->rows : run.csv;
  run.end.readerGone = failed.readerGone;
  if (failed.readerGone) return ExitSuccess;
  say(run, failed.error);
  return ExitBlockError;
}

ExitCode runSteps(Run& run) {
  Progress progress = StartProgress(run.options.showProgress, run.model.steps);
  long step = 0;
  bool written = true;
  for (; step < run.model.steps && written && !run.stepFailed; ++step) {
    if ((run.end.signal = CaughtStopSignal()) != 0) break; /* the last row written is whole */
    ShowProgress(progress, step);
    double time = double(step) * run.model.sampleTime;
    for (int i : run.order) {
      Node& node = run.nodes[i];
      node.S.time = time;
      if (!isSFunction(node))
        computeBuiltin(node, step);
      else if (!run.stepFailed)
        run.stepFailed = !callOutputs(run, node, step); /* an error in a step ends the run after that step */
    }
    written = writeRow(run, step, time);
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
      reportBlockError(run, node, {"termination", 0}, error.message + "\n");
    }
  }
}

ExitCode simulate(Run& run) {
  ExitCode code;
  if ((code = loadBlocks(run)) || (code = sizeBlocks(run)) || (code = checkPorts(run)) ||
      (code = settleWidths(run)) || (code = checkBuiltinWidths(run)) || (code = sortBlocks(run)))
    return code;
  if ((code = checkRecordedWidth(run))) return code;
  wireBuffers(run);
  if ((code = startBlocks(run))) return code;
  if (isWritingCsv(run) && !OpenOutputFile(run.csv, run.options.out)) {
    say(run, run.csv.error);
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

ExitCode RunModel(ModelPlan& model, DeliverableShelf& shelf, const RunOptions& options, RunEnd& end) {
  Run run{model, shelf, options, {}, {}, {}, false, false, {}, end};
  run.root.name = "root";
  int descriptors = CountOpenDescriptors();
  ExitCode code = simulate(run);
  terminateBlocks(run);
  if (!CloseOutputFile(run.csv) && code == ExitSuccess && !run.csv.readerGone) {
    say(run, run.csv.error);
    code = ExitBlockError;
  }
  if (!options.checkLeftovers) return code;
  if (run.root.userData != nullptr) say(run, "the blocks left the model's user data set after the run");
  if (CountOpenDescriptors() != descriptors) say(run, "the blocks left files open after the run");
  return code;
}

ExitCode RunModelInItsFolder(ModelPlan& model, DeliverableShelf& shelf, const RunOptions& options, RunEnd& end) {
  int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0 || chdir(model.folder.c_str()) != 0) {
    std::string why = std::strerror(errno);
    if (here >= 0) close(here);
    tell(options, "trapeze: ", (here < 0 ? "cannot open the current folder: " : "cannot enter " + model.folder + ": ") + why + "\n");
    return ExitModelError;
  }
  ExitCode code = RunModel(model, shelf, options, end);
  if (fchdir(here) != 0) tell(options, "trapeze: ", std::string("cannot return to the current folder: ") + std::strerror(errno) + "\n");
  close(here);
  return code;
}
