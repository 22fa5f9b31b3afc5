/* Trapeze fitting: a bounded derivative-free search, NLopt's BOBYQA. */
#include "Tuning.h"

#include <cmath>
#include <exception>

#include <nlopt.hpp>

namespace {
struct Search {
  const TuningProblem& problem;
  const std::function<double(const double*)>& cost;
  TuningOutcome outcome;
  double penalty; /* what a trial without a finite cost is worth: above every cost seen */
  int mostTrials;
};

double costOf(const std::vector<double>& point, std::vector<double>& /* no gradient */, void* context) {
  auto& search = *static_cast<Search*>(context);
  double cost = search.cost(point.data());
  TuningOutcome& outcome = search.outcome;
  ++outcome.trials;
  if (!std::isfinite(cost)) cost = search.penalty;
  else search.penalty = std::max(search.penalty, 2 * std::fabs(cost) + 1);
  if (outcome.best.empty() || cost < outcome.bestCost) outcome.best = point, outcome.bestCost = cost;
  if (search.problem.progress != nullptr)
    search.problem.progress(search.problem.progressContext, outcome.trials, search.mostTrials, outcome.bestCost);
  if (search.problem.stopRequested != nullptr && search.problem.stopRequested()) throw nlopt::forced_stop();
  return cost;
}
}

int DefaultTrials(int parameters) { return 50 + 150 * parameters; }

TuningOutcome MinimiseCost(const TuningProblem& problem, const std::function<double(const double*)>& cost) {
  unsigned dimension = unsigned(problem.start.size());
  Search search{problem, cost, {}, 1.0, problem.trials > 0 ? problem.trials : DefaultTrials(int(dimension))};
  try {
    nlopt::srand(problem.seed);
    nlopt::opt optimiser(nlopt::LN_BOBYQA, dimension);
    optimiser.set_lower_bounds(problem.lower);
    optimiser.set_upper_bounds(problem.upper);
    optimiser.set_min_objective(costOf, &search);
    optimiser.set_xtol_rel(1e-6);
    if (problem.initialStep.empty()) optimiser.set_initial_step(0.5);
    else optimiser.set_initial_step(problem.initialStep);
    /* the start is tried first, as it is: the optimiser may begin elsewhere (BOBYQA moves a
     * start nearer a bound than its first step), and the answer is never worse than it */
    std::vector<double> point = problem.start, noGradient;
    costOf(point, noGradient, &search);
    optimiser.set_maxeval(search.mostTrials - 1);
    double reached = 0;
    if (search.mostTrials > 1) optimiser.optimize(point, reached);
  } catch (const nlopt::forced_stop&) {
    search.outcome.note = "stopped when asked";
    search.outcome.stopped = true;
  } catch (const nlopt::roundoff_limited&) {
    search.outcome.note = "the optimiser stopped at the limit of rounding";
  } catch (const std::exception& failure) {
    search.outcome.note = std::string("the optimiser stopped: ") + failure.what();
  }
  return search.outcome;
}
