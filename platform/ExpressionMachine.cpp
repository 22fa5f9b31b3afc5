/* Trapeze platform stand-in: the machine that runs compiled expressions. Values are
 * scalars, rows and columns of doubles on a fixed stack; their elements are laid out in the
 * workspace in stack order, each result moved down to where its first operand began. */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Expression.h"
#include "ExpressionFunctions.h"

namespace {

// Runs a compiled program one instruction at a time: RunProgram resets the workspace and hands
// each instruction to execute, which picks the function for its operation. Most operations read
// their operands where they lie, write the result just past the used elements and call finish,
// which drops the operands and moves the result into their place. A failure goes through stop,
// which fills the shared fault and returns false; that false travels up unchanged and ends the
// run. Control moves to the following instruction unless applyTest changes `next`. Machine only
// refers to the workspace, the input and the fault, so all three must outlive the run.
struct Machine {
  ExpressionWorkspace& workspace;
  const double* u;
  size_t count; /* elements of u */
  ExpressionFault& fault;
};

// Declared apart from its body to carry the format attribute, which lets the compiler check the
// arguments from the fourth on against the format in the third.
bool stop(Machine& machine, int column, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Returns false in all cases, so a caller can record the fault and fail in one `return stop(...)`.
// A message longer than the fault's text is cut, and still ends in a zero byte.
bool stop(Machine& machine, int column, const char* format, ...) {
  machine.fault.column = column;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(machine.fault.text, sizeof machine.fault.text, format, arguments);
  va_end(arguments);
  return false;
}

size_t elementCount(const ExpressionValue& value) { return value.rows * value.columns; }
bool isScalar(const ExpressionValue& value) { return elementCount(value) == 1; }
// Only 0x0 counts here. A 1x0 row has no elements either, but it keeps its one row, and
// concatenation and indexing treat the two differently.
bool isEmptyMatrix(const ExpressionValue& value) { return value.rows == 0 && value.columns == 0; }

/* The value `below` places under the top of the stack. */
ExpressionValue& operand(Machine& machine, int below) { return machine.workspace.stack[machine.workspace.depth - 1 - below]; }

/* Where a result is written before it takes the place of its operands. */
double* scratch(Machine& machine) { return machine.workspace.elements + machine.workspace.used; }

// Room is counted above the operands, which stay in place until finish, so an operation briefly
// needs space for operands and result together. The count comes as a double because a range can
// ask for about 2^54 elements: it is compared here before anything converts it to size_t.
bool reserve(Machine& machine, double elements, int column) {
  if (elements <= double(ExpressionElementCapacity - machine.workspace.used)) return true;
  return stop(machine, column, "the values need more than the %zu elements the evaluator holds", ExpressionElementCapacity);
}

/* Replaces the `taken` operands by the result of `rows` x `columns` elements at the scratch. */
void finish(Machine& machine, int taken, size_t rows, size_t columns, ValueKind kind) {
  ExpressionWorkspace& workspace = machine.workspace;
  // The deepest operand's mark is where the storage of all the taken operands begins. It has to be
  // read before the depth changes. With nothing taken the result is already in place and the move
  // goes nowhere.
  size_t base = taken > 0 ? operand(machine, taken - 1).mark : workspace.used;
  // Source and target can overlap, hence memmove. In `[1 u]` with four elements in u, the 1 lies
  // at 0 and u takes no room, so the five result elements at 1 to 5 move down to 0 to 4. The
  // operands' elements may be overwritten here, so callers must have finished reading them.
  std::memmove(workspace.elements + base, workspace.elements + workspace.used, rows * columns * sizeof(double));
  workspace.depth -= taken;
  workspace.stack[workspace.depth++] = ExpressionValue{workspace.elements + base, rows, columns, kind, base};
  workspace.used = base + rows * columns;
}

// With no operands taken, the value is written at the first free element and stays there; finish
// only adds the stack entry and counts the element as used.
bool pushScalar(Machine& machine, double value, ValueKind kind, int column) {
  if (!reserve(machine, 1, column)) return false;
  scratch(machine)[0] = value;
  finish(machine, 0, 1, 1, kind);
  return true;
}

/* u is pushed as a view of the caller's elements, copying nothing. */
void pushU(Machine& machine) {
  ExpressionWorkspace& workspace = machine.workspace;
  // The mark is the current used count although u occupies nothing, so an operation that takes u
  // as its deepest operand leaves its result exactly where it was written.
  workspace.stack[workspace.depth++] = ExpressionValue{machine.u, 1, machine.count, ValueKind::Numeric, workspace.used};
}

// Returns the caller's buffer so that it can stand directly among the arguments of stop. Two
// shapes in one message need two buffers. The 48 bytes used by the callers hold two 20-digit
// counts, the x and the zero byte.
const char* shapeText(const ExpressionValue& value, char* text, size_t size) {
  std::snprintf(text, size, "%zux%zu", value.rows, value.columns);
  return text;
}

/* The shape of an element-wise result of a and b: the same shapes, or a scalar with anything. */
bool pairShape(Machine& machine, const ExpressionValue& a, const ExpressionValue& b, const char* name, int column,
               size_t& rows, size_t& columns) {
  // A scalar gives way to the other operand even when that one is empty: 1x1 with 1x0 gives 1x0,
  // and the loop over the elements then does nothing.
  const ExpressionValue& shaped = isScalar(a) ? b : a;
  rows = shaped.rows;
  columns = shaped.columns;
  if ((a.rows == b.rows && a.columns == b.columns) || isScalar(a) || isScalar(b)) return true;
  char first[48], second[48];
  shapeText(a, first, sizeof first);
  shapeText(b, second, sizeof second);
  // A row against a column, such as 1x3 with 3x1, would give a 3x3 matrix in MATLAB, so it gets
  // its own message; 1x3 with 1x4 is a plain mismatch.
  bool expands = (a.rows == 1 && b.columns == 1) || (a.columns == 1 && b.rows == 1);
  if (expands)
    return stop(machine, column, "`%s` of a %s and a %s array would expand to a matrix, outside the subset", name, first,
                second);
  return stop(machine, column, "`%s` of a %s and a %s array: the sizes do not agree", name, first, second);
}

// Expects the left operand one place under the top and the right one on top. Both references stay
// valid through the loop because the stack changes only in finish.
bool applyPair(Machine& machine, BinaryKernel kernel, FaultTest fault, ValueKind kind, const char* name, int column) {
  const ExpressionValue &a = operand(machine, 1), &b = operand(machine, 0);
  size_t rows, columns;
  if (!pairShape(machine, a, b, name, column, rows, columns) || !reserve(machine, double(rows) * double(columns), column))
    return false;
  double* out = scratch(machine);
  for (size_t i = 0; i < rows * columns; ++i) {
    double x = isScalar(a) ? a.elements[0] : a.elements[i], y = isScalar(b) ? b.elements[0] : b.elements[i];
    // The test comes before the kernel, and the first refused pair ends the operation. Elements
    // already written are of no account, since the used count has not moved.
    const char* reason = fault != nullptr ? fault(x, y) : nullptr;
    if (reason != nullptr) return stop(machine, column, "`%s` %s", name, reason);
    out[i] = kernel(x, y);
  }
  finish(machine, 2, rows, columns, kind);
  return true;
}

// The result keeps the operand's shape, empty shapes included. Fault tests take two values, so the
// unused second one is passed as 0.
bool applyMap(Machine& machine, UnaryKernel kernel, FaultTest fault, ValueKind kind, const char* name, int column) {
  const ExpressionValue& a = operand(machine, 0);
  size_t n = elementCount(a);
  if (!reserve(machine, double(n), column)) return false;
  double* out = scratch(machine);
  for (size_t i = 0; i < n; ++i) {
    const char* reason = fault != nullptr ? fault(a.elements[i], 0) : nullptr;
    if (reason != nullptr) return stop(machine, column, "`%s` %s", name, reason);
    out[i] = kernel(a.elements[i]);
  }
  finish(machine, 1, a.rows, a.columns, kind);
  return true;
}

double negate(double x) { return -x; }
double same(double x) { return x; }
// Serves as the kernel of `~`: 0 gives 1 and any other number gives 0. NaN would also give 0,
// which is why nanFault is run before it.
double isZero(double x) { return x == 0; }
const char* nanFault(double x, double) { return std::isnan(x) ? "NaN cannot be converted to a logical value" : nullptr; }

const char* operatorText(Operation operation) {
  static const struct {
    Operation operation;
    const char* text;
  } TabOperatorText[] = {
      {Operation::Add, "+"}, {Operation::Subtract, "-"}, {Operation::ElementTimes, ".*"},
      {Operation::ElementDivide, "./"}, {Operation::ElementLeftDivide, ".\\"}, {Operation::ElementPower, ".^"},
      {Operation::Times, "*"}, {Operation::Divide, "/"}, {Operation::LeftDivide, "\\"}, {Operation::Power, "^"},
      {Operation::Less, "<"}, {Operation::LessEqual, "<="}, {Operation::Greater, ">"},
      {Operation::GreaterEqual, ">="}, {Operation::Equal, "=="}, {Operation::NotEqual, "~="},
      {Operation::And, "&"}, {Operation::Or, "|"}, {Operation::AndTest, "&&"}, {Operation::OrTest, "||"},
  };
  for (const auto& row : TabOperatorText)
    if (row.operation == operation) return row.text;
  return "?";
}

/* The element operation `operation`, its faults named after the operator `shown`. */
bool applyElementOperation(Machine& machine, Operation operation, Operation shown, int column) {
  // The operation and the operator shown differ when a matrix operator is carried out element by
  // element: a fault in `u^2` is then reported for `^`, the operator the table row was chosen by,
  // and not for `.^`.
  const ElementOperation& element = ElementOperationOf(operation);
  return applyPair(machine, element.kernel, element.fault, element.kind, operatorText(shown), column);
}

/* * / \ ^ of MATLAB: element-wise where MATLAB's matrix operation is (a scalar operand). */
bool applyMatrixOperation(Machine& machine, Operation operation, int column) {
  // The table says which operand must be a scalar for the element operation to give the matrix
  // result. With a 1x3 u, `u/2` passes because the right side is scalar, while `2/u` is refused;
  // `*` accepts a scalar on either side and `^` needs both.
  const ExpressionValue &a = operand(machine, 1), &b = operand(machine, 0);
  static const struct {
    Operation matrix, element;
    bool leftScalar, rightScalar, bothScalar;
  } TabMatrixOperation[] = {
      {Operation::Times, Operation::ElementTimes, true, true, false},
      {Operation::Divide, Operation::ElementDivide, false, true, false},
      {Operation::LeftDivide, Operation::ElementLeftDivide, true, false, false},
      {Operation::Power, Operation::ElementPower, false, false, true},
  };
  for (const auto& row : TabMatrixOperation) {
    if (row.matrix != operation) continue;
    bool scalar = row.bothScalar ? isScalar(a) && isScalar(b) : (row.leftScalar && isScalar(a)) || (row.rightScalar && isScalar(b));
    if (scalar) return applyElementOperation(machine, row.element, operation, column);
    char first[48], second[48];
    return stop(machine, column, "`%s` of a %s and a %s array is matrix algebra, outside the subset: write .%s",
                operatorText(operation), shapeText(a, first, sizeof first), shapeText(b, second, sizeof second),
                operatorText(operation));
  }
  return false;
}

/* The operand of && or || as one logical value. */
bool logicalScalar(Machine& machine, const ExpressionValue& value, Operation operation, int column, bool& truth) {
  char shape[48];
  if (!isScalar(value))
    return stop(machine, column, "`%s` takes logical scalars, not a %s array", operatorText(operation),
                shapeText(value, shape, sizeof shape));
  // NaN has to be caught before the comparison below, since NaN != 0 holds and would make it true.
  if (std::isnan(value.elements[0])) return stop(machine, column, "NaN cannot be converted to a logical value");
  truth = value.elements[0] != 0;
  return true;
}

/* && and ||: when the left operand decides, it stays as the logical result and the right is skipped. */
bool applyTest(Machine& machine, const Instruction& instruction, size_t& next) {
  // Runs between the two operands, when only the left one has been evaluated and lies on top of
  // the stack.
  bool truth = false;
  if (!logicalScalar(machine, operand(machine, 0), instruction.operation, instruction.column, truth)) return false;
  // For `&&` the comparison is with false, so a false left operand decides; for `||` it is with
  // true, so a true one decides. In `0 && x` truth is false and equals false, and x is skipped.
  bool decides = truth == (instruction.operation == Operation::OrTest);
  ExpressionWorkspace& workspace = machine.workspace;
  if (!decides) {
    // The left operand has no further say, so its elements and its stack entry are given up and
    // the right operand is evaluated in its place. The mark must be read before the depth drops.
    workspace.used = operand(machine, 0).mark;
    --workspace.depth;
    return true;
  }
  scratch(machine)[0] = truth;
  finish(machine, 1, 1, 1, ValueKind::Logical);
  // For these two operations the instruction's count is the index at which execution goes on, past
  // the code of the right operand.
  next = size_t(instruction.count);
  return true;
}

// Turns the value on top into a logical 0 or 1 by the same rules as the left operand of a test: it
// must be a scalar and not NaN.
bool applyLogicalScalar(Machine& machine, int column) {
  bool truth = false;
  if (!logicalScalar(machine, operand(machine, 0), Operation::AndTest, column, truth)) return false;
  scratch(machine)[0] = truth;
  finish(machine, 1, 1, 1, ValueKind::Logical);
  return true;
}

/* ---- ranges ---- */

bool rangeBound(Machine& machine, const ExpressionValue& value, int column, double& bound) {
  constexpr double Exact = 9007199254740992.0; /* 2^53: integers exact beyond every step */
  if (!isScalar(value)) return stop(machine, column, "`:` takes scalar operands");
  bound = value.elements[0];
  // Whole numbers up to 2^53 are exact in a double, so the range can be computed as first plus k
  // steps. NaN and infinities fail isfinite.
  if (std::isfinite(bound) && std::trunc(bound) == bound && std::fabs(bound) <= Exact) return true;
  return stop(machine, column,
              "`:` with a fractional or infinite operand is outside the subset (MATLAB and Octave place its elements differently)");
}

bool applyRange(Machine& machine, int operands, int column) {
  double first = 0, step = 1, last = 0;
  // Operands lie in the order written, so the first bound is the deepest. With three operands the
  // step is in the middle; with two it stays 1.
  if (!rangeBound(machine, operand(machine, operands - 1), column, first)) return false;
  if (operands == 3 && !rangeBound(machine, operand(machine, 1), column, step)) return false;
  if (!rangeBound(machine, operand(machine, 0), column, last)) return false;
  // A zero step or one pointing away from the last bound gives 0 elements, hence a 1x0 row.
  // Otherwise 1:2:6 gives floor(5 / 2) + 1 = 3, the elements 1, 3 and 5, and 5:-2:0 gives floor(-5
  // / -2) + 1 = 3, the elements 5, 3 and 1.
  double n = step == 0 || (step > 0 && first > last) || (step < 0 && first < last) ? 0 : std::floor((last - first) / step) + 1;
  if (!reserve(machine, n, column)) return false;
  double* out = scratch(machine);
  // Each element is computed from the first bound instead of by repeated adding. The conversion of
  // n to size_t relies on the reserve just before it.
  for (size_t k = 0; k < size_t(n); ++k) out[k] = first + double(k) * step;
  finish(machine, operands, 1, size_t(n), ValueKind::Numeric);
  return true;
}

/* ---- indexing ---- */

bool maskIndex(Machine& machine, const ExpressionValue& array, const ExpressionValue& mask, int column, size_t& taken) {
  // Gathers the elements whose mask entry is nonzero and counts them in `taken`: mask 1 0 1 on 5 6
  // 7 writes 5 and 7 and sets it to 2.
  double* out = scratch(machine);
  taken = 0;
  for (size_t i = 0; i < elementCount(mask); ++i) {
    if (mask.elements[i] == 0) continue;
    // Checked only for nonzero entries, so a mask may be longer than the array as long as the
    // surplus is all zeros.
    if (i >= elementCount(array))
      return stop(machine, column, "the logical index reaches element %zu of the %zu elements of u", i + 1, elementCount(array));
    out[taken++] = array.elements[i];
  }
  return true;
}

bool numberIndex(Machine& machine, const ExpressionValue& array, const ExpressionValue& index, int column) {
  double* out = scratch(machine);
  for (size_t i = 0; i < elementCount(index); ++i) {
    double k = index.elements[i];
    // Written as !(k >= 1) so that NaN, for which every comparison is false, is refused along with
    // zero and negative numbers.
    if (!(k >= 1) || std::trunc(k) != k) return stop(machine, column, "the index %g is not a positive integer", k);
    // Infinity passes the whole-number test and is stopped here. Only after this check is the
    // conversion to size_t below within range; the 1 subtracted there turns MATLAB's index into an
    // offset.
    if (k > double(elementCount(array)))
      return stop(machine, column, "the index %g exceeds the %zu elements of u", k, elementCount(array));
    out[i] = array.elements[size_t(k) - 1];
  }
  return true;
}

/* u(k): a vector keeps its orientation, a scalar takes the index's shape; an empty [] gives []. */
bool applyIndex(Machine& machine, int column) {
  const ExpressionValue &array = operand(machine, 1), &index = operand(machine, 0);
  // A logical index selects by mask and a numeric one by position, so an index whose kind is not
  // settled cannot be applied either way.
  if (index.kind == ValueKind::Unsure)
    return stop(machine, column, "a logical index made by min, max or unary + is outside the subset");
  // Room for one element per index entry is enough for both ways of indexing, as a mask can take
  // at most as many as it has entries.
  if (!reserve(machine, double(elementCount(index)), column)) return false;
  // n holds for a numeric index, which yields one element per entry; maskIndex replaces it by the
  // number taken.
  size_t n = elementCount(index);
  if (index.kind == ValueKind::Logical ? !maskIndex(machine, array, index, column, n) : !numberIndex(machine, array, index, column))
    return false;
  const ExpressionValue& shaped = isScalar(array) ? index : array;
  // A 1x1 counts as a row. With u of 1x4, a 3x1 numeric index gives 1x3, because u sets the
  // orientation; if u has one element, the same index gives 3x1.
  bool upright = shaped.columns == 1 && shaped.rows != 1; /* a column */
  if (isEmptyMatrix(index)) finish(machine, 2, 0, 0, array.kind);
  else finish(machine, 2, upright ? n : 1, upright ? 1 : n, array.kind);
  return true;
}

/* ---- brackets ---- */

/* The kind of a row made of `parts`: logical when every part is, unsure when empty numeric
 * or unsure parts stand beside logical ones, numeric otherwise. */
ValueKind rowKind(Machine& machine, int parts) {
  bool logical = false, numeric = false, doubtful = false;
  for (int k = 0; k < parts; ++k) {
    const ExpressionValue& part = operand(machine, k);
    logical = logical || part.kind == ValueKind::Logical;
    numeric = numeric || (part.kind == ValueKind::Numeric && elementCount(part) > 0);
    doubtful = doubtful || part.kind == ValueKind::Unsure || (part.kind == ValueKind::Numeric && elementCount(part) == 0);
  }
  // One non-empty numeric part settles the matter whatever stands beside it, and so does a row
  // without logical or unsure parts, including one with no parts at all. `[true []]` has an empty
  // numeric part beside a logical one and comes out unsure.
  if (numeric || (!logical && !doubtful)) return ValueKind::Numeric;
  if (doubtful) return ValueKind::Unsure;
  return ValueKind::Logical;
}

// Makes two passes: the first checks the shapes and adds up the size, the second copies. Both run
// from the deepest operand to the top, which is the order of the parts from left to right.
bool applyConcatenate(Machine& machine, int parts, int column) {
  size_t rows = 0, columns = 0, total = 0;
  bool placed = false;
  for (int k = parts - 1; k >= 0; --k) {
    const ExpressionValue& part = operand(machine, k);
    // A 0x0 part is left out of the row check, so it can stand beside a column. A 1x0 part is not:
    // it sets or must match the row count.
    if (isEmptyMatrix(part)) continue;
    if (placed && part.rows != rows) return stop(machine, column, "the parts of `[` have different numbers of rows");
    rows = part.rows;
    columns += part.columns;
    total += elementCount(part);
    placed = true;
  }
  // Two 3x1 columns side by side would be 3x2 and are refused; a single column passes, with
  // columns at 1.
  if (rows > 1 && columns > 1) return stop(machine, column, "`[` would make a matrix, outside the subset");
  if (!reserve(machine, double(total), column)) return false;
  double* out = scratch(machine);
  for (int k = parts - 1; k >= 0; --k) {
    const ExpressionValue& part = operand(machine, k);
    if (elementCount(part) == 0) continue;
    std::memcpy(out, part.elements, elementCount(part) * sizeof(double));
    out += elementCount(part);
  }
  // rowKind reads the parts from the stack, so it must be evaluated before finish drops them; as
  // an argument of the call it is.
  finish(machine, parts, rows, columns, rowKind(machine, parts));
  return true;
}

/* ---- calls ---- */

bool applyFold(Machine& machine, const ExpressionFunction& function, int column) {
  // Folds the elements from first to last into one value. The caller has reserved the element for
  // the result.
  const ExpressionValue& a = operand(machine, 0);
  size_t n = elementCount(a);
  // min and max of an empty array keep its shape and kind, since there is no first element to
  // start from.
  if (function.form == FunctionForm::Extremum && n == 0) {
    finish(machine, 1, a.rows, a.columns, a.kind);
    return true;
  }
  if (function.form == FunctionForm::Mean && n == 0)
    return stop(machine, column, "`mean` of an empty array is outside the subset (MATLAB and Octave differ)");
  // Sums start at 0 and products at 1, which are also the results for an empty array. min and max
  // start from the first element instead.
  double result = function.form == FunctionForm::Product ? 1 : 0;
  if (function.form == FunctionForm::Extremum) result = a.elements[0];
  for (size_t i = 0; i < n; ++i) {
    double x = a.elements[i];
    if (function.form == FunctionForm::Extremum) result = function.binary(result, x);
    else result = function.form == FunctionForm::Product ? result * x : result + x;
  }
  if (function.form == FunctionForm::Mean) result /= double(n);
  // min or max of anything not plainly numeric becomes unsure, which applyIndex later refuses as
  // an index; sums, products and means are numeric even over logicals.
  ValueKind kind = function.form == FunctionForm::Extremum && a.kind != ValueKind::Numeric ? ValueKind::Unsure : ValueKind::Numeric;
  scratch(machine)[0] = result;
  finish(machine, 1, 1, 1, kind);
  return true;
}

bool applyCount(Machine& machine, const ExpressionFunction& function) {
  const ExpressionValue& a = operand(machine, 0);
  bool empty = a.rows == 0 || a.columns == 0;
  // Length is the larger dimension, but 0 once either one is 0: a 1x0 row has length 0, not 1.
  double count = function.form == FunctionForm::Numel ? double(elementCount(a)) : empty ? 0 : double(std::max(a.rows, a.columns));
  scratch(machine)[0] = count;
  finish(machine, 1, 1, 1, ValueKind::Numeric);
  return true;
}

bool applyCall(Machine& machine, const Instruction& instruction) {
  const ExpressionFunction& function = TabExpressionFunction[instruction.function];
  int column = instruction.column;
  switch (function.form) {
  case FunctionForm::ElementUnary:
    return applyMap(machine, function.unary, function.fault, ValueKind::Numeric, function.name, column);
  case FunctionForm::ElementBinary:
    return applyPair(machine, function.binary, function.fault, ValueKind::Numeric, function.name, column);
  case FunctionForm::Extremum:
    // One argument means a fold over the array and two mean an element-by-element pairing, so the
    // form alone does not decide how min and max run.
    if (instruction.count == 1) return reserve(machine, 1, column) && applyFold(machine, function, column);
    // The kernel serves both uses. The result is unsure only when neither operand is numeric; one
    // numeric operand makes it numeric.
    return applyPair(machine, function.binary, nullptr,
                     operand(machine, 0).kind != ValueKind::Numeric && operand(machine, 1).kind != ValueKind::Numeric
                         ? ValueKind::Unsure
                         : ValueKind::Numeric,
                     function.name, column);
  case FunctionForm::Numel: case FunctionForm::Length:
    return reserve(machine, 1, column) && applyCount(machine, function);
  default: return reserve(machine, 1, column) && applyFold(machine, function, column);
  }
}

/* ---- the loop ---- */

bool applyUnary(Machine& machine, const Instruction& instruction) {
  ValueKind kind = operand(machine, 0).kind;
  switch (instruction.operation) {
  case Operation::Negate: return applyMap(machine, negate, nullptr, ValueKind::Numeric, "-", instruction.column);
  case Operation::UnaryPlus:
    // A numeric operand stays numeric, while a logical or unsure one becomes unsure, so the kind
    // changes although the elements do not.
    return applyMap(machine, same, nullptr, kind == ValueKind::Numeric ? kind : ValueKind::Unsure, "+", instruction.column);
  case Operation::Not: return applyMap(machine, isZero, nanFault, ValueKind::Logical, "~", instruction.column);
  default: /* Transpose: the elements of a vector keep their order */
    // Only the stack entry changes, so this also works on the view of u without touching the
    // caller's elements.
    std::swap(operand(machine, 0).rows, operand(machine, 0).columns);
    return true;
  }
}

// `next` already holds the following index on entry, and only the `&&` and `||` tests may change
// it.
bool execute(Machine& machine, const Instruction& instruction, size_t& next) {
  switch (instruction.operation) {
  case Operation::PushNumber: return pushScalar(machine, instruction.number, ValueKind::Numeric, instruction.column);
  case Operation::PushLogical: return pushScalar(machine, instruction.number, ValueKind::Logical, instruction.column);
  // `end` is pushed as the element count of u, whatever else is on the stack.
  case Operation::PushEnd: return pushScalar(machine, double(machine.count), ValueKind::Numeric, instruction.column);
  case Operation::PushU: pushU(machine); return true;
  case Operation::Negate: case Operation::UnaryPlus: case Operation::Not: case Operation::Transpose:
    return applyUnary(machine, instruction);
  case Operation::Times: case Operation::Divide: case Operation::LeftDivide: case Operation::Power:
    return applyMatrixOperation(machine, instruction.operation, instruction.column);
  case Operation::AndTest: case Operation::OrTest: return applyTest(machine, instruction, next);
  case Operation::LogicalScalar: return applyLogicalScalar(machine, instruction.column);
  case Operation::Range: return applyRange(machine, 2, instruction.column);
  case Operation::SteppedRange: return applyRange(machine, 3, instruction.column);
  case Operation::Index: return applyIndex(machine, instruction.column);
  case Operation::IndexAll:
    // The count is the product of both dimensions, so rows must be set while columns still has its
    // old value. Setting columns to 1 first would lose it: a 1x4 row would become 1x1 instead of
    // 4x1.
    operand(machine, 0).rows = elementCount(operand(machine, 0));
    operand(machine, 0).columns = 1;
    return true;
  case Operation::Concatenate: return applyConcatenate(machine, instruction.count, instruction.column);
  case Operation::Call: return applyCall(machine, instruction);
  default: return applyElementOperation(machine, instruction.operation, instruction.operation, instruction.column);
  }
}

} // namespace

// On failure `result` is left as it was and the fault tells why. The program must leave its value
// at the bottom of the stack.
bool RunProgram(const Program& program, const double* u, size_t count, ExpressionWorkspace& workspace,
                ExpressionValue& result, ExpressionFault& fault) {
  Machine machine{workspace, u, count, fault};
  workspace.depth = 0;
  workspace.used = 0;
  for (size_t at = 0; at < program.instructions.size();) {
    size_t next = at + 1;
    if (!execute(machine, program.instructions[at], next)) return false;
    at = next;
  }
  // Copies the entry, not the elements: they stay in the workspace, or in the caller's u when the
  // program only views it. The result is good only until the workspace is run again or u goes
  // away.
  result = workspace.stack[0];
  return true;
}
