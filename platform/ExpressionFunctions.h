/* Trapeze platform stand-in: the functions, constants and element operations of the
 * expression subset, as MATLAB defines them on real doubles. Where the real value does not
 * exist (a complex result) or MATLAB and Octave disagree, a fault test names the reason. */
#pragma once
#include <cstddef>

#include "Expression.h"

using UnaryKernel = double (*)(double);
using BinaryKernel = double (*)(double, double);
/* The reason an element pair is refused, or nullptr when the kernel's value is MATLAB's. */
using FaultTest = const char* (*)(double a, double b);

enum class FunctionForm : uint8_t {
  ElementUnary,  /* f(x) element by element */
  ElementBinary, /* f(x, y) element by element, a scalar paired with every element */
  Extremum,      /* min or max: over a vector, or of two arrays; NaN omitted */
  Sum, Product, Mean, Numel, Length,
};

struct ExpressionFunction {
  const char* name;
  FunctionForm form;
  int minArguments;
  int maxArguments;
  UnaryKernel unary;   /* ElementUnary */
  BinaryKernel binary; /* ElementBinary, Extremum */
  FaultTest fault;     /* or nullptr */
};

extern const ExpressionFunction TabExpressionFunction[];

/* The row of TabExpressionFunction named by the `length` characters at `name`, or -1. */
int FindExpressionFunction(const char* name, size_t length);

struct ExpressionConstant {
  const char* name;
  double value;
  ValueKind kind;
};

/* The constant named by the `length` characters at `name`, or nullptr. */
const ExpressionConstant* FindExpressionConstant(const char* name, size_t length);

/* An element operation of two operands: its kernel, the kind of its result, its fault test. */
struct ElementOperation {
  BinaryKernel kernel;
  ValueKind kind;
  FaultTest fault; /* or nullptr */
};

/* The element operation of an arithmetic, relational or element-wise logical Operation. */
const ElementOperation& ElementOperationOf(Operation operation);
