/* trapeze tune: the search. */
#include "TuneSearch.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "ModelFile.h"
#include "Signals.h"
#include "Tuning.h"
#include "Simulation.h"

namespace {

bool stopCaught() { return CaughtStopSignal() != 0; }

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
  TuningProblem search;
  search.start = start;
  for (const VariedField& field : problem.fields) {
    search.lower.push_back(field.low);
    search.upper.push_back(field.high);
    search.initialStep.push_back((field.high - field.low) / 4); /* the first trials reach across the range */
  }
  search.trials = int(std::min<long>(runs, 1L << 30));
  search.seed = seed;
  search.stopRequested = stopCaught;
  auto cost = [&](const double* point) {
    std::vector<double> values(point, point + problem.fields.size());
    TrialResult trial = RunTrial(problem, values);
    ++result.runs;
    if (trial.ran && (!result.found || trial.cost < result.bestCost)) {
      result.best = values;
      result.bestCost = trial.cost;
      result.found = true;
    }
    if (progress) progress(result.runs, result.bestCost, result.found);
    return trial.ran ? trial.cost : std::nan("");
  };
  TuningOutcome outcome = MinimiseCost(search, cost);
  result.stopped = outcome.stopped;
  if (result.runs == 0) result.error = outcome.note.empty() ? "the optimiser ran nothing" : outcome.note;
  return result;
}
