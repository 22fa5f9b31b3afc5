// Any bytes as a request of the designer page for the views of a design: read against two
// opened plans (a Mamdani and a Sugeno controller of two inputs), and when it is a request,
// the design's texts opened and started as a block opens its files and evaluated at its
// point, without a fault, a leak or a hang.
#include <cmath>

#include "Controller.h"
#include "DesignRequest.h"
#include "FuzzSupport.h"

namespace {

ExchangeVariable variable(const std::string& name, const std::vector<std::string>& terms) {
  ExchangeVariable result{name, -1, 1, {}};
  double at = -1;
  for (const std::string& term : terms) {
    result.terms.push_back(ExchangeTerm{term, at - 0.5, at, at, at + 0.5});
    at += 1;
  }
  return result;
}

std::vector<ExchangeController> openedPlans() {
  ExchangeController mamdani;
  mamdani.inputs = {variable("error", {"negative", "zero", "positive"}), variable("change", {"falling", "steady", "rising"})};
  ExchangeOutput output;
  output.variable = variable("controller", {"close", "hold", "open"});
  output.method = 5;
  output.points = 21;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) output.rules.push_back(ExchangeRule{{i, k}, (i + k) / 2, 1.0});
  mamdani.outputs = {output};
  ExchangeController sugeno = mamdani;
  sugeno.outputs[0].kind = SugenoController;
  sugeno.outputs[0].variable = ExchangeVariable{"sugeno", 0, 2, {{"c1", 0, 0, 0, 0}, {"c2", 1, 1, 1, 1}, {"c3", 2, 2, 2, 2}}};
  return {mamdani, sugeno};
}

void evaluate(const ViewRequest& request) {
  const ExchangeOutput& output = request.plan.outputs[0];
  std::vector<std::string> texts;
  for (const ExchangeVariable& input : request.plan.inputs) texts.push_back(PartitionText(input.terms));
  std::vector<const char*> partitions;
  for (const std::string& text : texts) partitions.push_back(text.c_str());
  std::string rules = RulesText(request.plan, output);
  std::string shapes = output.kind == MamdaniController ? PartitionText(output.variable.terms) : "";
  ControllerSources sources{.fromTexts = true, .partitionTexts = partitions.data(), .partitionTextCount = int(partitions.size()),
                            .rules = rules.c_str(), .defuzzification = shapes.c_str()};
  ControllerSettings settings{output.aggregation, output.weighting, output.conjunction, double(output.method), output.points};
  Controller controller = ClosedController(output.kind);
  TabReference* table = nullptr;
  Reporter reporter = SilentReporter();
  if (OpenController(controller, sources, reporter) == ControllerOpened && StartController(controller, table, settings, reporter)) {
    std::vector<double> point = request.point.empty() ? std::vector<double>(partitions.size(), 0.0) : request.point;
    double value = 0.0;
    EvaluateController(controller, point.data(), &value, reporter);
  }
  ReleaseController(table, controller);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<ExchangeController> opened = openedPlans();
  ViewRequest request;
  std::string error;
  if (ReadViewRequest(std::string(reinterpret_cast<const char*>(data), size), opened, request, error) &&
      request.plan.outputs[0].points <= 1e4)
    evaluate(request);
  return 0;
}
