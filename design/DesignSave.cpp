/* trapeze designer: a design saved into its block's files. */
#include "DesignSave.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BlockDialogs.h"
#include "DesignView.h"
#include "FileSet.h"
#include "ModelDocument.h"
#include "ShortestNumber.h"

namespace {

// An empty file is read as an empty text, not as a failure; only a file that cannot be opened or
// read gives false.
bool readText(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  text = content.str();
  return bool(file);
}

/* The block's files, each once, in the order the block reads them. */
std::vector<std::string> blockFiles(const ControllerDialog& files) {
  // The order is a contract with changedFiles, which pairs path k with text k: the partitions by
  // input, then the rules, then the defuzzification for a Mamdani block alone.
  std::vector<std::string> paths = files.partitionFiles;
  paths.push_back(files.ruleFile);
  if (files.kind == MamdaniController) paths.push_back(files.defuzzFile);
  return paths;
}

// Two spellings of a path, or a link and its target, count as one file. When the comparison fails,
// as when neither file exists, only equal strings match.
bool sameFile(const std::string& first, const std::string& second) {
  std::error_code failed;
  return first == second || std::filesystem::equivalent(first, second, failed);
}

/* The texts the design gives each file it changes; false with `error` when two inputs that
 * share a file would give it different texts. */
bool changedFiles(const ControllerDialog& files, const ExchangeController& opened, const ExchangeController& plan,
                  std::vector<SetFile>& changed, std::string& error) {
  // Both plans go through the same writer and are compared with each other, not with the file on
  // disk. A file laid out by hand in another way is thus not taken for changed until the design
  // itself changes its text.
  DesignTexts before = WriteDesignTexts(opened), after = WriteDesignTexts(plan);
  std::vector<std::string> paths = blockFiles(files);
  std::vector<std::string> old = before.partitions, now = after.partitions;
  old.insert(old.end(), {before.rules, before.defuzzification});
  now.insert(now.end(), {after.rules, after.defuzzification});
  // Runs over the paths, not the texts: a Sugeno block has no path for the last text, which is
  // then left out.
  for (size_t k = 0; k < paths.size(); ++k) {
    if (old[k] == now[k]) continue;
    for (const SetFile& file : changed)
      if (sameFile(file.path, paths[k]) && file.text != now[k])
        return error = paths[k] + " holds the terms of two inputs, which now differ: give one of them a file of its own", false;
    // A file already in the list got there with this same text, or the loop above would have
    // returned; it is not added a second time.
    bool known = false;
    for (const SetFile& file : changed) known = known || sameFile(file.path, paths[k]);
    if (!known) changed.push_back({paths[k], now[k]});
  }
  return true;
}

/* The methods the design changes: their names in the dialog, their new values. */
std::vector<ParameterEdit> changedMethods(const ExchangeController& opened, const ExchangeController& plan) {
  const ExchangeOutput &before = opened.outputs[0], &after = plan.outputs[0];
  std::vector<ParameterEdit> edits;
  // Only a Mamdani output has methods among its block's parameters; for the other kind the list
  // stays empty and the model file is not touched.
  if (after.kind != MamdaniController) return edits;
  // Codes and the number of points are all held as doubles, so that one loop can compare them.
  struct Method {
    const char* name;
    double before, after;
  } methods[] = {{"aggregation", double(before.aggregation), double(after.aggregation)},
                 {"weighting", double(before.weighting), double(after.weighting)},
                 {"conjunction", double(before.conjunction), double(after.conjunction)},
                 {"method", double(before.method), double(after.method)},
                 {"points", before.points, after.points}};
  const BlockDialog& dialog = TabChainSetDialog;
  for (const Method& method : methods)
    if (method.before != method.after) {
      // The parameter's code names go along with the edit, so that parameterText can write a name
      // where the model had one.
      edits.push_back({method.name, method.after, dialog.parameters[FindParameter(dialog, method.name)].codes});
    }
  return edits;
}

/* The other blocks of the model that name one of `paths` among their texts. */
std::string sharedWarning(const CheckedModel& model, const BlockEntry& entry, const std::vector<SetFile>& targets) {
  std::string warning;
  for (const BlockEntry& other : model.blocks) {
    // Compared by address: `entry` must be the element of `model.blocks` itself, since a copy
    // would be reported as another block sharing its own files.
    if (&other == &entry) continue;
    for (const mxArray* parameter : other.parameters) {
      if (!mxIsChar(parameter)) continue;
      // One more than the characters, for the zero mxGetString puts at the end.
      std::vector<char> buffer(mxGetNumberOfElements(parameter) + 1);
      mxGetString(parameter, buffer.data(), mwSize(buffer.size()));
      // A text may name several files parted by blanks, as the partitions do. Each word is tried
      // as a path; one that leads to no target adds nothing.
      std::istringstream names(buffer.data());
      for (std::string name; names >> name;) {
        std::string full = ModelDataPath(model, name);
        for (const SetFile& target : targets)
          if (sameFile(full, target.path)) warning += target.path + " is also named by " + other.place + " \"" + other.name + "\"\n";
      }
    }
  }
  return warning;
}

/* A file that no longer holds what was read when the designer opened it. */
std::string changedSinceOpened(const std::vector<SetFile>& targets, const OpenedTexts& texts) {
  // Compares the whole text, not the time of the file, so a file that was rewritten with the same
  // bytes passes. A file that cannot be read, or was not read at the start, counts as changed.
  for (const SetFile& target : targets) {
    std::string now;
    auto opened = texts.files.find(target.path);
    if (opened == texts.files.end() || !readText(target.path, now) || now != opened->second)
      return target.path + " changed since the designer opened it: nothing is saved; start the designer again to design what it holds now";
  }
  return "";
}

/* The values of the edited parameters of `block` in the model's document; false when the
 * block or one of them is not there, or is neither a number nor a code's name. */
bool findParameterValues(const JsonValue& model, const std::string& block, const std::vector<ParameterEdit>& edits,
                         std::vector<const JsonValue*>& values) {
  // Fills `values` in the order of `edits`, so that values[k] belongs to edits[k]. The pointers
  // lead into the document, which must outlive them. A block that is not found skips the loop and
  // gives false at the end.
  const JsonValue* entry = FindBlockEntry(model, block);
  for (size_t k = 0; entry != nullptr && k < edits.size(); ++k) {
    const JsonValue* value = FindBlockParameter(*entry, edits[k].name);
    if (value == nullptr || !(value->isNumber() || value->isText())) return false;
    values.push_back(value);
  }
  return entry != nullptr;
}

/* A parameter's new text in the form it had: a code's name where a name stood, else the number. */
std::string parameterText(const ParameterEdit& edit, bool named) {
  // A code without a name falls back to its number, even where a name stood.
  const char* name = named ? FindCodeName(edit.codes, int(edit.value)) : nullptr;
  if (name != nullptr) return std::string("\"") + name + "\"";
  char number[ShortestNumberRoom];
  return std::string(number, WriteShortest(number, edit.value));
}

} // namespace

bool ReplaceParameters(const std::string& text, const std::string& block, const std::vector<ParameterEdit>& edits,
                       std::string& edited, std::string& error) {
  ModelDocument document;
  std::vector<const JsonValue*> values;
  if (!ReadModelDocument(text, document, error) || !findParameterValues(document.root, block, edits, values))
    return error = "the model's text holds no methods of block " + block + "'s parameters where they are looked for", false;
  // The positions are those of the original text, so all splices are handed over together: done
  // one by one, a 1 replaced by 10 would shift each later position by one.
  std::vector<TextSplice> splices;
  for (size_t k = 0; k < edits.size(); ++k)
    splices.push_back({values[k]->begin, values[k]->end, parameterText(edits[k], values[k]->isText())});
  edited = SplicedText(text, 0, text.size(), splices);
  return true;
}

bool ReadOpenedTexts(const CheckedModel& model, const ControllerDialog& files, OpenedTexts& texts, std::string& error) {
  std::vector<std::string> paths = blockFiles(files);
  // A model named "-" came from standard input, so there is no file to read again; SaveDesign
  // refuses changed methods for it.
  if (model.file != "-") paths.push_back(model.file);
  for (const std::string& path : paths)
    if (!readText(path, texts.files[path])) return error = path + " cannot be read", false;
  return true;
}

// Gathers all new texts first, then checks them, and writes only at the end, so that any return
// before WriteFileSet leaves the disk as it was. `opened` is not brought up to date here; the
// caller replaces it with `plan` on Saved.
SaveOutcome SaveDesign(const CheckedModel& model, const BlockEntry& entry, const ControllerDialog& files,
                       const ExchangeController& opened, const ExchangeController& plan, bool confirmed, OpenedTexts& texts) {
  SaveOutcome outcome;
  FileSet set;
  // A new outcome starts as Refused, so the early returns need only give the text.
  if (!changedFiles(files, opened, plan, set.files, outcome.text)) return outcome;
  std::vector<ParameterEdit> edits = changedMethods(opened, plan);
  if (!edits.empty()) {
    if (model.file == "-") return outcome.text = "a model read from standard input cannot be saved: its methods changed", outcome;
    std::string edited;
    // The edits are made in the model's text as read at the opening; the later check that the file
    // still holds that text keeps changes made elsewhere from being overwritten.
    if (!ReplaceParameters(texts.files[model.file], entry.name, edits, edited, outcome.text)) return outcome;
    set.files.push_back({model.file, edited});
  }
  // A design that changes nothing counts as saved, with no file written.
  if (set.files.empty()) return outcome.kind = SaveOutcome::Saved, outcome;
  // Comes before the question about shared files, so that the user is not asked to confirm a save
  // that would then be refused.
  if (std::string changed = changedSinceOpened(set.files, texts); !changed.empty()) return outcome.text = changed, outcome;
  std::string warning = sharedWarning(model, entry, set.files);
  // Nothing is remembered between the two calls: the confirmed one goes through all the checks
  // again and only passes this one.
  if (!warning.empty() && !confirmed)
    return outcome.kind = SaveOutcome::NeedsConfirmation, outcome.text = warning + "Save over them all the same?", outcome;
  // Refused and Failed are kept apart because the server answers them with different codes, 409
  // and 500.
  if (FileSetOutcome written = WriteFileSet(set, outcome.text); written != FileSetOutcome::Written)
    return outcome.kind = written == FileSetOutcome::Refused ? SaveOutcome::Refused : SaveOutcome::Failed, outcome;
  for (const SetFile& file : set.files) {
    // Without this, the next save would take the text written here for a change made by someone
    // else and refuse it.
    texts.files[file.path] = file.text;
    outcome.written.push_back(file.path);
  }
  outcome.kind = SaveOutcome::Saved;
  return outcome;
}
