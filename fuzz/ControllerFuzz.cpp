// Any bytes as the texts of a whole controller opened through the C interface: a first byte
// choosing Mamdani or Sugeno and the defuzzification method, then the partition texts and
// the rule text (and the defuzzification text). Opened, evaluated, asked about its last
// evaluation and its names, and closed without a fault or a leak.
#include <cmath>

#include "FuzzSupport.h"
#include "trapeze.h"

namespace {
/* Evaluates at a few inputs, from far outside any term to NaN, and reads what each did. */
void exercise(trapeze_controller* controller) {
  int inputs = 0, rules = 0, symbols = 0;
  trapeze_input_count(controller, &inputs);
  trapeze_rule_count(controller, &rules);
  trapeze_conclusion_count(controller, &symbols);
  std::vector<double> vector(size_t(inputs), 0.0), strengths(size_t(rules), 0.0), aggregates(size_t(symbols), 0.0);
  for (double value : {-1e300, 0.0, 0.5, 3.0, 1e300, std::nan("")}) {
    for (double& input : vector) input = value;
    double output = 0.0;
    trapeze_evaluate(controller, vector.data(), &output);
    trapeze_firing_strengths(controller, strengths.data(), rules);
    trapeze_aggregates(controller, aggregates.data(), symbols);
  }
  const char* name = nullptr;
  for (int j = 0; j < inputs; ++j) {
    int terms = 0;
    trapeze_input_name(controller, j, &name);
    trapeze_term_count(controller, j, &terms);
    for (int t = 0; t < terms; ++t) trapeze_term_name(controller, j, t, &name);
  }
  for (int c = 0; c < symbols; ++c) trapeze_conclusion_name(controller, c, &name);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool sugeno = (data[0] & 1) != 0;
  int method = (data[0] >> 1) % 6;
  std::vector<std::string> files = SplitInput(data + 1, size - 1, sugeno ? 5 : 6);
  size_t ruleFiles = sugeno ? 1 : 2;
  if (files.size() < ruleFiles) return 0;
  size_t partitionCount = files.size() - ruleFiles;
  std::vector<const char*> partitions;
  for (size_t j = 0; j < partitionCount; ++j) partitions.push_back(files[j].c_str());
  trapeze_controller* controller = nullptr;
  int status = sugeno ? trapeze_open_sugeno_texts(partitions.data(), int(partitionCount), files.back().c_str(), &controller)
                      : trapeze_open_mamdani_texts(partitions.data(), int(partitionCount), files[partitionCount].c_str(),
                                                   -1, 1, 1, files.back().c_str(), method, 101, &controller);
  if (status == TRAPEZE_OK) exercise(controller);
  trapeze_close(controller);
  return 0;
}
