/* Trapeze benchmarks: one controller step with Trapeze's core against fuzzylite's engine,
 * the same controllers, the same inputs, in the same run. */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "BenchCases.h"
#include "Controllers.h"
#include "Floor.h"

namespace {

// Times single steps of the controllers in CoreCases with fuzzylite and with the core, and one of
// them with a hand-written floor as well. Each measuring function builds its plan with
// GridController and draws its points with RandomInputs, so the columns of a case work on the same
// data. Loading and the comparisons between evaluators come before the timed loop.
// RegisterCoreBenchmarks registers the runs and pairs their names for the table.
constexpr int InputVectors = 1024; /* cycled through, so that no step repeats the last */

struct CoreCase {
  const char* name;
  int inputs, terms, outputTerms;
  int points;   /* centre of gravity sampling; 0 for Sugeno */
};

// Static storage matters: the registered benchmarks hold references to these elements and run
// after registration has returned.
const CoreCase CoreCases[] = {
    {"mamdani-2x5-cog101", 2, 5, 5, 101},   {"mamdani-2x5-cog1001", 2, 5, 5, 1001},
    {"sugeno-2x5", 2, 5, 0, 0},             {"scale-mamdani-2x7-49rules", 2, 7, 7, 101},
    {"scale-mamdani-3x7-343rules", 3, 7, 7, 101}, {"scale-mamdani-4x7-2401rules", 4, 7, 7, 101},
};

void measureFuzzylite(benchmark::State& state, const CoreCase& c) {
  // Sugeno cases have 0 output terms, but the plan still needs some: two is the fewest
  // UniformPartition can space, and WriteControllerFiles names an output term for each rule in
  // either case.
  ExchangeController plan = GridController(c.inputs, c.terms, c.outputTerms > 0 ? c.outputTerms : 2);
  auto engine = c.points > 0 ? FuzzyliteMamdani(plan, c.points) : FuzzyliteSugeno(plan);
  std::string status;
  if (!engine->isReady(&status)) return state.SkipWithError(status.c_str());
  std::vector<double> inputs = RandomInputs(plan, InputVectors);
  int k = 0;
  for (auto _ : state) {
    // Vectors lie end to end, so vector k starts at k times the input count.
    benchmark::DoNotOptimize(StepFuzzylite(*engine, &inputs[size_t(k) * c.inputs]));
    k = (k + 1) % InputVectors;
  }
}

/* The controller as the ChainSet or ChainVal block evaluates it: the core's Controller, which
 * visits only the rules that can fire. */
void measureTrapeze(benchmark::State& state, const CoreCase& c) {
  ExchangeController plan = GridController(c.inputs, c.terms, c.outputTerms > 0 ? c.outputTerms : 2);
  BenchFolder folder;
  WriteControllerFiles(folder, plan);
  TabReference* table = nullptr;
  Controller controller = ClosedController(MamdaniController);
  bool loaded = OpenCoreController(folder, c.inputs, c.points, table, controller);
  std::vector<double> inputs = RandomInputs(plan, InputVectors);
  /* the two engines should tell the same story: their largest disagreement is reported */
  auto engine = c.points > 0 ? FuzzyliteMamdani(plan, c.points) : FuzzyliteSugeno(plan);
  Reporter quiet{"Bench", [](void*, const char*) {}, nullptr};
  double disagreement = 0.0, output = 0.0;
  // Starts from `loaded`, so a controller that did not open skips the comparison and goes straight
  // to the release below.
  bool computed = loaded;
  for (int k = 0; computed && k < InputVectors; ++k) {
    const double* x = &inputs[size_t(k) * c.inputs];
    computed = EvaluateController(controller, x, &output, quiet);
    // fmax passes over a nan, so a point where either engine gives nan leaves the largest
    // disagreement as it was.
    disagreement = std::fmax(disagreement, std::fabs(output - StepFuzzylite(*engine, x)));
  }
  if (!computed) {
    ReleaseController(table, controller);
    return state.SkipWithError("the controller did not load or a step failed");
  }
  int k = 0;
  for (auto _ : state) {
    EvaluateController(controller, &inputs[size_t(k) * c.inputs], &output, quiet);
    benchmark::DoNotOptimize(output);
    // Wraps from 1023 to 0, as the timed loop may run far more steps than there are vectors.
    k = (k + 1) % InputVectors;
  }
  state.counters["vsFuzzylite"] = disagreement;
  ReleaseController(table, controller);
}

/* The hand-written floor of mamdani-2x5-cog101, after checking that it gives the core's bits. */
void measureFloor(benchmark::State& state) {
  ExchangeController plan = GridController(FloorInputs, FloorTerms, FloorSymbols);
  FloorController floor;
  if (!LayOutFloor(plan, floor)) return state.SkipWithError("the floor does not fit the controller");
  BenchFolder folder;
  WriteControllerFiles(folder, plan);
  TrapezeController controller;
  bool loaded = LoadMamdani(folder, FloorInputs, FloorPoints, controller);
  std::vector<double> inputs = RandomInputs(plan, InputVectors);
  bool same = loaded;
  for (int k = 0; same && k < InputVectors; ++k) {
    double ours = StepMamdani(controller, &inputs[size_t(k) * FloorInputs]), floors = StepFloor(floor, &inputs[size_t(k) * FloorInputs]);
    // Compares bits, not values: 0.0 and -0.0 count as different, and two nans with equal bits as
    // the same.
    same = std::memcmp(&ours, &floors, sizeof ours) == 0;
  }
  // Released before the check, so both outcomes free it; `failed` keeps its value through the
  // release, and the timed loop needs only `floor`.
  ReleaseController(controller);
  if (!same || controller.failed) return state.SkipWithError("the floor and the core do not give the same bits");
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(StepFloor(floor, &inputs[size_t(k) * FloorInputs]));
    k = (k + 1) % InputVectors;
  }
}

}  // namespace

void RegisterCoreBenchmarks(std::vector<BenchCase>& cases) {
  for (const CoreCase& c : CoreCases) {
    std::string name = c.name;
    // `c` refers to the array's element, not to a loop copy, so capturing it by reference outlives
    // the loop.
    benchmark::RegisterBenchmark((name + "/fuzzylite").c_str(), [&c](benchmark::State& s) { measureFuzzylite(s, c); });
    benchmark::RegisterBenchmark((name + "/trapeze").c_str(), [&c](benchmark::State& s) { measureTrapeze(s, c); });
    cases.push_back({name, name + "/fuzzylite", name + "/trapeze", "fuzzylite/trapeze"});
  }
  benchmark::RegisterBenchmark("mamdani-2x5-cog101/floor", measureFloor);
  // The first column reuses a run registered in the loop above, so its name must match that case's
  // exactly.
  cases.push_back({"floor-mamdani-2x5-cog101", "mamdani-2x5-cog101/trapeze", "mamdani-2x5-cog101/floor", "trapeze/floor"});
}
