/* trapeze host: the wiring of a run, made before any block starts: every block loaded and sized,
 * its ports checked and their widths settled, the blocks sorted into the order they run in, the
 * port buffers wired, and the flat lists a step goes through with no lookup at all. */
#pragma once
#include <string>
#include <vector>

#include "BlockFailure.h"
#include "BuiltinBlocks.h"
#include "Simulation.h"
#include "standin.h"

struct Node {
  BlockEntry* entry = nullptr;
  SimStruct S;
  SFunctionMethods methods{};
  bool sized = false;                     /* an S-function whose mdlInitializeSizes ran */
  BuiltinBlock builtin;                   /* a built-in block's run */
  std::vector<const double*> inputStarts; /* a built-in block's inputs, each its elements in a row */
};

/* One call of a step, in the order the blocks run. */
struct StepCall {
  Node* node;
  BuiltinOutputs builtin; /* a built-in block's outputs; null for an S-function's mdlOutputs */
  double* output;         /* a built-in block's output elements */
};

struct Run {
  CheckedModel& model;
  DeliverableShelf& shelf;
  const RunOptions& options;
  SimStruct root;
  std::vector<Node> nodes;
  std::vector<int> order;                  /* the blocks in the order they run; file order until sorted */
  std::vector<StepCall> calls;             /* a step's calls, in that order */
  std::vector<Node*> updates;              /* the built-in blocks that keep something between steps */
  std::vector<const OutputPortData*> recordedPorts; /* the recorded ports, as the model lists them */
  bool stepFailed = false;
  OutputFile csv;
  RunEnd& end;
};

/* Loads, sizes, checks, sorts and wires every block of the run, and lists a step's calls;
 * ExitSuccess, or the code after saying what is wrong. */
ExitCode WireRun(Run& run);

/* The output port `ref` names; null when its block has no such port. */
OutputPortData* OutputOf(Run& run, const PortRef& ref);

/* Hands a message on: kept without its line break when the run keeps its messages, else
 * printed on standard error with `prefix` before it. */
void TellRunMessage(const RunOptions& options, const char* prefix, std::string text);

/* Hands on a host message of the run, "trapeze: " before it on standard error. */
void SayRunMessage(const Run& run, const std::string& text);

/* Says a message of the model, naming its file; ExitModelError. */
ExitCode SayModelError(const Run& run, const std::string& text);

/* Hands on a block's message after the host's line saying where it failed; the first one of
 * the run is also kept as the block's failure when the run keeps that. */
void ReportBlockError(const Run& run, const Node& node, BlockPhase phase, const std::string& message);

inline bool IsSFunction(const Node& node) { return node.entry->builtin == nullptr; }

/* Calls one method of a block; false once the block's error status is set or it raised. */
template <class Method, class... Arguments>
bool CallBlock(const Run& run, Node& node, BlockPhase phase, Method method, Arguments... arguments) {
  try {
    method(&node.S, arguments...);
  } catch (const MexError& error) {
    ReportBlockError(run, node, phase, error.message + "\n");
    return false;
  }
  if (node.S.errorStatus == nullptr) return true;
  ReportBlockError(run, node, phase, node.S.errorStatus);
  return false;
}
