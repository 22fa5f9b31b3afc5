/* Trapeze benchmarks: the table's cases: each names the benchmark of its first column
 * (fuzzylite, Trapeze against its floor, or ChainSet for the host) and of its second. */
#pragma once
#include <string>
#include <vector>

struct BenchCase {
  std::string name;
  std::string first;  /* benchmark name of the first column */
  std::string second; /* benchmark name of the second column */
};

void RegisterCoreBenchmarks(std::vector<BenchCase>& cases);
void RegisterHostBenchmarks(std::vector<BenchCase>& cases);
