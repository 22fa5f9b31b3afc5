/* Trapeze fitting: a Sugeno controller from a table. */
#include "Fit.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "Controller.h"
#include "PartitionCorners.h"
#include "Tuning.h"
#include "trapeze.h"

namespace {

// Fits a rule-grid controller to a table and measures it by running the written text through the
// core. FitController validates the table, lays out each input's corners, solves the conclusions
// once, then optionally lets an optimiser move the corners. Fitting carries the layouts, the
// target and the ridge through the trials, while Trial holds what one placement of corners
// produced. runTrial scores from the design matrix, which is quick enough to repeat; measureTrial
// goes through EvaluatePlan, and its figures are the ones stored in FitResult. The layouts and
// named partitions must exist before the first runTrial.
constexpr size_t ManyRows = 100000; /* rows from which an evaluation runs on every processor */

// Two or three terms get words and larger counts get numbers from 1, so term 0 of 4 is "term1".
// The index must lie below termCount, since the arrays are read unchecked.
std::string termName(int termCount, int term) {
  static const char* const Two[] = {"low", "high"};
  static const char* const Three[] = {"low", "medium", "high"};
  if (termCount == 2) return Two[term];
  if (termCount == 3) return Three[term];
  return "term" + std::to_string(term + 1);
}

bool isWrittenName(const std::string& name) {
  return !name.empty() && name.size() <= size_t(MaxNameLength) && std::all_of(name.begin(), name.end(), IsNameCharacter);
}

/* The value at `share` (0 to 1) of the sorted values, between the two nearest ranks. */
double quantile(const std::vector<double>& sorted, double share) {
  // Ranks run from 0 to size - 1, so the column must hold a value. With 4 values, share 0.5 gives
  // position 1.5, halfway between sorted[1] and sorted[2].
  double position = share * double(sorted.size() - 1);
  size_t below = size_t(position);
  // Share 1 lands on the last rank, which has no upper neighbour to interpolate towards.
  if (below + 1 >= sorted.size()) return sorted.back();
  double weight = position - double(below);
  return sorted[below] + weight * (sorted[below + 1] - sorted[below]);
}

/* A grid layout over the column's span, its corners evenly spaced or at the column's quantiles. */
CornerLayout layOutInput(const std::vector<double>& sorted, int termCount, const FitOptions& options) {
  CornerLayout layout = LayOutGrid(termCount, options.shape == FitTrapezoids, sorted.front(), sorted.back());
  if (options.spacing == FitQuantiles) {
    std::vector<double> ranked;
    // One quantile a rank: 3 triangles have 2 gaps, so the corners fall at shares 0, 0.5 and 1.
    // Repeated data values can give equal quantiles and hence gaps of zero.
    for (int k = 0; k <= layout.gapCount; ++k) ranked.push_back(quantile(sorted, double(k) / layout.gapCount));
    ranked.front() = sorted.front(), ranked.back() = sorted.back();
    // Replaces the even gaps and the span but leaves the slots alone, which stay valid because the
    // number of ranks is the same.
    MeasureGaps(layout, ranked);
  }
  return layout;
}

// The names are set once here; PlaceCorners later rewrites only the corners, so they survive every
// trial. A name longer than its slot would be cut by snprintf.
TermList namedTerms(int termCount) {
  TermList terms(size_t(termCount), LinguisticTerm{});
  for (int t = 0; t < termCount; ++t) std::snprintf(terms[size_t(t)].name, NameSlotSize, "%s", termName(termCount, t).c_str());
  return terms;
}

// The order of the checks matters: the counts of columns and term counts are settled before either
// is indexed, and the column lengths before FindNonFinite reads every column by the output's rows.
bool checkData(const FitData& data, const FitOptions& options, std::string& error) {
  size_t inputs = data.inputNames.size();
  if (inputs == 0 || inputs > size_t(MaxControllerInputs))
    return error = "a controller takes 1 to " + std::to_string(MaxControllerInputs) + " inputs, " + std::to_string(inputs) + " given", false;
  if (data.inputs.size() != inputs || options.termCounts.size() != inputs)
    return error = "one column and one term count per input", false;
  std::vector<std::string> names = data.inputNames;
  // The output goes last, so it must differ from the inputs' names too, and the column number
  // FindNonFinite returns indexes this list directly.
  names.push_back(data.outputName);
  for (size_t j = 0; j < names.size(); ++j) {
    if (!isWrittenName(names[j]))
      return error = "'" + names[j] + "' cannot name a block and its file: 1 to 32 printable characters, none of them a blank, a quote, ',', ':', '/', '\\' or '*'", false;
    // Searches only the names before j, so the second of two equal names is the one reported.
    if (std::find(names.begin(), names.begin() + long(j), names[j]) != names.begin() + long(j))
      return error = "'" + names[j] + "' is named twice", false;
  }
  for (size_t j = 0; j < inputs; ++j) {
    if (data.inputs[j].size() != data.output.size()) return error = "the columns are not all of one length", false;
    if (options.termCounts[j] < 2) return error = data.inputNames[j] + ": a partition takes 2 terms or more", false;
  }
  // The columns are of equal length by now, so an empty output means an empty table, whose
  // smallest and largest values could not be read later.
  if (data.output.empty()) return error = "no row to fit", false;
  size_t row = 0, column = 0;
  if (FindNonFinite(data, &row, &column))
    return error = "row " + std::to_string(row + 1) + ": " + names[column] + " is not a finite number", false;
  return true;
}

bool checkRules(const std::vector<int>& termCounts, size_t rows, double ridge, std::string& error) {
  // The product is taken in double so that many large counts cannot wrap round to a small integer.
  // Four inputs of 16 terms give 65536 and pass; 17, 16, 16 and 16 give 69632 and fail.
  double rules = 1;
  for (int count : termCounts) rules *= double(count);
  if (rules > double(MaxFitRules))
    return error = std::to_string((long long)rules) + " rules, more than a fit takes (" + std::to_string(MaxFitRules) + ")", false;
  // Only an explicit ridge of 0 needs this many rows; a negative one, which asks for the default,
  // passes.
  if (ridge == 0 && double(rows) < rules)
    return error = std::to_string(rows) + " rows for " + FormatNumber(rules) + " rules: without a ridge, a fit needs a row a rule at least", false;
  return true;
}

/* The partitions, the design and the conclusions of one placement of the corners. */
struct Trial {
  std::vector<TermList> partitions;
  Design design;
  Eigen::VectorXd conclusions;
  double rmse = HUGE_VAL;
};

/* What a fit works on: the data, the inputs' layouts and the ridge. */
struct Fitting {
  const FitData& data;
  const FitOptions& options;
  std::vector<CornerLayout> layouts;
  std::vector<const double*> columns;
  Eigen::VectorXd target;
  double ridge = 0;
};

/* Places the corners `gaps` give (every input's gaps one after the other) and fits the conclusions. */
bool runTrial(Fitting& fitting, const double* gaps, Trial& trial) {
  // trial.partitions must already hold one named list per input. The pointer advances by each
  // input's gapCount, so the gaps must follow the order startingGaps uses.
  for (size_t j = 0; j < fitting.layouts.size(); ++j) {
    PlaceCorners(fitting.layouts[j], gaps, trial.partitions[j].data());
    gaps += fitting.layouts[j].gapCount;
  }
  trial.design = ComputeDesign(trial.partitions, fitting.columns, size_t(fitting.target.size()));
  // Runs on the first trial alone, as the default then replaces the negative value. Later trials
  // share that ridge, which keeps their errors comparable.
  if (fitting.ridge < 0) fitting.ridge = DefaultRidge(trial.design);
  if (!SolveConclusions(trial.design, fitting.target, fitting.ridge, trial.conclusions)) return false;
  // The error of the design's own sums, not of the written controller. When the solver fails, rmse
  // keeps its earlier value, so callers must look at the return value first.
  trial.rmse = std::sqrt((fitting.target - trial.design * trial.conclusions).squaredNorm() / double(fitting.target.size()));
  return true;
}

// Joins the gaps in input order, the order in which runTrial consumes them and tuneCorners lists
// their bounds.
std::vector<double> startingGaps(const Fitting& fitting) {
  std::vector<double> gaps;
  for (const CornerLayout& layout : fitting.layouts) gaps.insert(gaps.end(), layout.gaps.begin(), layout.gaps.end());
  return gaps;
}

// Takes a copy because sorting the caller's column would break its match with the other columns.
// The column must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  // Each middle value is halved before the addition so that two huge values cannot overflow. For
  // 1, 2, 4, 10 the result is 1 + 2 = 3.
  return values.size() % 2 == 1 ? values[middle] : values[middle - 1] / 2 + values[middle] / 2;
}

// The range is the training data's own, although the outer terms reach to infinity; the source is
// the column's median.
ExchangeVariable planInput(const std::string& name, const std::vector<double>& column, const TermList& terms) {
  ExchangeVariable input{name, *std::min_element(column.begin(), column.end()), *std::max_element(column.begin(), column.end()), {}};
  input.source = median(column);
  for (const LinguisticTerm& term : terms) input.terms.push_back({term.name, term.a, term.b, term.c, term.d});
  return input;
}

/* The controller of one trial: the inputs' partitions and one rule per combination of terms. */
ExchangeController planOf(const FitData& data, const Trial& trial) {
  ExchangeController plan;
  for (size_t j = 0; j < data.inputs.size(); ++j) plan.inputs.push_back(planInput(data.inputNames[j], data.inputs[j], trial.partitions[j]));
  ExchangeOutput output;
  output.kind = SugenoController;
  // The range is a placeholder until the conclusions' smallest and largest values replace it after
  // the loop.
  output.variable = {data.outputName, 0, 0, {}};
  for (Eigen::Index i = 0; i < trial.conclusions.size(); ++i) {
    double value = trial.conclusions[i];
    // Each rule gets its own constant term, all four corners equal to the conclusion. Term i and
    // rule i are pushed together, so the rule can refer to its term by i, while the name counts
    // from 1.
    output.variable.terms.push_back({"rule" + std::to_string(i + 1), value, value, value, value});
    ExchangeRule rule{{}, int(i), 1.0};
    // Turns the design's column number back into one term per input. With 3 and 2 terms, column 3
    // becomes term 1 of both inputs.
    for (size_t j = 0; j < trial.partitions.size(); ++j) rule.premises.push_back(GridTerm(trial.partitions, size_t(i), j));
    output.rules.push_back(rule);
  }
  output.variable.low = trial.conclusions.minCoeff(), output.variable.high = trial.conclusions.maxCoeff();
  plan.outputs.push_back(output);
  return plan;
}

/* The plan of a trial and the RMSE its written controller gives on the training rows. */
bool measureTrial(const FitData& data, const Trial& trial, ExchangeController& plan, std::vector<double>& predictions,
                  double& rmse, std::string& error) {
  plan = planOf(data, trial);
  // Evaluates the text that would be written rather than the trial's numbers, so any effect of
  // writing them out counts in the error.
  if (!EvaluatePlan(plan, data.inputs, predictions, error)) return false;
  rmse = RootMeanSquareError(predictions, data.output);
  return true;
}

/* The inputs' layouts over their data and the trial's named terms; false for a constant input. */
bool layOutInputs(Fitting& fitting, Trial& trial, std::string& error) {
  const FitData& data = fitting.data;
  for (size_t j = 0; j < data.inputs.size(); ++j) {
    // Sorts a copy, as the original column must stay aligned with the output row by row.
    std::vector<double> sorted = data.inputs[j];
    std::sort(sorted.begin(), sorted.end());
    // A span of zero would leave every corner at one point and make MeasureGaps divide by a zero
    // mean gap.
    if (sorted.front() == sorted.back()) return error = data.inputNames[j] + " is constant: no partition spans it", false;
    fitting.layouts.push_back(layOutInput(sorted, fitting.options.termCounts[j], fitting.options));
    // Keeps a pointer into the caller's table, so the table must stay unchanged for as long as the
    // fitting is used.
    fitting.columns.push_back(data.inputs[j].data());
    trial.partitions.push_back(namedTerms(fitting.options.termCounts[j]));
  }
  return true;
}

/* Moves the corners from `gaps` for a lower error; the result changes only when the written
 * controller of the best trial does better than that of the start. */
bool tuneCorners(Fitting& fitting, const std::vector<double>& gaps, const Trial& start, FitResult& result,
                 std::string& error) {
  // Kept before anything can replace the result, so the caller can compare the error before and
  // after tuning.
  result.startRmse = result.rmse;
  TuningProblem problem{gaps, {}, {}, fitting.options.trials, fitting.options.seed, fitting.options.progress,
                        fitting.options.progressContext, {}, nullptr};
  // The bounds are joined input by input so that entry k of each list bounds entry k of the
  // starting gaps.
  for (const CornerLayout& layout : fitting.layouts) {
    std::vector<double> low, high;
    BoundGaps(layout, low, high);
    problem.lower.insert(problem.lower.end(), low.begin(), low.end());
    problem.upper.insert(problem.upper.end(), high.begin(), high.end());
  }
  // Starts as a copy to inherit the sized and named partitions, which runTrial fills but does not
  // create.
  Trial tuned = start;
  // A failed solve costs infinity, so it cannot rank above a trial that was solved.
  TuningOutcome outcome = MinimiseCost(problem, [&](const double* at) { return runTrial(fitting, at, tuned) ? tuned.rmse : HUGE_VAL; });
  result.trials = outcome.trials, result.tuneNote = outcome.note;
  // The trial buffer holds the last point tried, not necessarily the best, so the best gaps are
  // run again. With no best point, or one that cannot be solved, the starting fit stands and the
  // call still succeeds.
  if (outcome.best.empty() || !runTrial(fitting, outcome.best.data(), tuned)) return true;
  // Copying the result carries over the ridge, the starting error, the trial count and the note.
  FitResult better = result;
  if (!measureTrial(fitting.data, tuned, better.plan, better.predictions, better.rmse, error)) return false;
  better.silentRules = ListSilentRules(tuned.design);
  // The optimiser ranked trials by the design's error, so the written controllers are compared
  // once more; a tie keeps the start.
  if (better.rmse < result.rmse) result = better;
  return true;
}

} // namespace

// The first fit is completed and measured even when tuning is asked for, because tuning needs it
// both as a start and as a fallback. Without tuning, startRmse, trials and tuneNote are left as
// the caller passed them.
bool FitController(const FitData& data, const FitOptions& options, FitResult& result, std::string& error) {
  if (!checkData(data, options, error) || !checkRules(options.termCounts, data.output.size(), options.ridge, error))
    return false;
  // The map is copied into the target vector, whereas data and options are held by reference.
  Fitting fitting{data, options, {}, {}, Eigen::Map<const Eigen::VectorXd>(data.output.data(), Eigen::Index(data.output.size())), options.ridge};
  Trial trial;
  if (!layOutInputs(fitting, trial, error)) return false;
  std::vector<double> gaps = startingGaps(fitting);
  if (!runTrial(fitting, gaps.data(), trial)) return error = "the least-squares solver failed", false;
  // Read after the first trial, which has turned a negative ridge into the value used.
  result.ridge = fitting.ridge;
  if (!measureTrial(data, trial, result.plan, result.predictions, result.rmse, error)) return false;
  result.silentRules = ListSilentRules(trial.design);
  return !options.tune || tuneCorners(fitting, gaps, trial, result, error);
}

bool EvaluatePlan(const ExchangeController& plan, const std::vector<std::vector<double>>& inputs,
                  std::vector<double>& outputs, std::string& error) {
  // The code relies on the order of the files: one partition per input, then the rules at index
  // inputs.size().
  std::vector<WrittenFile> files = WriteControllerFiles(plan, "fit");
  // These pointers look into the strings of files, which must therefore stay alive and unmodified
  // until the open call returns.
  std::vector<const char*> partitions;
  for (size_t j = 0; j < plan.inputs.size(); ++j) partitions.push_back(files[j].text.c_str());
  trapeze_controller* controller = nullptr;
  int status = trapeze_open_sugeno_texts(partitions.data(), int(partitions.size()), files[plan.inputs.size()].text.c_str(), &controller);
  size_t rows = inputs.empty() ? 0 : inputs[0].size(), width = inputs.size();
  // The batch call takes rows one after another, while the table is held by column. With 3 inputs,
  // input 1 of row 2 goes to index 2 * 3 + 1 = 7.
  std::vector<double> laidOut(rows * width);
  for (size_t r = 0; r < rows; ++r)
    for (size_t j = 0; j < width; ++j) laidOut[r * width + j] = inputs[j][r];
  // Sized beforehand because the batch call writes through a bare pointer.
  outputs.assign(rows, 0.0);
  /* threads pay for their start only over many rows */
  if (status == TRAPEZE_OK && rows < ManyRows) status = trapeze_set_threads(controller, 1);
  // Each step runs only if those before it succeeded, so status keeps the first failure for the
  // message below.
  if (status == TRAPEZE_OK) status = trapeze_evaluate_batch(controller, laidOut.data(), rows, outputs.data(), nullptr);
  // The message is copied before the controller it is asked from is closed. Without a controller
  // there is nothing to ask, hence the fixed text.
  if (status != TRAPEZE_OK) error = controller != nullptr ? trapeze_errmsg(controller) : "out of memory";
  trapeze_close(controller);
  return status == TRAPEZE_OK;
}

// The targets set the count, so predictions must be at least as long and targets not empty.
// Differences of 3 and 4 give the root of 12.5, about 3.54.
double RootMeanSquareError(const std::vector<double>& predictions, const std::vector<double>& targets) {
  double sum = 0.0;
  for (size_t r = 0; r < targets.size(); ++r) sum += (predictions[r] - targets[r]) * (predictions[r] - targets[r]);
  return std::sqrt(sum / double(targets.size()));
}

// Scans row by row, so an early row wins over an early column. Each input column must be as long
// as the output; row and column are untouched when all values are finite.
bool FindNonFinite(const FitData& data, size_t* row, size_t* column) {
  for (size_t r = 0; r < data.output.size(); ++r)
    for (size_t j = 0; j <= data.inputs.size(); ++j) {
      double value = j < data.inputs.size() ? data.inputs[j][r] : data.output[r];
      if (std::isfinite(value)) continue;
      *row = r, *column = j;
      return true;
    }
  return false;
}

// Shuffles the row numbers and cuts the list in two, so each row lands in exactly one part. The
// fraction must lie in 0 to 1, or the cut falls outside the list.
void SplitRows(size_t rowCount, double fraction, uint64_t seed, std::vector<size_t>& kept, std::vector<size_t>& heldOut) {
  std::vector<size_t> order(rowCount);
  for (size_t r = 0; r < rowCount; ++r) order[r] = r;
  std::mt19937_64 random(seed);
  // Reduces the generator's output directly, since the standard fixes mt19937_64's sequence but
  // not the algorithms of its distributions. That keeps a seed's split the same across standard
  // libraries.
  for (size_t r = rowCount; r > 1; --r) std::swap(order[r - 1], order[size_t(random() % r)]);
  // Halves round away from zero: a quarter of 10 rows is 2.5, so 3 are held out.
  size_t held = size_t(std::llround(fraction * double(rowCount)));
  heldOut.assign(order.begin(), order.begin() + long(held));
  kept.assign(order.begin() + long(held), order.end());
  std::sort(heldOut.begin(), heldOut.end()), std::sort(kept.begin(), kept.end());
}

// Rows come out in the order listed, and one listed twice appears twice. The indices are not
// checked against the table.
FitData SelectRows(const FitData& data, const std::vector<size_t>& rows) {
  FitData selected{data.inputNames, data.outputName, std::vector<std::vector<double>>(data.inputs.size()), {}};
  for (size_t r : rows) {
    for (size_t j = 0; j < data.inputs.size(); ++j) selected.inputs[j].push_back(data.inputs[j][r]);
    selected.output.push_back(data.output[r]);
  }
  return selected;
}
