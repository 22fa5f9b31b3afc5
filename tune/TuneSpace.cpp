/* trapeze tune: what a tuning varies. */
#include "TuneSpace.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "NearestNames.h"

using json = nlohmann::ordered_json;

namespace {

const json* findBlock(const json& model, const std::string& name) {
  if (!model.contains("blocks") || !model["blocks"].is_array()) return nullptr;
  for (const json& block : model["blocks"])
    if (block.is_object() && block.contains("name") && block["name"] == name) return &block;
  return nullptr;
}

json* findBlock(json& model, const std::string& name) {
  return const_cast<json*>(findBlock(static_cast<const json&>(model), name));
}

/* A place in a list, counted from 1; 0 when the key is not one. */
size_t placeOf(const std::string& key, size_t size) {
  size_t place = 0;
  auto [end, status] = std::from_chars(key.data(), key.data() + key.size(), place);
  return status == std::errc() && end == key.data() + key.size() && place >= 1 && place <= size ? place : 0;
}

/* The value at `path` under `value`; null when the path leads nowhere. */
const json* valueAt(const json& value, const std::vector<std::string>& path, size_t from = 0) {
  if (from == path.size()) return &value;
  if (value.is_object() && value.contains(path[from])) return valueAt(value[path[from]], path, from + 1);
  if (value.is_array())
    if (size_t place = placeOf(path[from], value.size()); place > 0) return valueAt(value[place - 1], path, from + 1);
  return nullptr;
}

json& valueAt(json& value, const std::vector<std::string>& path) {
  return *const_cast<json*>(valueAt(static_cast<const json&>(value), path));
}

/* A block name as a path writes it: quoted when it holds a '.', '-' or ':'. */
std::string writtenName(const std::string& name) {
  return name.find_first_of(".-:") == std::string::npos ? name : "\"" + name + "\"";
}

/* Every numeric value under `value`, its path appended to `prefix`. Lists of lists and
 * objects are walked to a fixed depth: a model's fields are never deep. */
void collectNumbers(const json& value, const std::string& prefix, int depth, std::vector<std::string>& names) {
  if (value.is_number()) names.push_back(prefix);
  if (depth == 0) return;
  if (value.is_object())
    for (auto& [key, item] : value.items()) collectNumbers(item, prefix + "." + key, depth - 1, names);
  if (value.is_array())
    for (size_t i = 0; i < value.size(); ++i) collectNumbers(value[i], prefix + "." + std::to_string(i + 1), depth - 1, names);
}

/* Splits NAME into the block's name and the path under it; false when it is not written as one. */
bool splitName(const std::string& name, std::string& block, std::vector<std::string>& path) {
  size_t at = 0;
  if (name.rfind('"', 0) == 0) {
    size_t close = name.find('"', 1);
    if (close == std::string::npos) return false;
    block = name.substr(1, close - 1);
    at = close + 1;
    if (at < name.size() && name[at] != '.') return false;
  } else {
    at = name.find('.');
    block = name.substr(0, at);
  }
  while (at != std::string::npos && at < name.size()) {
    size_t next = name.find('.', at + 1);
    path.push_back(name.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  return !block.empty() && !path.empty() && std::find(path.begin(), path.end(), "") == path.end();
}

bool readBound(const std::string& text, double& value) {
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return status == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

} // namespace

std::vector<std::string> NumericFieldNames(const json& model) {
  std::vector<std::string> names;
  if (!model.contains("blocks") || !model["blocks"].is_array()) return names;
  for (const json& block : model["blocks"]) {
    if (!block.is_object() || !block.contains("name") || !block["name"].is_string()) continue;
    for (auto& [key, value] : block.items())
      if (key != "name") collectNumbers(value, writtenName(block["name"].get<std::string>()) + "." + key, 3, names);
  }
  return names;
}

bool ReadVariedField(const json& model, const std::string& text, VariedField& field, std::string& error) {
  size_t equals = text.rfind('=');
  size_t colon = equals == std::string::npos ? std::string::npos : text.find(':', equals);
  if (equals == std::string::npos || colon == std::string::npos)
    return error = "--vary takes NAME=LOW:HIGH, not " + text, false;
  field.name = text.substr(0, equals);
  if (!readBound(text.substr(equals + 1, colon - equals - 1), field.low) || !readBound(text.substr(colon + 1), field.high) ||
      !(field.low < field.high))
    return error = "--vary " + text + ": LOW and HIGH are finite numbers, LOW below HIGH", false;
  const json* block = splitName(field.name, field.block, field.path) ? findBlock(model, field.block) : nullptr;
  const json* value = block != nullptr && field.path[0] != "name" ? valueAt(*block, field.path) : nullptr;
  if (value == nullptr || !value->is_number()) {
    std::vector<std::string> names = NumericFieldNames(model);
    std::string nearest = DidYouMean(field.name, names);
    if (!nearest.empty()) return error = "--vary " + field.name + ": no numeric field of that name" + nearest, false;
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return error = "--vary " + field.name + ": no numeric field of that name; the model's are " + (list.empty() ? "none" : list), false;
  }
  field.start = value->get<double>();
  return true;
}

void SetVariedFields(json& model, const std::vector<VariedField>& fields, const std::vector<double>& values) {
  for (size_t i = 0; i < fields.size(); ++i) valueAt(*findBlock(model, fields[i].block), fields[i].path) = values[i];
}

json VariedOverrides(const json& model, const std::vector<VariedField>& fields, const std::vector<double>& values) {
  json changed = model;
  SetVariedFields(changed, fields, values);
  json overrides = json::object();
  for (const VariedField& field : fields)
    overrides[field.block][field.path[0]] = (*findBlock(changed, field.block))[field.path[0]];
  return overrides;
}
