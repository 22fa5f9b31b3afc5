/* Trapeze benchmarks: runs every benchmark, then prints the table: one line per case, its
 * name, its first and second columns' nanoseconds per evaluation or step (what they are
 * is in the table's heading) and their ratio first / second. */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>

#include "BenchCases.h"

namespace {

/* Google Benchmark's console output, keeping each run's nanoseconds per evaluation. */
class TableReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nanoseconds;

  /* colours only on a terminal, so that a log or a pipe gets plain text */
  TableReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      auto steps = run.counters.find("steps");
      double perRun = steps != run.counters.end() ? double(steps->second) : 1.0;
      nanoseconds[run.benchmark_name()] = seconds * 1e9 / perRun;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void printTable(const std::vector<BenchCase>& cases, const TableReporter& reporter) {
  std::printf("\n# case fuzzylite_ns trapeze_ns fuzzylite/trapeze (floor line: trapeze_ns floor_ns trapeze/floor;"
              " host-step lines: chainset_ns chain_ns chainset/chain; the operator line: blendex_ns blendor_ns"
              " blendex/blendor)\n");
  for (const BenchCase& c : cases) {
    auto first = reporter.nanoseconds.find(c.first), second = reporter.nanoseconds.find(c.second);
    if (first == reporter.nanoseconds.end() || second == reporter.nanoseconds.end()) {
      std::printf("%s - - -\n", c.name.c_str());
      continue;
    }
    std::printf("%s %.1f %.1f %.2f\n", c.name.c_str(), first->second, second->second, first->second / second->second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<BenchCase> cases;
  RegisterCoreBenchmarks(cases);
  RegisterHostBenchmarks(cases);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printTable(cases, reporter);
  return 0;
}
