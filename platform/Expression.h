/* Trapeze platform stand-in: MATLAB expressions in u, the subset that the native
 * ComputeFunction evaluates. A text is compiled once into a flat postfix program; a program
 * runs on a fixed workspace, reads u and allocates nothing. */
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t ExpressionElementCapacity = 65536; /* elements of the values alive at once */
constexpr int ExpressionStackCapacity = 64;          /* values alive at once */
constexpr int ExpressionNestingCapacity = 64;        /* nested brackets, calls and unary operators */
constexpr size_t ExpressionFaultCapacity = 200;      /* bytes of a fault's text */

/* Why a text was refused or a program stopped, and where. */
struct ExpressionFault {
  int column;                         /* of the construct, from 1; 0 for the text as a whole */
  char text[ExpressionFaultCapacity]; /* what was refused and why */
};

enum class Operation : uint8_t {
  PushNumber, PushLogical, PushU, PushEnd,
  Negate, UnaryPlus, Not, Transpose,
  Add, Subtract, ElementTimes, ElementDivide, ElementLeftDivide, ElementPower,
  Times, Divide, LeftDivide, Power,
  Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual, And, Or,
  AndTest, OrTest, LogicalScalar,
  Range, SteppedRange, Index, IndexAll, Concatenate, Call,
};

struct Instruction {
  Operation operation;
  int column;    /* of the operator or name in the text, for faults */
  int count;     /* arguments of a call, parts of a bracket; the target of a test */
  int function;  /* row of TabExpressionFunction for a call */
  double number; /* the value pushed */
};

struct Program {
  std::vector<Instruction> instructions;
};

/* Shape and kind of a value; logical values index by mask. */
enum class ValueKind : uint8_t {
  Numeric,
  Logical,
  Unsure, /* logical or not depending on the MATLAB version: refused as an index */
};

struct ExpressionValue {
  const double* elements; /* column-major */
  size_t rows;
  size_t columns;
  ValueKind kind;
  size_t mark; /* workspace elements in use before this value */
};

/* Where programs run: the values alive and their elements. */
struct ExpressionWorkspace {
  ExpressionValue stack[ExpressionStackCapacity];
  int depth;
  size_t used; /* elements in use */
  double elements[ExpressionElementCapacity];
};

/* Compiles `text` into `program`; false, with the fault, when the text is outside the subset.
 * A text that is only a function name f means f(u). */
bool CompileExpression(const char* text, Program& program, ExpressionFault& fault);

/* Runs `program` over u (`count` elements) into `result`, whose elements live in the
 * workspace until the next run; false, with the fault, when the program stops. */
bool RunProgram(const Program& program, const double* u, size_t count, ExpressionWorkspace& workspace,
                ExpressionValue& result, ExpressionFault& fault);
