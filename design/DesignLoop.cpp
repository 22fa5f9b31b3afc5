/* trapeze designer: the closed loop. */
#include "DesignLoop.h"

#include <filesystem>
#include <fstream>

#include "BlockDialogs.h"
#include "DesignView.h"
#include "Plot.h"
#include "Simulation.h"

namespace {

using Json = nlohmann::ordered_json;

// The stream is closed before it is tested, so a failure that shows only when the last bytes are
// flushed also gives false.
bool writeText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  return bool(file);
}

} // namespace

// Turns the plan into texts, writes them one by one and builds the parameter list the block would
// have in the model. `parameters` is filled even when a write fails, so a caller must look at the
// result first.
bool WriteDesignFiles(const std::string& folder, const ExchangeController& plan, Json& parameters) {
  DesignTexts texts = WriteDesignTexts(plan);
  std::string list;
  bool written = true;
  for (size_t j = 0; j < texts.partitions.size(); ++j) {
    std::string path = folder + "/p" + std::to_string(j + 1) + ".txt";
    // After a first failure nothing more is written, but the loop goes on.
    written = written && writeText(path, texts.partitions[j]);
    // The partition files go into one parameter, their paths parted by a blank: two inputs in
    // folder /tmp/d give "/tmp/d/p1.txt /tmp/d/p2.txt".
    list += (list.empty() ? "" : " ") + path;
  }
  written = written && writeText(folder + "/rules.txt", texts.rules);
  const ExchangeOutput& output = plan.outputs[0];
  // A Sugeno block takes its two parameters by position, the partitions and then the rules; it has
  // no defuzzification file and no methods to pass.
  if (output.kind == SugenoController) {
    parameters = {list, folder + "/rules.txt"};
    return written;
  }
  written = written && writeText(folder + "/defuzz.txt", texts.defuzzification);
  const BlockDialog& dialog = TabChainSetDialog;
  parameters = Json::array();
  // One null for each of the dialog's parameters, so that the values below can be set by name in
  // any order; a parameter not set below stays null.
  for (int k = 0; k < dialog.parameterCount; ++k) parameters.push_back(nullptr);
  parameters[ParameterIndex(dialog, "partitions")] = list;
  parameters[ParameterIndex(dialog, "rules")] = folder + "/rules.txt";
  parameters[ParameterIndex(dialog, "aggregation")] = output.aggregation;
  parameters[ParameterIndex(dialog, "weighting")] = output.weighting;
  parameters[ParameterIndex(dialog, "conjunction")] = output.conjunction;
  parameters[ParameterIndex(dialog, "defuzzification")] = folder + "/defuzz.txt";
  parameters[ParameterIndex(dialog, "method")] = output.method;
  parameters[ParameterIndex(dialog, "points")] = output.points;
  return written;
}

bool ReadDesignedModel(const std::string& modelPath, const BlockEntry& entry, const Json& parameters, CheckedModel& model,
                       std::string& error) {
  // The nested braces make objects, not arrays: {"name of the block": {"parameters": [...]}}.
  Json overrides = {{entry.name, {{"parameters", parameters}}}};
  return ReadModelFileWithOverrides(modelPath, overrides.dump(), model, error);
}

namespace {

/* The panels of run --plot: a recorded port's columns, with those of the ports that share it. */
Json panelsOf(const CheckedModel& model, const std::vector<std::string>& columns) {
  Json panels = Json::array();
  for (const PortRef& port : model.record) {
    Json shown = Json::array();
    // Columns 0 and 1 are the step and the time, which belong to no port. The bracket in the
    // prefix test keeps a port u1 from taking the column u10[1].
    for (size_t c = 2; c < columns.size(); ++c)
      if (columns[c] == port.text || columns[c].rfind(port.text + "[", 0) == 0) shown.push_back(c);
    // A port that shares a panel joins the one pushed last, so the order of the recorded ports
    // matters; the first port opens a panel whatever its flag says.
    if (port.sharesPanel && !panels.empty()) {
      panels.back()["title"] = panels.back()["title"].get<std::string>() + ", " + port.text;
      for (const Json& column : shown) panels.back()["columns"].push_back(column);
    } else {
      panels.push_back({{"title", port.text}, {"columns", shown}});
    }
  }
  return panels;
}

Json tableJson(const CheckedModel& model, const RecordedTable& table) {
  size_t width = table.columns.size();
  Json values = Json::array();
  for (size_t c = 0; c < width; ++c) {
    Json column = Json::array();
    // The table holds its values row after row, and the page wants them by column: with 3 columns,
    // column 1 takes the values 1, 4, 7 and so on.
    for (size_t at = c; at < table.values.size(); at += width) column.push_back(table.values[at]);
    values.push_back(column);
  }
  return {{"columns", table.columns}, {"values", values}, {"panels", panelsOf(model, table.columns)}};
}

} // namespace

nlohmann::ordered_json RunDesignedLoop(const std::string& modelPath, const BlockEntry& entry, const ExchangeController& plan,
                                       DeliverableShelf& shelf) {
  std::string folder, error;
  Json parameters;
  // There is no folder to remove yet, so this is the one early return; each later outcome goes
  // through the removal at the end.
  if (!MakePictureFolder(folder, error)) return {{"code", int(ExitBlockError)}, {"messages", {error}}};
  Json result;
  if (!WriteDesignFiles(folder, plan, parameters)) {
    result = {{"code", int(ExitBlockError)}, {"messages", {"cannot write the design's files into " + folder}}};
  } else {
    CheckedModel model;
    if (!ReadDesignedModel(modelPath, entry, parameters, model, error)) {
      result = {{"code", int(ExitModelError)}, {"messages", {error}}};
    } else {
      RecordedTable table;
      std::vector<std::string> messages;
      RunOptions options;
      // The options hold pointers to the table and the messages above, which must therefore live
      // until the run has ended.
      options.out = "";
      options.table = &table;
      options.messages = &messages;
      RunEnd end;
      ExitCode code = RunModelInItsFolder(model, shelf, options, end);
      // This assignment replaces the whole object, so the code and the messages are added after
      // it.
      result = tableJson(model, table);
      result["code"] = int(code);
      result["messages"] = messages;
    }
    // Reached after a failed read as well as after a run.
    ReleaseModel(model);
  }
  // Only now, since the model that was read names its files in this folder.
  RemovePictureFolder(folder);
  return result;
}
