/* Trapeze benchmarks: the controllers measured, each described once and built twice: as
 * data files loaded by Trapeze's core readers, and as a fuzzylite engine. */
#pragma once
#include <fl/Headers.h>

#include <memory>
#include <string>
#include <vector>

#include "Controller.h"
#include "Defuzzification.h"
#include "MamdaniRules.h"
#include "Partition.h"
#include "SugenoRules.h"

constexpr int MaxBenchInputs = 4;

struct Shape {
  std::string name;
  double a, b, c, d;
};

struct Variable {
  std::string name;
  double low, high;
  std::vector<Shape> terms;
};

/* A controller over a full grid of rules: one rule per combination of input terms. */
struct ExchangeController {
  std::vector<Variable> inputs;
  Variable output;                   /* Mamdani: the conclusion terms */
  std::vector<std::vector<int>> premises; /* per rule, the term of each input */
  std::vector<int> conclusions;      /* Mamdani: output term per rule */
  std::vector<double> constants;     /* Sugeno: conclusion per rule */
};

/* `inputCount` inputs of `termCount` overlapping trapezoids over [-10, 10], a monotone
 * full rule grid concluding on `outputTerms` trapezoids over [0, 100] (Mamdani) or on
 * numbers (Sugeno). */
ExchangeController GridController(int inputCount, int termCount, int outputTerms);

/* A folder for a controller's data files: a new one of its own, removed with the object, or
 * a given one (created when missing), kept. */
struct BenchFolder {
  std::string path;
  bool kept = false;
  BenchFolder();
  explicit BenchFolder(const std::string& given);
  ~BenchFolder();
  BenchFolder(const BenchFolder&) = delete;
  /* The file's full name; empty when it could not be written. */
  std::string write(const std::string& name, const std::string& contents) const;
};

/* The files: p<j>.txt per input, mamdani.txt, sugeno.txt, output.txt; false when one could
 * not be written. */
bool WriteControllerFiles(const BenchFolder& folder, const ExchangeController& plan);

/* The controller loaded by the core readers, as ChainSet and ChainVal load it. */
struct TrapezeController {
  TabReference* table = nullptr;
  int inputCount = 0;
  Partition partitions[MaxBenchInputs];
  const double* gradeRows[MaxBenchInputs];
  MamdaniRuleBase mamdani;
  SugenoRuleBase sugeno;
  Defuzzifier defuzzifier;
  bool failed = false;
  Reporter reporter;
};

/* Loads partitions, the Mamdani rules (minimum, minimum, maximum) and the defuzzifier
 * (centre of gravity on `points`), or the Sugeno rules; false when a reader failed. */
bool LoadMamdani(const BenchFolder& folder, int inputCount, double points, TrapezeController& controller);
bool LoadSugeno(const BenchFolder& folder, int inputCount, TrapezeController& controller);
void ReleaseController(TrapezeController& controller);

/* The controller as the core's Controller, as the ChainSet block (Mamdani: minimum, minimum,
 * maximum, centre of gravity on `points`) or the ChainVal block (Sugeno, `points` 0) opens
 * and evaluates it; false when it did not open. */
bool OpenCoreController(const BenchFolder& folder, int inputCount, double points, TabReference*& table,
                        Controller& controller);

/* One step: fuzzify, infer, defuzzify, as the blocks do. */
double StepMamdani(TrapezeController& controller, const double* inputs);
double StepSugeno(TrapezeController& controller, const double* inputs);

/* The same controllers as fuzzylite engines. */
std::unique_ptr<fl::Engine> FuzzyliteMamdani(const ExchangeController& plan, int resolution);
std::unique_ptr<fl::Engine> FuzzyliteSugeno(const ExchangeController& plan);
double StepFuzzylite(fl::Engine& engine, const double* inputs);

/* `count` input vectors drawn uniformly within the inputs' ranges, fixed seed. */
std::vector<double> RandomInputs(const ExchangeController& plan, int count);

std::string Number(double value);
