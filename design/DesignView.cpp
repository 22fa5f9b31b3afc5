/* trapeze designer: a design's views, computed by the controller its texts open. */
#include "DesignView.h"

#include "Explanation.h"
#include "SurfaceGrid.h"

namespace {

using Json = nlohmann::ordered_json;

// Appends to the std::string passed as `context`. Several messages run together with nothing
// between them, so a caller reusing the string must clear it first.
void keepMessages(void* context, const char* message) { *static_cast<std::string*>(context) += message; }

// k 0 takes the x axis and any other k the y axis, so k 1 may be asked for only when plan.y names
// an input.
Json axisJson(const ModelController& block, const SurfacePlan& plan, int k, int grid) {
  Json values = Json::array();
  for (int i = 0; i < grid; ++i) values.push_back(GridPoint(plan.low[k], plan.high[k], i, grid));
  return {{"input", block.inputNames[size_t(k == 0 ? plan.x : plan.y)]}, {"values", values}};
}

/* The surface's points, z[k][i] at x value i and y value k; a gap is null. */
Json surfaceJson(ModelController& block, SurfacePlan& plan, int grid) {
  Json surface = {{"x", axisJson(block, plan, 0, grid)}, {"y", plan.y < 0 ? Json() : axisJson(block, plan, 1, grid)}};
  // Allocated once and handed to every point's evaluation, so the loops need not allocate it anew.
  std::vector<double> strengths(size_t(CountControllerRules(block.controller)) + 1);
  std::string message;
  double output = 0.0;
  long gaps = 0, points = 0;
  Json rows = Json::array();
  for (int k = 0; k < (plan.y < 0 ? 1 : grid); ++k) {
    Json row = Json::array();
    // Only the swept inputs are overwritten; the others keep the values the plan holds them at for
    // the whole surface.
    if (plan.y >= 0) plan.inputs[size_t(plan.y)] = GridPoint(plan.low[1], plan.high[1], k, grid);
    for (int i = 0; i < grid; ++i) {
      plan.inputs[size_t(plan.x)] = GridPoint(plan.low[0], plan.high[0], i, grid);
      PointResult result = EvaluateSurfacePoint(block, plan.inputs.data(), output, message, strengths);
      // One failed point ends the surface: the result then carries the axes and the message, but
      // no z, gaps or points.
      if (result == PointFailed) {
        surface["failed"] = message;
        return surface;
      }
      ++points;
      // A gap still counts as a point, so `gaps` can be at most `points`.
      gaps += result == PointGap;
      row.push_back(result == PointValue ? Json(output) : Json());
    }
    rows.push_back(row);
  }
  // With one input z is a flat row of values; with two it is a list of rows, one per y value.
  surface["z"] = plan.y < 0 ? rows[0] : rows;
  surface["gaps"] = gaps;
  surface["points"] = points;
  surface["failed"] = Json();
  return surface;
}

// Inputs that are not drawn stay at the request's held values, or at the middle inputs when none
// are given. If an axis has no finite span, the result holds nothing but `failed`, so readers must
// test that before x or z.
Json surfaceOf(ModelController& block, const ViewRequest& request) {
  SurfacePlan plan;
  plan.x = request.x;
  plan.y = request.y;
  plan.inputs = request.held.empty() ? MiddleInputs(block.controller) : request.held;
  int input;
  if (!FindAxisSpans(block.controller, plan, &input))
    return {{"failed", block.inputNames[size_t(input)] + ": its partition has no finite span to draw"}};
  return surfaceJson(block, plan, request.grid);
}

} // namespace

// Takes the first output alone, so the plan must have at least one. The defuzzification text stays
// empty unless that output is Mamdani.
DesignTexts WriteDesignTexts(const ExchangeController& plan) {
  const ExchangeOutput& output = plan.outputs[0];
  DesignTexts texts;
  for (const ExchangeVariable& input : plan.inputs) texts.partitions.push_back(PartitionText(input.terms));
  texts.rules = RulesText(plan, output);
  if (output.kind == MamdaniController) texts.defuzzification = PartitionText(output.variable.terms);
  return texts;
}

// Writes the plan as file texts and opens those, so the design goes through the same reading as a
// block's files. The block keeps a pointer to `entry`, which must therefore outlive it.
bool OpenDesignedController(const CheckedModel& model, const BlockEntry& entry, const ExchangeController& plan,
                            ModelController& block, std::string& messages) {
  const ExchangeOutput& output = plan.outputs[0];
  DesignTexts texts = WriteDesignTexts(plan);
  std::vector<const char*> partitions;
  // These pointers look into `texts`, which must stay unchanged until the controller is opened and
  // started.
  for (const std::string& text : texts.partitions) partitions.push_back(text.c_str());
  ControllerSources sources{.fromTexts = true, .partitionTexts = partitions.data(), .partitionTextCount = int(partitions.size()),
                            .rules = texts.rules.c_str(), .defuzzification = texts.defuzzification.c_str()};
  ControllerSettings settings{output.aggregation, output.weighting, output.conjunction, double(output.method), output.points};
  Reporter reporter{entry.sfunction.c_str(), keepMessages, &messages};
  block.entry = &entry;
  block.controller = ClosedController(output.kind);
  messages.clear();
  // Starting is tried only after a successful opening; a failure of either releases the controller
  // and its table here, and the input names are left unset.
  if (OpenController(block.controller, sources, reporter) != ControllerOpened ||
      !StartController(block.controller, block.table, settings, reporter)) {
    ReleaseController(block.table, block.controller);
    return false;
  }
  std::vector<std::string> ownNames;
  for (const ExchangeVariable& input : plan.inputs) ownNames.push_back(input.name);
  block.inputNames = NameControllerInputs(model, entry.name, ownNames);
  return true;
}

// The two views are independent: the explanation is computed even when the surface reports a
// failure.
nlohmann::ordered_json ComputeViews(ModelController& block, const ViewRequest& request) {
  Json views = {{"surface", surfaceOf(block, request)}};
  std::vector<double> point = request.point.empty() ? MiddleInputs(block.controller) : request.point;
  views["explanation"] = ExplanationJson(ExplainController(block, point));
  return views;
}
