/* Trapeze benchmarks: the table's cases: each names the benchmarks of its two columns and
 * what their ratio compares. */
#pragma once
#include <string>
#include <vector>

struct BenchCase {
  std::string name;
  std::string first;  /* benchmark name of the first column */
  std::string second; /* benchmark name of the second column */
  std::string ratio;  /* what the ratio compares, first/second: "fuzzylite/trapeze" */
};

void RegisterCoreBenchmarks(std::vector<BenchCase>& cases);
void RegisterBatchBenchmarks(std::vector<BenchCase>& cases);
void RegisterHostBenchmarks(std::vector<BenchCase>& cases);
void RegisterProcessBenchmarks(std::vector<BenchCase>& cases);
