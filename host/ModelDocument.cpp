/* trapeze host: the JSON text of a model file. */
#include "ModelDocument.h"

#include <simdjson.h>

using nlohmann::json;
using simdjson::dom::element;
using simdjson::dom::element_type;

namespace {

bool failSource(SourceSteps& steps, const char* why) {
  steps.error = why;
  steps.values.clear();
  return false;
}

/* Appends a step, a number or a non-empty list of numbers, of the source's width. */
bool readStep(element step, SourceSteps& steps) {
  double value = 0.0;
  if (!step.get_double().get(value)) {
    steps.values.push_back(value);
    return steps.width == 1 || failSource(steps, "every step of a source has the same width");
  }
  simdjson::dom::array vector;
  if (step.get_array().get(vector) || vector.size() == 0)
    return failSource(steps, "a source step is a number or a list of numbers");
  size_t width = 0;
  for (element number : vector) {
    if (number.get_double().get(value)) return failSource(steps, "a source step is a number or a list of numbers");
    steps.values.push_back(value);
    ++width;
  }
  return width == size_t(steps.width) || failSource(steps, "every step of a source has the same width");
}

/* A source's entry read flat; a first step sets the width every step then has. */
void readSource(element entry, SourceSteps& steps) {
  steps = SourceSteps();
  simdjson::dom::array list;
  if (entry.get_array().get(list) || list.size() == 0) {
    failSource(steps, "a source is a non-empty list of values or of vectors");
    return;
  }
  simdjson::dom::array first;
  steps.width = (*list.begin()).get_array().get(first) ? 1 : int(first.size());
  steps.values.reserve(list.size() * size_t(steps.width));
  for (element step : list)
    if (!readStep(step, steps)) return;
}

json convert(element value);

/* A block's entry, its source read aside. */
json convertBlock(simdjson::dom::object block, SourceSteps& steps) {
  json object = json::object();
  for (auto [key, value] : block) {
    std::string name(key);
    if (name == "source") readSource(value, steps);
    object[name] = name == "source" ? json(nullptr) : convert(value);
  }
  return object;
}

json convertBlocks(simdjson::dom::array list, std::vector<SourceSteps>& sources) {
  json blocks = json::array();
  sources.assign(list.size(), SourceSteps());
  size_t index = 0;
  for (element entry : list) {
    simdjson::dom::object block;
    blocks.push_back(entry.get_object().get(block) ? convert(entry) : convertBlock(block, sources[index]));
    ++index;
  }
  return blocks;
}

/* The document's top object, its blocks' sources read aside. */
json convertModel(simdjson::dom::object model, std::vector<SourceSteps>& sources) {
  json object = json::object();
  for (auto [key, value] : model) {
    std::string name(key);
    simdjson::dom::array blocks;
    bool isBlockList = name == "blocks" && !value.get_array().get(blocks);
    object[name] = isBlockList ? convertBlocks(blocks, sources) : convert(value); /* a repeated key: the last counts */
  }
  return object;
}

json convertArray(simdjson::dom::array list) {
  json array = json::array();
  array.get_ref<json::array_t&>().reserve(list.size());
  for (element value : list) array.push_back(convert(value));
  return array;
}

json convertObject(simdjson::dom::object members) {
  json object = json::object();
  for (auto [key, value] : members) object[std::string(key)] = convert(value);
  return object;
}

/* A value as nlohmann's parser gives it: a whole number without a sign is unsigned. */
json convert(element value) {
  switch (value.type()) {
    case element_type::ARRAY: return convertArray(value.get_array().value_unsafe());
    case element_type::OBJECT: return convertObject(value.get_object().value_unsafe());
    case element_type::INT64: {
      int64_t number = value.get_int64().value_unsafe();
      return number >= 0 ? json(uint64_t(number)) : json(number);
    }
    case element_type::UINT64: return json(value.get_uint64().value_unsafe());
    case element_type::DOUBLE: return json(value.get_double().value_unsafe());
    case element_type::STRING: return json(std::string(value.get_string().value_unsafe()));
    case element_type::BOOL: return json(value.get_bool().value_unsafe());
    default: return json(nullptr);
  }
}

bool parseWithSimdjson(const std::string& text, ModelDocument& document) {
  simdjson::dom::parser parser;
  element root;
  if (parser.parse(text).get(root)) return false;
  simdjson::dom::object model;
  document.sources.clear();
  document.tree = root.get_object().get(model) ? convert(root) : convertModel(model, document.sources);
  return true;
}

} // namespace

bool ParseModelDocument(const std::string& text, ModelDocument& document) {
  if (parseWithSimdjson(text, document)) return true;
  /* JSON that simdjson refuses and nlohmann's parser reads (integers past 64 bits, a byte-order
   * mark) is read by the latter and then once more in the plain form it writes */
  json tree = json::parse(text, nullptr, false);
  return !tree.is_discarded() && parseWithSimdjson(tree.dump(), document);
}

void ReadSourceSteps(const std::string& text, SourceSteps& steps) {
  simdjson::dom::parser parser;
  element entry;
  steps = SourceSteps();
  if (parser.parse(text).get(entry)) failSource(steps, "a source is a non-empty list of values or of vectors");
  else readSource(entry, steps);
}
