/* trapeze host: one controller block of a model, opened as the block opens it. */
#include "ModelController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>


namespace {

// Turns a block name of a checked model into a running controller and answers questions about its
// inputs. FindControllerBlock must come first, as it sets the entry and kind that
// StartControllerBlock reads; starting fills the input names that FindControllerInput searches,
// and CloseControllerBlock gives back the table and controller. FindInputSpan and GridPoint keep
// no state: one yields a range, the other points on such a range.
void printMessage(void*, const char* message) { std::fputs(message, stderr); }

} // namespace

bool FindControllerBlock(const CheckedModel& model, const std::string& name, const std::string& verb,
                         ModelController& block) {
  int index = FindBlock(model, name);
  if (index < 0) return SayProblem(verb + ": " + model.file + ": no block " + name, ExitModelError), false;
  const BlockEntry& entry = model.blocks[size_t(index)];
  ControllerKind kind;
  // The built-in test comes first, so the kind is looked up for S-functions alone; `kind` has no
  // value until that lookup succeeds.
  if (entry.builtin != nullptr || !FindControllerKind(entry.sfunction.c_str(), &kind))
    return SayProblem(verb + ": " + entry.place + ": " + verb + " evaluates a ChainSet or ChainVal block", ExitModelError),
           false;
  block.entry = &entry;
  block.controller = ClosedController(kind);
  return true;
}

bool StartControllerBlock(const CheckedModel& model, const std::string& verb, ModelController& block, ExitCode* code) {
  const BlockEntry& entry = *block.entry;
  std::vector<std::string> texts;
  std::vector<DialogValue> values;
  *code = ExitModelError;
  if (!ReadDialogValues(entry, texts, values))
    return SayProblem(verb + ": " + entry.place + ": a parameter is neither a text nor a number", ExitModelError), false;
  Reporter reporter{entry.sfunction.c_str(), printMessage, nullptr};
  if (!OpenBlockController(block.controller.kind, values.data(), int(values.size()), model.folder.c_str(), block.table,
                           block.controller, reporter)) {
    *code = ExitBlockError;
    return SayProblem(verb + ": " + entry.place + ": the block cannot start", ExitBlockError), false;
  }
  // Read only after a successful open, which fills in the controller's names and their count.
  std::vector<std::string> ownNames(block.controller.inputNames, block.controller.inputNames + block.controller.inputCount);
  block.inputNames = NameControllerInputs(model, entry.name, ownNames);
  *code = ExitSuccess;
  return true;
}

void CloseControllerBlock(ModelController& block) { ReleaseController(block.table, block.controller); }

void FindInputSpan(const Controller& controller, int input, double* low, double* high) {
  const Partition& partition = controller.partitions[input];
  *low = *high = std::nan("");
  bool infiniteBelow = false, infiniteAbove = false;
  for (int t = 0; t < partition.termCount; ++t) {
    const LinguisticTerm& term = partition.terms[t];
    for (double corner : {term.a, term.b, term.c, term.d}) {
      infiniteBelow = infiniteBelow || corner == -HUGE_VAL;
      infiniteAbove = infiniteAbove || corner == HUGE_VAL;
      if (!std::isfinite(corner)) continue;
      // Both tests are negated because every comparison with NaN is false.
      if (!(corner >= *low)) *low = corner; /* the first finite corner replaces NaN */
      if (!(corner <= *high)) *high = corner;
    }
  }
  /* a shoulder out to infinity is drawn a tenth of the finite span past its last corner, where
   * its grade is already that of every point beyond */
  double width = *high - *low;
  // Corners -inf, -inf, 2, 5 give width 3 and margin 0.3, so the span becomes 1.7 to 5. A single
  // finite corner 4 has width 0 and takes margin 0.4. Without a finite corner the margin is NaN
  // too, and the span stays NaN.
  double margin = width > 0 && std::isfinite(width) ? width / 10 : std::max(std::fabs(*low), 1.0) / 10;
  if (infiniteBelow && std::isfinite(*low - margin)) *low -= margin;
  if (infiniteAbove && std::isfinite(*high + margin)) *high += margin;
}

double GridPoint(double low, double high, long k, long n) {
  // Also keeps n = 1 from dividing by zero below.
  if (k == n - 1) return high;
  double scaled = (high - low) * double(k);
  if (std::isfinite(scaled)) return low + scaled / double(n - 1);
  double t = double(k) / double(n - 1);
  // The clamp keeps rounding from pushing the mean outside the ends; it needs low <= high.
  return std::clamp(low * (1 - t) + high * t, low, high);
}

int FindControllerInput(const ModelController& block, const std::string& input) {
  // Names win over numbers: a feeding block named "2" is found before port 2.
  for (size_t j = 0; j < block.inputNames.size(); ++j)
    if (block.inputNames[j] == input) return int(j);
  char* end = nullptr;
  long port = std::strtol(input.c_str(), &end, 10);
  bool isNumber = !input.empty() && *end == '\0';
  return isNumber && port >= 1 && port <= long(block.inputNames.size()) ? int(port - 1) : -1;
}

bool ReadThreadCount(const std::string& text, int& threads) {
  int value = 0;
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters, as in "8x", and values too large for an int are refused, leaving
  // `threads` unchanged.
  if (status != std::errc() || end != text.data() + text.size() || value < 1 || value > MostThreads) return false;
  threads = value;
  return true;
}
