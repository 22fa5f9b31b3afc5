/* Trapeze .fis files: the reader. A first pass reads every line by the grammar into
 * sections of key-value pairs and rule lines; a second gives the pairs their meaning and
 * checks that counts, sections and indices fit together. Sections and the keys of each are
 * found through hashes, so that the whole read is linear in the size of the file. */
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "FisFile.h"

namespace {

// Set by readValue from the look of the text alone; what a key ought to hold is checked in the
// second pass, by readCount, readText, readVariable and readTerms.
enum class ValueKind { String, Number, Vector, Term };

// Which fields are filled depends on the kind. A term uses all of them: 'low':'trimf',[0 1 2]
// gives text low, type trimf and three numbers.
struct Value {
  ValueKind kind = ValueKind::Number;
  std::string text;             /* a string; a term's name */
  std::string type;             /* a term's type */
  std::vector<double> numbers;  /* a number (one) or a vector */
  bool numeric = true;          /* false for a term whose brackets hold a text */
};

struct Pair {
  std::string key;
  Value value;
  int line = 0;
};

// The map holds places, not pointers, so it stays right while the vector of pairs grows. Both must
// be extended together, as readPair does.
struct Section {
  std::string name;
  int line = 0;
  std::vector<Pair> pairs;                    /* in file order */
  std::unordered_map<std::string, size_t> at; /* each key's place among the pairs */
};

// Rules stand apart from the sections because their lines are no key-value pairs: a [Rules]
// section is listed here like the others, but its pairs stay empty.
struct Parsed {
  std::vector<Section> sections;                   /* in file order */
  std::unordered_map<std::string, size_t> section; /* each name's place among the sections */
  std::vector<FisRule> rules;
};

/* One line being read, and where the first problem of the file is kept. */
struct Cursor {
  // A reference, so the line must outlive the cursor; parseLines keeps it in a local of the same
  // loop turn.
  const std::string& text;
  size_t at;
  int line;
  FisProblem& problem;
};

// Returns false so that a caller can report and give up in one statement. It overwrites what the
// problem held, so the first problem survives because each caller stops on false; readValue and
// readTextParameters use the overwriting on purpose.
bool fail(FisProblem& problem, int line, const std::string& text) {
  problem = FisProblem{line, text};
  return false;
}

bool fail(Cursor& cursor, const std::string& text) { return fail(cursor.problem, cursor.line, text); }

void skipBlanks(Cursor& cursor) {
  while (cursor.at < cursor.text.size() && (cursor.text[cursor.at] == ' ' || cursor.text[cursor.at] == '\t'))
    ++cursor.at;
}

// Moves the cursor past the blanks even when more text follows, so after a false answer it stands
// on the next character to read. readLine relies on that.
bool atEnd(Cursor& cursor) {
  skipBlanks(cursor);
  return cursor.at >= cursor.text.size();
}

/* Skips blanks, then takes `symbol` when it comes next. */
bool take(Cursor& cursor, char symbol) {
  // The blanks stay skipped when the symbol is not there. This costs nothing, since the readers of
  // the tokens that may follow skip blanks themselves.
  skipBlanks(cursor);
  if (cursor.at >= cursor.text.size() || cursor.text[cursor.at] != symbol) return false;
  ++cursor.at;
  return true;
}

bool expect(Cursor& cursor, char symbol, const std::string& where) {
  if (take(cursor, symbol)) return true;
  return fail(cursor, std::string("'") + symbol + "' expected " + where);
}

/* A number as strtod reads it in the C locale; NaN is refused. */
bool readNumber(Cursor& cursor, double& value) {
  skipBlanks(cursor);
  const char* start = cursor.text.c_str() + cursor.at;
  char* end = nullptr;
  value = std::strtod(start, &end);
  // strtod leaves end at start when it could convert nothing; the cursor then stays where it was.
  // Words such as inf and nan do convert, which is why later steps test for them.
  if (end == start) return fail(cursor, "a number expected");
  cursor.at += size_t(end - start);
  return true;
}

bool readString(Cursor& cursor, std::string& text) {
  if (!expect(cursor, '\'', "to open a text")) return false;
  // The text runs to the next quote, with no escapes: a quote cannot be part of a name.
  size_t close = cursor.text.find('\'', cursor.at);
  if (close == std::string::npos) return fail(cursor, "a text without its closing quote");
  text = cursor.text.substr(cursor.at, close - cursor.at);
  cursor.at = close + 1;
  return true;
}

bool readVector(Cursor& cursor, std::vector<double>& numbers) {
  if (!expect(cursor, '[', "to open a vector")) return false;
  while (!take(cursor, ']')) {
    // Tested before each number so that a line ending inside the vector is reported as a missing
    // bracket and not as a missing number.
    if (atEnd(cursor)) return fail(cursor, "a vector without its closing ']'");
    double value;
    if (!readNumber(cursor, value)) return false;
    numbers.push_back(value);
    // The result is ignored because commas are optional: [0 0.5 1] and [0, 0.5, 1] give the same
    // three numbers.
    take(cursor, ',');
  }
  return true;
}

/* Parameters that are not numbers, up to the last ']' of the line: kept as a text, for the
 * mapping to refuse by the function's type. */
bool readTextParameters(Cursor& cursor, size_t start, const FisProblem& before, Value& value) {
  // The last bracket of the line, not the next one, so that a text with brackets of its own is
  // taken whole.
  size_t close = cursor.text.rfind(']');
  cursor.at = start;
  skipBlanks(cursor);
  // Without a pair of brackets there is nothing to keep as a text, and the problem readVector
  // reported stands.
  if (close == std::string::npos || close < cursor.at || cursor.text[cursor.at] != '[') return false;
  // The failed readVector has left its problem behind and perhaps some numbers, as with [0 a 1],
  // where 0 was stored before a stopped it. Both are undone, since the line now counts as read.
  cursor.problem = before;
  value.numbers.clear();
  value.numeric = false;
  cursor.at = close + 1;
  return true;
}

bool readValue(Cursor& cursor, Value& value) {
  skipBlanks(cursor);
  // At the end of the line the zero character stands in, so an empty value such as "Range=" goes
  // to the number branch and is refused there.
  char first = cursor.at < cursor.text.size() ? cursor.text[cursor.at] : '\0';
  if (first == '[') {
    value.kind = ValueKind::Vector;
    return readVector(cursor, value.numbers);
  }
  if (first != '\'') {
    value.numbers.resize(1);
    if (readNumber(cursor, value.numbers[0])) return true;
    // Replaces readNumber's narrower message, because at this place a text or a vector would have
    // done as well.
    return fail(cursor, "a number, a quoted text or a vector expected");
  }
  value.kind = ValueKind::String;
  if (!readString(cursor, value.text)) return false;
  // The colon tells a term from a plain text: Name='speed' ends here, while MF1='low':'trimf',[0 1
  // 2] goes on.
  if (!take(cursor, ':')) return true;
  value.kind = ValueKind::Term;
  if (!readString(cursor, value.type) || !expect(cursor, ',', "after a membership function's type")) return false;
  // Place and problem are saved before readVector changes them, so that readTextParameters can
  // start over from the same bracket.
  size_t start = cursor.at;
  FisProblem numbers = cursor.problem;
  if (readVector(cursor, value.numbers)) return true;
  return readTextParameters(cursor, start, numbers, value);
}

bool isKeyCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool readPair(Cursor& cursor, Section& section) {
  // The key is read without skipping blanks first; readLine has already done so.
  Pair pair{{}, {}, cursor.line};
  while (cursor.at < cursor.text.size() && isKeyCharacter(cursor.text[cursor.at])) pair.key += cursor.text[cursor.at++];
  if (pair.key.empty()) return fail(cursor, "a key expected");
  if (!expect(cursor, '=', "after the key " + pair.key) || !readValue(cursor, pair.value)) return false;
  if (!atEnd(cursor)) return fail(cursor, "unexpected text after the value of " + pair.key);
  // Taken before push_back, the size is the place this pair is about to get. emplace does not
  // replace an existing key, so its second member is false for a repeated one.
  if (!section.at.emplace(pair.key, section.pairs.size()).second)
    return fail(cursor, pair.key + " given twice in [" + section.name + "]");
  section.pairs.push_back(std::move(pair));
  return true;
}

/* A number whose whole part names a term. */
bool readIndex(Cursor& cursor, double& index) {
  if (!readNumber(cursor, index)) return false;
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // too. The bound also keeps the conversion to long in checkIndices within range.
  if (!(std::fabs(index) < 1e6)) return fail(cursor, "an index out of bounds");
  return true;
}

// Looks at one character without consuming it, so that the comma or the parenthesis ending a list
// of indices is left for readRule.
bool startsIndex(Cursor& cursor) {
  skipBlanks(cursor);
  if (cursor.at >= cursor.text.size()) return false;
  char c = cursor.text[cursor.at];
  return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
}

bool readIndices(Cursor& cursor, std::vector<double>& indices) {
  while (startsIndex(cursor)) {
    indices.push_back(0);
    if (!readIndex(cursor, indices.back())) return false;
  }
  return true;
}

// Reads a line such as "1 -2, 1 (0.5) : 1": premises 1 and -2, conclusion 1, weight 0.5,
// connection 1. How many indices there are and which terms they name is left to checkRules, since
// the variables may come later in the file.
bool readRule(Cursor& cursor, std::vector<FisRule>& rules) {
  FisRule rule;
  double connection;
  rule.line = cursor.line;
  if (!readIndices(cursor, rule.antecedents) || !expect(cursor, ',', "between a rule's premises and conclusions") ||
      !readIndices(cursor, rule.consequents) || !expect(cursor, '(', "before a rule's weight") ||
      !readNumber(cursor, rule.weight) || !expect(cursor, ')', "after a rule's weight") ||
      !expect(cursor, ':', "before a rule's connection") || !readNumber(cursor, connection))
    return false;
  // Compared as a double before the conversion, so that 1.5 is refused instead of being cut to 1.
  if (connection != 1 && connection != 2) return fail(cursor, "a rule's connection must be 1 (AND) or 2 (OR)");
  rule.connection = int(connection);
  if (!atEnd(cursor)) return fail(cursor, "unexpected text after a rule's connection");
  rules.push_back(std::move(rule));
  return true;
}

bool readSectionHeader(Cursor& cursor, Parsed& parsed) {
  // Steps over the opening bracket, which readLine has seen but not consumed.
  ++cursor.at;
  size_t close = cursor.text.find(']', cursor.at);
  if (close == std::string::npos) return fail(cursor, "a section header without its closing ']'");
  // The name is taken as it stands, blanks included: "[ Input1 ]" does not match Input1 and is
  // refused by checkSectionNames.
  Section section{cursor.text.substr(cursor.at, close - cursor.at), cursor.line, {}, {}};
  cursor.at = close + 1;
  if (!atEnd(cursor)) return fail(cursor, "unexpected text after [" + section.name + "]");
  if (!parsed.section.emplace(section.name, parsed.sections.size()).second)
    return fail(cursor, "a second section [" + section.name + "]");
  parsed.sections.push_back(std::move(section));
  return true;
}

// The last section opened decides how a line is read: under [Rules] as a rule, elsewhere as a
// pair. A line starting with a bracket opens a new section in either case. Comment signs count at
// the start of a line, after blanks, not behind a value.
bool readLine(Cursor& cursor, Parsed& parsed) {
  if (atEnd(cursor)) return true;
  char first = cursor.text[cursor.at];
  if (first == '#' || first == '%') return true;
  if (first == '[') return readSectionHeader(cursor, parsed);
  if (parsed.sections.empty()) return fail(cursor, "text before the first section");
  if (parsed.sections.back().name == "Rules") return readRule(cursor, parsed.rules);
  return readPair(cursor, parsed.sections.back());
}

/* What the text is, when it is no text the grammar reads: a binary file, or text in a form
 * the .fis tools do not read either. */
bool checkText(const std::string& text, FisProblem& problem) {
  if (text.find('\0') != std::string::npos) return fail(problem, 0, "a zero byte: this is not a text file");
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    return fail(problem, 1, "the file starts with a byte order mark (UTF-8 with BOM), which the .fis tools do not read; "
                            "save it without one");
  return true;
}

bool parseLines(const std::string& text, Parsed& parsed, FisProblem& problem) {
  if (!checkText(text, problem)) return false;
  int line = 0;
  // With <= a text ending in a line feed gives one last empty line, which readLine accepts; an
  // empty text gives one as well. Without a final line feed, start ends at size + 1 and the loop
  // stops.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string content = text.substr(start, end - start);
    // Takes off the carriage return of a CR LF line end. One that is still in the line after this
    // is no part of a line end the reader knows.
    if (!content.empty() && content.back() == '\r') content.pop_back();
    if (content.find('\r') != std::string::npos)
      return fail(problem, line + 1, "a line break by a carriage return alone (a classic Mac OS text), which the .fis "
                                     "tools do not read; save the file with line feeds");
    // The line number is counted up here, so the message above has to add 1 itself.
    Cursor cursor{content, 0, ++line, problem};
    if (!readLine(cursor, parsed)) return false;
    start = end + 1;
  }
  return true;
}

/* ---- the second pass: meanings and counts ---- */

const Pair* findPair(const Section& section, const std::string& key) {
  // The pointer given back points into the section's vector and holds as long as no pair is added,
  // which is so throughout the second pass.
  auto found = section.at.find(key);
  return found == section.at.end() ? nullptr : &section.pairs[found->second];
}

const Section* findSection(const Parsed& parsed, const std::string& name) {
  auto found = parsed.section.find(name);
  return found == parsed.section.end() ? nullptr : &parsed.sections[found->second];
}

bool readCount(const Section& section, const std::string& key, int& count, FisProblem& problem) {
  const Pair* pair = findPair(section, key);
  if (pair == nullptr) return fail(problem, section.line, "[" + section.name + "] gives no " + key);
  // Another kind of value becomes -1 and is thus refused by the same test as a negative number.
  double value = pair->value.kind == ValueKind::Number ? pair->value.numbers[0] : -1;
  // NaN fails the comparison with its floor, and infinity, which equals its own floor, fails the
  // upper bound. So the conversion to int below gets a whole number from 0 to 1000000.
  if (value < 0 || value != std::floor(value) || value > 1e6)
    return fail(problem, pair->line, key + " must be a whole number of at least 0");
  count = int(value);
  return true;
}

bool readText(const Section& section, const std::string& key, FisSetting& setting, FisProblem& problem) {
  const Pair* pair = findPair(section, key);
  if (pair == nullptr) return true;
  if (pair->value.kind != ValueKind::String) return fail(problem, pair->line, key + " must be a quoted text");
  setting = FisSetting{pair->value.text, pair->line, {}, {}};
  return true;
}

bool isKnownKey(const std::string& key, const char* const* known) {
  for (; *known != nullptr; ++known)
    if (key == *known) return true;
  return false;
}

// MF followed by digits alone: MF12 is a term key, while MF and MFx are not and end up among the
// extra keys.
bool isTermKey(const std::string& key) {
  return key.size() > 2 && key.compare(0, 2, "MF") == 0 && key.find_first_not_of("0123456789", 2) == std::string::npos;
}

bool readTerms(const Section& section, FisVariable& variable, FisProblem& problem) {
  int count;
  if (!readCount(section, "NumMFs", count, problem)) return false;
  // Checked first so that a NumMFs that is too small is reported at the line of the surplus term:
  // MF4 with NumMFs=3 is refused here.
  for (const Pair& pair : section.pairs)
    if (isTermKey(pair.key) && (std::atol(pair.key.c_str() + 2) < 1 || std::atol(pair.key.c_str() + 2) > count))
      return fail(problem, pair.line, pair.key + " is beyond NumMFs=" + std::to_string(count));
  // Terms are stored by number, not in file order, so that term k of a rule is terms[k - 1] even
  // when MF2 is written before MF1.
  for (int k = 1; k <= count; ++k) {
    const Pair* pair = findPair(section, "MF" + std::to_string(k));
    if (pair == nullptr) return fail(problem, section.line, "[" + section.name + "] gives no MF" + std::to_string(k));
    if (pair->value.kind != ValueKind::Term)
      return fail(problem, pair->line, pair->key + " must read 'name':'type',[parameters]");
    // strtod reads "nan" as a number, so it gets this far. A term with text parameters has an
    // empty list and passes.
    for (double parameter : pair->value.numbers)
      if (std::isnan(parameter)) return fail(problem, pair->line, pair->key + " has a NaN parameter");
    variable.terms.push_back(FisTerm{pair->value.text, pair->value.type, pair->value.numbers, pair->value.numeric, pair->line, {}});
  }
  return true;
}

// Unknown keys are collected with their lines and do not fail the read. MF keys are left out of
// that list because readTerms deals with them, including those beyond NumMFs.
bool readVariable(const Section& section, FisVariable& variable, FisProblem& problem) {
  static const char* const known[] = {"Name", "Range", "NumMFs", nullptr};
  variable.line = section.line;
  FisSetting name;
  if (!readText(section, "Name", name, problem)) return false;
  if (name.line == 0) return fail(problem, section.line, "[" + section.name + "] gives no Name");
  variable.name = name.text;
  const Pair* range = findPair(section, "Range");
  if (range == nullptr) return fail(problem, section.line, "[" + section.name + "] gives no Range");
  if (range->value.kind != ValueKind::Vector || range->value.numbers.size() != 2)
    return fail(problem, range->line, "Range must be [min max]");
  if (std::isnan(range->value.numbers[0]) || std::isnan(range->value.numbers[1]))
    return fail(problem, range->line, "Range must be two numbers, not NaN");
  variable.range[0] = range->value.numbers[0];
  variable.range[1] = range->value.numbers[1];
  variable.rangeLine = range->line;
  for (const Pair& pair : section.pairs)
    if (!isKnownKey(pair.key, known) && !isTermKey(pair.key)) variable.extraKeys.push_back({pair.key, pair.line});
  return readTerms(section, variable, problem);
}

/* The sections named prefix1 ... prefixN, each there exactly once. */
bool readVariables(const Parsed& parsed, const std::string& prefix, int count, std::vector<FisVariable>& variables,
                   FisProblem& problem) {
  for (int k = 1; k <= count; ++k) {
    const Section* found = findSection(parsed, prefix + std::to_string(k));
    if (found == nullptr) return fail(problem, 0, "no section [" + prefix + std::to_string(k) + "]");
    // The variable is built in place at the end of the list, so section k becomes variables[k -
    // 1], wherever it stands in the file.
    variables.emplace_back();
    if (!readVariable(*found, variables.back(), problem)) return false;
  }
  return true;
}

bool isSectionName(const std::string& name, const std::string& prefix, int count) {
  if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) return false;
  std::string digits = name.substr(prefix.size());
  // A leading zero is refused, so that each variable has one spelling: Input1 fits, Input01 and
  // Input0 do not.
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0') return false;
  // Seven digits are enough for the largest count readCount lets through, 1000000, and the limit
  // keeps atol within range.
  return digits.size() <= 7 && std::atol(digits.c_str()) <= count;
}

// Finds surplus sections, such as [Input3] with NumInputs=2; readVariables finds the missing ones.
// Together they make the sections match the counts.
bool checkSectionNames(const Parsed& parsed, int inputs, int outputs, FisProblem& problem) {
  for (const Section& section : parsed.sections)
    if (section.name != "System" && section.name != "Rules" && !isSectionName(section.name, "Input", inputs) &&
        !isSectionName(section.name, "Output", outputs))
      return fail(problem, section.line, "a section [" + section.name + "] that the [System] does not announce");
  return true;
}

bool checkIndices(const std::vector<double>& indices, const std::vector<FisVariable>& variables, const FisRule& rule,
                  const char* what, FisProblem& problem) {
  if (indices.size() != variables.size())
    return fail(problem, rule.line, "a rule with " + std::to_string(indices.size()) + " " + what + " where there are " +
                                        std::to_string(variables.size()));
  for (size_t j = 0; j < indices.size(); ++j)
    if (std::trunc(std::fabs(indices[j])) > double(variables[j].terms.size()))
      return fail(problem, rule.line, "a rule names term " + std::to_string(long(indices[j])) + " of '" +
                                          variables[j].name + "', which has " + std::to_string(variables[j].terms.size()));
  return true;
}

// Needs inputs and outputs to be complete, since it compares each rule with the number of
// variables and of their terms.
bool checkRules(const FisSystem& system, FisProblem& problem) {
  for (const FisRule& rule : system.rules) {
    if (!checkIndices(rule.antecedents, system.inputs, rule, "premises", problem) ||
        !checkIndices(rule.consequents, system.outputs, rule, "conclusions", problem))
      return false;
    if (!std::isfinite(rule.weight)) return fail(problem, rule.line, "a rule's weight must be finite");
  }
  return true;
}

bool readSystemSection(const Section& section, FisSystem& system, int counts[3], FisProblem& problem) {
  // Version is not read by this function; it is listed so that it does not turn up among the extra
  // keys.
  static const char* const known[] = {"Name",      "Type",      "Version",   "NumInputs",    "NumOutputs", "NumRules",
                                      "AndMethod", "OrMethod",  "ImpMethod", "AggMethod", "DefuzzMethod", nullptr};
  FisSetting name;
  if (!readText(section, "Name", name, problem) || !readText(section, "Type", system.type, problem) ||
      !readText(section, "AndMethod", system.andMethod, problem) || !readText(section, "OrMethod", system.orMethod, problem) ||
      !readText(section, "ImpMethod", system.impMethod, problem) || !readText(section, "AggMethod", system.aggMethod, problem) ||
      !readText(section, "DefuzzMethod", system.defuzzMethod, problem) ||
      !readCount(section, "NumInputs", counts[0], problem) || !readCount(section, "NumOutputs", counts[1], problem))
    return false;
  if (system.type.line == 0) return fail(problem, section.line, "[System] gives no Type");
  // NumRules may be missing: -1 then tells buildSystem to skip the comparison. The 0 is a mark
  // that the key is there, and readCount replaces it with the value.
  counts[2] = findPair(section, "NumRules") == nullptr ? -1 : 0;
  if (counts[2] == 0 && !readCount(section, "NumRules", counts[2], problem)) return false;
  system.name = name.text;
  for (const Pair& pair : section.pairs)
    if (!isKnownKey(pair.key, known)) system.extraKeys.push_back({pair.key, pair.line});
  return true;
}

bool buildSystem(const Parsed& parsed, FisSystem& system, FisProblem& problem) {
  const Section* header = findSection(parsed, "System");
  if (header == nullptr) return fail(problem, 0, "no [System] section");
  int counts[3]; /* inputs, outputs, rules (-1 when not given) */
  // The order matters: the counts come from [System], the section names are checked against them,
  // and then the variables are read. The first step that fails ends the chain.
  if (!readSystemSection(*header, system, counts, problem) || !checkSectionNames(parsed, counts[0], counts[1], problem) ||
      !readVariables(parsed, "Input", counts[0], system.inputs, problem) ||
      !readVariables(parsed, "Output", counts[1], system.outputs, problem))
    return false;
  system.rules = parsed.rules;
  // A count of 0 or more means that the key was found, so findPair cannot give null below.
  if (counts[2] >= 0 && counts[2] != int(system.rules.size()))
    return fail(problem, findPair(*header, "NumRules")->line,
                "NumRules=" + std::to_string(counts[2]) + " but [Rules] holds " + std::to_string(system.rules.size()));
  return checkRules(system, problem);
}

} // namespace

// The whole text passes the grammar before any meaning is checked, so a malformed last line is
// reported ahead of a missing [System]. The system is emptied first so that nothing of an earlier
// read remains; after a failure it may be partly filled.
bool ReadFisSystem(const std::string& text, FisSystem& system, FisProblem& problem) {
  Parsed parsed;
  system = FisSystem{};
  return parseLines(text, parsed, problem) && buildSystem(parsed, system, problem);
}
