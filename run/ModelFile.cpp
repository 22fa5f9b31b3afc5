/* trapeze host: the model file. */
#include "ModelFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>

#include "BlockDialogs.h"
#include "ModelDocument.h"
#include "NearestNames.h"
#include "SourceScan.h"
#include "standin.h"

namespace {

struct Failure {
  std::string& error;
  bool fail(const std::string& place, const std::string& what) {
    error = place + ": " + what;
    return false;
  }
};

bool readParameter(const JsonValue& value, mxArray*& parameter) {
  if (value.isText()) {
    parameter = mxCreateString(value.text.c_str());
    return true;
  }
  if (value.isNumber()) {
    parameter = mxCreateDoubleScalar(value.number);
    return true;
  }
  if (!value.isList()) return false;
  for (const JsonValue& element : value.items)
    if (!element.isNumber()) return false;
  parameter = mxCreateDoubleMatrix(1, value.items.size(), mxREAL);
  for (size_t i = 0; i < value.items.size(); ++i) mxGetPr(parameter)[i] = value.items[i].number;
  return true;
}

/* A refusal, the nearest names when there are some, then every name it could have been. */
std::string withChoices(const std::string& text, const std::string& nearest, const std::string& choices) {
  return text + (nearest.empty() ? "; it takes " : nearest + " It takes ") + choices;
}

/* The names a dialog's parameters go by, "a, b or c", for messages. */
std::string parameterNames(const BlockDialog& dialog) {
  std::string names;
  for (int k = 0; k < dialog.parameterCount; ++k)
    names += std::string(k == 0 ? "" : k + 1 == dialog.parameterCount ? " or " : ", ") + dialog.parameters[k].name;
  return names;
}

/* The names of a code's values and their numbers, "max (-1), algebraic-sum (-2) ...". */
std::string codeNames(const CodeList& codes) {
  std::string names;
  for (int k = 0; k < codes.count; ++k)
    names += std::string(k == 0 ? "" : ", ") + codes.codes[k].name + " (" + std::to_string(codes.codes[k].code) + ")";
  return names;
}

/* One named dialog value as the platform would pass it: a code's name as its number. */
bool readNamedValue(const DialogParameter& parameter, const JsonValue& value, JsonValue& given,
                    Failure& failure, const std::string& place) {
  const std::string where = place + ": parameter \"" + parameter.name + "\"";
  if (parameter.kind == ParameterClass::Text) {
    if (!value.isText()) return failure.fail(where, std::string("is a text: ") + parameter.meaning);
    given = value;
    return true;
  }
  if (value.isText()) {
    int code = 0;
    if (parameter.codes.count == 0)
      return failure.fail(where, std::string("is a number: ") + parameter.meaning);
    if (!FindCode(parameter.codes, value.text, &code)) {
      std::vector<std::string> names;
      for (int k = 0; k < parameter.codes.count; ++k) names.push_back(parameter.codes.codes[k].name);
      return failure.fail(where, withChoices("no code \"" + value.text + "\"", DidYouMean(value.text, names),
                                             codeNames(parameter.codes)));
    }
    given.kind = JsonKind::Real;
    given.number = code;
    return true;
  }
  if (!value.isNumber() && !value.isList()) return failure.fail(where, std::string("is a number: ") + parameter.meaning);
  given = value;
  return true;
}

/* Named dialog parameters, {"partitions": ..., "method": "centre-of-gravity", ...}, as the
 * list in the dialog's order; every parameter named once, codes by their names or numbers. */
bool orderNamedParameters(const std::string& block, const JsonValue& named, JsonValue& list, Failure& failure,
                          const std::string& place) {
  const BlockDialog* dialog = FindBlockDialog(block);
  if (dialog == nullptr)
    return failure.fail(place, "named parameters are those of a block of the set; '" + block + "' has no dialog of known names");
  std::vector<std::string> names;
  for (int k = 0; k < dialog->parameterCount; ++k) names.push_back(dialog->parameters[k].name);
  for (const JsonMember& member : named.members)
    if (FindParameter(*dialog, member.key) < 0)
      return failure.fail(place, withChoices("no parameter \"" + member.key + "\" in " + dialog->block + "'s dialog",
                                             DidYouMean(member.key, names), parameterNames(*dialog)));
  list.kind = JsonKind::List;
  for (int k = 0; k < dialog->parameterCount; ++k) {
    const DialogParameter& parameter = dialog->parameters[k];
    const JsonValue* value = named.find(parameter.name);
    if (value == nullptr)
      return failure.fail(place, std::string("parameter \"") + parameter.name + "\" is missing; " + dialog->block + " takes " +
                                     parameterNames(*dialog));
    JsonValue& given = list.items.emplace_back();
    if (!readNamedValue(parameter, *value, given, failure, place)) return false;
  }
  return true;
}

bool readParameters(const JsonValue& given, const std::string& block, std::vector<mxArray*>& parameters, Failure& failure,
                    const std::string& place) {
  JsonValue ordered;
  if (given.isObject() && !orderNamedParameters(block, given, ordered, failure, place)) return false;
  const JsonValue& list = given.isObject() ? ordered : given;
  if (!list.isList()) return failure.fail(place, "parameters are a list, or an object of the dialog's names");
  for (size_t i = 0; i < list.items.size(); ++i) {
    mxArray* parameter = nullptr;
    /* a char array's text ends at its first NUL: the block would read another name */
    if (list.items[i].isText() && list.items[i].text.find('\0') != std::string::npos)
      return failure.fail(place + ": parameter " + std::to_string(i + 1), "a text holds no NUL character");
    if (!readParameter(list.items[i], parameter))
      return failure.fail(place + ": parameter " + std::to_string(i + 1),
                          "a parameter is a string, a number or a list of numbers");
    parameters.push_back(parameter);
  }
  return true;
}

/* A source's steps, read flat with the document. */
bool takeSource(const JsonValue& source, std::vector<SourceSteps>& sources, BlockEntry& block, Failure& failure) {
  if (source.kind != JsonKind::Steps) return failure.fail(block.place, "a source is a non-empty list of values or of vectors");
  SourceSteps& steps = sources[source.steps];
  if (!steps.error.empty()) return failure.fail(block.place, steps.error);
  block.settings.steps = std::move(steps.values);
  block.settings.stepWidth = steps.width;
  return true;
}

/* The keys a block may have, for "did you mean". */
std::vector<std::string> blockKeys() {
  std::vector<std::string> keys = {"name", "sfunction", "parameters"};
  for (const BuiltinKind* kind = TabBuiltinKind; kind->name != nullptr; ++kind) keys.push_back(kind->name);
  return keys;
}

bool readKind(const JsonValue& object, BlockEntry& block, std::vector<SourceSteps>& sources, Failure& failure) {
  int found = 0;
  for (const JsonMember& member : object.members) {
    const std::string& key = member.key;
    if (key == "name" || key == "parameters") continue;
    if (key != "sfunction" && FindBuiltinKind(key) == nullptr)
      return failure.fail(block.place, "unknown key \"" + key + "\"" + DidYouMean(key, blockKeys()));
    if (key != "sfunction") block.builtin = FindBuiltinKind(key);
    ++found;
  }
  if (found != 1) return failure.fail(block.place, "a block has exactly one of sfunction, " + ListBuiltinKinds());
  if (object.contains("parameters") && block.builtin != nullptr)
    return failure.fail(block.place, "only an sfunction block has parameters");
  if (block.builtin != nullptr && block.builtin->read == nullptr) return takeSource(*object.find("source"), sources, block, failure);
  if (block.builtin != nullptr) {
    std::string error;
    return block.builtin->read(*object.find(block.builtin->name), block.settings, error) || failure.fail(block.place, error);
  }
  const JsonValue* sfunction = object.find("sfunction");
  if (!sfunction->isText()) return failure.fail(block.place, "sfunction names a deliverable");
  block.sfunction = sfunction->text;
  const JsonValue* parameters = object.find("parameters");
  return parameters == nullptr || readParameters(*parameters, block.sfunction, block.parameters, failure, block.place);
}

bool readBlocks(const JsonValue& list, CheckedModel& model, std::vector<SourceSteps>& sources, Failure& failure) {
  if (!list.isList()) return failure.fail("blocks", "must be a list");
  for (size_t i = 0; i < list.items.size(); ++i) {
    BlockEntry block;
    block.place = "blocks[" + std::to_string(i) + "]";
    const JsonValue& object = list.items[i];
    if (!object.isObject()) return failure.fail(block.place, "a block is an object");
    const JsonValue* name = object.find("name");
    if (name == nullptr || !name->isText() || name->text.empty()) return failure.fail(block.place, "a block needs a name");
    block.name = name->text;
    block.place += " \"" + block.name + "\"";
    /* a name stands in port references, CSV headers and picture legends as it is */
    for (char c : block.name)
      if (c == ':' || c == ',' || c == '"' || static_cast<unsigned char>(c) < ' ')
        return failure.fail(block.place, "a name holds no ':', ',', '\"' or control character");
    if (FindBlock(model, block.name) >= 0) return failure.fail(block.place, "a second block of that name");
    bool read = readKind(object, block, sources, failure);
    model.blocks.push_back(std::move(block)); /* kept even when refused, so its parameters are released */
    if (!read) return false;
  }
  return true;
}

bool readPortRef(const JsonValue& value, const CheckedModel& model, PortRef& ref, Failure& failure,
                 const std::string& place) {
  if (!value.isText()) return failure.fail(place, "a port is written \"block\" or \"block:N\"");
  ref.text = value.text;
  size_t colon = ref.text.find(':');
  ref.block = ref.text.substr(0, colon);
  if (colon != std::string::npos) {
    std::string number = ref.text.substr(colon + 1);
    if (number.empty() || number.size() > 4 || number.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(number) < 1)
      return failure.fail(place, "bad port \"" + ref.text + "\"");
    ref.port = std::stoi(number);
  }
  if (FindBlock(model, ref.block) < 0) return failure.fail(place, "no block \"" + ref.block + "\"");
  return true;
}

bool readLines(const JsonValue& list, CheckedModel& model, Failure& failure) {
  if (!list.isList()) return failure.fail("lines", "must be a list");
  for (size_t i = 0; i < list.items.size(); ++i) {
    LineEntry line;
    line.place = "lines[" + std::to_string(i) + "]";
    const JsonValue& ends = list.items[i];
    if (!ends.isList() || ends.items.size() != 2) return failure.fail(line.place, "a line is [\"from\", \"to\"]");
    if (!readPortRef(ends.items[0], model, line.from, failure, line.place) ||
        !readPortRef(ends.items[1], model, line.to, failure, line.place))
      return false;
    model.lines.push_back(line);
  }
  return true;
}

/* A recorded port, or a list of ports drawn in one panel of a picture. */
bool readRecord(const JsonValue& list, CheckedModel& model, Failure& failure) {
  if (!list.isList()) return failure.fail("record", "must be a list");
  for (size_t i = 0; i < list.items.size(); ++i) {
    std::string place = "record[" + std::to_string(i) + "]";
    const JsonValue& entry = list.items[i];
    bool group = entry.isList();
    if (group && entry.items.empty()) return failure.fail(place, "a panel lists at least one port");
    size_t count = group ? entry.items.size() : 1;
    for (size_t k = 0; k < count; ++k) {
      PortRef ref;
      if (!readPortRef(group ? entry.items[k] : entry, model, ref, failure, place)) return false;
      ref.sharesPanel = k > 0;
      model.record.push_back(ref);
    }
  }
  return true;
}

/* The list a model's key holds; an empty list when it has none. */
const JsonValue& listOf(const JsonValue& document, const char* key) {
  static const JsonValue none = [] {
    JsonValue list;
    list.kind = JsonKind::List;
    return list;
  }();
  const JsonValue* found = document.find(key);
  return found != nullptr ? *found : none;
}

/* A whole number of steps, 0 or more, that a long holds. */
bool isStepCount(const JsonValue* steps) {
  return steps != nullptr && ((steps->kind == JsonKind::Signed && steps->integer >= 0) ||
                              (steps->kind == JsonKind::Unsigned && steps->whole <= uint64_t(std::numeric_limits<long>::max())));
}

bool readModel(ModelDocument& parsed, CheckedModel& model, Failure& failure) {
  const JsonValue& document = parsed.root;
  if (!document.isObject()) return failure.fail("model", "must be a JSON object");
  static const std::set<std::string> keys = {"description", "steps", "sample_time", "blocks", "lines", "record"};
  for (const JsonMember& member : document.members)
    if (!keys.count(member.key)) return failure.fail(member.key, "unknown key" + DidYouMean(member.key, {keys.begin(), keys.end()}));
  const JsonValue* steps = document.find("steps");
  if (!isStepCount(steps)) return failure.fail("steps", "a whole number of steps, 0 or more");
  model.steps = steps->kind == JsonKind::Signed ? long(steps->integer) : long(steps->whole);
  if (const JsonValue* sampleTime = document.find("sample_time"); sampleTime != nullptr) {
    if (!sampleTime->isNumber() || !(sampleTime->number > 0)) return failure.fail("sample_time", "a positive number");
    model.sampleTime = sampleTime->number;
  }
  const JsonValue* blocks = document.find("blocks");
  if (blocks == nullptr) return failure.fail("blocks", "missing");
  return readBlocks(*blocks, model, parsed.sources, failure) && readLines(listOf(document, "lines"), model, failure) &&
         readRecord(listOf(document, "record"), model, failure);
}

} // namespace

/* How messages name the model: its path, or standard input for "-". */
static std::string modelPlace(const std::string& path) { return path == "-" ? "standard input" : path; }

/* What a file that is not a regular one is, for a message. */
static const char* fileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return S_ISSOCK(mode) ? "a socket" : "a special file";
}

/* Opens a regular file to read; -1 with `error` set when it cannot be opened or is not one. */
static int openRegularFile(const std::string& path, off_t& size, std::string& error) {
  /* a FIFO opened without O_NONBLOCK would wait for a writer */
  int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    error = std::string("cannot be opened: ") + std::strerror(errno);
    return -1;
  }
  struct stat status;
  bool known = fstat(descriptor, &status) == 0;
  if (known && S_ISREG(status.st_mode)) {
    size = status.st_size;
    return descriptor;
  }
  error = std::string("cannot be read: ") + (known ? fileKind(status.st_mode) : "unknown") + ", not a regular file";
  close(descriptor);
  return -1;
}

static std::string tooLarge(size_t maxBytes) { return "cannot be read: larger than " + std::to_string(maxBytes) + " bytes"; }

/* Reads an open file from its start into `text`, at most `maxBytes` of it; false with `error`
 * set when a read fails or the file is larger, which the size it announces shows at once. */
static bool readWholeFile(int descriptor, off_t size, std::string& text, std::string& error,
                          size_t maxBytes = std::numeric_limits<size_t>::max()) {
  if (uintmax_t(size) > maxBytes) return error = tooLarge(maxBytes), false;
  /* room for the whole text and a parser's padding at once; a size past any model is left to grow */
  if (size < (off_t(1) << 30)) text.reserve(size_t(size) + 64);
  char buffer[1 << 16];
  ssize_t count = lseek(descriptor, 0, SEEK_SET) == 0 ? 1 : -1;
  while ((count > 0 && text.size() <= maxBytes) || (count < 0 && errno == EINTR))
    if ((count = read(descriptor, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(count));
  if (text.size() > maxBytes) return error = tooLarge(maxBytes), false; /* it grew while being read */
  if (count == 0) return true;
  error = std::string("cannot be read: ") + std::strerror(errno);
  return false;
}

/* Reads the JSON document of an open model file: its sources as the text streams by, the
 * rest parsed after; or, when the scan leaves it to the parser, the whole text read (with room
 * for the parser's padding) and parsed where it stands. False with `error` set when a read
 * failed or the text is not JSON. */
static bool readFileDocument(int descriptor, off_t size, ModelDocument& document, std::string& error) {
  ScannedText scanned;
  ScanOutcome outcome = ScanModelFile(descriptor, size_t(size), scanned);
  if (outcome == ScanOutcome::Cut && ReadScannedDocument(scanned, document)) return true;
  if (outcome == ScanOutcome::ReadFailed) {
    error = std::string("cannot be read: ") + std::strerror(scanned.readError);
    return false;
  }
  std::string text;
  return readWholeFile(descriptor, size, text, error) && ReadWholeModelDocument(text, document, error);
}

/* Reads the JSON document of a model file, or of standard input for "-"; false with `error`
 * set when it is not JSON or cannot be read. */
static bool readDocument(const std::string& path, ModelDocument& document, std::string& error) {
  if (path == "-") {
    std::string text(std::istreambuf_iterator<char>(std::cin), {});
    if (ReadModelDocument(text, document, error)) return true;
    error = modelPlace(path) + ":" + error;
    return false;
  }
  off_t size = 0;
  int descriptor = openRegularFile(path, size, error);
  bool read = descriptor >= 0 && readFileDocument(descriptor, size, document, error);
  if (descriptor >= 0) close(descriptor);
  /* a place in the text follows the file's name as FILE:LINE:COLUMN, other reasons as FILE: WHY */
  if (!read) error = path + (!error.empty() && std::isdigit(static_cast<unsigned char>(error[0])) ? ":" : ": ") + error;
  return read;
}

const JsonValue* FindBlockEntry(const JsonValue& model, const std::string& name) {
  const JsonValue* blocks = model.find("blocks");
  if (blocks == nullptr || !blocks->isList()) return nullptr;
  for (const JsonValue& block : blocks->items)
    if (const JsonValue* named = block.find("name"); named != nullptr && named->isText() && named->text == name) return &block;
  return nullptr;
}

JsonValue* FindBlockEntry(JsonValue& model, const std::string& name) {
  return const_cast<JsonValue*>(FindBlockEntry(static_cast<const JsonValue&>(model), name));
}

const JsonValue* FindBlockParameter(const JsonValue& block, const std::string& parameter) {
  const JsonValue* parameters = block.find("parameters");
  if (parameters == nullptr || parameters->isObject()) return parameters == nullptr ? nullptr : parameters->find(parameter);
  const JsonValue* sfunction = block.find("sfunction");
  const BlockDialog* dialog = sfunction != nullptr && sfunction->isText() ? FindBlockDialog(sfunction->text) : nullptr;
  int place = dialog != nullptr ? FindParameter(*dialog, parameter) : -1;
  return place >= 0 && size_t(place) < parameters->items.size() ? &parameters->items[size_t(place)] : nullptr;
}

/* Gives an object's member `key` the value, in its place among the sorted keys. */
static void setMember(JsonValue& object, const std::string& key, JsonValue&& value) {
  auto at = std::lower_bound(object.members.begin(), object.members.end(), key,
                             [](const JsonMember& member, const std::string& name) { return member.key < name; });
  if (at == object.members.end() || at->key != key) at = object.members.insert(at, JsonMember{key, JsonValue()});
  at->value = std::move(value);
}

/* Replaces, in the model's blocks, the fields that the overrides name: a field the block
 * has, or the parameters of an S-function block; never a block's name. A source comes with
 * its steps, read flat as the file's are. */
static bool applyOverrides(ModelDocument& document, ModelDocument& overrides, Failure& failure) {
  if (!overrides.root.isObject()) return failure.fail("overrides", "an object from block names to their fields");
  for (JsonMember& entry : overrides.root.members) {
    std::string place = "overrides: \"" + entry.key + "\"";
    JsonValue* block = FindBlockEntry(document.root, entry.key);
    if (block == nullptr) return failure.fail(place, "no block of that name");
    if (!entry.value.isObject()) return failure.fail(place, "an object of the fields it replaces");
    for (JsonMember& field : entry.value.members) {
      const std::string& key = field.key;
      bool replaceable = key != "name" && (block->contains(key) || (key == "parameters" && block->contains("sfunction")));
      if (!replaceable) return failure.fail(place, "no field \"" + key + "\" to replace");
      if (field.value.kind == JsonKind::Steps) {
        document.sources.push_back(std::move(overrides.sources[field.value.steps]));
        field.value.steps = document.sources.size() - 1;
      }
      setMember(*block, key, std::move(field.value));
    }
  }
  return true;
}

bool ReadModelFile(const std::string& path, CheckedModel& model, std::string& error) {
  return ReadModelFileWithOverrides(path, "", model, error);
}

bool ReadModelFileWithOverrides(const std::string& path, const std::string& overrides, CheckedModel& model,
                                std::string& error) {
  model.file = path;
  /* a model on standard input names its files relative to the current folder */
  model.folder = path == "-" ? std::filesystem::current_path().string()
                             : std::filesystem::absolute(path).parent_path().string();
  ModelDocument document;
  if (!readDocument(path, document, error)) return false;
  Failure failure{error};
  ModelDocument changes;
  changes.root.kind = JsonKind::Object;
  std::string notJson;
  bool read = overrides.empty() || ReadModelDocument(overrides, changes, notJson) || failure.fail("overrides", "not valid JSON");
  if (read && applyOverrides(document, changes, failure) && readModel(document, model, failure)) return true;
  error = modelPlace(path) + ": " + error;
  return false;
}

bool ReadParameterList(const std::string& text, const std::string& block, std::vector<mxArray*>& parameters,
                       std::string& error) {
  ModelDocument list;
  if (!ReadModelDocument(text, list, error)) {
    error = "the arguments are not valid JSON";
    return false;
  }
  Failure failure{error};
  return readParameters(list.root, block, parameters, failure, "arguments");
}

void ReleaseModel(CheckedModel& model) {
  for (BlockEntry& block : model.blocks)
    for (mxArray* parameter : block.parameters) mxDestroyArray(parameter);
  model.blocks.clear();
}

std::string ModelDataPath(const CheckedModel& model, const std::string& name) {
  std::filesystem::path path(name);
  return path.is_absolute() || model.folder.empty() ? name : (std::filesystem::path(model.folder) / path).string();
}

std::vector<std::string> BlockDataFiles(const BlockEntry& block) {
  if (block.builtin != nullptr) return ListBuiltinDataFiles(block.settings);
  std::vector<std::string> names;
  for (const mxArray* parameter : block.parameters) {
    if (parameter->kind != mxArray_tag::Char) continue;
    names.push_back(parameter->text);
    for (char separator : {' ', ';'}) {
      std::istringstream parts(parameter->text);
      for (std::string part; std::getline(parts, part, separator);) {
        std::istringstream words(part);
        for (std::string word; words >> word;) names.push_back(word);
      }
    }
  }
  return names;
}

std::vector<std::string> ModelInputFiles(const CheckedModel& model) {
  std::vector<std::string> files;
  if (model.file != "-") files.push_back(std::filesystem::absolute(model.file).string());
  for (const BlockEntry& block : model.blocks)
    for (const std::string& name : BlockDataFiles(block))
      if (!name.empty()) files.push_back(ModelDataPath(model, name));
  return files;
}

int FindBlock(const CheckedModel& model, const std::string& name) {
  for (size_t i = 0; i < model.blocks.size(); ++i)
    if (model.blocks[i].name == name) return int(i);
  return -1;
}

bool ReadRegularFile(const std::string& path, std::string& text, std::string& error, size_t maxBytes) {
  off_t size = 0;
  int descriptor = openRegularFile(path, size, error);
  if (descriptor < 0) return false;
  bool read = readWholeFile(descriptor, size, text, error, maxBytes);
  close(descriptor);
  return read;
}
