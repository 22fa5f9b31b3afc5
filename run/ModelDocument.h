/* trapeze run library: the JSON text of a model file, read once, by simdjson's On-Demand
 * parser, into a document that keeps where each value stands in the text: for messages that
 * name a line and column, and for writers that change one value and keep every other byte.
 * A block's source, the bulk of a large model, is read flat as the parser meets it, into a
 * table of steps beside the document. */
#pragma once
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

/* A source's steps as its entry gave them, one vector after another. */
struct SourceSteps {
  int width = 0;              /* elements of each step */
  std::vector<double> values; /* step after step, `width` each */
  std::string error;          /* why the entry is not a list of steps; empty when it is */
};

/* What a value is. A whole number is Signed when written with a minus sign, Unsigned when
 * without, and Real when it does not fit 64 bits or has a fraction or an exponent. */
enum class JsonKind : unsigned char { Null, Boolean, Signed, Unsigned, Real, Text, List, Object, Steps };

struct JsonMember;

struct JsonValue {
  JsonKind kind = JsonKind::Null;
  bool truth = false;               /* a Boolean's value */
  int64_t integer = 0;              /* a Signed number's value */
  uint64_t whole = 0;               /* an Unsigned number's value */
  double number = 0.0;              /* any number's value, as a double */
  std::string text;                 /* a Text's value */
  std::vector<JsonValue> items;     /* a List's values */
  std::vector<JsonMember> members;  /* an Object's, sorted by key, each key once: the last written counts */
  size_t steps = 0;                 /* a Steps value: its index in the document's sources */
  size_t begin = 0, end = 0;        /* the bytes of the text it spans, [begin, end) */

  bool isNumber() const { return kind == JsonKind::Signed || kind == JsonKind::Unsigned || kind == JsonKind::Real; }
  bool isWhole() const { return kind == JsonKind::Signed || kind == JsonKind::Unsigned; }
  bool isText() const { return kind == JsonKind::Text; }
  bool isList() const { return kind == JsonKind::List; }
  bool isObject() const { return kind == JsonKind::Object; }
  /* The member named `key` of an object; null when there is none or this is no object. */
  const JsonValue* find(std::string_view key) const;
  JsonValue* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

struct ModelDocument {
  JsonValue root;
  std::vector<SourceSteps> sources; /* by a Steps value's index */
};

/* The deepest nesting of arrays and objects a model's JSON may have, the top value counting as
 * 1: as deep as simdjson's parser reads, and shallow enough that every reader of a document
 * may recurse through it. */
constexpr size_t MaxJsonDepth = 1024;

/* Reads a JSON text, a UTF-8 byte-order mark before it allowed. A member "source" of an object
 * within the top object (a block's entry in a model, a block's fields in overrides) is read
 * flat, as a Steps value. False with `error` "LINE:COLUMN: not valid JSON: WHY" when the text
 * is not JSON or nests deeper than MaxJsonDepth. The sources of a model's blocks are read by
 * the scan of the text, and the rest by the parser; a text the scan leaves to the parser is
 * read whole. */
bool ReadModelDocument(const std::string& text, ModelDocument& document, std::string& error);

/* Reads what a scan left of a text, taking the sources it cut, each value in its place in the
 * text; false when the parser refuses it (the whole text is then to be read). */
struct ScannedText;
bool ReadScannedDocument(ScannedText& scanned, ModelDocument& document);

/* Reads a text without the scan, in place when its buffer holds JsonPaddingBytes past its
 * end (as ReadRegularFile leaves it): what the scan's reading must equal. */
bool ReadWholeModelDocument(const std::string& text, ModelDocument& document, std::string& error);
extern const size_t JsonPaddingBytes;

/* Reads a JSON text as ReadModelDocument does, but every source as the values of its list:
 * for a reader that addresses each of them. */
bool ReadJsonDocument(const std::string& text, ModelDocument& document, std::string& error);

/* A change of a text: its bytes [begin, end) written anew. */
struct TextSplice {
  size_t begin = 0, end = 0;
  std::string text;
};

/* The bytes [from, to) of a text with the splices that lie within them made; of two splices
 * of the same bytes the later counts, and splices never overlap otherwise. */
std::string SplicedText(const std::string& text, size_t from, size_t to, std::vector<TextSplice> splices);

/* True when two documents hold the same values in the same places and the same sources, bit
 * for bit. */
bool IsSameModelDocument(const ModelDocument& first, const ModelDocument& second);

/* Where and why a text that the parser refuses is not JSON: "LINE:COLUMN: not valid JSON: WHY",
 * lines and columns counted from 1, a column in bytes; nesting past MaxJsonDepth said so at
 * the bracket that goes too deep. */
std::string LocateJsonError(const std::string& text);

/* Parses a JSON text with nlohmann's parser, for what keeps no place of its values (a request's
 * body); discarded when it is not JSON or nests deeper than MaxJsonDepth, which is refused
 * before the parser builds anything. */
nlohmann::json ParseJsonText(const std::string& text);

/* The line and column, from 1, of a byte of a text: "LINE:COLUMN". */
std::string TextPlace(const std::string& text, size_t offset);
