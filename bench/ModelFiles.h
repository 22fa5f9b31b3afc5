/* Trapeze benchmarks: the generator of the whole-process models: two recorded sources (JSON
 * arrays) feeding ChainSet or ChainVal over the 2 x 5 controller, a held source and a gain,
 * the models that time the reading of source arrays, and the same runs for fuzzylite. */
#pragma once
#include <string>
#include <vector>

#include "Controllers.h"

constexpr long ProcessSteps = 200000;
constexpr double ProcessSampleTime = 0.01;
constexpr double HeldValue = 0.1, HeldGain = 3.0; /* a row value of 17 digits */

/* A model the comparison runs, by file name in the models' folder. */
struct ProcessModel {
  std::string name;      /* the table's case */
  std::string model;     /* the trapeze model file */
  std::string fuzzylite; /* the same controller as a fuzzylite engine file; "" for none */
};

/* The models with a fuzzylite peer, and the held source with its gain. */
extern const std::vector<ProcessModel> TabProcessModel;

/* The models of the reading of source arrays: both the same small run, one with sources of
 * ProcessSteps values each, one with sources of a single value. */
extern const char* const FullSourcesModel;
extern const char* const EmptySourcesModel;
constexpr long SourceNumbers = 2 * ProcessSteps; /* numbers the full model holds beyond the empty one */

/* The input pairs fuzzylite evaluates (the first of the sources' steps), as a data file. */
extern const char* const FuzzyliteInputs;

/* The table `eval` and fuzzylite's command evaluate: EvalRows input pairs of the 2 x 5
 * controller, as a CSV (columns x0, x1) and as fuzzylite's data file, and the model whose
 * ChainSet "c" of 101 points they feed; the same table's first EvalRows / 10 rows, for the
 * memory that more rows do not grow. */
constexpr long EvalRows = 1000000;
extern const char* const EvalModel;
extern const char* const EvalTable;
extern const char* const EvalShortTable;
extern const char* const FuzzyliteEvalTable;

/* Writes into `folder` the controller's data files, every model of TabProcessModel with its
 * fuzzylite engine, the two models of the reading and fuzzylite's inputs (their first
 * `evaluations` pairs), and eval's tables; false when a file could not be written. */
bool WriteProcessModels(const BenchFolder& folder, long evaluations);

/* The 2 x 5 controller's input pairs of the sources, ProcessSteps of them, fixed seed. */
std::vector<double> ProcessInputs();
