/* Trapeze benchmarks: .fis files at the size where a reader that searches its keys, sections
 * or names goes quadratic, read and mapped (imported or refused) as `trapeze import` does.
 * Each row should take well under a second: the reader is linear in the size of the file. */
#include <benchmark/benchmark.h>

#include <string>

#include "FisFile.h"
#include "FisImport.h"

namespace {

const std::string Head = "[System]\nName='big'\nType='mamdani'\nNumOutputs=1\n";
const std::string Output = "[Output1]\nName='y'\nRange=[0 1]\nNumMFs=1\nMF1='t':'trimf',[0 0.5 1]\n";

/* One input of `terms` terms all named t (each renamed t_2, t_3, ...), one rule. */
std::string manyTerms(int terms) {
  std::string text = Head + "NumInputs=1\n[Input1]\nName='x'\nRange=[0 1]\nNumMFs=" + std::to_string(terms) + "\n";
  for (int k = 1; k <= terms; ++k) text += "MF" + std::to_string(k) + "='t':'trimf',[0 0.5 1]\n";
  return text + Output + "[Rules]\n1, 1 (1) : 1\n";
}

/* A one-input system whose [System] holds `keys` keys that mean nothing. */
std::string manySystemKeys(int keys) {
  std::string text = Head + "NumInputs=1\n";
  for (int k = 1; k <= keys; ++k) text += "Unknown" + std::to_string(k) + "=1\n";
  return text + "[Input1]\nName='x'\nRange=[0 1]\nNumMFs=1\nMF1='t':'trimf',[0 0.5 1]\n" + Output + "[Rules]\n1, 1 (1) : 1\n";
}

/* `inputs` [InputK] sections, far more than a controller takes: read, then refused. */
std::string manyInputs(int inputs) {
  std::string text = Head + "NumInputs=" + std::to_string(inputs) + "\n";
  for (int k = 1; k <= inputs; ++k)
    text += "[Input" + std::to_string(k) + "]\nName='x" + std::to_string(k) + "'\nRange=[0 1]\nNumMFs=1\nMF1='t':'trimf',[0 0.5 1]\n";
  return text + Output + "[Rules]\n";
}

void importText(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    FisSystem system;
    FisProblem problem;
    ExchangeController plan;
    ImportReport report;
    bool done = ReadFisSystem(text, system, problem) && ImportFisSystem(system, ImportOptions{}, plan, report, problem);
    benchmark::DoNotOptimize(done);
  }
  state.counters["bytes"] = double(text.size());
}

void SystemKeys(benchmark::State& state) { importText(state, manySystemKeys(200000)); }
void MembershipFunctions(benchmark::State& state) { importText(state, manyTerms(80000)); }
void InputSections(benchmark::State& state) { importText(state, manyInputs(40000)); }

BENCHMARK(SystemKeys)->Name("fis/200000-unknown-system-keys")->Unit(benchmark::kMillisecond);
BENCHMARK(MembershipFunctions)->Name("fis/80000-membership-functions")->Unit(benchmark::kMillisecond);
BENCHMARK(InputSections)->Name("fis/40000-input-sections")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
