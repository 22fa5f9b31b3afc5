/* trapeze host: the grid of a controller's surface. */
#include "SurfaceGrid.h"

#include <cmath>

namespace {

/* The message of a failed evaluation, kept for when it is not a gap. */
void keepMessage(void* context, const char* message) { *static_cast<std::string*>(context) = message; }

} // namespace

std::vector<double> MiddleInputs(const Controller& controller) {
  std::vector<double> inputs;
  for (int j = 0; j < controller.inputCount; ++j) {
    double low, high;
    FindInputSpan(controller, j, &low, &high);
    // Each half is taken before adding, as low + high could overflow for two huge finite ends; a
    // span from -1 to 3 gives -0.5 + 1.5 = 1.
    inputs.push_back(low / 2 + high / 2);
  }
  return inputs;
}

// *input is set on each pass, so it names the failing axis after false and merely the last axis
// after true.
bool FindAxisSpans(const Controller& controller, SurfacePlan& plan, int* input) {
  int axes[2] = {plan.x, plan.y};
  for (int k = 0; k < (plan.y < 0 ? 1 : 2); ++k) {
    FindInputSpan(controller, axes[k], &plan.low[k], &plan.high[k]);
    *input = axes[k];
    if (!std::isfinite(plan.low[k]) || !std::isfinite(plan.high[k])) return false;
  }
  return true;
}

PointResult EvaluateSurfacePoint(ModelController& block, const double* inputs, double& output, std::string& message,
                                 std::vector<double>& strengths) {
  message.clear();
  Controller& controller = block.controller;
  Reporter reporter{block.entry->sfunction.c_str(), keepMessage, &message};
  bool computed = EvaluateController(controller, inputs, &output, reporter);
  // The strengths are read whether or not the evaluation succeeded: a failure with no rule firing
  // is a gap, and PointFailed is left for failures where some strength is neither zero nor NaN.
  ListFiringStrengths(controller, strengths.data());
  bool fired = false;
  for (double strength : strengths) fired = fired || (strength != 0.0 && !std::isnan(strength));
  if (!fired) return PointGap;
  return computed ? PointValue : PointFailed;
}
