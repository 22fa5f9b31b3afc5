/* Trapeze benchmarks: the table's cases: each names the benchmark of its first column
 * (fuzzylite, or ChainSet for the host) and of its second (Trapeze, or the block chain). */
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
