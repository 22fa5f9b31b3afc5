/* trapeze tune: a tuning's model in and out. */
#include "TuneModel.h"

#include <algorithm>
#include <filesystem>

#include "ModelDocument.h"

namespace {

using json = nlohmann::ordered_json;

/* A data-file name of the model, relative to its folder, as the tuned model in `to` names it. */
std::string renamedFile(const std::string& word, const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::path file(word);
  std::error_code failure;
  if (file.is_absolute() || !std::filesystem::is_regular_file(from / file, failure)) return word;
  /* relative where the two folders share more than the root, absolute otherwise */
  std::filesystem::path absolute = (from / file).lexically_normal();
  std::filesystem::path moved = std::filesystem::relative(absolute, to, failure);
  bool shareMore = *std::next(absolute.begin()) == *std::next(to.begin());
  return failure || moved.empty() || !shareMore ? absolute.string() : moved.string();
}

/* Every word of a text parameter that names a file of the model's folder, renamed. */
std::string renamedWords(const std::string& text, const std::filesystem::path& from, const std::filesystem::path& to) {
  std::string renamed;
  for (size_t at = 0; at < text.size();) {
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

/* The model's relative data-file names rewritten so that it runs from the folder `to`. */
void renameDataFiles(json& model, const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code failure;
  if (std::filesystem::equivalent(from, to, failure)) return;
  for (json& block : model["blocks"]) {
    if (block.contains("parameters") && (block["parameters"].is_array() || block["parameters"].is_object()))
      for (json& parameter : block["parameters"])
        if (parameter.is_string()) parameter = renamedWords(parameter.get<std::string>(), from, to);
    if (block.contains("from_csv") && block["from_csv"].is_object() && block["from_csv"].contains("file") &&
        block["from_csv"]["file"].is_string())
      block["from_csv"]["file"] = renamedFile(block["from_csv"]["file"].get<std::string>(), from, to);
  }
}

/* A text of the model the same as a value of the tuned model; lists and objects are compared member by member. */
bool isSameScalar(const JsonValue& value, const json& tuned) {
  switch (value.kind) {
    case JsonKind::Null: return tuned.is_null();
    case JsonKind::Boolean: return tuned.is_boolean() && tuned.get<bool>() == value.truth;
    case JsonKind::Signed:
    case JsonKind::Unsigned:
    case JsonKind::Real: return tuned.is_number() && tuned.get<double>() == value.number;
    case JsonKind::Text: return tuned.is_string() && tuned.get_ref<const std::string&>() == value.text;
    case JsonKind::Steps: return true; /* a tuning never changes a source */
    default: return false;
  }
}

struct Splice {
  size_t begin, end;
  std::string text;
};

/* The places where the tuned model differs from the model's text, and what it writes there. */
void collectSplices(const JsonValue& value, const json& tuned, std::vector<Splice>& splices) {
  if (value.isObject() && tuned.is_object() && tuned.size() == value.members.size()) {
    bool sameKeys = std::all_of(value.members.begin(), value.members.end(),
                                [&tuned](const JsonMember& member) { return tuned.contains(member.key); });
    if (sameKeys) {
      for (const JsonMember& member : value.members) collectSplices(member.value, tuned[member.key], splices);
      return;
    }
  } else if (value.isList() && tuned.is_array() && tuned.size() == value.items.size()) {
    for (size_t k = 0; k < value.items.size(); ++k) collectSplices(value.items[k], tuned[k], splices);
    return;
  }
  if (!isSameScalar(value, tuned)) splices.push_back({value.begin, value.end, tuned.dump()});
}

/* The model's text with each value that the tuned model changes written in its place, every other byte kept. */
bool tunedText(const std::string& text, const json& tuned, std::string& written, std::string& error) {
  ModelDocument document;
  if (!ReadModelDocument(text, document, error)) return false;
  std::vector<Splice> splices;
  collectSplices(document.root, tuned, splices);
  std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.begin > b.begin; });
  written = text;
  for (const Splice& splice : splices) written.replace(splice.begin, splice.end - splice.begin, splice.text);
  return true;
}

} // namespace

bool ReadTuneProblem(const std::string& path, const std::vector<std::string>& varied, const std::vector<std::string>& costs,
                     CheckedModel& plan, TuneProblem& problem, std::string& error) {
  std::string text;
  if (!ReadModelFile(path, plan, error) || !ReadRegularFile(path, text, error)) return false;
  problem.modelPath = path;
  problem.modelText = text;
  problem.model = json::parse(text, nullptr, false);
  for (const std::string& name : varied) {
    const std::string terms = ":terms", conclusions = ":conclusions";
    if (name.size() > terms.size() && name.compare(name.size() - terms.size(), terms.size(), terms) == 0) {
      VariedTerms read;
      if (!ReadVariedTerms(plan, name.substr(0, name.size() - terms.size()), read, error)) return false;
      problem.terms.push_back(read);
      continue;
    }
    if (size_t at = name.find(conclusions); at != std::string::npos && at > 0 &&
        (at + conclusions.size() == name.size() || name[at + conclusions.size()] == '=')) {
      VariedConclusions read;
      std::string range = at + conclusions.size() == name.size() ? "" : name.substr(at + conclusions.size() + 1);
      if (!ReadVariedConclusions(plan, name.substr(0, at), range, read, error)) return false;
      problem.conclusions.push_back(read);
      continue;
    }
    VariedField field;
    if (!ReadVariedField(problem.model, name, field, error)) return false;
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
  json tuned = problem.model;
  SetVariedFields(tuned, problem.fields, std::vector<double>(values.begin(), values.begin() + long(problem.fields.size())));
  std::filesystem::path out = std::filesystem::absolute(path);
  renameDataFiles(tuned, std::filesystem::path(plan.folder), out.parent_path());
  FileSet set{{}, ModelInputFiles(plan), false};
  for (const VariedFileSet& files : VariedFilesAt(problem, values, out.stem().string())) {
    std::string names;
    for (size_t j = 0; j < files.texts.size(); ++j) {
      set.files.push_back({(out.parent_path() / files.names[j]).string(), files.texts[j]});
      names += (j == 0 ? "" : " ") + files.names[j];
    }
    for (json& block : tuned["blocks"])
      if (block["name"] == files.block) SetBlockParameter(block, files.parameter, names);
  }
  std::string written;
  if (!tunedText(problem.modelText, tuned, written, error)) return FileSetOutcome::Failed;
  set.files.push_back({out.string(), written});
  return WriteFileSet(set, error);
}
