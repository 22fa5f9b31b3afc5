/* trapeze tune: the terms of a controller block's input partitions, varied. */
#include "TuneTerms.h"

#include <filesystem>
#include <sstream>

#include "ExchangeController.h"
#include "DialogValues.h"

namespace {

// `context` must point to a std::string. Messages are appended, so that several from one opening
// are all kept.
void keepMessage(void* context, const char* message) { *static_cast<std::string*>(context) += message; }

} // namespace

bool ReadVariedTerms(const CheckedModel& plan, const std::string& name, VariedTerms& terms, std::string& error) {
  int index = FindBlock(plan, name);
  ControllerKind kind;
  if (index < 0) return error = "--vary " + name + ":terms: no block " + name, false;
  const BlockEntry& entry = plan.blocks[size_t(index)];
  // FindControllerKind also sets `kind`, which has no value before this; the code below relies on
  // this test having passed.
  if (entry.builtin != nullptr || !FindControllerKind(entry.sfunction.c_str(), &kind))
    return error = "--vary " + name + ":terms: " + entry.place + " is no ChainSet or ChainVal block", false;
  std::string list;
  std::vector<std::string> texts;
  std::vector<DialogValue> values;
  terms.partitionsParameter = FindParameter(*FindBlockDialog(entry.sfunction), "partitions");
  if (!ReadDialogText(entry, "partitions", list) || !ReadDialogValues(entry, texts, values))
    return error = "--vary " + name + ":terms: " + entry.place + ": its partitions are not a text", false;
  // The parameter is one text with the file names parted by white space, so "a.txt b.txt" gives
  // two files.
  std::istringstream words(list);
  for (std::string file; words >> file;) terms.files.push_back(file);
  TabReference* table = nullptr;
  Controller controller = ClosedController(kind);
  std::string message;
  Reporter reporter{entry.sfunction.c_str(), keepMessage, &message};
  // The block is opened with its own dialog values and the model's folder, so the terms come from
  // the controller's own reading of the files, and whatever it reports on failure goes into
  // `error`.
  if (!OpenBlockController(kind, values.data(), int(values.size()), plan.folder.c_str(), table, controller, reporter))
    return error = "--vary " + name + ":terms: " + entry.place + ": the block cannot start: " + message, false;
  terms.block = name;
  for (int j = 0; j < controller.inputCount; ++j) {
    const Partition& partition = controller.partitions[j];
    // The terms are copied out of the controller here, because it is released once the loop is
    // done.
    terms.terms.emplace_back(partition.terms, partition.terms + partition.termCount);
    terms.layouts.push_back(LayOutCorners(partition.terms, partition.termCount));
  }
  ReleaseController(table, controller);
  return true;
}

void BoundTermGaps(const VariedTerms& terms, std::vector<double>& lower, std::vector<double>& upper,
                   std::vector<double>& start) {
  // Bounds and starts are appended input by input. TermTexts takes the gaps in this same order, so
  // the two loops must stay in step.
  for (const CornerLayout& layout : terms.layouts) {
    std::vector<double> low, high;
    BoundGaps(layout, low, high);
    lower.insert(lower.end(), low.begin(), low.end());
    upper.insert(upper.end(), high.begin(), high.end());
    start.insert(start.end(), layout.gaps.begin(), layout.gaps.end());
  }
}

std::vector<std::string> TermTexts(const VariedTerms& terms, const double* gaps) {
  std::vector<std::string> texts;
  for (size_t j = 0; j < terms.layouts.size(); ++j) {
    // The corners are placed in a copy, so the terms read from the block stay as they were for the
    // next trial.
    std::vector<LinguisticTerm> placed = terms.terms[j];
    PlaceCorners(terms.layouts[j], gaps, placed.data());
    // Each input takes its own run of gaps: with layouts of 3 and 2 gaps, the second input reads
    // the fourth and fifth. `gaps` must hold the sum of all the counts.
    gaps += terms.layouts[j].gapCount;
    std::vector<ExchangeTerm> written;
    for (const LinguisticTerm& term : placed) written.push_back({term.name, term.a, term.b, term.c, term.d});
    texts.push_back(PartitionText(written));
  }
  return texts;
}

std::string TunedPartitionName(const std::string& stem, const VariedTerms& terms, size_t j) {
  std::string file = std::filesystem::path(terms.files[j]).filename().string();
  /* a file that two inputs share gets a name for each, told apart by the input's number */
  bool shared = false;
  // Only the last parts of the paths are compared, since the folder is dropped from the new name:
  // "a/in.txt" and "b/in.txt" would clash. For block ctl and stem tuned they become
  // tuned.ctl.1.in.txt and tuned.ctl.2.in.txt.
  for (size_t k = 0; k < terms.files.size(); ++k)
    shared = shared || (k != j && std::filesystem::path(terms.files[k]).filename().string() == file);
  return stem + "." + terms.block + "." + (shared ? std::to_string(j + 1) + "." : "") + file;
}
