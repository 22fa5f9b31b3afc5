/* Trapeze benchmarks: the Mackey-Glass series by Runge-Kutta on the delay equation. */
#include "MackeyGlass.h"

#include <cmath>

namespace {
// Integrates on a fine grid into one array, which doubles as the memory of delayed values, then
// keeps the points at whole times.
constexpr double Step = 0.1;
// Must stay 1 / Step, or the samples miss the whole times.
constexpr int StepsPerUnit = 10;

double slope(double x, double delayed) { return 0.2 * delayed / (1 + std::pow(delayed, 10)) - 0.1 * x; }
}

std::vector<double> MackeyGlassSeries(double tau, int last) {
  // A tau of 17 gives a delay of 170 steps. The delay must be at least 1, as `next` reads x[k -
  // delay + 1], which must already be computed.
  int delay = int(std::lround(tau / Step)), steps = last * StepsPerUnit;
  std::vector<double> x(size_t(steps) + 1, 0.0);
  x[0] = 1.2;
  auto past = [&](int k) { return k < 0 ? 0.0 : x[size_t(k)]; };
  for (int k = 0; k < steps; ++k) {
    // With delay 170, k = 169 gives now = 0, next = x[0] = 1.2 and half = 0.6.
    double now = past(k - delay), half = (past(k - delay) + past(k - delay + 1)) / 2, next = past(k - delay + 1);
    double k1 = slope(x[size_t(k)], now);
    double k2 = slope(x[size_t(k)] + Step / 2 * k1, half);
    double k3 = slope(x[size_t(k)] + Step / 2 * k2, half);
    double k4 = slope(x[size_t(k)] + Step * k3, next);
    x[size_t(k) + 1] = x[size_t(k)] + Step / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
  }
  std::vector<double> series;
  for (int t = 0; t <= last; ++t) series.push_back(x[size_t(t * StepsPerUnit)]);
  return series;
}
