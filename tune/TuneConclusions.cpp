/* trapeze tune: the conclusions of a Sugeno controller block's rules, varied. */
#include "TuneConclusions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "DialogValues.h"
#include "ShortestNumber.h"

namespace {

// The context is the std::string given to the Reporter in ReadVariedConclusions. Messages are
// appended, so several from one failed start are all kept.
void keepMessage(void* context, const char* message) { *static_cast<std::string*>(context) += message; }

// Both halves must be consumed to their last character, so "1:2:3" fails because the second number
// stops at the next colon. from_chars also accepts "inf" and "nan", hence the isfinite tests. low
// and high may have been overwritten even when the result is false.
bool readBounds(const std::string& range, double& low, double& high) {
  size_t colon = range.find(':');
  if (colon == std::string::npos) return false;
  auto [lowEnd, lowStatus] = std::from_chars(range.data(), range.data() + colon, low);
  auto [highEnd, highStatus] = std::from_chars(range.data() + colon + 1, range.data() + range.size(), high);
  return lowStatus == std::errc() && lowEnd == range.data() + colon && highStatus == std::errc() &&
         highEnd == range.data() + range.size() && std::isfinite(low) && std::isfinite(high) && low < high;
}

} // namespace

bool ReadVariedConclusions(const CheckedModel& plan, const std::string& name, const std::string& range,
                           VariedConclusions& conclusions, std::string& error) {
  const std::string what = "--vary " + name + ":conclusions: ";
  int index = FindBlock(plan, name);
  if (index < 0) return error = what + "no block " + name, false;
  const BlockEntry& entry = plan.blocks[size_t(index)];
  ControllerKind kind;
  // The order of the tests matters: kind has no value until FindControllerKind succeeds, so it is
  // compared last.
  if (entry.builtin != nullptr || !FindControllerKind(entry.sfunction.c_str(), &kind) || kind != SugenoController)
    return error = what + entry.place + " is no ChainVal block: only a Sugeno controller's conclusions are numbers", false;
  std::vector<std::string> texts;
  std::vector<DialogValue> values;
  if (!ReadDialogText(entry, "rules", conclusions.file) || !ReadDialogValues(entry, texts, values))
    return error = what + entry.place + ": its rules are not a text", false;
  TabReference* table = nullptr;
  Controller controller = ClosedController(kind);
  std::string message;
  Reporter reporter{entry.sfunction.c_str(), keepMessage, &message};
  if (!OpenBlockController(kind, values.data(), int(values.size()), plan.folder.c_str(), table, controller, reporter))
    return error = what + entry.place + ": the block cannot start: " + message, false;
  conclusions.block = name;
  conclusions.premiseCount = controller.sugeno.premiseCount;
  // A row holds one term index for each premise and then the conclusion. With two premises, a row
  // of 0, -1, 4 becomes the first term's name, "*" and the conclusion 4; a negative index means
  // that the premise takes any value.
  for (int r = 0; r < controller.sugeno.ruleCount; ++r) {
    const double* row = controller.sugeno.rules.rows[r];
    std::vector<std::string> premises;
    for (int j = 0; j < conclusions.premiseCount; ++j)
      premises.push_back(row[j] < 0 ? "*" : TermName(controller, j, int(row[j])));
    conclusions.premises.push_back(premises);
    conclusions.conclusions.push_back(row[conclusions.premiseCount]);
  }
  // Names and numbers have been copied into conclusions by now, so the controller can go.
  // Releasing it before the checks below covers their early returns as well.
  ReleaseController(table, controller);
  if (conclusions.conclusions.empty()) return error = what + entry.place + ": its rule file holds no rule", false;
  if (!range.empty()) {
    if (!readBounds(range, conclusions.low, conclusions.high))
      return error = what + "LOW:HIGH are finite numbers, LOW below HIGH, not " + range, false;
    return true;
  }
  // Conclusions 1, 2 and 4 have width 3 and get the bounds -2 to 7. When they are all equal the
  // width is their magnitude, at least 1, so 10 alone gives 0 to 20 and the bounds never coincide
  // at zero width for such small numbers.
  auto [least, most] = std::minmax_element(conclusions.conclusions.begin(), conclusions.conclusions.end());
  double width = *most - *least > 0 ? *most - *least : std::max(1.0, std::fabs(*most));
  conclusions.low = *least - width;
  conclusions.high = *most + width;
  return true;
}

// values must hold one number for each rule, in the order of premises. The premise count comes
// first, then a line such as "low * 4" for each rule.
std::string ConclusionsText(const VariedConclusions& conclusions, const double* values) {
  std::string text = std::to_string(conclusions.premiseCount) + "\n";
  for (size_t r = 0; r < conclusions.premises.size(); ++r) {
    for (const std::string& premise : conclusions.premises[r]) text += premise + " ";
    text += ExactNumber(values[r]) + "\n";
  }
  return text;
}
