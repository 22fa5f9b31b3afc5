/* Trapeze code generation: how far a controller's single-precision code lies from its
 * double-precision code, measured over the inputs of InputSamples. */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CodeTables.h"

/* The inputs measured: SampleInputs with these counts and this seed, the same at every export. */
constexpr int PrecisionCornerSamples = 5000;
constexpr int PrecisionRandomSamples = 5000;
constexpr uint32_t PrecisionSeed = 20261224;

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
