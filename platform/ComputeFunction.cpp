/* Trapeze platform stand-in: the MATLAB function ComputeFunction, provided natively.
 * ComputeFunction(assignment, text) reads the assignment u=[...], then evaluates the text as
 * an expression of the MATLAB subset of Expression.h (a bare function name f meaning f(u)).
 * Each text is compiled once and kept, so that a call only reads the numbers and runs the
 * program, allocating nothing but its result. A refusal or a failed evaluation prints
 * "trapeze: ComputeFunction: "TEXT": column N: WHY" on standard error and gives a nonzero
 * status and no result. */
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>

#include "Expression.h"
#include "standin.h"

namespace {

constexpr size_t AssignedCapacity = 4096;    /* elements of u */
constexpr size_t CompiledTextCapacity = 256; /* texts kept compiled; one more starts the store afresh */

struct CompiledText {
  bool compiled;
  Program program;
  ExpressionFault fault; /* why the text was refused */
};

struct ComputeState {
  std::unordered_map<std::string, CompiledText> texts;
  long compilations;
  double u[AssignedCapacity];
  ExpressionWorkspace workspace;
};

/* One store a thread: runs on several threads at once never share one. */
ComputeState& computeState() {
  thread_local ComputeState state{};
  return state;
}

void report(const char* text, int column, const char* why) {
  if (column > 0) std::fprintf(stderr, "trapeze: ComputeFunction: \"%s\": column %d: %s\n", text, column, why);
  else std::fprintf(stderr, "trapeze: ComputeFunction: \"%s\": %s\n", text, why);
}

const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

/* Reads one number at `p` (before `end`): a signed decimal, Inf or NaN, as the blocks write
 * them with %f; where it ends, or nullptr. */
const char* readNumber(const char* p, const char* end, double& value) {
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (std::strncmp(p, "Inf", 3) == 0 || std::strncmp(p, "inf", 3) == 0 || std::strncmp(p, "NaN", 3) == 0 ||
      std::strncmp(p, "nan", 3) == 0) {
    value = p[0] == 'I' || p[0] == 'i' ? HUGE_VAL : NAN;
    value = negative ? -value : value;
    return p + 3;
  }
  if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '.') return nullptr;
  auto [last, error] = std::from_chars(p, end, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) value = std::strtod(p, nullptr); /* Inf, or 0 below the range */
  else if (error != std::errc()) return nullptr;
  value = negative ? -value : value;
  return last;
}

/* Reads "u=[v1 v2 ...]" (blanks or commas between the values, an optional ';') into `u`;
 * nullptr, or the reason it cannot be read. */
const char* readAssignment(const std::string& text, double* u, size_t& count) {
  const char* p = skipBlanks(text.c_str());
  const char* end = text.c_str() + text.size();
  for (char expected : {'u', '=', '['}) {
    if (*p != expected) return "the assignment is not u=[numbers]";
    p = skipBlanks(p + 1);
  }
  for (count = 0;;) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    if (*p == ']') break;
    if (count == AssignedCapacity) return "the assignment gives u more elements than the evaluator holds";
    p = readNumber(p, end, u[count]);
    if (p == nullptr || (*p != ' ' && *p != '\t' && *p != ',' && *p != ']')) return "the assignment is not u=[numbers]";
    ++count;
  }
  p = skipBlanks(p + 1);
  if (*p == ';') p = skipBlanks(p + 1);
  if (*p != '\0') return "the assignment is not u=[numbers]";
  return count == 0 ? "the assignment gives u no element" : nullptr;
}

/* The text compiled, from the store or now. */
const CompiledText& compiledText(ComputeState& state, const std::string& text) {
  auto found = state.texts.find(text);
  if (found != state.texts.end()) return found->second;
  if (state.texts.size() >= CompiledTextCapacity) state.texts.clear();
  CompiledText& entry = state.texts[text];
  entry.compiled = CompileExpression(text.c_str(), entry.program, entry.fault);
  ++state.compilations;
  return entry;
}

/* Evaluates `text` over the assignment into `value`; false after reporting. */
bool evaluate(ComputeState& state, const mxArray* assignment, const mxArray* text, ExpressionValue& value) {
  size_t count = 0;
  if (const char* why = readAssignment(assignment->text, state.u, count)) {
    report(assignment->text.c_str(), 0, why);
    return false;
  }
  const CompiledText& compiled = compiledText(state, text->text);
  ExpressionFault fault = compiled.fault;
  if (compiled.compiled && RunProgram(compiled.program, state.u, count, state.workspace, value, fault)) return true;
  report(text->text.c_str(), fault.column, fault.text);
  return false;
}

/* ComputeFunction(assignment, text): one result, a double array; 1 on any failure. */
int ComputeFunction(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
  if (nlhs > 0) plhs[0] = nullptr;
  if (nlhs > 1 || nrhs != 2 || !mxIsChar(prhs[0]) || !mxIsChar(prhs[1])) {
    std::fprintf(stderr, "trapeze: ComputeFunction: takes an assignment text and an expression text, gives one result\n");
    return 1;
  }
  ExpressionValue value{};
  try {
    if (!evaluate(computeState(), prhs[0], prhs[1], value)) return 1;
  } catch (const std::exception&) { /* memory ran short while compiling: a failed call too */
    report(prhs[1]->text.c_str(), 0, "no memory is left to compile the text");
    return 1;
  }
  if (nlhs == 0) return 0;
  plhs[0] = mxCreateDoubleMatrix(value.rows, value.columns, mxREAL);
  if (value.rows * value.columns > 0)
    std::memcpy(mxGetPr(plhs[0]), value.elements, value.rows * value.columns * sizeof(double));
  return 0;
}

} // namespace

void RegisterComputeFunction() { RegisterMatlabFunction("ComputeFunction", ComputeFunction); }

long ComputeFunctionCompilations() { return computeState().compilations; }
