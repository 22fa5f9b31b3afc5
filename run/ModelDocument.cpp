/* trapeze host: the JSON text of a model file. */
#include "ModelDocument.h"

#include <simdjson.h>

#include <cstring>

#include "SourceScan.h"

using nlohmann::json;
using simdjson::dom::element;
using simdjson::dom::element_type;

static_assert(MaxJsonDepth == simdjson::DEFAULT_MAX_DEPTH, "the bound is the depth simdjson's parser reads");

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

/* A block's entry, its source read aside unless the scan has read it. */
json convertBlock(simdjson::dom::object block, SourceSteps& steps, bool scanned) {
  json object = json::object();
  for (auto [key, value] : block) {
    std::string name(key);
    if (name == "source" && !scanned) readSource(value, steps);
    object[name] = name == "source" ? json(nullptr) : convert(value);
  }
  return object;
}

/* The sources a scan read, by the block's index; none when the document's were not scanned. */
using ScannedSources = std::vector<SourceSteps>*;

json convertBlocks(simdjson::dom::array list, std::vector<SourceSteps>& sources, ScannedSources scanned) {
  json blocks = json::array();
  sources.assign(list.size(), SourceSteps());
  if (scanned != nullptr)
    for (size_t index = 0; index < std::min(list.size(), scanned->size()); ++index) sources[index] = std::move((*scanned)[index]);
  size_t index = 0;
  for (element entry : list) {
    simdjson::dom::object block;
    blocks.push_back(entry.get_object().get(block) ? convert(entry) : convertBlock(block, sources[index], scanned != nullptr));
    ++index;
  }
  return blocks;
}

/* The document's top object, its blocks' sources read aside. */
json convertModel(simdjson::dom::object model, std::vector<SourceSteps>& sources, ScannedSources scanned) {
  json object = json::object();
  for (auto [key, value] : model) {
    std::string name(key);
    simdjson::dom::array blocks;
    bool isBlockList = name == "blocks" && !value.get_array().get(blocks);
    object[name] = isBlockList ? convertBlocks(blocks, sources, scanned) : convert(value); /* a repeated key: the last counts */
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

bool parseWithSimdjson(const std::string& text, ModelDocument& document, ScannedSources scanned = nullptr) {
  simdjson::dom::parser parser;
  element root;
  if (parser.parse(text).get(root)) return false;
  simdjson::dom::object model;
  document.sources.clear();
  document.tree = root.get_object().get(model) ? convert(root) : convertModel(model, document.sources, scanned);
  return true;
}

/* Where the text first nests an array or object deeper than MaxJsonDepth: the byte after
 * that bracket; npos when it never does. Brackets inside strings do not count. */
size_t tooDeepAt(const std::string& text) {
  size_t depth = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    char c = text[at];
    if (c == '"') {
      while (++at < text.size() && text[at] != '"')
        if (text[at] == '\\') ++at; /* an escaped character, a quote too */
    } else if ((c == '[' || c == '{') && ++depth > MaxJsonDepth) {
      return at + 1;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string::npos;
}

/* True when no array or object of the text lies deeper than MaxJsonDepth: any text the
 * parser reads is exactly as deep as this counts. */
bool isNestedWithinBound(const std::string& text) { return tooDeepAt(text) == std::string::npos; }

/* What nlohmann's parser tells of a text, read as events (no recursion, whatever the
 * nesting): where it refuses it and why. It keeps nothing of the values. */
struct JsonErrorFinder {
  size_t position = 0; /* the byte after the one refused */
  std::string why;
  bool found = false;
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::number_integer_t) { return true; }
  bool number_unsigned(json::number_unsigned_t) { return true; }
  bool number_float(json::number_float_t, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(json::binary_t&) { return true; }
  bool key(std::string&) { return true; }
  bool start_object(size_t) { return true; }
  bool start_array(size_t) { return true; }
  bool end_object() { return true; }
  bool end_array() { return true; }
  bool parse_error(size_t at, const std::string&, const nlohmann::detail::exception& error) {
    position = at;
    /* what is wrong, without nlohmann's name of the exception and its own place */
    why = error.what();
    if (why.rfind("[json.exception.", 0) == 0 && why.find("] ") != std::string::npos) why = why.substr(why.find("] ") + 2);
    if (why.rfind("parse error at line ", 0) == 0 && why.find(": ") != std::string::npos) why = why.substr(why.find(": ") + 2);
    found = true;
    return false;
  }
};


} // namespace

std::string LocateJsonError(const std::string& text) {
  JsonErrorFinder finder;
  size_t position = text.size();
  std::string why = "not valid JSON";
  if (size_t deep = tooDeepAt(text); deep != std::string::npos) {
    position = deep;
    why = "nested deeper than " + std::to_string(MaxJsonDepth) + " arrays and objects";
  } else if (!json::sax_parse(text, &finder) && finder.found) {
    position = finder.position;
    why = finder.why;
  }
  position = std::min(std::max<size_t>(position, 1), std::max<size_t>(text.size(), 1));
  size_t line = 1, lineStart = 0;
  for (size_t at = 0; at + 1 < position && at < text.size(); ++at)
    if (text[at] == '\n') ++line, lineStart = at + 1;
  return std::to_string(line) + ":" + std::to_string(position - lineStart) + ": not valid JSON: " + why;
}

json ParseJsonText(const std::string& text) {
  return isNestedWithinBound(text) ? json::parse(text, nullptr, false) : json(json::value_t::discarded);
}

bool ParseModelDocument(const std::string& text, ModelDocument& document) {
  ScannedText scanned;
  return (ScanModelText(text, scanned) == ScanOutcome::Cut && ParseScannedDocument(scanned, document)) ||
         ParseWholeModelDocument(text, document);
}

bool ParseScannedDocument(ScannedText& scanned, ModelDocument& document) {
  return parseWithSimdjson(scanned.rest, document, &scanned.sources);
}

bool ParseWholeModelDocument(const std::string& text, ModelDocument& document) {
  if (parseWithSimdjson(text, document)) return true;
  /* JSON that simdjson refuses and nlohmann's parser reads (integers past 64 bits, a byte-order
   * mark) is read by the latter and then once more in the plain form it writes */
  json tree = ParseJsonText(text);
  return !tree.is_discarded() && parseWithSimdjson(tree.dump(), document);
}

void ReadSourceSteps(const std::string& text, SourceSteps& steps) {
  simdjson::dom::parser parser;
  element entry;
  steps = SourceSteps();
  if (parser.parse(text).get(entry)) failSource(steps, "a source is a non-empty list of values or of vectors");
  else readSource(entry, steps);
}

static bool isSameSource(const SourceSteps& first, const SourceSteps& second) {
  size_t bytes = first.values.size() * sizeof(double);
  return first.width == second.width && first.error == second.error && first.values.size() == second.values.size() &&
         (bytes == 0 || std::memcmp(first.values.data(), second.values.data(), bytes) == 0);
}

bool IsSameModelDocument(const ModelDocument& first, const ModelDocument& second) {
  if (first.tree != second.tree || first.sources.size() != second.sources.size()) return false;
  for (size_t i = 0; i < first.sources.size(); ++i)
    if (!isSameSource(first.sources[i], second.sources[i])) return false;
  return true;
}
