/* Trapeze fitting: a zero-order Sugeno controller (the ChainVal block's: product of the
 * premise grades, activation-weighted average) learnt from a table. Each input gets a grid
 * partition over the data's span, every combination of terms a rule, and the conclusions
 * the least-squares answer; on request the partitions' corners are then moved by a
 * derivative-free optimiser, the conclusions fitted again at each trial. Every number
 * reported is the one the written controller gives through the core. */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ExchangeController.h"
#include "LeastSquares.h"
#include "Tuning.h"

enum FitShape { FitTriangles, FitTrapezoids };
enum FitSpacing { FitUniform, FitQuantiles };

/* Most rules one fit takes: beyond them the grid's least squares no longer fits in memory
 * (the blocks themselves take more). */
constexpr size_t MaxFitRules = size_t(1) << 16;

/* A table to fit: one column per input, all of one length, and the output column. */
struct FitData {
  std::vector<std::string> inputNames;
  std::string outputName;
  std::vector<std::vector<double>> inputs;
  std::vector<double> output;
};

struct FitOptions {
  std::vector<int> termCounts;         /* per input, 2 or more */
  FitShape shape = FitTriangles;
  FitSpacing spacing = FitUniform;
  double ridge = -1;                   /* below 0: DefaultRidge of the first design */
  bool tune = false;
  int trials = 0;                      /* most trials of the tuning; 0 for the default */
  uint64_t seed = 1;                   /* the optimiser's random numbers */
  TuningProgress progress = nullptr;   /* told the trials and the best training RMSE (of the fit's own sums) */
  void* progressContext = nullptr;
};

struct FitResult {
  ExchangeController plan;            /* the controller to write: the inputs, one Sugeno output */
  double ridge = 0;               /* the ridge used */
  std::vector<int> silentRules;   /* rules (from 0) no training row activates */
  std::vector<double> predictions;/* the written controller's output on each training row */
  double rmse = 0;                /* of those predictions */
  double startRmse = 0;           /* tuned: the written controller's RMSE before the tuning */
  int trials = 0;                 /* tuned: the trials the optimiser made */
  std::string tuneNote;           /* tuned: why the optimiser stopped early, when it did */
};

/* Fits the controller of `options` to `data`; false with `error` (a column shorter or
 * longer than the output, a value that is not finite, a constant input, fewer rows than
 * rules without a ridge, more inputs or rules than the blocks or a fit hold, a name that
 * cannot name a block and a file). */
bool FitController(const FitData& data, const FitOptions& options, FitResult& result, std::string& error);

/* The output of the written controller of `plan` on every row of `inputs` (one column per
 * input), through the core; false with the core's message. */
bool EvaluatePlan(const ExchangeController& plan, const std::vector<std::vector<double>>& inputs,
                  std::vector<double>& outputs, std::string& error);

/* The root of the mean of the squared differences. */
double RootMeanSquareError(const std::vector<double>& predictions, const std::vector<double>& targets);

/* The first row (from 0) and column (inputs from 0, the output last) holding a value that is
 * not finite; false when every value is finite. */
bool FindNonFinite(const FitData& data, size_t* row, size_t* column);

/* Splits rows 0..rowCount-1 at random (repeatably for one seed): round(fraction * rowCount)
 * rows held out, the rest kept, each list in row order. */
void SplitRows(size_t rowCount, double fraction, uint64_t seed, std::vector<size_t>& kept,
               std::vector<size_t>& heldOut);

/* The rows `rows` of a table. */
FitData SelectRows(const FitData& data, const std::vector<size_t>& rows);
