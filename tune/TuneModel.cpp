/* trapeze tune: a tuning's model in and out. */
#include "TuneModel.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "ModelDocument.h"

namespace {

using json = nlohmann::ordered_json;

/* A data-file name of the model, relative to its folder, as the tuned model in `to` names it. */
std::string renamedFile(const std::string& word, const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::path file(word);
  std::error_code failure;
  // A word that is no file in the model's folder comes back unchanged, so term names or other text
  // in a parameter are not touched. The error code makes a failed lookup count as "no file"
  // instead of throwing.
  if (file.is_absolute() || !std::filesystem::is_regular_file(from / file, failure)) return word;
  /* relative where the two folders share more than the root, absolute otherwise */
  std::filesystem::path absolute = (from / file).lexically_normal();
  // For example /a/m/x.txt seen from /a/out becomes ../m/x.txt.
  std::filesystem::path moved = std::filesystem::relative(absolute, to, failure);
  bool shareMore = *std::next(absolute.begin()) == *std::next(to.begin());
  return failure || moved.empty() || !shareMore ? absolute.string() : moved.string();
}

/* Every word of a text parameter that names a file of the model's folder, renamed. */
std::string renamedWords(const std::string& text, const std::filesystem::path& from, const std::filesystem::path& to) {
  std::string renamed;
  for (size_t at = 0; at < text.size();) {
    // Blanks, tabs and semicolons separate words and are copied as they are, so "x.txt y.txt"
    // keeps its spacing and only the names change.
    size_t end = text.find_first_of(" \t;", at);
    if (end == at) {
      renamed += text[at++];
      continue;
    }
    renamed += renamedFile(text.substr(at, end == std::string::npos ? std::string::npos : end - at), from, to);
    at = end == std::string::npos ? text.size() : end;
  }
  return renamed;
}

/* A text value renamed, written in its place when the name changes. */
void renameText(const JsonValue& value, const std::string& renamed, std::vector<TextSplice>& splices) {
  // The splice covers the value with its quotes, and dump() supplies new quotes and escapes. An
  // unchanged name adds no splice, so its original spelling stays in the model text.
  if (renamed != value.text) splices.push_back({value.begin, value.end, nlohmann::json(renamed).dump()});
}

/* The splices that rewrite the model's relative data-file names so that it runs from the folder `to`. */
void renameDataFiles(const JsonValue& model, const std::filesystem::path& from, const std::filesystem::path& to,
                     std::vector<TextSplice>& splices) {
  std::error_code failure;
  const JsonValue* blocks = model.find("blocks");
  // When the tuned model goes into the same folder its relative names still hold, so nothing is
  // rewritten.
  if (std::filesystem::equivalent(from, to, failure) || blocks == nullptr) return;
  for (const JsonValue& block : blocks->items) {
    if (const JsonValue* parameters = block.find("parameters"); parameters != nullptr) {
      // Parameters may be a list or an object with names; the two loops cover both forms, and
      // values that are not text are passed over.
      for (const JsonValue& parameter : parameters->items)
        if (parameter.isText()) renameText(parameter, renamedWords(parameter.text, from, to), splices);
      for (const JsonMember& parameter : parameters->members)
        if (parameter.value.isText()) renameText(parameter.value, renamedWords(parameter.value.text, from, to), splices);
    }
    const JsonValue* fromCsv = block.find("from_csv");
    const JsonValue* file = fromCsv != nullptr ? fromCsv->find("file") : nullptr;
    // A from_csv file is a single name, so it is renamed whole and not split at blanks as a
    // parameter is.
    if (file != nullptr && file->isText()) renameText(*file, renamedFile(file->text, from, to), splices);
  }
}

} // namespace

bool ReadTuneProblem(const std::string& path, const std::vector<std::string>& varied, const std::vector<std::string>& costs,
                     CheckedModel& plan, TuneProblem& problem, std::string& error) {
  // The plan gives the checked model, while the text and its parsed document are kept for writing:
  // the positions in the document refer to problem.modelText, which must stay unchanged until
  // WriteTunedModel has spliced it.
  if (!ReadModelFile(path, plan, error) || !ReadRegularFile(path, problem.modelText, error) ||
      !ReadJsonDocument(problem.modelText, problem.model, error))
    return false;
  problem.modelPath = path;
  for (const std::string& name : varied) {
    const std::string terms = ":terms", conclusions = ":conclusions";
    // "c:terms" varies the terms of block c. The size must be greater than the suffix, so a block
    // name is required and the subtraction cannot go below zero.
    if (name.size() > terms.size() && name.compare(name.size() - terms.size(), terms.size(), terms) == 0) {
      VariedTerms read;
      if (!ReadVariedTerms(plan, name.substr(0, name.size() - terms.size()), read, error)) return false;
      problem.terms.push_back(read);
      continue;
    }
    // "c:conclusions" leaves the range empty and so takes the default bounds, while
    // "c:conclusions=0:10" passes "0:10" on. What follows must be the end or '=', so
    // "c:conclusionsX" is tried as a field instead.
    if (size_t at = name.find(conclusions); at != std::string::npos && at > 0 &&
        (at + conclusions.size() == name.size() || name[at + conclusions.size()] == '=')) {
      VariedConclusions read;
      std::string range = at + conclusions.size() == name.size() ? "" : name.substr(at + conclusions.size() + 1);
      if (!ReadVariedConclusions(plan, name.substr(0, at), range, read, error)) return false;
      problem.conclusions.push_back(read);
      continue;
    }
    // Anything that matches neither form is looked up as a field of the model. Fields, terms and
    // conclusions go into separate lists, so their order on the command line is kept only within a
    // kind.
    VariedField field;
    if (!ReadVariedField(problem.model.root, name, field, error)) return false;
    problem.fields.push_back(field);
  }
  for (const std::string& cost : costs) {
    CostTerm term;
    if (!ReadCostTerm(cost, term, error)) return false;
    problem.costs.push_back(term);
  }
  return true;
}

FileSetOutcome WriteTunedModel(const CheckedModel& plan, const TuneProblem& problem, const std::vector<double>& values,
                               const std::string& path, std::string& error) {
  // The values of the fields come first in `values`, so this takes as many from the front as there
  // are fields; there must be at least that many.
  std::vector<TextSplice> splices =
      VariedFieldSplices(problem.fields, std::vector<double>(values.begin(), values.begin() + long(problem.fields.size())));
  // Made absolute because a bare "tuned.json" would have an empty parent folder, which the
  // renaming and the paths below depend on.
  std::filesystem::path out = std::filesystem::absolute(path);
  renameDataFiles(problem.model.root, std::filesystem::path(plan.folder), out.parent_path(), splices);
  FileSet set{{}, ModelInputFiles(plan), false};
  // The stem, "tuned" for tuned.json, is handed over for the names of the varied files, which are
  // written beside the tuned model.
  for (const VariedFileSet& files : VariedFilesAt(problem, values, out.stem().string())) {
    std::string names;
    for (size_t j = 0; j < files.texts.size(); ++j) {
      set.files.push_back({(out.parent_path() / files.names[j]).string(), files.texts[j]});
      // The names are joined by blanks into one text, the form in which a parameter lists several
      // files, as in "x.txt y.txt".
      names += (j == 0 ? "" : " ") + files.names[j];
    }
    /* the tuned files' names, in place of the parameter's renamed ones */
    const JsonValue* parameter = FindBlockParameter(*FindBlockEntry(problem.model.root, files.block), files.parameter);
    if (parameter != nullptr) splices.push_back({parameter->begin, parameter->end, nlohmann::json(names).dump()});
  }
  // Everything outside the splices is copied from the original text, so layout and untouched
  // values stay as the user wrote them. The model joins the set after the data files it names, and
  // the set is then written in one call.
  set.files.push_back({out.string(), SplicedText(problem.modelText, 0, problem.modelText.size(), splices)});
  return WriteFileSet(set, error);
}
