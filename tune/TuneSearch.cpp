/* trapeze tune: the search. */
#include "TuneSearch.h"

#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "ModelFile.h"
#include "Signals.h"
#include "Simulation.h"

namespace {

struct SearchState {
  const TuneProblem* problem;
  const SearchProgress* progress;
  SearchResult* result;
  double worst = 0; /* the largest cost seen, for the penalty */
  nlopt_opt optimiser;
};

double penaltyAbove(double worst, bool any) { return any ? worst + std::max(1.0, std::fabs(worst)) : 1.0; }

double objective(unsigned count, const double* x, double*, void* data) {
  SearchState& state = *static_cast<SearchState*>(data);
  SearchResult& result = *state.result;
  std::vector<double> values(x, x + count);
  TrialResult trial = RunTrial(*state.problem, values);
  ++result.runs;
  double cost = trial.ran ? trial.cost : penaltyAbove(state.worst, result.found || state.worst != 0);
  state.worst = std::max(state.worst, cost);
  if (trial.ran && (!result.found || cost < result.bestCost)) {
    result.best = values;
    result.bestCost = cost;
    result.found = true;
  }
  if (*state.progress) (*state.progress)(result.runs, result.bestCost, result.found);
  if (CaughtStopSignal() != 0) {
    result.stopped = true;
    nlopt_force_stop(state.optimiser);
  }
  return cost;
}

} // namespace

TrialResult RunTrial(const TuneProblem& problem, const std::vector<double>& values) {
  TrialResult trial;
  ModelPlan plan;
  std::string error;
  std::vector<std::string> messages;
  if (!ReadModelFileWithOverrides(problem.modelPath, VariedOverrides(problem.model, problem.fields, values).dump(), plan, error)) {
    trial.message = error;
    ReleaseModel(plan);
    return trial;
  }
  RunOptions options;
  options.out = "";
  options.table = &trial.table;
  options.messages = &messages;
  RunEnd end;
  ExitCode code = RunModelInItsFolder(plan, *problem.shelf, options, end);
  ReleaseModel(plan);
  if (code != ExitSuccess || end.signal != 0) {
    for (const std::string& message : messages) trial.message += (trial.message.empty() ? "" : "\n") + message;
    return trial;
  }
  trial.cost = MeasureCost(problem.costs, trial.table, plan.sampleTime);
  trial.ran = std::isfinite(trial.cost);
  if (!trial.ran) trial.message = "the cost is not a finite number";
  return trial;
}

std::vector<double> SearchStart(const TuneProblem& problem, int index, unsigned long seed) {
  std::vector<double> start;
  std::mt19937_64 random(seed + static_cast<unsigned long>(index));
  for (const VariedField& field : problem.fields) {
    std::uniform_real_distribution<double> within(field.low, field.high);
    start.push_back(index == 0 ? std::clamp(field.start, field.low, field.high) : within(random));
  }
  return start;
}

SearchResult SearchFrom(const TuneProblem& problem, const std::vector<double>& start, long runs, unsigned long seed,
                        const SearchProgress& progress) {
  SearchResult result;
  const unsigned count = unsigned(problem.fields.size());
  std::vector<double> low, high, step, x = start;
  for (const VariedField& field : problem.fields) {
    low.push_back(field.low);
    high.push_back(field.high);
    step.push_back((field.high - field.low) / 4); /* the first trials reach across the range */
  }
  nlopt_srand(seed);
  nlopt_opt optimiser = nlopt_create(NLOPT_LN_BOBYQA, count);
  if (optimiser == nullptr) return result.error = "the optimiser cannot be made", result;
  SearchState state{&problem, &progress, &result, 0, optimiser};
  nlopt_set_lower_bounds(optimiser, low.data());
  nlopt_set_upper_bounds(optimiser, high.data());
  nlopt_set_initial_step(optimiser, step.data());
  nlopt_set_min_objective(optimiser, objective, &state);
  nlopt_set_maxeval(optimiser, int(std::min<long>(runs, 1L << 30)));
  nlopt_set_xtol_rel(optimiser, 1e-9);
  double cost = 0;
  nlopt_result outcome = nlopt_optimize(optimiser, x.data(), &cost);
  nlopt_destroy(optimiser);
  if (outcome < 0 && outcome != NLOPT_FORCED_STOP && outcome != NLOPT_ROUNDOFF_LIMITED && result.runs == 0)
    result.error = std::string("the optimiser refused to start: ") + nlopt_result_to_string(outcome);
  return result;
}
