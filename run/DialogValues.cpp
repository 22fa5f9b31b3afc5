/* trapeze run library: a model block's dialog values by name. */
#include "DialogValues.h"

/* the two dialogs begin alike, so that either's files are found at the same places */
static_assert(ParameterIndex(TabChainSetDialog, "partitions") == ParameterIndex(TabChainValDialog, "partitions") &&
              ParameterIndex(TabChainSetDialog, "rules") == ParameterIndex(TabChainValDialog, "rules"));

namespace {

/* The block's own checks of its dialog: the count, then each value's class in order. */
bool checkDialogValues(const BlockDialog& dialog, const DialogValue* values, int count, const Reporter& reporter) {
  // The count comes first because the loop below, and later the callers' lookups by parameter
  // index, read `values` without a bounds check of their own.
  if (count != dialog.parameterCount) {
    ReportFormatted(reporter, "The block takes %d parameters, %d given", dialog.parameterCount, count);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    bool isString = dialog.parameters[i].kind == ParameterClass::Text;
    // A non-null `text` is what marks a value as a string, so an empty string still counts as one.
    // The first mismatch is reported and ends the check.
    if (isString == (values[i].text != nullptr)) continue;
    ReportError(reporter, isString ? "Parameter must be a string" : "Parameter must be a number");
    return false;
  }
  return true;
}

/* ChainSet's operator codes, method and points as the block reads them. */
ControllerSettings mamdaniSettings(const DialogValue* values) {
  // These positions exist only in the ChainSet dialog, so the values must have passed the check
  // against that table first.
  const BlockDialog& dialog = TabChainSetDialog;
  return ControllerSettings{TruncateCode(values[ParameterIndex(dialog, "aggregation")].number),
                            TruncateCode(values[ParameterIndex(dialog, "weighting")].number),
                            TruncateCode(values[ParameterIndex(dialog, "conjunction")].number),
                            values[ParameterIndex(dialog, "method")].number,
                            values[ParameterIndex(dialog, "points")].number};
}

std::string textOf(const mxArray* parameter) {
  // One byte more than the characters, for the terminating NUL. The zeroed buffer is then returned
  // as a C string, so the text ends at its first NUL.
  std::vector<char> text(mxGetNumberOfElements(parameter) + 1);
  mxGetString(parameter, text.data(), mwSize(text.size()));
  return text.data();
}

// An empty array is refused because mxGetScalar needs a first element to read; of a larger array
// only that first element is used.
bool isNumber(const mxArray* parameter) { return mxIsDouble(parameter) && mxGetNumberOfElements(parameter) > 0; }

} // namespace

const mxArray* FindDialogValue(const BlockEntry& entry, std::string_view name) {
  // A built-in block gets no dialog table, so every name looked up on it gives none.
  const BlockDialog* dialog = entry.builtin == nullptr ? FindBlockDialog(entry.sfunction) : nullptr;
  int index = dialog != nullptr ? FindParameter(*dialog, name) : -1;
  // An unknown name leaves the index at -1, and a model may hold fewer parameters than its dialog
  // lists; both give none instead of reading out of range.
  return index >= 0 && size_t(index) < entry.parameters.size() ? entry.parameters[size_t(index)] : nullptr;
}

bool ReadDialogText(const BlockEntry& entry, std::string_view name, std::string& text) {
  const mxArray* parameter = FindDialogValue(entry, name);
  if (parameter == nullptr || !mxIsChar(parameter)) return false;
  text = textOf(parameter);
  return true;
}

bool ReadDialogNumber(const BlockEntry& entry, std::string_view name, double& number) {
  const mxArray* parameter = FindDialogValue(entry, name);
  if (parameter == nullptr || !isNumber(parameter)) return false;
  number = mxGetScalar(parameter);
  return true;
}

bool ReadDialogValues(const BlockEntry& entry, std::vector<std::string>& texts, std::vector<DialogValue>& values) {
  // Sized once before any pointer is taken: each DialogValue points into its string here, so the
  // caller must keep `texts` alive and unchanged as long as `values` is used.
  texts.assign(entry.parameters.size(), "");
  for (size_t k = 0; k < entry.parameters.size(); ++k) {
    const mxArray* parameter = entry.parameters[k];
    if (mxIsChar(parameter)) texts[k] = textOf(parameter);
    else if (!isNumber(parameter)) return false;
  }
  /* the texts are all in place: their pointers stay valid */
  for (size_t k = 0; k < entry.parameters.size(); ++k)
    values.push_back(mxIsChar(entry.parameters[k]) ? DialogValue{texts[k].c_str(), 0.0}
                                                   : DialogValue{nullptr, mxGetScalar(entry.parameters[k])});
  return true;
}

bool FindControllerKind(const char* blockName, ControllerKind* kind) {
  // `kind` is written only on a match and keeps its old value when false is returned.
  for (ControllerKind each : {MamdaniController, SugenoController})
    if (std::string_view(blockName) == DialogOfKind(each).block) return *kind = each, true;
  return false;
}

bool OpenBlockController(ControllerKind kind, const DialogValue* values, int count, const char* folder,
                         TabReference*& table, Controller& controller, const Reporter& reporter) {
  // Set before anything can fail, so that even a refused dialog leaves the caller a closed
  // controller.
  controller = ClosedController(kind);
  const BlockDialog& dialog = DialogOfKind(kind);
  if (!checkDialogValues(dialog, values, count, reporter)) return false;
  bool mamdani = kind == MamdaniController;
  // The ChainVal table serves both kinds for these two names, which the static_assert at the top
  // guarantees sit at the same places. The defuzzification file is looked up for ChainSet alone.
  ControllerSources sources{
      .partitionList = values[ParameterIndex(TabChainValDialog, "partitions")].text,
      .rules = values[ParameterIndex(TabChainValDialog, "rules")].text,
      .defuzzification = mamdani ? values[ParameterIndex(TabChainSetDialog, "defuzzification")].text : nullptr,
      .folder = folder};
  ControllerOpening opening = OpenController(controller, sources, reporter);
  /* a block with an empty name has no controller; asked for one, the file cannot be opened */
  if (opening == NothingNamed) ReportCannotOpen(reporter);
  if (opening != ControllerOpened) return false;
  ControllerSettings settings = mamdani ? mamdaniSettings(values) : ControllerSettings{};
  if (StartController(controller, table, settings, reporter)) return true;
  // The controller is already open when its start fails, so it is released here before returning.
  ReleaseController(table, controller);
  return false;
}

std::vector<std::string> NameControllerInputs(const CheckedModel& model, const std::string& block,
                                              std::vector<std::string> ownNames) {
  // Ports count from 1, so a line into port 2 replaces ownNames[1]. Lines to ports beyond the
  // names are ignored, unconnected ports keep their own name, and the last of several lines to one
  // port wins.
  for (const LineEntry& line : model.lines)
    if (line.to.block == block && line.to.port >= 1 && size_t(line.to.port) <= ownNames.size())
      ownNames[size_t(line.to.port - 1)] = line.from.text;
  return ownNames;
}
