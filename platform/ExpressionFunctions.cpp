/* Trapeze platform stand-in: the functions, constants and element operations of the
 * expression subset. */
#include "ExpressionFunctions.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A predicate without a subject, like the message about infinite arguments; the NaN message is a
// full sentence.
const char* const ComplexValue = "gives a complex value, outside the subset";
const char* const NaNLogical = "NaN cannot be converted to a logical value";
const char* const InfiniteRemainder =
    "with an infinite argument is outside the subset (MATLAB and Octave give it different values)";

// The finite test is needed because trunc(Inf) equals Inf, which would otherwise count as an
// integer.
bool isInteger(double x) { return std::isfinite(x) && std::trunc(x) == x; }

// Checks return a message to refuse the operands or null to accept them. The unused second operand
// gives every check the same signature. NaN compares false and so passes, as does -0.
const char* negativeFault(double x, double) { return x < 0 ? ComplexValue : nullptr; }
const char* beyondOneFault(double x, double) { return std::fabs(x) > 1 ? ComplexValue : nullptr; }
// Used by mod and rem. Finite operands, and NaN with no infinity beside it, go on to the
// calculation.
const char* infiniteFault(double x, double y) { return std::isinf(x) || std::isinf(y) ? InfiniteRemainder : nullptr; }
const char* nanFault(double a, double b) { return std::isnan(a) || std::isnan(b) ? NaNLogical : nullptr; }

/* A negative base has a real power only for an integer exponent. */
const char* powerFault(double base, double exponent) {
  // (-2)^3 passes and (-8)^0.5 is refused. An infinite exponent is no integer, so it is refused
  // for a negative base, while a NaN exponent passes and gives NaN.
  return base < 0 && !isInteger(exponent) && !std::isnan(exponent) ? ComplexValue : nullptr;
}

/* A quotient within round-off of an integer, for a divisor that is no integer, is taken as
 * exact: the remainder is 0 (so mod(5.5, 1.1) is 0). */
bool isRoundOffMultiple(double y, double q) {
  double n = std::round(q);
  // The tolerance grows with the quotient: near 5 it is about 1.1e-15. The strict comparison makes
  // it useless when the quotient rounds to 0, so a small x keeps its value: mod(0.1, 1.1) stays
  // 0.1 and does not collapse to 0.
  return !isInteger(y) && std::fabs(q - n) < std::numeric_limits<double>::epsilon() * std::fabs(n);
}

/* x - y .* floor(x ./ y), with the sign of y; mod(x, 0) is x. */
double modulo(double x, double y) {
  // Tested before the division, which would give Inf or NaN.
  if (y == 0) return x;
  double q = x / y, r = 0;
  if (!isRoundOffMultiple(y, q)) {
    // mod(-1, 3): the quotient -0.33 is floored to -1, the multiple is -3 and the result is 2. The
    // volatile store forces the product to be rounded before the subtraction; a fused operation
    // would use the unrounded product and could give a slightly different remainder.
    volatile double multiple = y * std::floor(q); /* no fused multiply-add */
    r = x - multiple;
  }
  // Gives a zero remainder the sign of y as well, so mod(6, -3) is -0. Equal operands are left out
  // and give a plain 0.
  return x != y ? std::copysign(r, y) : r;
}

/* x - y .* fix(x ./ y), with the sign of x; rem(x, 0) is NaN. */
double remainderOf(double x, double y) {
  if (y == 0) return std::numeric_limits<double>::quiet_NaN();
  double q = x / y, r = 0;
  if (!isRoundOffMultiple(y, q)) {
    // Cuts toward zero where modulo rounds down: rem(-7, 3) has the quotient -2.33, cut to -2, so
    // the result is -7 + 6 = -1, while mod(-7, 3) is 2.
    volatile double multiple = y * std::trunc(q);
    r = x - multiple;
  }
  return x != y ? std::copysign(r, x) : r;
}

// The standard functions are overloaded for several types; these wrappers each have one plain
// double signature, so the function table can hold their addresses.
double absolute(double x) { return std::fabs(x); }
double squareRoot(double x) { return std::sqrt(x); }
double exponential(double x) { return std::exp(x); }
double logarithm(double x) { return std::log(x); }
double logarithm2(double x) { return std::log2(x); }
double logarithm10(double x) { return std::log10(x); }
double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }
double tangent(double x) { return std::tan(x); }
double arcSine(double x) { return std::asin(x); }
double arcCosine(double x) { return std::acos(x); }
double arcTangent(double x) { return std::atan(x); }
double hyperbolicSine(double x) { return std::sinh(x); }
double hyperbolicCosine(double x) { return std::cosh(x); }
double hyperbolicTangent(double x) { return std::tanh(x); }
double floorOf(double x) { return std::floor(x); }
double ceilingOf(double x) { return std::ceil(x); }
// Halves move away from zero whatever the rounding mode: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double x) { return std::round(x); }
double towardZero(double x) { return std::trunc(x); }
// NaN is returned as it is, because both comparisons would be false and make it 0.
double signOf(double x) { return std::isnan(x) ? x : double((x > 0) - (x < 0)); }
double arcTangent2(double y, double x) { return std::atan2(y, x); }
/* NaN omitted: the other operand wins over a NaN; the first wins a tie. */
double minimum(double a, double b) { return b < a || std::isnan(a) ? b : a; }
// Mirrors minimum: max(NaN, 3) and max(3, NaN) are both 3, and NaN comes out when both operands
// are NaN.
double maximum(double a, double b) { return b > a || std::isnan(a) ? b : a; }

double add(double a, double b) { return a + b; }
double subtract(double a, double b) { return a - b; }
double multiply(double a, double b) { return a * b; }
double divide(double a, double b) { return a / b; }
double leftDivide(double a, double b) { return b / a; }
double power(double a, double b) { return std::pow(a, b); }
// Comparisons return 1 or 0 as a double. With a NaN operand they give 0, except notEqual, which
// gives 1.
double less(double a, double b) { return a < b; }
double lessEqual(double a, double b) { return a <= b; }
double greater(double a, double b) { return a > b; }
double greaterEqual(double a, double b) { return a >= b; }
double equal(double a, double b) { return a == b; }
double notEqual(double a, double b) { return a != b; }
// NaN differs from 0 and would count as true here, which is why the rows for And and Or carry
// nanFault.
double both(double a, double b) { return a != 0 && b != 0; }
double either(double a, double b) { return a != 0 || b != 0; }

using F = FunctionForm;

const ExpressionConstant TabExpressionConstant[] = {
    {"pi", M_PI, ValueKind::Numeric},
    {"Inf", INFINITY, ValueKind::Numeric},
    {"inf", INFINITY, ValueKind::Numeric},
    {"NaN", NAN, ValueKind::Numeric},
    {"nan", NAN, ValueKind::Numeric},
    {"eps", std::numeric_limits<double>::epsilon(), ValueKind::Numeric},
    {"true", 1, ValueKind::Logical},
    {"false", 0, ValueKind::Logical},
};

// `name` is a piece of the expression's text with no terminator, so its length is compared first.
// That also keeps `log` from matching `log2` or `log10`.
bool isNamed(const char* tableName, const char* name, size_t length) {
  return std::strlen(tableName) == length && std::memcmp(tableName, name, length) == 0;
}

} // namespace

// A row holds the name, the form, the least and greatest argument count, the one-operand and
// two-operand functions, and the check on operands. Forms such as Sum and Numel have no element
// function, so both pointers are null. Compiled instructions store the row number, and the row
// with a null name must stay last because the search stops there.
const ExpressionFunction TabExpressionFunction[] = {
    {"abs", F::ElementUnary, 1, 1, absolute, nullptr, nullptr},
    {"sqrt", F::ElementUnary, 1, 1, squareRoot, nullptr, negativeFault},
    {"exp", F::ElementUnary, 1, 1, exponential, nullptr, nullptr},
    {"log", F::ElementUnary, 1, 1, logarithm, nullptr, negativeFault},
    {"log2", F::ElementUnary, 1, 1, logarithm2, nullptr, negativeFault},
    {"log10", F::ElementUnary, 1, 1, logarithm10, nullptr, negativeFault},
    {"sin", F::ElementUnary, 1, 1, sine, nullptr, nullptr},
    {"cos", F::ElementUnary, 1, 1, cosine, nullptr, nullptr},
    {"tan", F::ElementUnary, 1, 1, tangent, nullptr, nullptr},
    {"asin", F::ElementUnary, 1, 1, arcSine, nullptr, beyondOneFault},
    {"acos", F::ElementUnary, 1, 1, arcCosine, nullptr, beyondOneFault},
    {"atan", F::ElementUnary, 1, 1, arcTangent, nullptr, nullptr},
    {"sinh", F::ElementUnary, 1, 1, hyperbolicSine, nullptr, nullptr},
    {"cosh", F::ElementUnary, 1, 1, hyperbolicCosine, nullptr, nullptr},
    {"tanh", F::ElementUnary, 1, 1, hyperbolicTangent, nullptr, nullptr},
    {"floor", F::ElementUnary, 1, 1, floorOf, nullptr, nullptr},
    {"ceil", F::ElementUnary, 1, 1, ceilingOf, nullptr, nullptr},
    {"round", F::ElementUnary, 1, 1, roundHalfAway, nullptr, nullptr},
    {"fix", F::ElementUnary, 1, 1, towardZero, nullptr, nullptr},
    {"sign", F::ElementUnary, 1, 1, signOf, nullptr, nullptr},
    {"atan2", F::ElementBinary, 2, 2, nullptr, arcTangent2, nullptr},
    {"mod", F::ElementBinary, 2, 2, nullptr, modulo, infiniteFault},
    {"rem", F::ElementBinary, 2, 2, nullptr, remainderOf, infiniteFault},
    {"min", F::Extremum, 1, 2, nullptr, minimum, nullptr},
    {"max", F::Extremum, 1, 2, nullptr, maximum, nullptr},
    {"sum", F::Sum, 1, 1, nullptr, nullptr, nullptr},
    {"prod", F::Product, 1, 1, nullptr, nullptr, nullptr},
    {"mean", F::Mean, 1, 1, nullptr, nullptr, nullptr},
    {"numel", F::Numel, 1, 1, nullptr, nullptr, nullptr},
    {"length", F::Length, 1, 1, nullptr, nullptr, nullptr},
    {nullptr, F::ElementUnary, 0, 0, nullptr, nullptr, nullptr},
};

// Returns the row that a Call instruction stores, or -1 for an unknown name. Case matters: `Abs`
// is not found.
int FindExpressionFunction(const char* name, size_t length) {
  for (int row = 0; TabExpressionFunction[row].name != nullptr; ++row)
    if (isNamed(TabExpressionFunction[row].name, name, length)) return row;
  return -1;
}

// The pointer leads into a constant table, so it stays valid and must not be freed. `Inf` and
// `inf` have a row each, while `INF` gives null.
const ExpressionConstant* FindExpressionConstant(const char* name, size_t length) {
  for (const ExpressionConstant& constant : TabExpressionConstant)
    if (isNamed(constant.name, name, length)) return &constant;
  return nullptr;
}

// Pairs an operator with its function, the kind of its result and its check. Division has no
// check, so 1 ./ 0 gives Inf. The table is static, so the returned reference stays valid after the
// call.
const ElementOperation& ElementOperationOf(Operation operation) {
  static const struct {
    Operation operation;
    ElementOperation element;
  } TabElementOperation[] = {
      {Operation::Add, {add, ValueKind::Numeric, nullptr}},
      {Operation::Subtract, {subtract, ValueKind::Numeric, nullptr}},
      {Operation::ElementTimes, {multiply, ValueKind::Numeric, nullptr}},
      {Operation::ElementDivide, {divide, ValueKind::Numeric, nullptr}},
      {Operation::ElementLeftDivide, {leftDivide, ValueKind::Numeric, nullptr}},
      {Operation::ElementPower, {power, ValueKind::Numeric, powerFault}},
      {Operation::Less, {less, ValueKind::Logical, nullptr}},
      {Operation::LessEqual, {lessEqual, ValueKind::Logical, nullptr}},
      {Operation::Greater, {greater, ValueKind::Logical, nullptr}},
      {Operation::GreaterEqual, {greaterEqual, ValueKind::Logical, nullptr}},
      {Operation::Equal, {equal, ValueKind::Logical, nullptr}},
      {Operation::NotEqual, {notEqual, ValueKind::Logical, nullptr}},
      {Operation::And, {both, ValueKind::Logical, nanFault}},
      {Operation::Or, {either, ValueKind::Logical, nanFault}},
  };
  for (const auto& row : TabElementOperation)
    if (row.operation == operation) return row.element;
  // An operation without a row gets that of Add, so pass an elementwise one: Times, for example,
  // has no row, while ElementTimes does.
  return TabElementOperation[0].element; /* the compiler emits no other */
}
