/* trapeze host: the wiring of a run. Every check of the model happens here, before any block
 * starts: once WireRun succeeds, every block is sized, every input is fed by exactly one
 * output of its width, `order` runs each block after the producers of its direct-feed-through
 * inputs (file order among the blocks ready together), and each input's signals point into
 * its producer's output buffer, which is never resized again. A step then walks `calls` and
 * looks nothing up. */
#include "RunWiring.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <queue>

#include "Progress.h"

namespace {

// Each input starts dynamically sized and takes its producer's width in settleWidths. The single
// output is fixed when the kind gives a width of zero or more; a negative one leaves it to
// settleBuiltinOutput.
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
  // A kind without a load function has nothing to read and counts as loaded. The model's folder is
  // passed along for the data-file names.
  ExitCode loaded = node.builtin.kind->load != nullptr ? node.builtin.kind->load(node.builtin, run.model.folder, error) : ExitSuccess;
  if (loaded != ExitSuccess) SayModelError(run, node.entry->place + ": " + error);
  return loaded;
}

// Gives each block of the model its node, at the same index, so that an index from FindBlock
// serves for both. Built-in blocks need no more here; an S-function also has its deliverable
// loaded and its methods registered.
ExitCode loadBlocks(Run& run) {
  // Sized once, before anything points into it: `calls`, `updates` and the input signals later
  // hold addresses inside the nodes, so the vector must not grow or shrink after wiring.
  run.nodes.resize(run.model.blocks.size());
  for (size_t i = 0; i < run.nodes.size(); ++i) {
    Node& node = run.nodes[i];
    node.entry = &run.model.blocks[i];
    node.S.name = node.entry->name;
    node.S.root = &run.root;
    // Only the pointers are copied; the model still owns the parameters, so it must not release
    // them while the run uses its blocks.
    node.S.parameters.assign(node.entry->parameters.begin(), node.entry->parameters.end());
    run.order.push_back(int(i));
    if (!IsSFunction(node)) continue;
    std::string error;
    const Deliverable* deliverable = LoadDeliverable(run.shelf, node.entry->sfunction, error);
    if (deliverable == nullptr) return SayModelError(run, node.entry->place + ": " + error);
    if (!RegisterBlockMethods(*deliverable, node.methods))
      return SayModelError(run, node.entry->place + ": " + node.entry->sfunction + " is not a block");
  }
  return ExitSuccess;
}

// The marker for a dynamic size is the lowest count let through, since such a port gets its width
// later; anything below it is refused.
bool isHoldable(int count) { return count >= DYNAMICALLY_SIZED && count <= MaxPortWidth; }

/* Ports, widths and work vectors the host can hold; a count past them is taken for a fault. */
bool checkDeclaredSizes(const Node& node, std::string& error) {
  // Each check overwrites `error`, so of several faults the last one found is told.
  const std::string most = ", at most " + std::to_string(MaxPortWidth);
  for (size_t p = 0; p < node.S.inputs.size(); ++p)
    if (!isHoldable(node.S.inputs[p].width))
      error = "input " + std::to_string(p + 1) + " declares width " + std::to_string(node.S.inputs[p].width) + most;
  for (size_t p = 0; p < node.S.outputs.size(); ++p)
    if (!isHoldable(node.S.outputs[p].width))
      error = "output " + std::to_string(p + 1) + " declares width " + std::to_string(node.S.outputs[p].width) + most;
  const std::pair<const char*, int> works[] = {
      {"RWork", node.S.rworkCount}, {"IWork", node.S.iworkCount}, {"PWork", node.S.pworkCount}};
  // Work vectors have no dynamic size here, so a negative count is refused, unlike a port's width.
  for (auto [kind, count] : works)
    if (count < 0 || count > MaxPortWidth) error = "declares " + std::to_string(count) + " " + kind + " elements" + most;
  // Comes last so that a refusal recorded in the SimStruct replaces any complaint about sizes.
  if (!node.S.refusal.empty()) error = node.S.refusal;
  if (!error.empty()) error = node.entry->place + ": " + error;
  return error.empty();
}

ExitCode sizeBlocks(Run& run) {
  for (Node& node : run.nodes) {
    if (!IsSFunction(node)) {
      if (ExitCode code = sizeBuiltin(run, node)) return code;
      continue;
    }
    // Set before the call, so a block whose sizing fails is marked too.
    node.sized = true;
    // CallBlock has already reported the failure, so only the code is returned.
    if (!CallBlock(run, node, {"sizing", 0}, node.methods.initializeSizes)) return ExitBlockError;
    // Can be compared only now, because the block declares its parameter count while it is being
    // sized.
    if (node.S.declaredParameterCount != ssGetSFcnParamsCount(&node.S)) {
      return SayModelError(run, node.entry->place + ": " + node.entry->sfunction + " takes " +
                                 std::to_string(node.S.declaredParameterCount) + " parameter(s), " +
                                 std::to_string(ssGetSFcnParamsCount(&node.S)) + " given");
    }
    std::string error;
    if (!checkDeclaredSizes(node, error)) return SayModelError(run, error);
  }
  return ExitSuccess;
}

// Checks ports both ways: each line must join ports that exist, and each input must have a line.
// The later steps rely on this, as they use OutputOf's result and index the inputs without testing
// them again.
ExitCode checkPorts(Run& run) {
  std::map<std::pair<int, int>, std::string> fed;
  for (const LineEntry& line : run.model.lines) {
    if (OutputOf(run, line.from) == nullptr)
      return SayModelError(run, line.place + ": \"" + line.from.block + "\" has no output " + std::to_string(line.from.port));
    int consumer = FindBlock(run.model, line.to.block);
    if (line.to.port > int(run.nodes[consumer].S.inputs.size()))
      return SayModelError(run, line.place + ": \"" + line.to.block + "\" has no input " + std::to_string(line.to.port));
    // The key is the block's index with its port counted from 1; emplace inserts nothing when the
    // key is there, which reveals a second line into one input. One output may feed many inputs.
    if (!fed.emplace(std::make_pair(consumer, line.to.port), line.place).second)
      return SayModelError(run, line.place + ": input \"" + line.to.text + "\" is fed twice");
  }
  for (size_t i = 0; i < run.nodes.size(); ++i)
    for (size_t p = 1; p <= run.nodes[i].S.inputs.size(); ++p)
      if (!fed.count({int(i), int(p)}))
        return SayModelError(run, run.nodes[i].entry->place + ": input " + std::to_string(p) + " is not fed");
  for (size_t i = 0; i < run.model.record.size(); ++i)
    if (OutputOf(run, run.model.record[i]) == nullptr)
      return SayModelError(run, "record[" + std::to_string(i) + "]: \"" + run.model.record[i].block +
                                 "\" has no output " + std::to_string(run.model.record[i].port));
  return ExitSuccess;
}

/* Proposes a settled width to a dynamically sized input; false on a block error. */
bool proposeInputWidth(const Run& run, Node& node, int port, int width) {
  // As on the platform, a block's own method is expected to set the port's width itself, and may
  // settle other ports with it. Without such a method the proposed width is simply taken.
  if (IsSFunction(node) && node.methods.setInputPortWidth != nullptr)
    return CallBlock(run, node, {"sizing", 0}, node.methods.setInputPortWidth, port, width);
  node.S.inputs[port].width = width;
  return true;
}

/* A built-in block of dynamic width, such as a gain or sum: its output takes the width of the first input that is known, so that a
 * loop through a sum settles; the other inputs are checked against it afterwards. */
bool settleBuiltinOutput(Node& node) {
  // For a sum whose first input is unsettled and whose second has width 3, the output becomes 3 at
  // once. True tells settleWidths that another pass is needed.
  if (IsSFunction(node) || node.S.outputs[0].width != DYNAMICALLY_SIZED) return false;
  for (const InputPortData& input : node.S.inputs)
    if (input.width != DYNAMICALLY_SIZED) {
      node.S.outputs[0].width = input.width;
      return true;
    }
  return false;
}

// Passes widths along the lines until a pass changes nothing, so the order of lines in the file
// does not matter. Say a source of width 3 feeds gain A, which feeds gain B, and the line from A
// to B is listed first: pass one skips that line and settles A, pass two settles B, and pass three
// finds nothing to do.
ExitCode settleWidths(Run& run) {
  for (bool changed = true; changed;) {
    changed = false;
    for (const LineEntry& line : run.model.lines) {
      int width = OutputOf(run, line.from)->width;
      Node& consumer = run.nodes[FindBlock(run.model, line.to.block)];
      if (width == DYNAMICALLY_SIZED || consumer.S.inputs[line.to.port - 1].width != DYNAMICALLY_SIZED) continue;
      if (!proposeInputWidth(run, consumer, line.to.port - 1, width)) return ExitBlockError;
      changed = true;
    }
    // The call stands left of the `||` so that it runs for each node; the other way round, the
    // first change would skip the remaining nodes in this pass.
    for (Node& node : run.nodes) changed = settleBuiltinOutput(node) || changed;
  }
  for (const LineEntry& line : run.model.lines) {
    int from = OutputOf(run, line.from)->width;
    int to = run.nodes[FindBlock(run.model, line.to.block)].S.inputs[line.to.port - 1].width;
    // Must come before the comparison: two ends that are both unsettled hold the same marker and
    // would pass as equal.
    if (from == DYNAMICALLY_SIZED) return SayModelError(run, line.place + ": the width of \"" + line.from.text + "\" cannot be settled");
    if (from != to)
      return SayModelError(run, line.place + ": width mismatch: \"" + line.from.text + "\" gives " +
                                 std::to_string(from) + ", \"" + line.to.text + "\" takes " + std::to_string(to));
  }
  return ExitSuccess;
}

/* Orders the blocks so that each runs after the producers of its direct-feed-through inputs. */
ExitCode sortBlocks(Run& run) {
  // Counts for each block the feed-through lines it still waits for, and releases it when the
  // count reaches zero. In a loop of a sum and a delay, where the delay's input does not feed
  // through, only the line from delay to sum counts, so the delay runs first and then the sum.
  size_t count = run.nodes.size();
  std::vector<std::vector<int>> consumers(count);
  std::vector<int> waiting(count, 0);
  for (const LineEntry& line : run.model.lines) {
    int producer = FindBlock(run.model, line.from.block), consumer = FindBlock(run.model, line.to.block);
    // An input without direct feedthrough is not needed for the block's outputs in the same step,
    // so it sets no order.
    if (!run.nodes[consumer].S.inputs[line.to.port - 1].directFeedThrough) continue;
    consumers[producer].push_back(consumer);
    // Two lines from one producer count twice, and are taken off twice below because the consumer
    // is also listed twice.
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
  // A block never released is on a loop or is fed, through direct feedthrough, by one that is; the
  // message names both sorts. The run's order is replaced only when all blocks were placed.
  if (order.size() != count) {
    std::string loop;
    for (size_t i = 0; i < count; ++i)
      if (waiting[i] > 0) loop += (loop.empty() ? "\"" : ", \"") + run.nodes[i].entry->name + "\"";
    return SayModelError(run, "algebraic loop through " + loop + " (a delay breaks a loop)");
  }
  run.order = order;
  return ExitSuccess;
}

// All buffers get their final size before any address is taken, since resizing a vector may move
// its elements. Inputs then hold one pointer per element, so consumers read the producer's values
// with no copying, and several may share one buffer.
void wireBuffers(Run& run) {
  for (Node& node : run.nodes)
    for (OutputPortData& output : node.S.outputs) output.buffer.assign(output.width, 0.0);
  for (const LineEntry& line : run.model.lines) {
    OutputPortData* output = OutputOf(run, line.from);
    InputPortData& input = run.nodes[FindBlock(run.model, line.to.block)].S.inputs[line.to.port - 1];
    input.signals.clear();
    for (double& element : output->buffer) input.signals.push_back(&element);
  }
}

// A port listed twice in the record counts twice, as it is also recorded twice by listStep.
ExitCode checkRecordedWidth(Run& run) {
  long width = 0;
  for (const PortRef& ref : run.model.record) width += OutputOf(run, ref)->width;
  if (width <= MaxRecordedWidth) return ExitSuccess;
  return SayModelError(run, "record: the recorded ports hold " + std::to_string(width) + " elements, at most " +
                             std::to_string(MaxRecordedWidth));
}

/* "a delay", "an integrator": a built-in kind's name for messages. */
std::string nounOf(const BuiltinKind& kind) {
  return std::string(std::strchr("aeiou", kind.name[0]) != nullptr ? "an " : "a ") + kind.name;
}

/* Every input of a built-in block has the width of its output. */
ExitCode checkBuiltinWidths(Run& run) {
  for (Node& node : run.nodes) {
    if (IsSFunction(node)) continue;
    const BuiltinKind& kind = *node.entry->builtin;
    // Asked of the kind again because settling has filled in the node's own width, which no longer
    // tells a fixed output from a dynamic one. With a dynamic output, inputs of widths 3 and 2
    // give an output of 3, and the second input is refused.
    bool fixed = kind.ports(node.entry->settings).outputWidth >= 0;
    for (const InputPortData& input : node.S.inputs) {
      if (input.width == node.S.outputs[0].width) continue;
      if (fixed) return SayModelError(run, node.entry->place + ": " + nounOf(kind) + "'s input has the width of its initial output");
      return SayModelError(run, node.entry->place + ": the inputs of " + nounOf(kind) + " have one width");
    }
  }
  return ExitSuccess;
}

/* The recorded ports, and the calls of a step in the order the blocks run. */
void listStep(Run& run) {
  // Needs the sorted order and the wired buffers, whose addresses it stores. An S-function's call
  // has null for both built-in fields; `updates` gets only built-in blocks whose kind has an
  // update function, in running order.
  for (const PortRef& ref : run.model.record) run.recordedPorts.push_back(OutputOf(run, ref));
  for (int i : run.order) {
    Node& node = run.nodes[i];
    if (IsSFunction(node)) {
      run.calls.push_back({&node, nullptr, nullptr});
      continue;
    }
    run.calls.push_back({&node, node.entry->builtin->outputs, node.S.outputs[0].buffer.data()});
    if (node.entry->builtin->update != nullptr) run.updates.push_back(&node);
  }
}

} // namespace

// The block must exist and the port be at least 1, as only the upper end is tested. The pointer
// stays good while neither the nodes nor the block's outputs are resized.
OutputPortData* OutputOf(Run& run, const PortRef& ref) {
  Node& node = run.nodes[FindBlock(run.model, ref.block)];
  return ref.port <= int(node.S.outputs.size()) ? &node.S.outputs[ref.port - 1] : nullptr;
}

// A printed message first ends an open progress bar's line, and brings its own line break. A kept
// one loses a single trailing break, and the prefix is dropped.
void TellRunMessage(const RunOptions& options, const char* prefix, std::string text) {
  if (options.messages == nullptr) {
    BreakProgressLine();
    std::fprintf(stderr, "%s%s", prefix, text.c_str());
    return;
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();
  options.messages->push_back(std::move(text));
}

void SayRunMessage(const Run& run, const std::string& text) { TellRunMessage(run.options, "trapeze: ", text + "\n"); }

ExitCode SayModelError(const Run& run, const std::string& text) {
  SayRunMessage(run, run.model.file + ": " + text);
  return ExitModelError;
}

// The block's own text follows without a prefix. A failure already kept is not overwritten, so
// errors that follow from the first do not hide it.
void ReportBlockError(const Run& run, const Node& node, BlockPhase phase, const std::string& message) {
  SayRunMessage(run, DescribeBlockFailure(run.model.file, run.model.folder, *node.entry, phase, message));
  TellRunMessage(run.options, "", message);
  std::string* failure = run.options.blockFailure;
  if (failure == nullptr || !failure->empty()) return;
  *failure = message;
  if (!failure->empty() && failure->back() == '\n') failure->pop_back();
}

// The first code other than success, which is zero, stops the chain. The order matters: ports must
// exist before widths can travel, widths must be settled before they are compared or added up, and
// buffers are made only once nothing can change their size.
ExitCode WireRun(Run& run) {
  ExitCode code;
  if ((code = loadBlocks(run)) || (code = sizeBlocks(run)) || (code = checkPorts(run)) || (code = settleWidths(run)) ||
      (code = checkBuiltinWidths(run)) || (code = sortBlocks(run)) || (code = checkRecordedWidth(run)))
    return code;
  wireBuffers(run);
  listStep(run);
  return ExitSuccess;
}
