/* Trapeze benchmarks: the Mackey-Glass series, the chaotic delay equation time-series
 * predictors are measured on, generated here so that no data is fetched:
 *   dx/dt = 0.2 x(t - tau) / (1 + x(t - tau)^10) - 0.1 x(t),  x(0) = 1.2, x(t < 0) = 0. */
#pragma once
#include <vector>

/* x at t = 0, 1, 2, ... up to `last`, by fourth-order Runge-Kutta of step 0.1, the delayed
 * value between two steps taken on the line through them. */
std::vector<double> MackeyGlassSeries(double tau, int last);
