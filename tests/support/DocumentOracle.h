// What nlohmann's parser makes of a text, as the model document must make of it: the same texts
// read, the same values of the same types, every value's bytes in the text parsing alone to that
// value, and each source's steps as its list gives them; but a text holding a NUL, whose end
// nlohmann's parser finds there, is refused. For the tests and the fuzzers.
#pragma once
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "ModelDocument.h"

namespace oracle {

inline bool sameBits(double first, double second) { return std::memcmp(&first, &second, sizeof(double)) == 0; }

/* The steps of a source as its list gives them, read by the rules of a source. */
inline SourceSteps stepsOf(const nlohmann::json& list) {
  SourceSteps steps;
  auto refuse = [&steps](const char* why) {
    steps.error = why;
    steps.values.clear();
    return steps;
  };
  if (!list.is_array() || list.empty()) return refuse("a source is a non-empty list of values or of vectors");
  steps.width = list[0].is_array() ? int(list[0].size()) : 1;
  for (const nlohmann::json& step : list) {
    if (step.is_number()) {
      steps.values.push_back(step.get<double>());
      if (steps.width != 1) return refuse("every step of a source has the same width");
      continue;
    }
    if (!step.is_array() || step.empty()) return refuse("a source step is a number or a list of numbers");
    for (const nlohmann::json& number : step) {
      if (!number.is_number()) return refuse("a source step is a number or a list of numbers");
      steps.values.push_back(number.get<double>());
    }
    if (step.size() != size_t(steps.width)) return refuse("every step of a source has the same width");
  }
  return steps;
}

inline std::string differs(const std::string& where, const std::string& what) { return where + ": " + what; }

inline std::string valueDifference(const std::string& text, const ModelDocument& document, const JsonValue& value,
                                   const nlohmann::json& expected, const std::string& where) {
  if (value.begin >= value.end || value.end > text.size()) return differs(where, "no bytes of the text");
  nlohmann::json alone = nlohmann::json::parse(text.substr(value.begin, value.end - value.begin), nullptr, false);
  if (alone.is_discarded() || alone != expected) return differs(where, "its bytes are not its value");
  switch (value.kind) {
    case JsonKind::Null: return expected.is_null() ? "" : differs(where, "not null");
    case JsonKind::Boolean: return expected.is_boolean() && expected.get<bool>() == value.truth ? "" : differs(where, "boolean");
    case JsonKind::Signed:
      return expected.is_number_integer() && !expected.is_number_unsigned() && expected.get<int64_t>() == value.integer &&
                     sameBits(value.number, double(value.integer))
                 ? ""
                 : differs(where, "signed");
    case JsonKind::Unsigned:
      return expected.is_number_unsigned() && expected.get<uint64_t>() == value.whole ? "" : differs(where, "unsigned");
    case JsonKind::Real:
      return expected.is_number_float() && sameBits(expected.get<double>(), value.number) ? "" : differs(where, "real");
    case JsonKind::Text: return expected.is_string() && expected.get<std::string>() == value.text ? "" : differs(where, "text");
    case JsonKind::Steps: {
      SourceSteps steps = stepsOf(expected);
      const SourceSteps& read = document.sources[value.steps];
      bool same = steps.width == read.width || !steps.error.empty();
      for (size_t k = 0; same && k < steps.values.size(); ++k) same = sameBits(steps.values[k], read.values[k]);
      return same && steps.error == read.error && steps.values.size() == read.values.size() ? "" : differs(where, "steps");
    }
    case JsonKind::List: {
      if (!expected.is_array() || expected.size() != value.items.size()) return differs(where, "list");
      for (size_t k = 0; k < value.items.size(); ++k)
        if (std::string d = valueDifference(text, document, value.items[k], expected[k], where + "[" + std::to_string(k) + "]");
            !d.empty())
          return d;
      return "";
    }
    case JsonKind::Object: {
      if (!expected.is_object() || expected.size() != value.members.size()) return differs(where, "object");
      size_t k = 0;
      for (auto& [key, member] : expected.items()) {
        if (value.members[k].key != key) return differs(where, "key " + key);
        if (std::string d = valueDifference(text, document, value.members[k].value, member, where + "." + key); !d.empty()) return d;
        ++k;
      }
      return "";
    }
  }
  return differs(where, "kind");
}

/* Empty when the whole reading of `text` is what nlohmann's parser makes of it; else where and how they differ. */
inline std::string DocumentDifference(const std::string& text) {
  ModelDocument document;
  std::string error;
  bool read = ReadWholeModelDocument(text, document, error);
  nlohmann::json expected = ParseJsonText(text);
  /* nlohmann's parser ends a text at a NUL, where the document refuses it: a NUL is no JSON */
  if (text.find('\0') != std::string::npos) return read ? "read a text holding a NUL" : "";
  if (read != !expected.is_discarded()) return read ? "read a text nlohmann's parser refuses" : "refused: " + error;
  return read ? valueDifference(text, document, document.root, expected, "document") : "";
}

} // namespace oracle
