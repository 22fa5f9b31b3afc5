/* Trapeze benchmarks: controllers fitted to data, measured on rows they were not fitted to.
 * Mackey-Glass prediction (tau = 17: x(t-18), x(t-12), x(t-6), x(t) to x(t+6), 500 rows to
 * fit, the next 500 to test) for 3, 4 and 5 terms an input, with and without tuning; and a
 * static plant map, sin(x) cos(y) sampled with noise, checked on a held-out set. Prints one
 * line a fit: its training and test RMSE and the median time of five fits. An argument sets
 * the ridge of every fit. */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "Fit.h"
#include "MackeyGlass.h"

namespace {

/* Rows t = 118 .. 1117 of the series, as the published figures take them. */
void mackeyGlassTables(FitData& train, FitData& test) {
  std::vector<double> x = MackeyGlassSeries(17, 1200);
  for (FitData* table : {&train, &test}) {
    *table = FitData{{"x_minus_18", "x_minus_12", "x_minus_6", "x_now"}, "x_plus_6", std::vector<std::vector<double>>(4), {}};
  }
  for (int t = 118; t < 1118; ++t) {
    FitData& table = t < 618 ? train : test;
    int lags[4] = {18, 12, 6, 0};
    for (int j = 0; j < 4; ++j) table.inputs[size_t(j)].push_back(x[size_t(t - lags[j])]);
    table.output.push_back(x[size_t(t + 6)]);
  }
}

/* sin(x) cos(y) over [-3, 3]^2 with noise of deviation 0.05: 800 rows to fit, 800 to test. */
void plantTables(FitData& train, FitData& test) {
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> place(-3, 3);
  std::normal_distribution<double> noise(0, 0.05);
  for (FitData* table : {&train, &test}) {
    *table = FitData{{"x", "y"}, "flow", {{}, {}}, {}};
    for (int r = 0; r < 800; ++r) {
      double x = place(random), y = place(random);
      table->inputs[0].push_back(x), table->inputs[1].push_back(y);
      table->output.push_back(std::sin(x) * std::cos(y) + (table == &train ? noise(random) : 0.0));
    }
  }
}

void report(const char* name, const FitData& train, const FitData& test, int terms, bool tune, double ridge) {
  FitOptions options;
  options.termCounts.assign(train.inputs.size(), terms);
  options.tune = tune;
  options.ridge = ridge;
  FitResult result;
  std::string error;
  std::vector<double> times;
  bool fitted = true;
  for (int run = 0; run < 5 && fitted; ++run) {
    auto started = std::chrono::steady_clock::now();
    fitted = FitController(train, options, result, error);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  std::sort(times.begin(), times.end());
  double seconds = times[times.size() / 2];
  std::vector<double> predictions;
  if (!fitted || !EvaluatePlan(result.plan, test.inputs, predictions, error)) {
    std::printf("%s %d %s failed: %s\n", name, terms, tune ? "tuned" : "plain", error.c_str());
    return;
  }
  std::printf("%-14s %d %-5s rules %4zu ridge %-9.3g train %.5f test %.5f  %8.3f s  %d trials\n", name, terms,
              tune ? "tuned" : "plain", result.plan.outputs[0].rules.size(), result.ridge, result.rmse,
              RootMeanSquareError(predictions, test.output), seconds, result.trials);
}

} // namespace

int main(int argc, char** argv) {
  double ridge = argc > 1 ? std::atof(argv[1]) : -1;
  FitData train, test;
  mackeyGlassTables(train, test);
  for (bool tune : {false, true})
    for (int terms : {3, 4, 5}) report("mackey-glass", train, test, terms, tune, ridge);
  plantTables(train, test);
  for (bool tune : {false, true})
    for (int terms : {5, 7, 9}) report("plant-map", train, test, terms, tune, ridge);
  return 0;
}
