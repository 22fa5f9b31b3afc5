/* Trapeze benchmarks: many points of one controller at once: the core's batch evaluation
 * on every thread and on one, against one evaluation at a time, the same controller and the
 * same points, after checking that both give the same bits. */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Batch.h"
#include "BenchCases.h"
#include "Controllers.h"

namespace {

constexpr int BatchPoints = 1 << 20; /* a batch's points, each iteration all of them */

/* The 2 x 5 bench controller as the core's Controller, as ChainSet opens it. */
struct CoreController {
  BenchFolder folder;
  TabReference* table = nullptr;
  Controller controller = ClosedController(MamdaniController);
  std::vector<double> inputs;
  bool ready = false;
  CoreController() {
    ExchangeController plan = GridController(2, 5, 5);
    WriteControllerFiles(folder, plan);
    inputs = RandomInputs(plan, BatchPoints);
    ready = OpenCoreController(folder, 2, 101, table, controller);
  }
  ~CoreController() { ReleaseController(table, controller); }
};

void measureOneAtATime(benchmark::State& state) {
  CoreController core;
  if (!core.ready) return state.SkipWithError("the controller did not load");
  Reporter quiet{"Bench", [](void*, const char*) {}, nullptr};
  double output = 0;
  for (auto _ : state)
    for (int k = 0; k < BatchPoints; ++k) {
      EvaluateController(core.controller, &core.inputs[size_t(k) * 2], &output, quiet);
      benchmark::DoNotOptimize(output);
    }
  state.counters["steps"] = BatchPoints;
}

void measureBatch(benchmark::State& state, int threads, BatchInstructions instructions) {
  CoreController core;
  if (!core.ready) return state.SkipWithError("the controller did not load");
  std::vector<double> outputs(BatchPoints), each(BatchPoints);
  Reporter quiet{"Bench", [](void*, const char*) {}, nullptr};
  for (int k = 0; k < BatchPoints; ++k) EvaluateController(core.controller, &core.inputs[size_t(k) * 2], &each[size_t(k)], quiet);
  BatchEvaluator* evaluator = OpenBatchEvaluator(core.controller, BatchOptions{threads, instructions});
  if (evaluator == nullptr) return state.SkipWithError("no memory for the batch");
  EvaluateBatch(*evaluator, core.inputs.data(), BatchPoints, outputs.data());
  if (std::memcmp(outputs.data(), each.data(), sizeof(double) * BatchPoints) != 0) {
    CloseBatchEvaluator(evaluator);
    return state.SkipWithError("the batch and one evaluation at a time do not give the same bits");
  }
  for (auto _ : state) benchmark::DoNotOptimize(EvaluateBatch(*evaluator, core.inputs.data(), BatchPoints, outputs.data()));
  state.counters["steps"] = BatchPoints;
  state.counters["wall"] = 1; /* the threads' time is the wall's */
  CloseBatchEvaluator(evaluator);
}

/* What the batch runs with on this machine, for the table: "avx512, 15 threads". */
std::string batchSetting(int threads, BatchInstructions instructions = Avx512Instructions) {
  CoreController core;
  BatchEvaluator* evaluator = core.ready ? OpenBatchEvaluator(core.controller, BatchOptions{threads, instructions}) : nullptr;
  if (evaluator == nullptr) return "none";
  std::string setting = std::string(NameBatchInstructions(BatchInstructionsOf(*evaluator))) + ", " +
                        std::to_string(CountBatchThreads(*evaluator)) + (CountBatchThreads(*evaluator) == 1 ? " thread" : " threads");
  CloseBatchEvaluator(evaluator);
  return setting;
}

}  // namespace

void RegisterBatchBenchmarks(std::vector<BenchCase>& cases) {
  benchmark::RegisterBenchmark("batch-2x5-cog101/one-at-a-time", measureOneAtATime);
  benchmark::RegisterBenchmark("batch-2x5-cog101/batch", [](benchmark::State& s) { measureBatch(s, 0, Avx512Instructions); })
      ->UseRealTime();
  cases.push_back({"batch-2x5-cog101", "batch-2x5-cog101/one-at-a-time", "batch-2x5-cog101/batch",
                   "scalar/batch (" + batchSetting(0) + ")"});
  /* one thread with the widest set, then with each narrower one the processor runs */
  for (int set = DetectBatchInstructions(); set > ScalarInstructions; --set) {
    auto instructions = BatchInstructions(set);
    std::string suffix = set == DetectBatchInstructions() ? "" : std::string("-") + NameBatchInstructions(instructions);
    std::string name = "batch-2x5-cog101/batch-1thread" + suffix;
    benchmark::RegisterBenchmark(name.c_str(), [instructions](benchmark::State& s) { measureBatch(s, 1, instructions); })
        ->UseRealTime();
    cases.push_back({"batch-2x5-cog101-1thread" + suffix, "batch-2x5-cog101/one-at-a-time", name,
                     "scalar/batch (" + batchSetting(1, instructions) + ")"});
  }
}
