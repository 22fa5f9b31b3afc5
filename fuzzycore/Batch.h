/* Trapeze fuzzy core: many input vectors of one controller at once: several a vector
 * register with the instruction set the processor has, over a pool of threads, every output
 * the one EvaluateController gives to the bit. */
#pragma once
#include <cstddef>

#include "Controller.h"

/* The instruction sets of the vector evaluation, narrowest first; Scalar evaluates one input
 * vector at a time with EvaluateController. */
enum BatchInstructions { ScalarInstructions, Sse2Instructions, Avx2Instructions, Avx512Instructions };

/* The widest instruction set this processor runs. */
BatchInstructions DetectBatchInstructions();

/* "scalar", "sse2", "avx2" or "avx512". */
const char* NameBatchInstructions(BatchInstructions instructions);

struct BatchOptions {
  int threads = 0;                                   /* 1 for the caller's thread alone; 0 for one per processor */
  BatchInstructions instructions = Avx512Instructions; /* the widest allowed; the processor may allow less */
};

/* A controller's batch evaluation: its plan, a pool of threads, and per thread a copy of the
 * controller's buffers (the caller's thread uses the controller's own). */
struct BatchEvaluator;

/* A batch evaluation of a started controller, which must outlive it and be evaluated by
 * nothing else while it runs; none when memory is short. Fewer threads than asked are
 * started when the system gives no more. */
BatchEvaluator* OpenBatchEvaluator(Controller& controller, const BatchOptions& options);

/* The instruction set the evaluator runs the controller with: Scalar for a controller the
 * vector evaluation does not cover (a centre of gravity whose grid is not laid out, an
 * unknown method, grades and aggregates past the room a thread is given), and the threads
 * it has. */
BatchInstructions BatchInstructionsOf(const BatchEvaluator& evaluator);
int CountBatchThreads(const BatchEvaluator& evaluator);

/* The rows of a batch that have no output: how many, and the first (rowCount when none). */
struct BatchOutcome {
  size_t failedRows;
  size_t firstFailed;
};

/* What becomes of a row without output: it gets `*fill`, or when there is none the output
 * EvaluateController leaves (0 for Mamdani, its own value for Sugeno); and it is marked 1 in
 * marks[row] (a row with output 0) when there are marks. */
struct BatchNoOutput {
  const double* fill = nullptr;
  unsigned char* marks = nullptr;
};

/* Evaluates rowCount input vectors (row r at inputs + r * N) into outputs[0..rowCount-1],
 * every row, a row without output as `noOutput` says. Nothing is reported; the controller's
 * last evaluation is then any row's. Allocates nothing. */
BatchOutcome EvaluateBatch(BatchEvaluator& evaluator, const double* inputs, size_t rowCount, double* outputs,
                           const BatchNoOutput& noOutput = {});

/* Stops the threads and releases the evaluator; none is allowed. */
void CloseBatchEvaluator(BatchEvaluator* evaluator);
