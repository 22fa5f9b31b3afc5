/* Trapeze benchmarks: runs every benchmark, then prints the table: one line per case, its
 * name, its two columns' nanoseconds per evaluation, step or number, their ratio and what
 * that ratio compares. With --write-models DIR, writes the whole-process models instead. */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "BenchCases.h"
#include "ModelFiles.h"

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
      /* a process's time is its wall time, not this program's processor time */
      double time = run.counters.count("wall") > 0 ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      double seconds = time / benchmark::GetTimeUnitMultiplier(run.time_unit);
      auto steps = run.counters.find("steps");
      double perRun = steps != run.counters.end() ? double(steps->second) : 1.0;
      nanoseconds[run.run_name.function_name] = seconds * 1e9 / perRun; /* without the run options */
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void printTable(const std::vector<BenchCase>& cases, const TableReporter& reporter) {
  std::printf("\n# case first_ns second_ns first/second compared\n");
  for (const BenchCase& c : cases) {
    auto first = reporter.nanoseconds.find(c.first), second = reporter.nanoseconds.find(c.second);
    if (first == reporter.nanoseconds.end() || second == reporter.nanoseconds.end()) {
      std::printf("%s - - - %s\n", c.name.c_str(), c.ratio.c_str());
      continue;
    }
    std::printf("%s %.1f %.1f %.2f %s\n", c.name.c_str(), first->second, second->second, first->second / second->second,
                c.ratio.c_str());
  }
}

/* --write-models DIR: the whole-process models and fuzzylite's files, written for a run by hand. */
int writeModels(const char* folder) {
  if (WriteProcessModels(BenchFolder(folder), ProcessSteps)) return 0;
  std::fprintf(stderr, "trapeze_bench: %s: the models could not be written\n", folder);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-models") == 0) return writeModels(argv[2]);
  std::vector<BenchCase> cases;
  RegisterCoreBenchmarks(cases);
  RegisterBatchBenchmarks(cases);
  RegisterHostBenchmarks(cases);
  RegisterProcessBenchmarks(cases);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printTable(cases, reporter);
  return 0;
}
