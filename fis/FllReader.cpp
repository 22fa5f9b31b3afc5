/* Trapeze controller files: the FLL reader. Each line is a key and its value under the last
 * section; the names of fuzzylite's norms, defuzzifiers and terms are given the .fis meaning
 * they have (Minimum is min, Triangle is trimf with the same parameters) and kept as written
 * for the messages, so that the .fis mapping refuses what it cannot map by the file's words. */
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "ApproximationMeasure.h"
#include "FllFile.h"
#include "PointList.h"
#include "RuleSentence.h"

namespace {

// The section decides how readLine understands a key. None holds until the first header, and a key
// met there is an error.
enum class SectionKind { None, Engine, Input, Output, Rules };

/* One rule block's settings, as the file gives them. */
struct RuleBlockSettings {
  FisSetting conjunction, disjunction, implication, activation;
  int line = 0;
};

// One entry for each output variable, at the same index as in system.outputs; openSection adds to
// both together. A resolution of 0 means that none was given.
struct OutputSettings {
  FisSetting aggregation, defuzzifier;
  double resolution = 0;
};

// The state of one reading. The three references are the caller's own objects, so what is read
// before a failure stays in them. ReadFllSystem fills this struct by position, so a change in the
// order of the fields has to be made there too.
struct Reader {
  FisSystem& system;
  FllExtras& extras;
  FisProblem& problem;
  SectionKind section = SectionKind::None;
  int line = 0;
  std::vector<OutputSettings> outputs;
  std::vector<RuleBlockSettings> blocks;
  std::vector<std::pair<std::string, int>> sentences; /* rules, read once every variable is known */
};

bool fail(Reader& reader, int line, const std::string& text) {
  reader.problem = FisProblem{line, text};
  return false;
}

bool fail(Reader& reader, const std::string& text) { return fail(reader, reader.line, text); }

// The carriage return is among the blanks, so lines ending in CR LF read like those ending in LF.
// For blank text both searches find nothing, and testing start is enough.
std::string trimmed(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r"), end = text.find_last_not_of(" \t\r");
  return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

/* The words of a value, split at blanks. */
std::vector<std::string> wordsOf(const std::string& value) {
  std::vector<std::string> words;
  std::istringstream stream(value);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// The whole word has to be a number: "5x" stops strtod at the x and is refused. An empty word
// needs its own test, because strtod then leaves end on the closing zero as it does after a good
// number. The value is written even on failure.
bool readNumber(Reader& reader, const std::string& word, double& value) {
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0') return fail(reader, "a number expected, not " + quoted(word));
  return true;
}

/* A name in fuzzylite's spelling and the .fis name it stands for ("" for none). */
struct Meaning {
  const char* written;
  const char* meaning;
};

// Walks the table up to its null entry, which every table passed here must have. The comparison is
// exact, so "minimum" has no meaning while "Minimum" is min.
const char* meaningOf(const Meaning* table, const std::string& written) {
  for (; table->written != nullptr; ++table)
    if (written == table->written) return table->meaning;
  return "";
}

// Only the first word counts: "Centroid 200" gives the text Centroid with the meaning centroid.
// The resolution is therefore kept and compared apart from the setting. An empty value gives an
// empty word that still carries its line, so it counts as given.
FisSetting settingOf(Reader& reader, const std::string& key, const std::string& value, const Meaning* table) {
  std::string word = wordsOf(value).empty() ? "" : wordsOf(value)[0];
  return FisSetting{word, reader.line, key, meaningOf(table, word)};
}

const Meaning TabNorm[] = {{"Minimum", "min"},   {"AlgebraicProduct", "prod"}, {"BoundedDifference", "bounded_difference"},
                           {"Maximum", "max"},   {"AlgebraicSum", "probor"},   {"UnboundedSum", "sum"},
                           {nullptr, nullptr}};
const Meaning TabDefuzzifier[] = {{"Centroid", "centroid"},      {"SmallestOfMaximum", "som"}, {"LargestOfMaximum", "lom"},
                                  {"MeanOfMaximum", "mom"},      {"Bisector", "bisector"},     {"WeightedAverage", "wtaver"},
                                  {"WeightedSum", "wtsum"},      {nullptr, nullptr}};

/* fuzzylite's terms with a .fis equivalent, and where each .fis parameter comes from. */
struct TermShape {
  const char* written;
  const char* type;
  int order[4]; /* the FLL parameter of each .fis parameter; -1 ends */
};

// Entry k of an order is the place in the FLL line from which .fis parameter k is taken. Rectangle
// 2 5 becomes trapmf 2 2 5 5, and Gaussian 5 1 becomes gaussmf 1 5, since .fis puts the width
// before the centre.
const TermShape TabShape[] = {
    {"Triangle", "trimf", {0, 1, 2, -1}},     {"Trapezoid", "trapmf", {0, 1, 2, 3}}, {"Rectangle", "trapmf", {0, 0, 1, 1}},
    {"Constant", "constant", {0, -1}},        {"Gaussian", "gaussmf", {1, 0, -1}},   {"GaussianProduct", "gauss2mf", {1, 0, 3, 2}},
    {"Bell", "gbellmf", {1, 2, 0, -1}},       {"Sigmoid", "sigmf", {1, 0, -1}},      {"SigmoidDifference", "dsigmf", {1, 0, 2, 3}},
    {"SigmoidProduct", "psigmf", {1, 0, 2, 3}}, {"PiShape", "pimf", {0, 1, 2, 3}},   {"SShape", "smf", {0, 1, -1}},
    {"ZShape", "zmf", {0, 1, -1}},
};

// Counts the parameters the FLL line must have, which is the largest index used plus one and not
// the length of the order: Rectangle fills four .fis places from indices 0 and 1, so it needs two
// numbers.
int parameterCount(const TermShape& shape) {
  int count = 0;
  while (count < 4 && shape.order[count] >= 0) ++count;
  int largest = -1;
  for (int k = 0; k < count; ++k) largest = std::max(largest, shape.order[k]);
  return largest + 1;
}

// The count is checked first, so that each index in the order lies within numbers. Parameters are
// appended, so the term has to arrive with none.
bool shapeTerm(const TermShape& shape, const std::vector<double>& numbers, FisTerm& term, std::string& error) {
  if (int(numbers.size()) != parameterCount(shape)) {
    error = shape.written + std::string(" needs ") + std::to_string(parameterCount(shape)) + " parameters (term " + quoted(term.name) + ")";
    return false;
  }
  term.type = shape.type;
  for (int k = 0; k < 4 && shape.order[k] >= 0; ++k) term.parameters.push_back(numbers[size_t(shape.order[k])]);
  return true;
}

// Points at the variable opened last, and holds only until the next one is added to the same list.
// Null outside the two variable sections.
FisVariable* currentVariable(Reader& reader) {
  if (reader.section == SectionKind::Input) return &reader.system.inputs.back();
  if (reader.section == SectionKind::Output) return &reader.system.outputs.back();
  return nullptr;
}

/* term: NAME TYPE PARAMETERS... */
bool readTerm(Reader& reader, FisVariable& variable, const std::string& value) {
  std::vector<std::string> words = wordsOf(value);
  if (words.size() < 2) return fail(reader, "a term needs a name and a type");
  FisTerm term{words[0], "", {}, true, reader.line, ""};
  std::string error;
  // The name is taken off, so that the type comes first, as ReadFuzzyliteTerm expects. The term
  // joins the variable only once it has been read whole.
  if (!ReadFuzzyliteTerm(std::vector<std::string>(words.begin() + 1, words.end()), reader.section == SectionKind::Output,
                         variable.range, term, error))
    return fail(reader, error);
  variable.terms.push_back(term);
  return true;
}

bool readRange(Reader& reader, FisVariable& variable, const std::string& value) {
  std::vector<std::string> words = wordsOf(value);
  // A word that is no number first sets readNumber's message, which the one below then replaces.
  // Infinite bounds pass here, NaN does not.
  if (words.size() != 2 || !readNumber(reader, words[0], variable.range[0]) || !readNumber(reader, words[1], variable.range[1]) ||
      std::isnan(variable.range[0]) || std::isnan(variable.range[1]))
    return fail(reader, "range must be two numbers, not NaN");
  variable.rangeLine = reader.line;
  return true;
}

/* true, false, or a problem. */
bool readSwitch(Reader& reader, const std::string& key, const std::string& value, bool& on) {
  on = value == "true";
  if (on || value == "false") return true;
  return fail(reader, key + " must be true or false");
}

// A second word is a resolution only for defuzzifiers other than the weighted ones, where it names
// a kind and is passed over. Without a number the resolution stays 0.
bool readDefuzzifier(Reader& reader, OutputSettings& output, const std::string& value) {
  std::vector<std::string> words = wordsOf(value);
  output.defuzzifier = settingOf(reader, "defuzzifier", value, TabDefuzzifier);
  if (words.size() < 2 || output.defuzzifier.meaning == "wtaver" || output.defuzzifier.meaning == "wtsum") return true;
  // A word that is no number keeps readNumber's message. NaN fails the first comparison, so it is
  // refused along with 0, 2.5 and numbers above a million.
  return readNumber(reader, words[1], output.resolution) &&
         (output.resolution >= 1 && output.resolution <= 1e6 && output.resolution == std::floor(output.resolution)
              ? true
              : fail(reader, "a defuzzifier's resolution must be a whole number from 1 to 1000000"));
}

// False means either a key unknown here or a value that was refused; the caller tells them apart
// by the problem's line, which only a refusal sets.
bool readOutputKey(Reader& reader, const std::string& key, const std::string& value) {
  OutputSettings& output = reader.outputs.back();
  bool on;
  if (key == "aggregation" || key == "accumulation") output.aggregation = settingOf(reader, key, value, TabNorm);
  else if (key == "defuzzifier") return readDefuzzifier(reader, output, value);
  else if (key == "default") {
    // Only NaN is accepted as the default, as any other value would be a fallback that the plan
    // does not carry.
    double fallback;
    if (!readNumber(reader, value, fallback)) return false;
    if (!std::isnan(fallback))
      return fail(reader, "default: " + value + " is not mapped; a Trapeze controller with no rule active reports it (default: nan)");
  } else if (key == "lock-previous" || key == "lock-valid") {
    if (!readSwitch(reader, key, value, on)) return false;
    // With several outputs the last line that says true is kept; a later false does not clear it.
    if (on) reader.extras.holdLine = reader.line;
  } else
    return false;
  return true;
}

// Keys common to inputs and outputs are tried first, then those of an output. What neither knows
// is recorded with its line rather than refused here.
bool readVariableKey(Reader& reader, FisVariable& variable, const std::string& key, const std::string& value) {
  bool on;
  if (key == "term") return readTerm(reader, variable, value);
  if (key == "range") return readRange(reader, variable, value);
  if (key == "description") return true;
  if (key == "enabled" || key == "lock-range") {
    if (!readSwitch(reader, key, value, on)) return false;
    if (key == "enabled" && !on) return fail(reader, "enabled: false (a variable switched off) is not mapped");
    if (key == "lock-range" && on && reader.section == SectionKind::Input)
      return fail(reader, "lock-range: true on input " + quoted(variable.name) + " (inputs held to the range) is not mapped");
    return true;
  }
  if (reader.section == SectionKind::Output && readOutputKey(reader, key, value)) return true;
  // A refusal in readOutputKey has set a line of at least 1, while an unknown key leaves the 0 set
  // at the start of the reading. Without this test a refused value would be filed as an extra key
  // and the reading would go on.
  if (reader.problem.line != 0) return false;
  variable.extraKeys.push_back(FisExtraKey{key, reader.line});
  return true;
}

bool readRuleKey(Reader& reader, const std::string& key, const std::string& value) {
  RuleBlockSettings& block = reader.blocks.back();
  bool on;
  // A rule is kept as text with its line, since it may name variables that the file declares
  // further down.
  if (key == "rule") reader.sentences.emplace_back(value, reader.line);
  else if (key == "conjunction") block.conjunction = settingOf(reader, key, value, TabNorm);
  else if (key == "disjunction") block.disjunction = settingOf(reader, key, value, TabNorm);
  else if (key == "implication") block.implication = settingOf(reader, key, value, TabNorm);
  else if (key == "activation") block.activation = settingOf(reader, key, value, TabNorm);
  else if (key == "enabled") {
    if (!readSwitch(reader, key, value, on)) return false;
    if (!on) return fail(reader, "enabled: false (a rule block switched off) is not mapped");
  } else if (key != "description")
    reader.system.extraKeys.push_back(FisExtraKey{key, reader.line});
  return true;
}

// The caller has checked that the key is one of the four headers, so the last branch is a
// RuleBlock, whose name is not kept.
bool openSection(Reader& reader, const std::string& key, const std::string& name) {
  FisVariable variable;
  variable.name = name;
  variable.line = reader.line;
  if (key == "Engine") reader.section = SectionKind::Engine, reader.system.name = name;
  else if (key == "InputVariable") reader.section = SectionKind::Input, reader.system.inputs.push_back(variable);
  else if (key == "OutputVariable") {
    reader.section = SectionKind::Output;
    reader.system.outputs.push_back(variable);
    // This entry has to be added with the variable above, as readOutputKey writes to the last one
    // and settleOutputs pairs the two lists by index.
    reader.outputs.emplace_back();
  } else {
    reader.section = SectionKind::Rules;
    reader.blocks.emplace_back();
    reader.blocks.back().line = reader.line;
  }
  if ((key == "InputVariable" || key == "OutputVariable") && name.empty()) return fail(reader, key + " needs a name");
  return true;
}

// The comment is cut off before the line is split, so a '#' ends the content even inside a name.
// The first colon divides key from value, and later colons stay in the value: "range: 0 10 # cm"
// gives the key range and the value "0 10".
bool readLine(Reader& reader, const std::string& content) {
  std::string text = trimmed(content.substr(0, content.find('#')));
  if (text.empty()) return true;
  size_t colon = text.find(':');
  if (colon == std::string::npos) return fail(reader, "'key: value' expected");
  std::string key = trimmed(text.substr(0, colon)), value = trimmed(text.substr(colon + 1));
  if (key == "Engine" || key == "InputVariable" || key == "OutputVariable" || key == "RuleBlock")
    return openSection(reader, key, value);
  if (reader.section == SectionKind::None) return fail(reader, "a key before the first section");
  if (reader.section == SectionKind::Engine) {
    if (key != "description") reader.system.extraKeys.push_back(FisExtraKey{key, reader.line});
    return true;
  }
  if (reader.section == SectionKind::Rules) return readRuleKey(reader, key, value);
  // The other sections have returned by now, so currentVariable is not null here.
  return readVariableKey(reader, *currentVariable(reader), key, value);
}

/* ---- the system's settings, one for all outputs and all rule blocks ---- */

bool sameSetting(const FisSetting& first, const FisSetting& second) { return first.text == second.text; }

/* A setting the file leaves out is "none", as fuzzylite leaves it. */
FisSetting given(const FisSetting& setting, const char* key, int line) {
  return setting.line != 0 ? setting : FisSetting{"none", line, key, ""};
}

// The system has one set of operators, so each block is compared with the first by the words
// written, and the first one's are then taken. Without a block the system's operators stay as they
// were initialised.
bool settleRuleBlocks(Reader& reader) {
  if (reader.blocks.empty()) return true;
  const RuleBlockSettings& first = reader.blocks[0];
  for (const RuleBlockSettings& block : reader.blocks)
    if (!sameSetting(block.conjunction, first.conjunction) || !sameSetting(block.disjunction, first.disjunction) ||
        !sameSetting(block.implication, first.implication) || !sameSetting(block.activation, first.activation))
      return fail(reader, block.line, "a RuleBlock whose operators differ from the first one's is not mapped");
  // Activation is checked but not stored, because both words that pass lead to the same behaviour.
  FisSetting activation = given(first.activation, "activation", first.line);
  if (activation.text != "General" && activation.text != "none")
    return fail(reader, activation.line, "activation " + quoted(activation.text) + " is not mapped; Trapeze activates every rule (General)");
  reader.system.andMethod = given(first.conjunction, "conjunction", first.line);
  reader.system.orMethod = given(first.disjunction, "disjunction", first.line);
  reader.system.impMethod = given(first.implication, "implication", first.line);
  return true;
}

// Takes the defuzzifier, aggregation and resolution of the first output for the system and holds
// the others to them. It expects at least one output, which ReadFllSystem has checked.
bool settleOutputs(Reader& reader) {
  for (size_t o = 0; o < reader.outputs.size(); ++o) {
    const OutputSettings& output = reader.outputs[o];
    int line = reader.system.outputs[o].line;
    FisSetting defuzzifier = given(output.defuzzifier, "defuzzifier", line), aggregation = given(output.aggregation, "aggregation", line);
    if (o == 0) {
      reader.system.defuzzMethod = defuzzifier, reader.system.aggMethod = aggregation;
      reader.extras.resolution = output.resolution, reader.extras.resolutionLine = defuzzifier.line;
    } else if (!sameSetting(defuzzifier, reader.system.defuzzMethod) || !sameSetting(aggregation, reader.system.aggMethod) ||
               output.resolution != reader.extras.resolution)
      return fail(reader, line, "output " + quoted(reader.system.outputs[o].name) +
                                    " is defuzzified or aggregated otherwise than the first output, which is not mapped");
  }
  std::string method = reader.system.defuzzMethod.meaning;
  // The defuzzifier alone decides the type: both weighted ones make a Sugeno system, and
  // everything else, "none" included, a Mamdani one.
  bool sugeno = method == "wtaver" || method == "wtsum";
  reader.system.type = FisSetting{sugeno ? "sugeno" : "mamdani", reader.system.defuzzMethod.line, "", ""};
  return true;
}

bool readRules(Reader& reader) {
  for (const auto& [sentence, line] : reader.sentences) {
    // The rule is added first and filled in place, so a sentence that fails leaves its unfinished
    // rule in the system, and the whole reading fails with it.
    reader.system.rules.emplace_back();
    if (!ReadRuleSentence(sentence, line, false, reader.system, reader.system.rules.back(), reader.problem)) return false;
  }
  return true;
}

} // namespace

bool ReadFllSystem(const std::string& text, FisSystem& system, FllExtras& extras, FisProblem& problem) {
  // Results of an earlier call are cleared. The problem has to be too, because readVariableKey
  // takes a line other than 0 as a fresh refusal.
  system = FisSystem{};
  extras = FllExtras{};
  problem = FisProblem{};
  if (text.find('\0') != std::string::npos) return problem = FisProblem{0, "a zero byte: this is not a text file"}, false;
  Reader reader{system, extras, problem, SectionKind::None, 0, {}, {}, {}};
  for (size_t start = 0; start <= text.size();) {
    // The last line may lack a newline, and then ends at the text's size; start moves one past
    // that and the loop stops. A text that ends in a newline gives one more empty line, which
    // readLine skips.
    size_t end = std::min(text.find('\n', start), text.size());
    ++reader.line;
    if (!readLine(reader, text.substr(start, end - start))) return false;
    start = end + 1;
  }
  if (system.outputs.empty()) return fail(reader, 0, "no OutputVariable");
  // Settings and rules wait until every line is read, because they depend on all blocks, outputs
  // and variables. The first failure stops the chain and keeps its message.
  return settleRuleBlocks(reader) && settleOutputs(reader) && readRules(reader);
}

bool ImportFllText(const std::string& text, const ImportOptions& options, ExchangeController& plan, ImportReport& report,
                   FisProblem& problem, bool* refused) {
  FisSystem system;
  FllExtras extras;
  *refused = false;
  // A text that does not read returns with *refused still false, which tells the caller that the
  // mapping was never tried.
  if (!ReadFllSystem(text, system, extras, problem)) return false;
  ImportOptions sampled = options; /* the resolution of any defuzzifier, so that an export reads back the same */
  bool centroid = system.defuzzMethod.meaning == "centroid" && extras.resolution > 0;
  // N + 1 points from end to end leave N steps: resolution 100 on a range from 0 to 10 gives 101
  // points at a step of 0.1. Points given in the options take precedence.
  if (extras.resolution > 0 && !options.pointsGiven) sampled.points = extras.resolution + 1;
  *refused = !ImportFisSystem(system, sampled, plan, report, problem);
  // Measured only after a successful mapping, as it compares the system read with the finished
  // plan.
  if (!*refused && report.approximated) MeasureApproximation(system, FllSemantics(extras), plan, report);
  if (!*refused && extras.holdLine != 0)
    report.warnings.push_back("line " + std::to_string(extras.holdLine) + ": " + KeptOutputWarning("lock-previous: true"));
  // A refusal ends here with false, and a system without a given centroid resolution with true, as
  // the sampling warning below would not apply.
  if (*refused || !centroid) return !*refused;
  const ExchangeOutput& first = plan.outputs[0];
  double step = (first.variable.high - first.variable.low) / extras.resolution;
  report.warnings.push_back("line " + std::to_string(extras.resolutionLine) + ": defuzzifier 'Centroid " +
                            FormatNumber(extras.resolution) + "': fuzzylite samples " + FormatNumber(extras.resolution) +
                            " midpoints of the range, Trapeze " + FormatNumber(sampled.points) +
                            " points from end to end; the two samplings of the same centroid differ by less than one step (" +
                            FormatNumber(step) + " for output '" + first.variable.name + "')");
  return true;
}

// Looks first for a type in the shape table, then for Discrete, and keeps anything else by name.
// The words must not be empty, and error must be empty on entry, since the last line takes an
// empty error as success.
bool ReadFuzzyliteTerm(const std::vector<std::string>& words, bool output, const double range[2], FisTerm& term,
                       std::string& error) {
  std::vector<double> numbers;
  bool numeric = true;
  // All words are tried before the type is looked at, because an unknown type may have parameters
  // that are not numbers; whether that matters is decided below.
  for (size_t k = 1; k < words.size(); ++k) {
    char* end = nullptr;
    numbers.push_back(std::strtod(words[k].c_str(), &end));
    if (*end != '\0') numeric = false;
  }
  term.written = words[0];
  for (const TermShape& shape : TabShape)
    if (words[0] == shape.written) {
      if (!numeric) error = shape.written + std::string(" needs numbers for parameters (term ") + quoted(term.name) + ")";
      return numeric && shapeTerm(shape, numbers, term, error);
    }
  if (words[0] != "Discrete") {
    // With one word that is no number all parameters are dropped, and numeric records why the list
    // is empty.
    term.type = words[0], term.numeric = numeric, term.parameters = numeric ? numbers : std::vector<double>{};
    return true; /* other types are refused by the mapping, by name */
  }
  if (!numeric) error = "Discrete needs numbers for parameters (term " + quoted(term.name) + ")";
  // The term's name is appended to ReadPointList's own message, which knows only the numbers that
  // went wrong.
  if (numeric && !ReadPointList(numbers, output, range, term, error)) error += " (term " + quoted(term.name) + ")";
  return error.empty();
}

OriginalSemantics FllSemantics(const FllExtras& extras) {
  // The 0 that stands for no resolution is replaced by fuzzylite's default, so the comparison has
  // a real number of midpoints.
  return OriginalSemantics{CentroidRule::Midpoints, extras.resolution > 0 ? extras.resolution : 100, false};
}

std::string KeptOutputWarning(const std::string& what) {
  return what + " keeps the last output where no rule is active; a Trapeze block reports \"No rule is active\" there instead";
}
