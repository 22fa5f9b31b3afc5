/* Trapeze code generation: the tables evaluated in C++ exactly as the generated C code
 * evaluates them, in double or in single precision, operation for operation. It tells the
 * generator how far the single-precision code lies from the double one. */
#pragma once
#include <vector>

#include "CodeTables.h"

/* What an evaluation gives, as the generated code's status. */
enum CodeStatus {
  CodeOk = 0,
  CodeNoRule = 1,   /* no rule is active: nothing to average */
  CodeNoSample = 2, /* CentreOfGravity: active terms, but no sampling point inside one */
};

/* The grade of x in a trapezoid: the core's tests in the core's order. */
template <class Real>
Real GradeIn(Real x, Real a, Real b, Real c, Real d) {
  if (a > x) return Real(0);
  if (x <= b) return a == b ? Real(1) : (x - a) / (b - a);
  if (x <= c) return Real(1);
  if (x <= d) return c == d ? Real(1) : (d - x) / (d - c);
  return Real(0);
}

/* The operator of a dialog code in Real arithmetic, as the generated code writes it. */
template <class Real>
Real ApplyOperator(int code, Real a, Real b) {
  switch (code) {
    case 1: return b > a ? a : b;
    case 2: return a * b;
    case 3: { Real s = a + b - Real(1); return Real(0) >= s ? Real(0) : s; }
    case -1: return b >= a ? b : a;
    case -2: return (a + b) - a * b;
    default: { Real s = a + b; return Real(1) > s ? s : Real(1); }
  }
}

/* One evaluation of the tables on in[0..N-1]; *out is set only on CodeOk. */
template <class Real>
CodeStatus EvaluateTables(const CodeTables& tables, const Real* in, Real* out);
