/* Trapeze code generation: how far a controller's single-precision code lies from its
 * double-precision code, measured over the inputs of InputSamples by evaluating the tables
 * with the core's own arithmetic (Arithmetic.h, Operators.h) in float and in double, in the
 * order of operations the generated code keeps. */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CodeTables.h"

/* The inputs measured: SampleInputs with these counts and this seed, the same at every export. */
constexpr int PrecisionCornerSamples = 5000;
constexpr int PrecisionRandomSamples = 5000;
constexpr uint32_t PrecisionSeed = 20261224;

/* What an evaluation of the tables gives, as the generated code's status. */
enum CodeStatus {
  CodeOk = 0,
  CodeNoRule = 1,   /* no rule is active: nothing to average */
  CodeNoSample = 2, /* CentreOfGravity: active terms, but no sampling point inside one */
};

/* One evaluation of the tables on in[0..N-1] in Real, every constant the table's double
 * converted to Real as the generated code's literals are; *out is set only on CodeOk. */
template <class Real>
CodeStatus EvaluateTables(const CodeTables& tables, const Real* in, Real* out);

struct PrecisionReport {
  int inputCount;              /* inputs evaluated both ways */
  double largestDifference;    /* over the inputs where both give an output */
  double largestRandom;        /* the same over the random inputs alone */
  std::vector<double> where;   /* an input of the largest difference; empty when there is none */
  int statusDisagreements;     /* inputs where only one of the two gives an output */
};

/* Evaluates the tables in both precisions over a fixed set of inputs. */
PrecisionReport MeasureSinglePrecision(const CodeTables& tables);

/* One sentence on the report, for the generated header. */
std::string DescribePrecision(const PrecisionReport& report);
