/* trapeze designer: the live lint. */
#include "DesignLint.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "DesignLoop.h"
#include "Lint.h"
#include "Plot.h"

namespace {

using Json = nlohmann::ordered_json;

// Makes two spellings of one path comparable: relative names are taken from the current folder,
// and "." and ".." are folded. It works on the text, so the file need not exist and links are not
// followed.
std::string normal(const std::string& path) { return std::filesystem::absolute(path).lexically_normal().string(); }

/* A finding's text with the design's temporary files named as the block's own files. */
std::string ownNames(std::string text, const std::string& folder, const ControllerDialog& files) {
  std::vector<std::pair<std::string, std::string>> names;
  // The leading "/" and the ".txt" keep the matches whole: "/p1.txt" is not found inside
  // "/p10.txt".
  for (size_t j = 0; j < files.partitionFiles.size(); ++j)
    names.push_back({"/p" + std::to_string(j + 1) + ".txt", files.partitionFiles[j]});
  names.push_back({"/rules.txt", files.ruleFile});
  names.push_back({"/defuzz.txt", files.defuzzFile});
  // A finding may name the folder in full or relative to the current one. The full form is
  // replaced first: with "/" as current folder, "/tmp/x" is also "tmp/x", and replacing that first
  // would leave a stray "/".
  std::string near = std::filesystem::path(folder).lexically_proximate(std::filesystem::current_path()).string();
  for (const std::string& place : {folder, near})
    for (const auto& [temporary, own] : names)
      for (size_t at = text.find(place + temporary); at != std::string::npos; at = text.find(place + temporary, at + own.size()))
        text.replace(at, place.size() + temporary.size(), own);
  return text;
}

/* The part of the design a finding is about, from the file it names; false for another
 * block's finding. */
bool placeFinding(const Finding& finding, const std::string& folder, const CheckedModel& model, const BlockEntry& entry,
                  const ControllerDialog& files, Json& placed) {
  size_t inputs = files.partitionFiles.size();
  // A block's own findings in the model file are recognised by this prefix, its place and a colon.
  std::string file = normal(finding.file), prefix = entry.place + ": ";
  for (size_t j = 0; j < inputs; ++j)
    if (file == normal(folder + "/p" + std::to_string(j + 1) + ".txt")) placed = {{"part", "input"}, {"input", j}};
  if (file == normal(folder + "/rules.txt")) placed = {{"part", "rules"}};
  if (file == normal(folder + "/defuzz.txt")) placed = {{"part", "output"}};
  std::string text = finding.text;
  // The model file is shared by its blocks, so the file alone does not decide. The prefix must
  // open the text, and is then cut off.
  if (placed.is_null() && file == normal(model.file) && text.rfind(prefix, 0) == 0) {
    placed = {{"part", "methods"}};
    text = text.substr(prefix.size());
  }
  // `placed` must arrive null, as null here means that nothing matched. The keys below come after
  // this test because setting one would turn null into an object.
  if (placed.is_null()) return false;
  placed["line"] = finding.line;
  placed["error"] = finding.error;
  placed["text"] = ownNames(text, folder, files);
  return true;
}

} // namespace

nlohmann::ordered_json LintDesign(const std::string& modelPath, const BlockEntry& entry, const ControllerDialog& files,
                                  const ExchangeController& plan) {
  std::string folder, error;
  Json parameters, findings = Json::array();
  if (!MakePictureFolder(folder, error)) return {{"findings", findings}, {"messages", {error}}};
  CheckedModel model;
  Json result = {{"findings", findings}, {"messages", Json::array()}};
  // The files must be written before the model is read with their parameters. WriteDesignFiles is
  // given no `error`, so an empty one is reported as a failure to write.
  if (!WriteDesignFiles(folder, plan, parameters) || !ReadDesignedModel(modelPath, entry, parameters, model, error)) {
    result["messages"].push_back(error.empty() ? "cannot write the design's files into " + folder : error);
  } else {
    // The whole model is linted, and placeFinding then keeps what concerns this block.
    for (const Finding& finding : LintModel(model)) {
      Json placed;
      if (placeFinding(finding, folder, model, entry, files, placed)) result["findings"].push_back(placed);
    }
  }
  // Reached after a failure as well as after a lint, and only once the findings are placed, since
  // placeFinding still reads the model.
  ReleaseModel(model);
  RemovePictureFolder(folder);
  return result;
}
