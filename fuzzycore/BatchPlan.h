/* Trapeze fuzzy core: what the vector evaluation of many input vectors reads of a controller,
 * laid out once, and the room each thread computes in. Shared by Batch.cpp and the files of
 * the instruction sets, which hold nothing else in common. */
#pragma once
#include <cstddef>
#include <cstdint>

#include "Controller.h"

constexpr int MaxBatchLanes = 16; /* input vectors a group of registers holds at most */

/* The operators by what they compute, as the vector files name them. */
enum BatchOperator { BatchMin, BatchProduct, BatchBoundedDifference, BatchMax, BatchAlgebraicSum, BatchBoundedSum };

/* A controller as the vector files evaluate it; every pointer reaches into the controller. */
struct BatchPlan {
  bool mamdani;                                   /* else Sugeno */
  int inputCount;                                 /* N */
  int termCounts[MaxControllerInputs];            /* per input, its terms */
  int gradeOffsets[MaxControllerInputs];          /* per input, its first grade among all inputs' */
  int gradeCount;                                 /* the terms of all inputs */
  const LinguisticTerm* terms[MaxControllerInputs]; /* per input, its terms */
  int ruleCount;
  int premiseCount;                               /* P, which is N */
  const int* mamdaniIndices;                      /* Mamdani: per rule P premise terms (-1 "*"), its symbol */
  const double* weights;                          /* Mamdani: per rule its weight */
  const RuleRow* sugenoRows;                      /* Sugeno: per rule P premise terms (-1.0 "*"), its conclusion */
  BatchOperator conjunction, weighting, aggregation; /* Mamdani */
  int symbolCount;                                /* Mamdani: K */
  int method;                                     /* Mamdani: any DefuzzMethod; the centre of gravity laid out */
  const TermAttributes* attributes;               /* Mamdani: per symbol */
  const LinguisticTerm* cutTerms;                 /* Mamdani: per symbol, its term, cut by the maxima methods */
  const CentreSamples* samples;                   /* centre of gravity: the laid-out grid */
  const RuleIndex* ruleIndex;                     /* the rules that can fire; none: all are visited */
};

/* The room one thread's vector evaluation works in, for MaxBatchLanes lanes. */
struct BatchRoom {
  double* grades;       /* gradeCount vectors: each term's grades */
  double* aggregates;   /* symbolCount vectors */
  uint64_t* ruleChoice; /* 2 x the index's wordCount words */
};

/* The rows of one call without an output: how many, the first, and what becomes of them. */
struct BatchFailures {
  size_t count;
  size_t first;         /* the row count of the call when none */
  unsigned char* marks; /* per row 1 without output, 0 with; none when not wanted */
  const double* fill;   /* the output such a row gets; none for the one EvaluateController leaves */
};

/* Evaluates `rowCount` input vectors (row r at inputs + r * N) into outputs, lanes at a time:
 * a row without output gets *failures.fill, or else 0 (Mamdani) or keeps its output (Sugeno);
 * each is noted in `failures`, whose rows count from the call's first. One per instruction set. */
using LaneEvaluation = void (*)(const BatchPlan& plan, const BatchRoom& room, const double* inputs, size_t rowCount,
                                double* outputs, BatchFailures& failures);
void EvaluateLanesSse2(const BatchPlan&, const BatchRoom&, const double*, size_t, double*, BatchFailures&);
void EvaluateLanesAvx2(const BatchPlan&, const BatchRoom&, const double*, size_t, double*, BatchFailures&);
void EvaluateLanesAvx512(const BatchPlan&, const BatchRoom&, const double*, size_t, double*, BatchFailures&);
