// Fuzzing ComputeFunction's reader of expression texts: the input's first file is the text,
// compiled as the stand-in compiles a Blendex or Lawsmith text; its second gives the elements
// of u, one per byte, that the compiled program then runs over. A refusal or a stopped run
// is an answer; a crash, an overflow or a leak is a failure.
#include <cmath>
#include <string>
#include <vector>

#include "Expression.h"
#include "FuzzSupport.h"

namespace {

/* An element of u for one byte: small integers and halves, and the special values. */
double elementOf(uint8_t byte) {
  switch (byte) {
  case 0: return INFINITY;
  case 1: return -INFINITY;
  case 2: return NAN;
  case 3: return -0.0;
  default: return (double(byte) - 128) / 8;
  }
}

ExpressionWorkspace workspace;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = SplitInput(data, size, 2);
  std::vector<double> u;
  for (char byte : parts.size() > 1 ? parts[1] : std::string("\x88\x84")) u.push_back(elementOf(uint8_t(byte)));
  if (u.empty()) u.push_back(1);
  Program program;
  ExpressionFault fault{};
  if (!CompileExpression(parts[0].c_str(), program, fault)) return 0;
  ExpressionValue result{};
  RunProgram(program, u.data(), u.size(), workspace, result, fault);
  return 0;
}
