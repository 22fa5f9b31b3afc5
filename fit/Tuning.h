/* Trapeze fitting: a bounded search for the least cost by a derivative-free optimiser
 * (NLopt's BOBYQA), which never ends above where it started: the best point it tried is
 * the answer, the start among them. NLopt's exceptions end at this boundary. */
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/* Told after each trial: the trials so far, the most the search takes and the least cost yet. */
using TuningProgress = void (*)(void* context, int trials, int mostTrials, double bestCost);

struct TuningProblem {
  std::vector<double> start, lower, upper; /* the start and the box, one value a parameter */
  int trials = 0;                          /* most trials; 0 for DefaultTrials */
  uint64_t seed = 1;                       /* the optimiser's random numbers */
  TuningProgress progress = nullptr;
  void* progressContext = nullptr;
  std::vector<double> initialStep;         /* the first trials' reach, one a parameter; empty: 0.5 each */
  bool (*stopRequested)() = nullptr;       /* asked after each trial: true ends the search there */
};

struct TuningOutcome {
  std::vector<double> best; /* the best point tried; empty only when none was */
  double bestCost = 0;
  int trials = 0;
  std::string note;         /* why the search ended early, when it did */
  bool stopped = false;     /* stopRequested ended it */
};

/* The trials a search of `parameters` parameters takes unless told. */
int DefaultTrials(int parameters);

/* Minimises cost(point) over the box from the start, the start the first trial; a cost
 * that is not finite counts as worse than any other. */
TuningOutcome MinimiseCost(const TuningProblem& problem, const std::function<double(const double*)>& cost);
