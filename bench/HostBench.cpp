/* Trapeze benchmarks: whole steps through the host's own simulation code (linked in): the
 * three-block chain Gradex, EntailSet, Crispex against ChainSet for the same controller, and
 * Blendex with a 5-input operator text against Blendor folding a norm over 5 inputs.
 * Each iteration is a run of many steps, recording the block's output. */
#include <benchmark/benchmark.h>

#include "BenchCases.h"
#include "Controllers.h"
#include "Simulation.h"
#include "standin.h"

namespace {

// Each measurement writes its JSON model, with any controller files it names, into a BenchFolder,
// reads the model once and lets the benchmark loop time RunModel alone, so building and parsing
// the text stay out of the figures. Within a pair the sources and the step count are the same and
// only the blocks behind them differ, which makes the two timings comparable. The folder must live
// until runModel returns, because the controller models refer to files inside it.
constexpr long HostSteps = 20000;

// The values of one step lie side by side in `inputs`, so one input is every inputCount-th value
// starting at `input`: input 1 of 2 takes indices 1, 3, 5 and so on. The comma goes before each
// value but the first, since JSON allows no trailing one.
std::string sourceValues(const std::vector<double>& inputs, int input, int inputCount) {
  std::string text;
  for (size_t k = size_t(input); k < inputs.size(); k += size_t(inputCount)) {
    if (!text.empty()) text += ',';
    text += Number(inputs[k]);
  }
  return text;
}

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

/* The model: two sources of HostSteps values, then either the chain or ChainSet. */
std::string hostModel(const BenchFolder& folder, const ExchangeController& plan, bool chain) {
  std::vector<double> inputs = RandomInputs(plan, int(HostSteps));
  std::string p0 = folder.path + "/p0.txt", p1 = folder.path + "/p1.txt";
  std::string rules = inQuotes(folder.path + "/mamdani.txt"), output = inQuotes(folder.path + "/output.txt");
  std::string blocks = R"({"name": "x0", "source": [)" + sourceValues(inputs, 0, 2) + "]}, " + R"({"name": "x1", "source": [)" +
                       sourceValues(inputs, 1, 2) + "]}, ";
  std::string lines, record;
  if (chain) {
    // The settings -1, 1, 1 and 5, 101 also stand in the ChainSet branch; change both together, or
    // the two models stop running the same controller.
    blocks += R"({"name": "g0", "sfunction": "Gradex", "parameters": [)" + inQuotes(p0) + "]}, " +
              R"({"name": "g1", "sfunction": "Gradex", "parameters": [)" + inQuotes(p1) + "]}, " +
              R"({"name": "rules", "sfunction": "EntailSet", "parameters": [)" + rules + ", -1, 1, 1]}, " +
              R"({"name": "valve", "sfunction": "Crispex", "parameters": [)" + output + ", 5, 101]}";
    lines = R"(["x0", "g0"], ["x1", "g1"], ["g0", "rules:1"], ["g1", "rules:2"], ["rules", "valve"])";
    record = R"("valve")";
  } else {
    // ChainSet gets both input files in one string, separated by a space, where the chain gives
    // each Gradex its own.
    blocks += R"({"name": "chain", "sfunction": "ChainSet", "parameters": [)" + inQuotes(p0 + " " + p1) + ", " + rules +
              ", -1, 1, 1, " + output + ", 5, 101]}";
    lines = R"(["x0", "chain:1"], ["x1", "chain:2"])";
    record = R"("chain")";
  }
  return "{\"steps\": " + std::to_string(HostSteps) + ", \"sample_time\": 1, \"blocks\": [" + blocks + "], \"lines\": [" +
         lines + "], \"record\": [" + record + "]}";
}

/* Runs the model at `path` once per iteration; HostSteps steps each. */
void runModel(benchmark::State& state, const std::string& path) {
  CheckedModel model;
  std::string error;
  if (!ReadModelFile(path, model, error)) {
    ReleaseModel(model);
    return state.SkipWithError(error.c_str());
  }
  DeliverableShelf shelf;
  shelf.folders.push_back(TRAPEZE_DELIVERABLES);
  RunOptions options{"/dev/null", nullptr, false};
  bool failed = false;
  for (auto _ : state) {
    RunEnd end;
    // RunModel stands left of the || so that it still runs after an earlier failure; with `failed`
    // first, later iterations would skip the run and time nothing.
    failed = RunModel(model, shelf, options, end) != ExitSuccess || failed;
  }
  // Cleanup comes before the failure check, so a failed run also unloads the shelf and releases
  // the model.
  UnloadDeliverables(shelf);
  ReleaseModel(model);
  if (failed) return state.SkipWithError("a run failed");
  state.counters["steps"] = double(HostSteps);
}

void measureHost(benchmark::State& state, bool chain) {
  ExchangeController plan = GridController(2, 5, 5);
  BenchFolder folder;
  WriteControllerFiles(folder, plan);
  runModel(state, folder.write("model.json", hostModel(folder, plan, chain)));
}

constexpr int OperatorInputs = 5;

/* Five sources of grades feeding Blendex with `operatorText`, or Blendor with the minimum. */
std::string operatorModel(bool blendex, const char* operatorText) {
  std::string blocks, lines;
  for (int k = 0; k < OperatorInputs; ++k) {
    std::string values;
    // Grades run from 0 to 1 in hundredths: for k = 0, step 33 gives 99 % 101 = 99, so 0.99, and
    // step 34 gives 102 % 101 = 1, so 0.01. The multipliers 3 to 7 make the five sources move at
    // different rates.
    for (long step = 0; step < HostSteps; ++step)
      values += (values.empty() ? "" : ",") + Number(double((step * (k + 3)) % 101) / 100);
    blocks += R"({"name": "g)" + std::to_string(k) + R"(", "source": [)" + values + "]}, ";
    // Ports count from 1, so k = 1 yields ["g1", "op:2"]. Lines need a separator only between
    // them, while each source block can end in a comma because the operator block follows.
    lines += std::string(k ? ", " : "") + "[\"g" + std::to_string(k) + "\", \"op:" + std::to_string(k + 1) + "\"]";
  }
  std::string parameters = blendex ? std::to_string(OperatorInputs) + ", " + inQuotes(operatorText)
                                   : std::to_string(OperatorInputs) + ", 1";
  blocks += R"({"name": "op", "sfunction": ")" + std::string(blendex ? "Blendex" : "Blendor") + R"(", "parameters": [)" +
            parameters + "]}";
  return "{\"steps\": " + std::to_string(HostSteps) + ", \"sample_time\": 1, \"blocks\": [" + blocks + "], \"lines\": [" +
         lines + "], \"record\": [\"op\"]}";
}

void measureOperator(benchmark::State& state, bool blendex) {
  RegisterComputeFunction(); /* as the host does at start */
  BenchFolder folder;
  // The two blocks compute different functions, so only their cost is compared: inputs 0.9, 0.8,
  // 0.5, 0.3, 0.6 give max(0.72, 0.3) = 0.72 in Blendex, but a minimum of 0.3 in Blendor.
  runModel(state, folder.write("model.json", operatorModel(blendex, "max(u(1) * u(2), min(min(u(3), u(4)), u(5)))")));
}

}  // namespace

// Each case repeats its two benchmark names exactly as registered, in the order of the ratio
// label; rename them in both places.
void RegisterHostBenchmarks(std::vector<BenchCase>& cases) {
  benchmark::RegisterBenchmark("host-step-2x5-cog101/chainset", [](benchmark::State& s) { measureHost(s, false); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("host-step-2x5-cog101/chain", [](benchmark::State& s) { measureHost(s, true); })
      ->Unit(benchmark::kMillisecond);
  cases.push_back({"host-step-2x5-cog101", "host-step-2x5-cog101/chainset", "host-step-2x5-cog101/chain", "chainset/chain"});
  benchmark::RegisterBenchmark("host-step-operator-5/blendex", [](benchmark::State& s) { measureOperator(s, true); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("host-step-operator-5/blendor", [](benchmark::State& s) { measureOperator(s, false); })
      ->Unit(benchmark::kMillisecond);
  cases.push_back({"host-step-operator-5", "host-step-operator-5/blendex", "host-step-operator-5/blendor", "blendex/blendor"});
}
