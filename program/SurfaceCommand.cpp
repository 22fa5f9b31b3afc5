/* trapeze host: the surface of a controller block, its output over a grid of two of its
 * inputs (a curve over one), the others held; evaluated through the block's own controller,
 * so that every point is what a run computes there. */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Batch.h"
#include "CommandLine.h"
#include "CsvWriter.h"
#include "SurfaceGrid.h"
#include "ViewCommands.h"
#include "OutputTargets.h"
#include "Signals.h"
#include "Plot.h"

namespace {

constexpr int DefaultGrid = 41;
constexpr int LargestGrid = 1001; /* a million points */

struct SurfaceArguments {
  std::string model, block, x, y;
  int grid = DefaultGrid;
  std::vector<std::string> held; /* INPUT=VALUE */
  std::vector<std::string> ranges; /* INPUT=LOW:HIGH */
  std::string out = "-";         /* absolute, or "-" */
  std::string plot;              /* absolute; none when empty */
  int threads = 0;               /* --threads: 0 for one per processor */
};

/* A whole number of grid points from 2 to LargestGrid. */
bool readGrid(const std::string& text, int& grid) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 2 || value > LargestGrid) return false;
  grid = int(value);
  return true;
}

bool readArguments(const std::vector<std::string>& words, SurfaceArguments& arguments) {
  arguments.model = words[1];
  arguments.block = words[2];
  for (size_t at = 3; at < words.size(); at += 2) {
    if (at + 1 >= words.size() || words[at + 1].empty()) return false;
    const std::string& option = words[at];
    const std::string& value = words[at + 1];
    bool known = true;
    if (option == "--x") arguments.x = value;
    else if (option == "--y") arguments.y = value;
    else if (option == "--grid") known = readGrid(value, arguments.grid);
    else if (option == "--at") arguments.held.push_back(value);
    else if (option == "--range") arguments.ranges.push_back(value);
    else if (option == "-o") arguments.out = AbsoluteOutputPath(value);
    else if (option == "--plot") arguments.plot = AbsoluteOutputPath(value);
    else if (option == "--threads") known = ReadThreadCount(value, arguments.threads);
    else known = false;
    if (!known) return false;
  }
  return true;
}

bool fail(const std::string& text) {
  SayProblem("surface: " + text, ExitModelError);
  return false;
}

bool findAxis(const ModelController& block, const std::string& name, int& axis) {
  axis = FindControllerInput(block, name);
  return axis >= 0 || fail(block.entry->name + " has no input " + name);
}

/* The input an --at INPUT=VALUE holds; -1 when INPUT names none. */
int heldInput(const ModelController& block, const std::string& held) {
  size_t equals = held.rfind('=');
  return equals == std::string::npos ? -1 : FindControllerInput(block, held.substr(0, equals));
}

/* --x (the first input by default), --y, else the first other input --at does not hold: with
 * every other input held, the output is a curve over x. */
bool chooseAxes(const ModelController& block, const SurfaceArguments& arguments, SurfacePlan& plan) {
  int inputs = block.controller.inputCount;
  if (!findAxis(block, arguments.x.empty() ? "1" : arguments.x, plan.x)) return false;
  if (!arguments.y.empty()) {
    if (!findAxis(block, arguments.y, plan.y)) return false;
    if (plan.y == plan.x) return fail("--x and --y name one input, " + block.inputNames[size_t(plan.x)]);
    return true;
  }
  for (int j = 0; j < inputs && plan.y < 0; ++j) {
    bool held = false;
    for (const std::string& text : arguments.held) held = held || heldInput(block, text) == j;
    if (j != plan.x && !held) plan.y = j;
  }
  return true;
}

/* Every input at the middle of its span, then the values of --at. */
bool holdInputs(const ModelController& block, const SurfaceArguments& arguments, SurfacePlan& plan) {
  plan.inputs = MiddleInputs(block.controller);
  for (const std::string& held : arguments.held) {
    size_t equals = held.rfind('=');
    int input = heldInput(block, held);
    char* end = nullptr;
    double value = input < 0 ? 0.0 : std::strtod(held.c_str() + equals + 1, &end);
    if (input < 0 || end == held.c_str() + equals + 1 || *end != '\0' || !std::isfinite(value))
      return fail("--at takes INPUT=VALUE, INPUT an input of " + block.entry->name + ", VALUE a finite number, not " + held);
    if (input == plan.x || input == plan.y) return fail("--at " + held + ": that input is on an axis");
    plan.inputs[size_t(input)] = value;
  }
  return true;
}

/* A --range INPUT=LOW:HIGH of an axis, LOW below HIGH, both finite; false after saying why. */
bool readRange(const ModelController& block, const SurfacePlan& plan, const std::string& text, SurfacePlan& ranged) {
  size_t equals = text.rfind('='), colon = equals == std::string::npos ? std::string::npos : text.find(':', equals);
  int input = equals == std::string::npos ? -1 : FindControllerInput(block, text.substr(0, equals));
  double low = 0, high = 0;
  char* end = nullptr;
  bool read = input >= 0 && colon != std::string::npos;
  if (read) {
    low = std::strtod(text.c_str() + equals + 1, &end);
    read = end == text.c_str() + colon;
  }
  if (read) {
    high = std::strtod(text.c_str() + colon + 1, &end);
    read = end != text.c_str() + colon + 1 && *end == '\0' && std::isfinite(low) && std::isfinite(high) && low < high;
  }
  if (!read)
    return fail("--range takes INPUT=LOW:HIGH, INPUT an input of " + block.entry->name + ", LOW below HIGH, both finite, not " + text);
  int axis = input == plan.x ? 0 : input == plan.y ? 1 : -1;
  if (axis < 0) return fail("--range " + text + ": that input is not on an axis");
  ranged.low[axis] = low;
  ranged.high[axis] = high;
  return true;
}

/* Each axis over --range, else its partition's span. */
bool findSpans(const ModelController& block, const SurfaceArguments& arguments, SurfacePlan& plan) {
  int axes[2] = {plan.x, plan.y};
  for (int k = 0; k < (plan.y < 0 ? 1 : 2); ++k) FindInputSpan(block.controller, axes[k], &plan.low[k], &plan.high[k]);
  for (const std::string& range : arguments.ranges)
    if (!readRange(block, plan, range, plan)) return false;
  for (int k = 0; k < (plan.y < 0 ? 1 : 2); ++k)
    if (!std::isfinite(plan.low[k]) || !std::isfinite(plan.high[k]))
      return fail(block.inputNames[size_t(axes[k])] + ": its partition has no finite span to draw; give --range");
  return true;
}

struct SurfaceTally {
  long points = 0, gaps = 0;
  std::vector<double> firstGap; /* the axes' values of the first gap */
};

std::string pointText(const ModelController& block, const SurfacePlan& plan) {
  std::string text = block.inputNames[size_t(plan.x)] + "=" + ExactNumber(plan.inputs[size_t(plan.x)]);
  if (plan.y >= 0) text += ", " + block.inputNames[size_t(plan.y)] + "=" + ExactNumber(plan.inputs[size_t(plan.y)]);
  return text;
}

/* Appends the CSV row and the picture's row of the point the plan holds, written in blocks. */
bool writePoint(const SurfacePlan& plan, PointResult result, double output, OutputFile& csv, OutputFile* picture) {
  double row[3] = {plan.inputs[size_t(plan.x)], plan.y >= 0 ? plan.inputs[size_t(plan.y)] : 0.0, 0.0};
  size_t count = plan.y >= 0 ? 3 : 2;
  row[count - 1] = result == PointValue ? output : std::nan("");
  if (!WriteNumberRow(csv, row, count, result != PointValue)) return false;
  return picture == nullptr || WriteNumberRow(*picture, row, count, false, ' ');
}

/* The points of grid row i (one point for a curve), each a whole input vector, into `points`. */
void gridRow(SurfacePlan& plan, int i, int n, std::vector<double>& points) {
  plan.inputs[size_t(plan.x)] = GridPoint(plan.low[0], plan.high[0], i, n);
  points.clear();
  for (int k = 0; k < (plan.y < 0 ? 1 : n); ++k) {
    if (plan.y >= 0) plan.inputs[size_t(plan.y)] = GridPoint(plan.low[1], plan.high[1], k, n);
    points.insert(points.end(), plan.inputs.begin(), plan.inputs.end());
  }
}

/* Evaluates the grid a row of points at a time, many points at once on the batch's threads,
 * the firing strengths computed one point at a time only where the output does not tell
 * whether a rule fires; ExitBlockError after the block's message at a point where it fails
 * for another reason than no rule firing, or after a point when a stop signal came. */
ExitCode evaluateGrid(ModelController& block, BatchEvaluator& batch, SurfacePlan& plan, int n, OutputFile& csv,
                      OutputFile* picture, SurfaceTally& tally) {
  std::vector<double> strengths(size_t(CountControllerRules(block.controller)) + 1), points, outputs(static_cast<size_t>(n));
  std::vector<unsigned char> failed(static_cast<size_t>(n));
  bool firesWhereComputed = OutputMeansFiring(block.controller);
  std::string message;
  size_t width = plan.inputs.size();
  for (int i = 0; i < n; ++i) {
    gridRow(plan, i, n, points);
    size_t count = points.size() / width;
    EvaluateBatch(batch, points.data(), count, outputs.data(), BatchNoOutput{nullptr, failed.data()});
    for (size_t k = 0; k < count; ++k) {
      std::copy(points.begin() + long(k * width), points.begin() + long((k + 1) * width), plan.inputs.begin());
      PointResult result = !failed[k] && firesWhereComputed
                               ? PointValue
                               : EvaluateSurfacePoint(block, plan.inputs.data(), outputs[k], message, strengths);
      if (result == PointFailed) {
        std::fputs(message.c_str(), stderr);
        return SayProblem("surface: " + block.entry->name + " failed at " + pointText(block, plan), ExitBlockError);
      }
      ++tally.points;
      if (result == PointGap && tally.gaps++ == 0) tally.firstGap = plan.inputs;
      if (!writePoint(plan, result, outputs[k], csv, picture)) return csv.readerGone ? ExitSuccess : ExitBlockError;
      if (int signal = CaughtStopSignal(); signal != 0) return SayProblem("surface: " + DescribeStop(signal), ExitBlockError);
    }
    if (picture != nullptr && plan.y >= 0) picture->pending += "\n"; /* a scan line ends */
    if (picture != nullptr && !EndOutputRow(*picture)) return ExitBlockError;
  }
  return ExitSuccess;
}

/* The grid through a batch evaluation of the block's controller; ExitBlockError when there is
 * no memory for it. */
ExitCode evaluateGrid(ModelController& block, SurfacePlan& plan, const SurfaceArguments& arguments, OutputFile& csv,
                      OutputFile* picture, SurfaceTally& tally) {
  BatchEvaluator* batch = OpenBatchEvaluator(block.controller, BatchOptions{arguments.threads});
  if (batch == nullptr) return SayProblem("surface: Incorrect memory allocation for the batch evaluation", ExitBlockError);
  ExitCode code = evaluateGrid(block, *batch, plan, arguments.grid, csv, picture, tally);
  CloseBatchEvaluator(batch);
  return code;
}

std::string surfaceScript(const ModelController& block, const SurfacePlan& plan, const std::string& data,
                          const std::string& path) {
  const std::string& output = block.entry->name;
  std::string text = PictureTerminal(path, 900, 700) + "set datafile missing 'nan'\nset grid\nset key off\n" +
                     "set xlabel " + QuoteForGnuplot(block.inputNames[size_t(plan.x)]) + "\n";
  if (plan.y < 0)
    return text + "set title " + QuoteForGnuplot(output + " over " + block.inputNames[size_t(plan.x)]) + "\nset ylabel " +
           QuoteForGnuplot(output) + "\nset autoscale xfix\nplot " + QuoteForGnuplot(data) + " using 1:2 with lines lw 2\n";
  return text + "set title " +
         QuoteForGnuplot(output + " over " + block.inputNames[size_t(plan.x)] + " and " + block.inputNames[size_t(plan.y)]) +
         "\nset ylabel " + QuoteForGnuplot(block.inputNames[size_t(plan.y)]) + "\nset zlabel " + QuoteForGnuplot(output) +
         " rotate\nset xyplane 0\nset pm3d\nset palette rgb 33,13,10\nset contour base\nset cntrparam levels auto 10\n"
         "set view 55, 35\nsplot " + QuoteForGnuplot(data) + " using 1:2:3 with pm3d nocontours, " + QuoteForGnuplot(data) +
         " using 1:2:3 with lines nosurface lc rgb 'black'\n";
}

void sayGaps(const ModelController& block, SurfacePlan& plan, const SurfaceTally& tally) {
  if (tally.gaps == 0) return;
  plan.inputs = tally.firstGap;
  SayProblem("surface: " + block.entry->name + ": no rule fires at " + std::to_string(tally.gaps) + " of " +
                 std::to_string(tally.points) + " points, for example at " + pointText(block, plan),
             ExitSuccess);
}

/* The header, the grid, the picture: what the open block and its plan give. */
ExitCode drawSurface(ModelController& block, SurfacePlan& plan, const SurfaceArguments& arguments) {
  OutputFile csv, picture;
  std::string folder, error;
  ExitCode code = ExitSuccess;
  bool drawing = !arguments.plot.empty();
  CatchStopSignals(); /* a stop signal ends the grid after a whole row */
  if (drawing && (!MakePictureFolder(folder, error) || !OpenOutputFile(picture, folder + "/surface.dat")))
    code = SayProblem("surface: " + (error.empty() ? picture.error : error), ExitModelError);
  else if (!OpenOutputFile(csv, arguments.out)) code = SayProblem("surface: " + csv.error, ExitModelError);
  SurfaceTally tally;
  if (code == ExitSuccess) {
    csv.pending += CsvField(block.inputNames[size_t(plan.x)]) + ",";
    if (plan.y >= 0) csv.pending += CsvField(block.inputNames[size_t(plan.y)]) + ",";
    csv.pending += CsvField(block.entry->name) + "\n";
    code = EndOutputRow(csv) ? evaluateGrid(block, plan, arguments, csv, drawing ? &picture : nullptr, tally)
                             : ExitBlockError;
  }
  if (code == ExitSuccess && !CloseOutputFile(csv) && !csv.readerGone) code = ExitBlockError;
  if (code == ExitBlockError && (!csv.error.empty() || !picture.error.empty()))
    SayProblem("surface: " + (csv.error.empty() ? picture.error : csv.error), ExitBlockError);
  if (code == ExitSuccess) sayGaps(block, plan, tally);
  if (code == ExitSuccess && drawing && !csv.readerGone &&
      !(CloseOutputFile(picture) && DrawPicture(folder, surfaceScript(block, plan, folder + "/surface.dat", arguments.plot),
                                                arguments.plot, error)))
    code = SayProblem("surface: " + (error.empty() ? picture.error : error), ExitBlockError);
  CloseOutputFile(csv);
  CloseOutputFile(picture);
  RemovePictureFolder(folder);
  return code;
}

ExitCode surfaceOfModel(const CheckedModel& model, const SurfaceArguments& arguments) {
  ModelController block;
  if (!FindControllerBlock(model, arguments.block, "surface", block)) return ExitModelError;
  std::string error;
  if (!CheckOutputTargets(model, arguments.out, arguments.plot, error)) return SayProblem("surface: " + error, ExitModelError);
  ExitCode code;
  if (!StartControllerBlock(model, "surface", block, &code)) return code;
  SurfacePlan plan;
  code = chooseAxes(block, arguments, plan) && holdInputs(block, arguments, plan) && findSpans(block, arguments, plan)
             ? drawSurface(block, plan, arguments)
             : ExitModelError;
  CloseControllerBlock(block);
  return code;
}

} // namespace

ExitCode SurfaceCommand(const std::vector<std::string>& words) {
  SurfaceArguments arguments;
  if (!readArguments(words, arguments))
    return SayVerbUsage("surface", "takes --grid N, N a whole number from 2 to 1001, --threads N, N from 1 to " +
                                       std::to_string(MostThreads) + ", and files for -o and --plot");
  CheckedModel model;
  std::string error;
  ExitCode code = ReadModelFile(arguments.model, model, error) ? surfaceOfModel(model, arguments)
                                                               : SayProblem(error, ExitModelError);
  ReleaseModel(model);
  return code;
}
