/* trapeze host: the grid of a controller's surface, shared by `surface` and the designer: the
 * inputs on its axes, every other input held, and one point's evaluation, where a point at
 * which no rule fires is a gap and not a failure; the grid's values are GridPoint's. */
#pragma once
#include <string>
#include <vector>

#include "ModelController.h"

/* What is evaluated: the inputs on the axes (y -1 for a curve), every input's value. */
struct SurfacePlan {
  int x = 0, y = -1;
  double low[2], high[2]; /* the axes' spans */
  std::vector<double> inputs;
};

/* Every input at the middle of its span, as a surface holds the inputs off its axes. */
std::vector<double> MiddleInputs(const Controller& controller);

/* Sets the spans of the plan's axes; false with the axis input in *input when its partition
 * has no finite span to draw. */
bool FindAxisSpans(const Controller& controller, SurfacePlan& plan, int* input);

enum PointResult { PointValue, PointGap, PointFailed };

/* One evaluation at inputs[0..N-1], `strengths` room for a strength per rule and one more;
 * on PointFailed `message` holds the block's message. */
PointResult EvaluateSurfacePoint(ModelController& block, const double* inputs, double& output, std::string& message,
                                 std::vector<double>& strengths);
