/* trapeze run library: the JSON text of a model file. The On-Demand parser walks the text once,
 * in order; every value it passes is read whole into the document (or, for a source, into its
 * table of steps), so that the parser checks every byte: a text it reads is JSON, and the
 * document holds what nlohmann's parser would make of it, each value with the place it has
 * in the text. A text it refuses is diagnosed by nlohmann's parser, which says where and why
 * in the words the model's messages have always had. */
#include "ModelDocument.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fast_float/fast_float.h>
#include <nlohmann/json.hpp>

#include "SourceScan.h"

namespace od = simdjson::ondemand;

static_assert(MaxJsonDepth == simdjson::DEFAULT_MAX_DEPTH, "the bound is the depth simdjson's tree parser reads");

const size_t JsonPaddingBytes = simdjson::SIMDJSON_PADDING;

const JsonValue* JsonValue::find(std::string_view key) const {
  auto at = std::lower_bound(members.begin(), members.end(), key,
                             [](const JsonMember& member, std::string_view name) { return member.key < name; });
  return at != members.end() && at->key == key ? &at->value : nullptr;
}

JsonValue* JsonValue::find(std::string_view key) {
  return const_cast<JsonValue*>(static_cast<const JsonValue&>(*this).find(key));
}

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/* A walk of one text, or of what a scan left of it: where it stands, and where the source
 * tables go. Places are those of the text the scan read, each cut source's `null` standing for
 * the bytes it cut. */
struct Walk {
  od::document& document;
  const char* text;
  size_t size;
  std::vector<SourceSteps>& sources;
  std::vector<SourceCut>* cuts = nullptr; /* the scan's, in the order of the text; none for a whole text */
  std::vector<size_t> shifts;             /* the bytes cut before each cut's `null`, and after the last */
  size_t depth = 0;                       /* of the arrays and objects being read */
  bool flatSources = true;                /* a block's source read as steps, not as values */

  Walk(od::document& parsed, const std::string& read, std::vector<SourceSteps>& tables, std::vector<SourceCut>* scanned)
      : document(parsed), text(read.data()), size(read.size()), sources(tables), cuts(scanned), shifts(1, 0) {
    for (size_t k = 0; cuts != nullptr && k < cuts->size(); ++k)
      shifts.push_back(shifts.back() + ((*cuts)[k].end - (*cuts)[k].begin) - 4);
  }

  /* The number of the scan's cuts whose `null` stands before byte `offset` of what the walk reads. */
  size_t cutsBefore(size_t offset) const {
    auto after = std::lower_bound(cuts->begin(), cuts->end(), offset,
                                  [](const SourceCut& cut, size_t at) { return cut.restAt < at; });
    return size_t(after - cuts->begin());
  }

  /* The text's place of a byte of what the walk reads. */
  size_t placeOf(size_t offset) const { return cuts == nullptr ? offset : offset + shifts[cutsBefore(offset)]; }
  size_t offsetOf(const char* at) const { return placeOf(size_t(at - text)); }

  /* The scan's source whose `null` stands at `at`; none when the scan cut none there. */
  SourceCut* cutAt(const char* at) const {
    size_t offset = size_t(at - text), next = cuts == nullptr ? 0 : cutsBefore(offset);
    return cuts != nullptr && next < cuts->size() && (*cuts)[next].restAt == offset ? &(*cuts)[next] : nullptr;
  }

  /* Where the value just read ends: before the blanks ahead of the next token, or of the end. */
  size_t endOfRead() {
    const char* next = nullptr;
    size_t end = document.current_location().get(next) ? size : size_t(next - text);
    while (end > 0 && isBlank(text[end - 1])) --end;
    return placeOf(end);
  }
};

template <class Value> bool readValue(Walk& walk, Value& value, JsonValue& out, int objectDepth);

/* An array or object being read, one deeper than what holds it; past MaxJsonDepth the text is
 * refused, as it nests deeper than every reader of a document may recurse. */
struct Nesting {
  Walk& walk;
  explicit Nesting(Walk& within) : walk(within) { ++walk.depth; }
  ~Nesting() { --walk.depth; }
  bool tooDeep() const { return walk.depth > MaxJsonDepth; }
};

/* True when a number that fast_float read whole is one that JSON writes, -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?:
 * fast_float also reads "inf", "nan", ".5", "01" and "1.". */
bool isJsonNumber(std::string_view token) {
  size_t first = token[0] == '-' ? 1 : 0;
  auto isDigit = [&token](size_t at) { return at < token.size() && token[at] >= '0' && token[at] <= '9'; };
  if (!isDigit(first) || (token[first] == '0' && isDigit(first + 1))) return false;
  size_t dot = token.find('.', first);
  return dot == std::string_view::npos || isDigit(dot + 1);
}

/* A number read from its token, as nlohmann's parser types it: whole with a minus sign and
 * within int64 Signed, whole without one and within uint64 Unsigned, anything else a double,
 * correctly rounded. The parser leaves a number's token unchecked until it is read, and its
 * own readings are not those of nlohmann's parser for every token (a mantissa of a hundred
 * digits, an exponent of twenty, a negative integer of twenty digits): the token is checked
 * here as JSON and read by std::from_chars and fast_float. One beyond the range of a double
 * is no number a model may hold, as nlohmann's parser refuses it. */
struct NumberToken {
  JsonKind kind = JsonKind::Real;
  int64_t integer = 0;
  uint64_t whole = 0;
  double number = 0.0;
};

bool readNumberToken(std::string_view& token, NumberToken& read) {
  while (!token.empty() && isBlank(token.back())) token.remove_suffix(1);
  const char* end = token.data() + token.size();
  if (token.empty() || fast_float::from_chars(token.data(), end, read.number).ptr != end || !isJsonNumber(token) ||
      !std::isfinite(read.number))
    return false;
  if (token.find_first_of(".eE") != std::string_view::npos) return true;
  if (token[0] == '-' && std::from_chars(token.data(), end, read.integer).ec == std::errc()) {
    read.kind = JsonKind::Signed;
    read.number = double(read.integer); /* so -0 is 0 */
  } else if (token[0] != '-' && std::from_chars(token.data(), end, read.whole).ec == std::errc()) {
    read.kind = JsonKind::Unsigned;
    read.number = double(read.whole);
  }
  return true;
}

/* A number, read from its token; the parser passes over it when the walk goes on. */
template <class Value> bool readNumber(Walk& walk, Value& value, const char* at, JsonValue& out) {
  NumberToken read;
  std::string_view token = value.raw_json_token();
  if (!readNumberToken(token, read)) return false;
  out.end = walk.offsetOf(at + token.size());
  out.kind = read.kind;
  out.integer = read.integer;
  out.whole = read.whole;
  out.number = read.number;
  return true;
}

template <class Value> bool readList(Walk& walk, Value& value, JsonValue& out, int objectDepth) {
  Nesting nesting(walk);
  od::array list;
  if (nesting.tooDeep() || value.get_array().get(list)) return false;
  out.kind = JsonKind::List;
  for (auto element : list) {
    od::value item;
    if (std::move(element).get(item)) return false;
    out.items.emplace_back();
    if (!readValue(walk, item, out.items.back(), objectDepth)) return false;
  }
  return true;
}

/* The object depth of a block's entry, whose "source" is read flat, and of what lies within a source. */
constexpr int BlockDepth = 2, WithinSource = 3;

/* Reads, to check it, each value from `at` to `end` of a list the walk no longer reads as steps. */
bool readRemaining(Walk& walk, od::array_iterator& at, od::array_iterator end) {
  for (JsonValue ignored; at != end; ++at, ignored = JsonValue()) {
    od::value item;
    if ((*at).get(item) || !readValue(walk, item, ignored, WithinSource)) return false;
  }
  return true;
}

/* A number of a source's step, read as every other number is. */
bool readStepNumber(od::value& value, double& number) {
  NumberToken read;
  std::string_view token = value.raw_json_token();
  if (!readNumberToken(token, read)) return false;
  number = read.number;
  return true;
}

enum class StepRead { Read, Refused, NotJson };

/* A step refused with `why`: the value it refuses read to be checked, and the rest of its list after it. */
StepRead refuse(Walk& walk, SourceSteps& steps, const char* why, od::value* value = nullptr,
                od::array_iterator* at = nullptr, od::array_iterator end = {}) {
  steps.error = why;
  steps.values.clear();
  JsonValue ignored;
  if (value != nullptr && !readValue(walk, *value, ignored, WithinSource)) return StepRead::NotJson;
  if (at != nullptr && !(++*at, readRemaining(walk, *at, end))) return StepRead::NotJson;
  return StepRead::Refused;
}

/* Appends a step, a number or a non-empty list of numbers, of the source's width (the first
 * step sets it). */
StepRead readStep(Walk& walk, od::value step, SourceSteps& steps, bool first) {
  const char* const sameWidth = "every step of a source has the same width";
  const char* const numbers = "a source step is a number or a list of numbers";
  od::json_type type;
  if (step.type().get(type)) return StepRead::NotJson;
  double number = 0.0;
  if (type == od::json_type::number) {
    if (!readStepNumber(step, number)) return StepRead::NotJson;
    steps.values.push_back(number);
    if (first) steps.width = 1;
    return steps.width == 1 ? StepRead::Read : refuse(walk, steps, sameWidth);
  }
  od::array vector;
  od::array_iterator at, end;
  if (type != od::json_type::array) return refuse(walk, steps, numbers, &step);
  Nesting nesting(walk);
  if (nesting.tooDeep() || step.get_array().get(vector) || vector.begin().get(at) || vector.end().get(end)) return StepRead::NotJson;
  size_t width = 0;
  for (; at != end; ++at, ++width) {
    od::value item;
    if ((*at).get(item) || item.type().get(type)) return StepRead::NotJson;
    if (type != od::json_type::number) return refuse(walk, steps, numbers, &item, &at, end);
    if (!readStepNumber(item, number)) return StepRead::NotJson;
    steps.values.push_back(number);
  }
  if (width == 0) return refuse(walk, steps, numbers);
  if (first) steps.width = int(width);
  return width == size_t(steps.width) ? StepRead::Read : refuse(walk, steps, sameWidth);
}

/* A block's source read flat into a table of its own; the value in the document a Steps one.
 * A source the table refuses is still read through, so that the text is checked whole. */
bool readSource(Walk& walk, od::value& value, JsonValue& out) {
  const char* start = nullptr;
  od::json_type type;
  if (value.current_location().get(start) || value.type().get(type)) return false;
  out.kind = JsonKind::Steps;
  out.begin = walk.offsetOf(start);
  out.steps = walk.sources.size();
  SourceSteps& steps = walk.sources.emplace_back();
  if (SourceCut* cut = walk.cutAt(start); cut != nullptr) {
    bool isNull = false;
    steps = std::move(cut->steps);
    out.begin = cut->begin;
    out.end = cut->end;
    return !value.is_null().get(isNull) && isNull;
  }
  const char* const notList = "a source is a non-empty list of values or of vectors";
  if (type != od::json_type::array) {
    JsonValue read;
    refuse(walk, steps, notList);
    bool checked = readValue(walk, value, read, WithinSource);
    out.end = read.end;
    return checked;
  }
  Nesting nesting(walk);
  od::array list;
  od::array_iterator at, end;
  if (nesting.tooDeep() || value.get_array().get(list) || list.begin().get(at) || list.end().get(end)) return false;
  if (at == end) refuse(walk, steps, notList);
  for (bool first = true; at != end; ++at, first = false) {
    od::value step;
    StepRead outcome = (*at).get(step) ? StepRead::NotJson : readStep(walk, step, steps, first);
    if (outcome == StepRead::NotJson) return false;
    if (outcome == StepRead::Refused && !(++at, readRemaining(walk, at, end))) return false;
    if (outcome == StepRead::Refused) break;
  }
  out.end = walk.endOfRead();
  return true;
}

/* An object's members, sorted by key with the last of each key kept, as nlohmann's object has them. */
void settleMembers(std::vector<JsonMember>& members) {
  std::stable_sort(members.begin(), members.end(), [](const JsonMember& a, const JsonMember& b) { return a.key < b.key; });
  auto kept = members.begin();
  for (auto at = members.begin(); at != members.end(); ++at) {
    if (std::next(at) != members.end() && std::next(at)->key == at->key) continue;
    if (kept != at) *kept = std::move(*at);
    ++kept;
  }
  members.erase(kept, members.end());
}

template <class Value> bool readObject(Walk& walk, Value& value, JsonValue& out, int objectDepth) {
  Nesting nesting(walk);
  od::object object;
  if (nesting.tooDeep() || value.get_object().get(object)) return false;
  out.kind = JsonKind::Object;
  for (auto element : object) {
    od::field field;
    std::string_view key;
    if (std::move(element).get(field) || field.unescaped_key().get(key)) return false;
    JsonMember& member = out.members.emplace_back();
    member.key = key;
    od::value item = field.value();
    bool read = walk.flatSources && objectDepth == BlockDepth && key == "source" ? readSource(walk, item, member.value)
                                                            : readValue(walk, item, member.value, objectDepth + 1);
    if (!read) return false;
  }
  settleMembers(out.members);
  return true;
}

/* Reads any value, its place included. `objectDepth` counts the objects it lies within. */
template <class Value> bool readValue(Walk& walk, Value& value, JsonValue& out, int objectDepth) {
  const char* at = nullptr;
  od::json_type type;
  if (value.current_location().get(at) || value.type().get(type)) return false;
  out.begin = walk.offsetOf(at);
  bool read = false;
  switch (type) {
    case od::json_type::array: read = readList(walk, value, out, objectDepth); break;
    case od::json_type::object: read = readObject(walk, value, out, objectDepth); break;
    case od::json_type::number: return readNumber(walk, value, at, out);
    case od::json_type::string: {
      std::string_view text;
      read = !value.get_string().get(text);
      out.kind = JsonKind::Text;
      out.text = text;
      break;
    }
    case od::json_type::boolean:
      out.kind = JsonKind::Boolean;
      read = !value.get_bool().get(out.truth);
      break;
    case od::json_type::null: {
      bool isNull = false;
      read = !value.is_null().get(isNull) && isNull;
      break;
    }
  }
  out.end = walk.endOfRead();
  return read;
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

/* What nlohmann's parser tells of a text, read as events (no recursion, whatever the
 * nesting): where it refuses it and why. It keeps nothing of the values. */
struct JsonErrorFinder {
  size_t position = 0; /* the byte after the one refused */
  std::string why;
  bool found = false;
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(nlohmann::json::number_integer_t) { return true; }
  bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
  bool number_float(nlohmann::json::number_float_t, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(nlohmann::json::binary_t&) { return true; }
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

/* Reads a text, or what a scan left of it with the sources it cut: in place when its buffer
 * holds JsonPaddingBytes past its end, else from a copy that does. */
bool readDocument(const std::string& given, ModelDocument& document, std::vector<SourceCut>* cuts, bool flatSources = true) {
  std::string copy;
  bool roomy = given.capacity() >= given.size() + JsonPaddingBytes;
  if (!roomy) {
    copy.reserve(given.size() + JsonPaddingBytes);
    copy = given;
  }
  const std::string& text = roomy ? given : copy;
  size_t capacity = text.capacity();
  document = ModelDocument();
  size_t skipped = std::string_view(text).starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
  od::parser parser;
  od::document parsed;
  simdjson::padded_string_view view(text.data() + skipped, text.size() - skipped, capacity - skipped);
  /* the On-Demand parser counts the document as one level more than its top value: room for
   * MaxJsonDepth arrays and objects, which the walk never passes */
  if (parser.allocate(view.length(), MaxJsonDepth + 1) || parser.iterate(view).get(parsed)) return false;
  Walk walk(parsed, text, document.sources, cuts);
  walk.flatSources = flatSources;
  const char* after = nullptr;
  if (!readValue(walk, parsed, document.root, 1)) return false;
  /* nothing after the value: a number, which the parser passes over only when the walk goes
   * on, ends the text but for blanks */
  if (!document.root.isNumber()) return parsed.current_location().get(after) != simdjson::SUCCESS;
  size_t end = text.size();
  while (end > 0 && isBlank(text[end - 1])) --end;
  return walk.placeOf(end) == document.root.end;
}

} // namespace

bool ReadModelDocument(const std::string& text, ModelDocument& document, std::string& error) {
  ScannedText scanned;
  return (ScanModelText(text, scanned) == ScanOutcome::Cut && ReadScannedDocument(scanned, document)) ||
         ReadWholeModelDocument(text, document, error);
}

bool ReadScannedDocument(ScannedText& scanned, ModelDocument& document) { return readDocument(scanned.rest, document, &scanned.cuts); }

bool ReadWholeModelDocument(const std::string& text, ModelDocument& document, std::string& error) {
  if (readDocument(text, document, nullptr)) return true;
  error = LocateJsonError(text);
  return false;
}

static bool isSameSource(const SourceSteps& first, const SourceSteps& second) {
  size_t bytes = first.values.size() * sizeof(double);
  return first.width == second.width && first.error == second.error && first.values.size() == second.values.size() &&
         (bytes == 0 || std::memcmp(first.values.data(), second.values.data(), bytes) == 0);
}

static bool isSameValue(const JsonValue& first, const JsonValue& second) {
  bool same = first.kind == second.kind && first.begin == second.begin && first.end == second.end &&
              first.truth == second.truth && first.integer == second.integer && first.whole == second.whole &&
              std::memcmp(&first.number, &second.number, sizeof(double)) == 0 && first.text == second.text &&
              first.steps == second.steps && first.items.size() == second.items.size() &&
              first.members.size() == second.members.size();
  for (size_t k = 0; same && k < first.items.size(); ++k) same = isSameValue(first.items[k], second.items[k]);
  for (size_t k = 0; same && k < first.members.size(); ++k)
    same = first.members[k].key == second.members[k].key && isSameValue(first.members[k].value, second.members[k].value);
  return same;
}

bool IsSameModelDocument(const ModelDocument& first, const ModelDocument& second) {
  if (!isSameValue(first.root, second.root) || first.sources.size() != second.sources.size()) return false;
  for (size_t k = 0; k < first.sources.size(); ++k)
    if (!isSameSource(first.sources[k], second.sources[k])) return false;
  return true;
}

bool ReadJsonDocument(const std::string& text, ModelDocument& document, std::string& error) {
  if (readDocument(text, document, nullptr, false)) return true;
  error = LocateJsonError(text);
  return false;
}

std::string SplicedText(const std::string& text, size_t from, size_t to, std::vector<TextSplice> splices) {
  std::stable_sort(splices.begin(), splices.end(), [](const TextSplice& a, const TextSplice& b) { return a.begin < b.begin; });
  std::string spliced;
  size_t at = from;
  for (size_t k = 0; k < splices.size(); ++k) {
    const TextSplice& splice = splices[k];
    bool replaced = k + 1 < splices.size() && splices[k + 1].begin == splice.begin; /* a later one of the same bytes */
    if (replaced || splice.begin < at || splice.end > to) continue;
    spliced.append(text, at, splice.begin - at);
    spliced += splice.text;
    at = splice.end;
  }
  return spliced.append(text, at, to - at);
}

std::string TextPlace(const std::string& text, size_t offset) {
  size_t line = 1, lineStart = 0;
  for (size_t at = 0; at < offset && at < text.size(); ++at)
    if (text[at] == '\n') ++line, lineStart = at + 1;
  return std::to_string(line) + ":" + std::to_string(offset - lineStart + 1);
}

std::string LocateJsonError(const std::string& text) {
  JsonErrorFinder finder;
  size_t position = text.size();
  std::string why = "not valid JSON";
  if (size_t deep = tooDeepAt(text); deep != std::string::npos) {
    position = deep;
    why = "nested deeper than " + std::to_string(MaxJsonDepth) + " arrays and objects";
  } else if (!nlohmann::json::sax_parse(text, &finder) && finder.found) {
    position = finder.position;
    why = finder.why;
  } else if (size_t nul = text.find('\0'); nul != std::string::npos) {
    /* nlohmann's parser ends the text at its first NUL; what follows is no less the model's */
    position = nul + 1;
    why = "a NUL character outside a string";
  }
  position = std::min(std::max<size_t>(position, 1), std::max<size_t>(text.size(), 1));
  return TextPlace(text, position - 1) + ": not valid JSON: " + why;
}

nlohmann::json ParseJsonText(const std::string& text) {
  return tooDeepAt(text) == std::string::npos ? nlohmann::json::parse(text, nullptr, false)
                                              : nlohmann::json(nlohmann::json::value_t::discarded);
}
