/* trapeze tune: the search. */
#include "TuneSearch.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "OutputFile.h"
#include "BlockDialogs.h"
#include "ModelFile.h"
#include "Signals.h"
#include "Tuning.h"
#include "Simulation.h"

namespace {

// SearchFrom falls back on this when its caller gives no stop of its own. It is a plain function
// because both must fit the same function pointer.
bool stopCaught() { return CaughtStopSignal() != 0; }

} // namespace

// `values` holds the fields' values, then the gaps, then the conclusions, in the order
// BoundVariedValues lays them out. When the overrides cannot be made, nothing runs and the trial
// comes back with `ran` false and the reason, so a search counts it as one more failed run.
TrialResult RunTrial(TuneProblem& problem, const std::vector<double>& values) {
  std::string overrides, error;
  if (!TrialOverrides(problem, values, overrides, error)) {
    TrialResult trial;
    trial.message = error;
    return trial;
  }
  return RunWithOverrides(problem, overrides);
}

// The model file is read again at each call, so no plan is carried from one trial to the next.
// Only the shelf is shared between runs.
TrialResult RunWithOverrides(const TuneProblem& problem, const std::string& overrides) {
  TrialResult trial;
  CheckedModel plan;
  std::string error;
  std::vector<std::string> messages;
  if (!ReadModelFileWithOverrides(problem.modelPath, overrides, plan, error)) {
    trial.message = error;
    ReleaseModel(plan);
    return trial;
  }
  RunOptions options;
  options.out = "";
  // The run's rows land in the result itself: MeasureCost reads them there, and the caller can
  // still use them afterwards.
  options.table = &trial.table;
  options.messages = &messages;
  RunEnd end;
  ExitCode code = RunModelInItsFolder(plan, *problem.shelf, options, end);
  ReleaseModel(plan);
  // A signal counts as a failure even when the exit code is a success. The cost then stays at its
  // initial 0, so a caller must look at `ran` before it reads `cost`.
  if (code != ExitSuccess || end.signal != 0) {
    for (const std::string& message : messages) trial.message += (trial.message.empty() ? "" : "\n") + message;
    return trial;
  }
  trial.cost = MeasureCost(problem.costs, trial.table, plan.sampleTime);
  // A run can finish and still have a cost of infinity or NaN. It is marked as not run, so that it
  // cannot become the best of a search.
  trial.ran = std::isfinite(trial.cost);
  if (!trial.ran) trial.message = "the cost is not a finite number";
  return trial;
}

// Everything is appended, so the three vectors must come in empty. The order is fields, gaps,
// conclusions, and VariedFilesAt and TrialOverrides pick the values apart by the same order: a
// change here must be made there too.
void BoundVariedValues(const TuneProblem& problem, std::vector<double>& lower, std::vector<double>& upper,
                       std::vector<double>& start) {
  for (const VariedField& field : problem.fields) {
    lower.push_back(field.low);
    upper.push_back(field.high);
    // The start must lie within the bounds, which the model's own value need not do: with a range
    // of 2:10, a value of 12 starts at 10.
    start.push_back(std::clamp(field.start, field.low, field.high));
  }
  for (const VariedTerms& terms : problem.terms) BoundTermGaps(terms, lower, upper, start);
  for (const VariedConclusions& varied : problem.conclusions)
    for (double conclusion : varied.conclusions) {
      lower.push_back(varied.low);
      upper.push_back(varied.high);
      start.push_back(std::clamp(conclusion, varied.low, varied.high));
    }
}

std::vector<VariedFileSet> VariedFilesAt(const TuneProblem& problem, const std::vector<double>& values,
                                         const std::string& stem) {
  std::vector<VariedFileSet> sets;
  // The fields' values come first and are skipped. With 2 fields and 7 gaps in all, the gaps are
  // values[2] to values[8] and the conclusions begin at values[9].
  const double* at = values.data() + problem.fields.size();
  for (const VariedTerms& terms : problem.terms) {
    VariedFileSet set{terms.block, "partitions", {}, TermTexts(terms, at)};
    // TermTexts moves only its own copy of the pointer, so the gaps it used are stepped over here.
    // Without this the next block would be placed by this one's gaps.
    for (const CornerLayout& layout : terms.layouts) at += layout.gapCount;
    for (size_t j = 0; j < set.texts.size(); ++j) set.names.push_back(TunedPartitionName(stem, terms, j));
    sets.push_back(set);
  }
  for (const VariedConclusions& varied : problem.conclusions) {
    // Only the last part of the file's path is kept: stem "tuned", block "ctl" and file
    // "data/r.txt" give "tuned.ctl.r.txt".
    std::string name = stem + "." + varied.block + "." + std::filesystem::path(varied.file).filename().string();
    sets.push_back({varied.block, "rules", {name}, {ConclusionsText(varied, at)}});
    at += varied.conclusions.size();
  }
  return sets;
}

namespace {

/* A run's overrides: by block, the text of each field it replaces. */
using FieldTexts = std::map<std::string, std::map<std::string, std::string>>;

// Names are quoted and escaped here, but each field's text goes in as it stands, because it is
// already JSON cut from the model's text. One block gives, for example, {"scale": {"gain": 3.0}}.
std::string overridesText(const FieldTexts& blocks) {
  std::string text = "{";
  for (const auto& [block, fields] : blocks) {
    text += (text.size() > 1 ? ", " : "") + nlohmann::json(block).dump() + ": {";
    size_t written = 0;
    for (const auto& [key, value] : fields) text += (written++ > 0 ? ", " : "") + nlohmann::json(key).dump() + ": " + value;
    text += "}";
  }
  return text + "}";
}

/* Writes a trial's data file in the trial folder, made at the first; false with `error`. */
bool writeTrialFile(TuneProblem& problem, const std::string& name, const std::string& text, std::string& path,
                    std::string& error) {
  if (problem.trialFolder.empty()) {
    std::string pattern = (std::getenv("TMPDIR") != nullptr ? std::string(std::getenv("TMPDIR")) : "/tmp") + "/trapeze-tune-XXXXXX";
    // mkdtemp replaces the X's in `pattern` itself, so after it succeeds `pattern` is the new
    // folder's name.
    if (mkdtemp(pattern.data()) == nullptr) return error = "cannot make a folder for the trials' files: " + std::string(std::strerror(errno)), false;
    problem.trialFolder = pattern;
  }
  /* a trial's own file in a folder of this process: written and checked, not kept */
  path = problem.trialFolder + "/" + name;
  OutputFile file;
  // The result is held rather than returned at once, so that the file is closed whether or not it
  // opened. The write counts only if both steps succeed.
  bool written = OpenOutputFile(file, path);
  file.pending = text;
  return (CloseOutputFile(file) && written) || (error = file.error, false);
}

} // namespace

bool TrialOverrides(TuneProblem& problem, const std::vector<double>& values, std::string& overrides, std::string& error) {
  std::vector<double> fieldValues(values.begin(), values.begin() + long(problem.fields.size()));
  std::vector<TextSplice> splices = VariedFieldSplices(problem.fields, fieldValues);
  const std::string& text = problem.modelText;
  FieldTexts blocks;
  // Two varied fields may lie under one key, such as parameters.2 and parameters.8, and the second
  // then replaces the first's entry. Nothing is lost, because each text is made with the splices
  // of all the fields.
  for (const VariedField& field : problem.fields)
    blocks[field.block][field.path[0]] = SplicedText(text, field.fieldBegin, field.fieldEnd, splices);
  // The stem is fixed, so each trial writes to the same file names, and the folder does not grow
  // with the number of runs.
  for (const VariedFileSet& set : VariedFilesAt(problem, values, "trial")) {
    std::string paths, path;
    for (size_t j = 0; j < set.texts.size(); ++j) {
      if (!writeTrialFile(problem, set.names[j], set.texts[j], path, error)) return false;
      paths += (j == 0 ? "" : " ") + path;
    }
    const JsonValue* block = FindBlockEntry(problem.model.root, set.block);
    const JsonValue* parameters = block->find("parameters");
    const JsonValue* parameter = FindBlockParameter(*block, set.parameter);
    if (parameter == nullptr) return error = "block " + set.block + " has no parameter \"" + set.parameter + "\"", false;
    // The text made below replaces what the field loop stored for "parameters". The fields'
    // splices go in again, or a varied number in that list would fall back to the model's own
    // value.
    std::vector<TextSplice> withFiles = splices;
    withFiles.push_back({parameter->begin, parameter->end, nlohmann::json(paths).dump()});
    blocks[set.block]["parameters"] = SplicedText(text, parameters->begin, parameters->end, withFiles);
  }
  overrides = blocks.empty() ? "" : overridesText(blocks);
  return true;
}

void RemoveTrialFolder(TuneProblem& problem) {
  if (problem.trialFolder.empty()) return;
  std::error_code failure;
  std::filesystem::remove_all(problem.trialFolder, failure);
  // Clearing the name makes a second call do nothing and lets a later trial make a new folder. A
  // failed removal is not reported.
  problem.trialFolder.clear();
}

std::vector<double> SearchStart(const TuneProblem& problem, int index, unsigned long seed) {
  std::vector<double> lower, upper, start;
  BoundVariedValues(problem, lower, upper, start);
  // The same seed and index give the same point, so a search can be repeated. Index 0 draws
  // nothing and keeps the model's own values.
  std::mt19937_64 random(seed + static_cast<unsigned long>(index));
  for (size_t i = 0; index > 0 && i < start.size(); ++i) start[i] = std::uniform_real_distribution<double>(lower[i], upper[i])(random);
  return start;
}

SearchResult SearchFrom(TuneProblem& problem, const std::vector<double>& start, long runs, unsigned long seed,
                        const SearchProgress& progress, bool (*stop)()) {
  SearchResult result;
  TuningProblem search;
  std::vector<double> own;
  // `own` only takes the model's values that come along with the bounds; the search begins at the
  // caller's `start`, which must have the same length and order.
  BoundVariedValues(problem, search.lower, search.upper, own);
  search.start = start;
  /* the first trials reach a quarter across a value's range, half the mean gap of a partition */
  size_t gapCount = 0;
  for (const VariedTerms& terms : problem.terms)
    for (const CornerLayout& layout : terms.layouts) gapCount += size_t(layout.gapCount);
  // A field searched over 0:8 gets a first step of 2, and conclusions follow the same rule. With 2
  // fields and 3 gaps, places 2 to 4 are the gaps and get 0.5.
  for (size_t i = 0; i < start.size(); ++i)
    search.initialStep.push_back(i < problem.fields.size() || i >= problem.fields.size() + gapCount
                                     ? (search.upper[i] - search.lower[i]) / 4 : 0.5);
  // The cap is applied before the cast, so a very large budget becomes 1073741824 runs and does
  // not overflow an int.
  search.trials = int(std::min<long>(runs, 1L << 30));
  search.seed = seed;
  search.stopRequested = stop != nullptr ? stop : stopCaught;
  auto cost = [&](const double* point) {
    std::vector<double> values(point, point + start.size());
    TrialResult trial = RunTrial(problem, values);
    ++result.runs;
    // `found` is asked first because bestCost starts at 0, which no positive cost would beat. On a
    // tie the earlier point stays.
    if (trial.ran && (!result.found || trial.cost < result.bestCost)) {
      result.best = values;
      result.bestCost = trial.cost;
      result.found = true;
    }
    if (progress) progress(result.runs, result.bestCost, result.found);
    // A failed trial may carry a cost of 0, which would look like an excellent one, so NaN is
    // handed over in its place.
    return trial.ran ? trial.cost : std::nan("");
  };
  TuningOutcome outcome = MinimiseCost(search, cost);
  result.stopped = outcome.stopped;
  // The optimiser's note becomes an error only when not one run was made. After that the best is
  // whatever the callback kept, even if the search was stopped.
  if (result.runs == 0) result.error = outcome.note.empty() ? "the optimiser ran nothing" : outcome.note;
  return result;
}
