/* trapeze tune: what a tuning varies. */
#include "TuneSpace.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "ModelFile.h"
#include "NearestNames.h"

namespace {

/* A place in a list, counted from 1; 0 when the key is not one. */
size_t placeOf(const std::string& key, size_t size) {
  // The whole key must be a number within the list: for 3 elements "2" gives 2, while "0", "4",
  // "-1" and "2x" give 0. As places count from 1, 0 is free to mean none.
  size_t place = 0;
  auto [end, status] = std::from_chars(key.data(), key.data() + key.size(), place);
  return status == std::errc() && end == key.data() + key.size() && place >= 1 && place <= size ? place : 0;
}

/* The value at `path` under `value`; null when the path leads nowhere. */
const JsonValue* valueAt(const JsonValue& value, const std::vector<std::string>& path, size_t from = 0) {
  // `from` counts the keys already followed; once all are used, the value reached is the answer.
  if (from == path.size()) return &value;
  // A key is tried as a member's name first and as a place in a list only after that.
  if (const JsonValue* member = value.find(path[from]); member != nullptr) return valueAt(*member, path, from + 1);
  if (value.isList())
    if (size_t place = placeOf(path[from], value.items.size()); place > 0) return valueAt(value.items[place - 1], path, from + 1);
  return nullptr;
}

/* An object's members in the order of the text. */
std::vector<const JsonMember*> membersInTextOrder(const JsonValue& object) {
  // The pointers lead into `object`, so the result must not outlive it.
  std::vector<const JsonMember*> members;
  for (const JsonMember& member : object.members) members.push_back(&member);
  std::sort(members.begin(), members.end(), [](const JsonMember* a, const JsonMember* b) { return a->value.begin < b->value.begin; });
  return members;
}

/* A block name as a path writes it: quoted when it holds a '.', '-' or ':'. */
std::string writtenName(const std::string& name) {
  // splitName takes the quotes off again, so a name listed in a message can be typed back as it
  // is: my-valve is listed as "my-valve", quotes included.
  return name.find_first_of(".-:") == std::string::npos ? name : "\"" + name + "\"";
}

/* Every numeric value under `value`, its path appended to `prefix`. Lists of lists and
 * objects are walked to a fixed depth: a model's fields are never deep. */
void collectNumbers(const JsonValue& value, const std::string& prefix, int depth, std::vector<std::string>& names) {
  // The number is noted before the depth is tested, so a number at the last level still counts.
  // Under a key "p", the list [1, [2, 3]] gives p.1, p.2.1 and p.2.2.
  if (value.isNumber()) names.push_back(prefix);
  if (depth == 0) return;
  for (const JsonMember* member : membersInTextOrder(value)) collectNumbers(member->value, prefix + "." + member->key, depth - 1, names);
  for (size_t i = 0; i < value.items.size(); ++i) collectNumbers(value.items[i], prefix + "." + std::to_string(i + 1), depth - 1, names);
}

/* Splits NAME into the block's name and the path under it; false when it is not written as one. */
bool splitName(const std::string& name, std::string& block, std::vector<std::string>& path) {
  size_t at = 0;
  if (name.rfind('"', 0) == 0) {
    size_t close = name.find('"', 1);
    if (close == std::string::npos) return false;
    block = name.substr(1, close - 1);
    at = close + 1;
    // After the closing quote only a '.' or the end may follow. Dots inside the quotes belong to
    // the block's name.
    if (at < name.size() && name[at] != '.') return false;
  } else {
    at = name.find('.');
    block = name.substr(0, at);
  }
  // `at` stands on the dot before the next key: "valve.saturation.2" gives the block valve and the
  // path saturation, 2. Without a dot the loop is skipped and the empty path is refused below.
  while (at != std::string::npos && at < name.size()) {
    size_t next = name.find('.', at + 1);
    path.push_back(name.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  // An empty key, as in "a..b" or "a.", is refused. Callers may therefore read path[0] after a
  // true result.
  return !block.empty() && !path.empty() && std::find(path.begin(), path.end(), "") == path.end();
}

bool readBound(const std::string& text, double& value) {
  // from_chars also reads "inf" and "nan", hence the test for a finite value. It takes no leading
  // space or '+', and anything left after the number makes the bound invalid.
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return status == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

} // namespace

std::vector<std::string> NumericFieldNames(const JsonValue& model) {
  std::vector<std::string> names;
  const JsonValue* blocks = model.find("blocks");
  if (blocks == nullptr || !blocks->isList()) return names;
  for (const JsonValue& block : blocks->items) {
    const JsonValue* name = block.find("name");
    // A block without a text for its name cannot be addressed by a path, so its numbers are not
    // offered.
    if (name == nullptr || !name->isText()) continue;
    for (const JsonMember* member : membersInTextOrder(block))
      if (member->key != "name") collectNumbers(member->value, writtenName(name->text) + "." + member->key, 3, names);
  }
  return names;
}

bool ReadVariedField(const JsonValue& model, const std::string& text, VariedField& field, std::string& error) {
  // The last '=' is sought first and the ':' only after it, so a quoted block name may hold a ':'
  // itself: "a:b".gain=1:5 splits into the name "a:b".gain and the range 1 to 5.
  size_t equals = text.rfind('=');
  size_t colon = equals == std::string::npos ? std::string::npos : text.find(':', equals);
  if (equals == std::string::npos || colon == std::string::npos)
    return error = "--vary takes NAME=LOW:HIGH, not " + text, false;
  field.name = text.substr(0, equals);
  // Equal bounds are refused too, as they leave nothing to search.
  if (!readBound(text.substr(equals + 1, colon - equals - 1), field.low) || !readBound(text.substr(colon + 1), field.high) ||
      !(field.low < field.high))
    return error = "--vary " + text + ": LOW and HIGH are finite numbers, LOW below HIGH", false;
  // splitName fills the field's block and path before they are used here, so `field` is partly
  // written even when the result is false.
  const JsonValue* block = splitName(field.name, field.block, field.path) ? FindBlockEntry(model, field.block) : nullptr;
  const JsonValue* value = block != nullptr && field.path[0] != "name" ? valueAt(*block, field.path) : nullptr;
  if (value == nullptr || !value->isNumber()) {
    // The nearest names are offered when there are any; otherwise the message lists all the
    // numeric fields.
    std::vector<std::string> names = NumericFieldNames(model);
    std::string nearest = DidYouMean(field.name, names);
    if (!nearest.empty()) return error = "--vary " + field.name + ": no numeric field of that name" + nearest, false;
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return error = "--vary " + field.name + ": no numeric field of that name; the model's are " + (list.empty() ? "none" : list), false;
  }
  field.start = value->number;
  field.begin = value->begin;
  field.end = value->end;
  // This is the wider range that an override replaces. For controller.parameters.8, begin and end
  // enclose the eighth number, and fieldBegin and fieldEnd the whole parameters list. For a plain
  // number such as scale.gain the two ranges are the same.
  const JsonValue* under = block->find(field.path[0]);
  field.fieldBegin = under->begin;
  field.fieldEnd = under->end;
  return true;
}

// The JSON library writes enough digits for the same double to be read back, and 3 as 3.0. It
// writes a value that is not finite as null, so callers must pass finite ones.
std::string NumberText(double value) { return nlohmann::json(value).dump(); }

std::vector<TextSplice> VariedFieldSplices(const std::vector<VariedField>& fields, const std::vector<double>& values) {
  std::vector<TextSplice> splices;
  // values[i] belongs to fields[i], so `values` needs at least as many entries. The offsets count
  // bytes in the model's unchanged text and do not fit a text already spliced.
  for (size_t i = 0; i < fields.size(); ++i) splices.push_back({fields[i].begin, fields[i].end, NumberText(values[i])});
  return splices;
}
