/* Trapeze controller files: the FCL reader. Comments are blanked out (line breaks kept), the
 * text is cut into statements at ';' and line ends, and each statement is read by the block it
 * stands in. Terms are kept as written until their block ends, since RANGE may follow them and
 * an output's shoulders end at its range. */
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "ApproximationMeasure.h"
#include "FclFile.h"
#include "FllFile.h"
#include "PointList.h"
#include "RuleSentence.h"

namespace {

// Reads an FCL text into a FisSystem and maps that onto a controller plan. ReadFclSystem blanks
// the comments, cuts the text into statements and passes each to readStatement, which picks the
// handler by reader.block; opening and END_ keywords move that state between Top and the blocks. A
// variable must be declared before its FUZZIFY or DEFUZZIFY, but rule sentences are only collected
// on the way and read in settle, when all terms are known. ImportFclText adds the mapping, the
// singleton check, the measurement and the warnings. The first problem ends the reading.
enum class Block { Top, Inputs, Outputs, Fuzzify, Defuzzify, Rules, Done };

struct Statement {
  std::vector<std::string> words;
  // The raw characters are kept next to the words because a rule's sentence is handed on as text,
  // not as words.
  std::string text;
  int line = 0;
};

struct PendingTerm {
  std::vector<std::string> words; /* after ":=" */
  std::string name;
  int line;
};

/* One FUZZIFY or DEFUZZIFY block's variable and what it says. */
struct VariableBlock {
  // Points into the system's vector of inputs or outputs. It stays valid while the block is open,
  // since new variables can only be declared after a return to Top.
  FisVariable* variable = nullptr;
  bool output = false;
  // Set by RANGE wherever it stands in the block; when still false at the block's end,
  // closeVariable takes the range from the terms.
  bool ranged = false;
  std::vector<PendingTerm> terms;
};

struct RuleSettings {
  // A setting whose line is 0 was not given in the file; given() fills in the default for it.
  FisSetting conjunction, disjunction, activation, accumulation;
  int line = 0;
};

struct Reader {
  FisSystem& system;
  FisProblem& problem;
  FclExtras& extras;
  Block block = Block::Top;
  bool opened = false;                    /* FUNCTION_BLOCK read */
  // Flags parallel to the system's inputs and outputs, telling which already had their block. They
  // are resized as declarations are added, so an index is valid only after such a resize.
  std::vector<bool> fuzzified, defuzzified;
  VariableBlock current;
  FisSetting method, accumulation; /* of the DEFUZZIFY blocks, alike for every output */
  std::vector<RuleSettings> ruleBlocks;
  // Each sentence with its line, held back because a RULEBLOCK may stand before the blocks that
  // define the terms it names.
  std::vector<std::pair<std::string, int>> sentences;
};

bool fail(Reader& reader, int line, const std::string& text) {
  reader.problem = FisProblem{line, text};
  return false;
}

std::string upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

/* The text with (* ... *) and // comments blanked, line breaks kept. */
bool blankComments(std::string& text, FisProblem& problem) {
  int line = 1, opened = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\n') ++line;
    // Blanking stops at the line break, which is still needed to end the statement. A "(*" later
    // on a // line opens no comment. At the end of the text k equals size(), a position compare
    // still accepts.
    if (text.compare(k, 2, "//") == 0)
      while (k < text.size() && text[k] != '\n') text[k++] = ' ';
    if (text.compare(k, 2, "(*") != 0) continue;
    opened = line;
    // The search starts behind the opening pair, so that "(*)" does not count as closed by its own
    // star. Comments do not nest: the first "*)" ends them.
    size_t end = text.find("*)", k + 2);
    if (end == std::string::npos) return problem = FisProblem{opened, "a comment (* without its *)"}, false;
    // Line breaks inside the comment survive, which keeps later line numbers right but also means
    // that a comment running over a line end splits the statement it stands in.
    for (; k < end + 2; ++k)
      if (text[k] == '\n') ++line;
      else text[k] = ' ';
    // k is already past the comment, and the outer loop's increment would skip the character that
    // follows it.
    --k;
  }
  return true;
}

/* The words of a statement: symbols := : ( ) , .. | apart, other runs of non-blanks whole. */
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word), word.clear();
  };
  for (size_t k = 0; k < text.size(); ++k) {
    char c = text[k];
    // The pairs are tried first, or ":=" would come apart as ":" and a word "=". "RANGE :=
    // (0..10)" gives the seven words RANGE, :=, (, 0, .., 10 and ), while the single dot in "1.5"
    // stays inside its word.
    std::string symbol = text.compare(k, 2, ":=") == 0 || text.compare(k, 2, "..") == 0 ? text.substr(k, 2)
                         : std::string("():,|").find(c) != std::string::npos ? std::string(1, c)
                                                                              : "";
    if (std::isspace(static_cast<unsigned char>(c)) || !symbol.empty()) flush();
    if (!symbol.empty()) words.push_back(symbol), k += symbol.size() - 1;
    else if (!std::isspace(static_cast<unsigned char>(c))) word += c;
  }
  flush();
  return words;
}

std::vector<Statement> statementsOf(const std::string& text) {
  std::vector<Statement> statements;
  int line = 1;
  std::string current;
  // The loop goes one step past the end, where an assumed line break closes a last statement that
  // has no ending of its own.
  for (size_t k = 0; k <= text.size(); ++k) {
    char c = k < text.size() ? text[k] : '\n';
    if (c != ';' && c != '\n') {
      current += c;
      continue;
    }
    std::vector<std::string> words = wordsOf(current);
    // Empty statements, such as blank lines or the rest of a line after ';', are dropped here, so
    // handlers may rely on words[0].
    if (!words.empty()) statements.push_back(Statement{words, current, line});
    current.clear();
    // Counted after the statement is stored, so that it carries the line it stands on and not the
    // next one.
    if (c == '\n') ++line;
  }
  return statements;
}

bool readNumber(Reader& reader, const Statement& statement, const std::string& word, double& value) {
  char* end = nullptr;
  // The whole word has to be used up, so "3x" is refused. strtod also takes "inf" and "nan"; a
  // caller that needs finite numbers must test for them itself, as readRange does.
  value = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0') return fail(reader, statement.line, "a number expected, not " + quoted(word));
  return true;
}

/* ---- declarations ---- */

FisVariable* findVariable(std::vector<FisVariable>& variables, const std::string& name) {
  // Names are compared exactly as written, unlike keywords, which count in any case.
  for (FisVariable& variable : variables)
    if (variable.name == name) return &variable;
  return nullptr;
}

// from is the place of the name among the words: 0 for "x : REAL" on its own line, 1 for
// "VAR_INPUT x : REAL", where the keyword comes first.
bool declare(Reader& reader, const Statement& statement, size_t from) {
  const std::vector<std::string>& w = statement.words;
  if (w.size() != from + 3 || w[from + 1] != ":")
    return fail(reader, statement.line, "'name : REAL' expected in " + std::string(reader.block == Block::Inputs ? "VAR_INPUT" : "VAR_OUTPUT"));
  if (upper(w[from + 2]) != "REAL") return fail(reader, statement.line, "the type " + quoted(w[from + 2]) + " is not mapped; Trapeze reads REAL");
  // Inputs and outputs share one set of names, so a name used in one list is refused in the other.
  if (findVariable(reader.system.inputs, w[from]) != nullptr || findVariable(reader.system.outputs, w[from]) != nullptr)
    return fail(reader, statement.line, quoted(w[from]) + " declared twice");
  FisVariable variable;
  variable.name = w[from], variable.line = statement.line;
  // NaN marks a range not known yet. In a block without RANGE the term readers see it during
  // closeVariable's first pass.
  variable.range[0] = NAN;
  (reader.block == Block::Inputs ? reader.system.inputs : reader.system.outputs).push_back(variable);
  return true;
}

/* ---- FUZZIFY and DEFUZZIFY ---- */

bool openVariable(Reader& reader, const Statement& statement, bool output) {
  const char* keyword = output ? "DEFUZZIFY" : "FUZZIFY";
  std::vector<FisVariable>& variables = output ? reader.system.outputs : reader.system.inputs;
  std::vector<bool>& opened = output ? reader.defuzzified : reader.fuzzified;
  if (statement.words.size() != 2) return fail(reader, statement.line, std::string(keyword) + " takes the name of a variable");
  FisVariable* variable = findVariable(variables, statement.words[1]);
  if (variable == nullptr)
    return fail(reader, statement.line, std::string(keyword) + " " + statement.words[1] + ": no " +
                                            (output ? "VAR_OUTPUT" : "VAR_INPUT") + " declares it");
  // variable points into this same vector, so the difference is its index, and readTop has just
  // resized the flags to cover it.
  size_t index = size_t(variable - variables.data());
  if (opened[index]) return fail(reader, statement.line, std::string(keyword) + " " + statement.words[1] + " given twice");
  opened[index] = true;
  reader.current = VariableBlock{variable, output, false, {}};
  return true;
}

bool readRange(Reader& reader, const Statement& statement) {
  const std::vector<std::string>& w = statement.words;
  FisVariable& variable = *reader.current.variable;
  if (w.size() != 7 || w[1] != ":=" || w[2] != "(" || w[4] != ".." || w[6] != ")")
    return fail(reader, statement.line, "RANGE := (low .. high) expected");
  if (!readNumber(reader, statement, w[3], variable.range[0]) || !readNumber(reader, statement, w[5], variable.range[1]))
    return false;
  // The negated comparison is also true for a NaN end. Equal ends pass.
  if (!(variable.range[0] <= variable.range[1]) || !std::isfinite(variable.range[0]) || !std::isfinite(variable.range[1]))
    return fail(reader, statement.line, "RANGE must run from a finite low to a finite high no lower");
  reader.current.ranged = true;
  return true;
}

bool readTermStatement(Reader& reader, const Statement& statement) {
  const std::vector<std::string>& w = statement.words;
  // At least one word must follow ":=", because resolveTerm looks at words[0] without asking.
  if (w.size() < 4 || w[2] != ":=") return fail(reader, statement.line, "TERM name := definition expected");
  for (const PendingTerm& term : reader.current.terms)
    if (term.name == w[1]) return fail(reader, statement.line, "the term " + quoted(w[1]) + " given twice");
  // Only the words are stored; their numbers are not checked until the block closes, so a bad
  // number in a term is reported after problems in later statements of the block.
  reader.current.terms.push_back(PendingTerm{std::vector<std::string>(w.begin() + 3, w.end()), w[1], statement.line});
  return true;
}

/* (x, y) (x, y) ... as the numbers x1 y1 x2 y2 ... */
bool readPoints(Reader& reader, const PendingTerm& term, std::vector<double>& points) {
  const std::vector<std::string>& w = term.words;
  // readNumber takes only the line from its statement, so an otherwise empty one with the term's
  // line will do.
  Statement statement{{}, {}, term.line};
  // A point is five words, "(", x, ",", y and ")": "(0, 1) (5, 0)" has ten words and gives 0 1 5
  // 0. The length test comes first in the condition so that the indices behind it exist.
  for (size_t k = 0; k < w.size(); k += 5) {
    if (k + 5 > w.size() || w[k] != "(" || w[k + 2] != "," || w[k + 4] != ")")
      return fail(reader, term.line, "a point list of (x, y) expected for the term " + quoted(term.name));
    points.push_back(0), points.push_back(0);
    if (!readNumber(reader, statement, w[k + 1], points[points.size() - 2]) || !readNumber(reader, statement, w[k + 3], points.back()))
      return false;
  }
  return true;
}

// The first word decides the form: a parenthesis starts a point list, a number standing alone is a
// singleton, and anything else goes to the reader of fuzzylite's shapes. A number followed by more
// words also ends up there.
bool resolveTerm(Reader& reader, const PendingTerm& pending, FisTerm& term) {
  const VariableBlock& current = reader.current;
  std::string error;
  term = FisTerm{pending.name, "", {}, true, pending.line, ""};
  if (pending.words[0] == "(") {
    std::vector<double> points;
    if (!readPoints(reader, pending, points)) return false;
    if (!ReadPointList(points, current.output, current.variable->range, term, error))
      return fail(reader, pending.line, error + " (term " + quoted(pending.name) + ")");
    return true;
  }
  char* end = nullptr;
  double value = std::strtod(pending.words[0].c_str(), &end);
  if (pending.words.size() == 1 && *end == '\0') {
    // "TERM x := 5" becomes one constant 5 for an output, and for an input a trapezoid of zero
    // width with the corners 5 5 5 5.
    term.type = current.output ? "constant" : "trapmf", term.written = "singleton";
    term.parameters.assign(current.output ? 1 : 4, value);
    return true;
  }
  if (!ReadFuzzyliteTerm(pending.words, current.output, current.variable->range, term, error))
    return fail(reader, pending.line, error);
  return true;
}

/* The range the terms' finite numbers span, for a variable without RANGE. */
void coverTerms(FisVariable& variable) {
  bool any = false;
  for (const FisTerm& term : variable.terms)
    for (size_t k = 0; k < term.parameters.size(); ++k) {
      double x = term.parameters[k];
      // A term of type "points" alternates abscissa and height, so its odd places are left out: 0
      // 0 5 1 10 0 spans 0 to 10. Infinite ends are left out for every type.
      if (!std::isfinite(x) || (term.type == "points" && k % 2 == 1)) continue;
      variable.range[0] = any ? std::min(variable.range[0], x) : x;
      variable.range[1] = any ? std::max(variable.range[1], x) : x;
      any = true;
    }
  // Without a finite abscissa the range falls back to 0 to 1.
  if (!any) variable.range[0] = 0, variable.range[1] = 1;
}

bool closeVariable(Reader& reader) {
  FisVariable& variable = *reader.current.variable;
  if (!reader.current.ranged) {
    /* a first pass for the span, then the terms again so that shoulders end at it */
    for (const PendingTerm& pending : reader.current.terms) {
      variable.terms.emplace_back();
      if (!resolveTerm(reader, pending, variable.terms.back())) return false;
    }
    coverTerms(variable);
    // These terms were read against an unknown range and served only to find the span; keeping
    // them would give each term twice.
    variable.terms.clear();
  }
  for (const PendingTerm& pending : reader.current.terms) {
    variable.terms.emplace_back();
    if (!resolveTerm(reader, pending, variable.terms.back())) return false;
  }
  if (variable.terms.empty()) return fail(reader, variable.line, "the variable " + quoted(variable.name) + " has no TERM");
  return true;
}

// A row of a table that must end with a null written name, since readSetting walks it without a
// count.
struct Meaning {
  const char* written;
  const char* meaning;
};

// AND, OR, ACT and ACCU all look names up in this one table, so finding a meaning here does not
// say that the operator suits the place it was given in.
const Meaning TabOperator[] = {{"MIN", "min"}, {"PROD", "prod"}, {"BDIF", "bounded_difference"}, {"MAX", "max"},
                               {"ASUM", "probor"}, {"BSUM", "bounded_sum"}, {"NSUM", "normalised_sum"}, {nullptr, nullptr}};
const Meaning TabMethod[] = {{"COG", "centroid"}, {"COGS", "wtaver"}, {"COA", "bisector"}, {"LM", "som"},
                             {"RM", "lom"},       {"MM", "mom"},      {nullptr, nullptr}};

/* KEY : NAME as a setting, its meaning from the table. */
bool readSetting(Reader& reader, const Statement& statement, const Meaning* table, FisSetting& setting) {
  const std::vector<std::string>& w = statement.words;
  if (w.size() != 3 || w[1] != ":") return fail(reader, statement.line, w[0] + " : name expected");
  // Repeating a setting is fine when the name is the same in any case: "ACCU : MAX" and "ACCU :
  // max" agree, while MAX followed by BSUM is refused. A nonzero line tells that the setting was
  // given before.
  if (setting.line != 0 && upper(setting.text) != upper(w[2]))
    return fail(reader, statement.line, upper(w[0]) + " " + quoted(w[2]) + " where an earlier block has " + quoted(setting.text) +
                                            ": one for all is mapped");
  std::string meaning;
  for (; table->written != nullptr; ++table)
    if (upper(w[2]) == table->written) meaning = table->meaning;
  // A name missing from the table is not refused here but recorded as "unmapped", with its written
  // form and line kept for messages.
  setting = FisSetting{w[2], statement.line, upper(w[0]), meaning.empty() ? "unmapped" : meaning};
  return true;
}

/* DEFAULT := NC | nan [| NC]; a number is refused. */
bool readDefault(Reader& reader, const Statement& statement) {
  const std::vector<std::string>& w = statement.words;
  bool kept = w.size() >= 3 && upper(w[2]) == "NC";
  // Three words make the plain form and five the one with a bar, so "DEFAULT := nan | NC" also
  // counts as keeping the last value.
  if (w.size() == 5 && w[3] == "|" && upper(w[4]) == "NC") kept = true;
  else if (w.size() != 3 || w[1] != ":=") return fail(reader, statement.line, "DEFAULT := value expected");
  double value = 0;
  // Without NC only nan passes, which strtod reads as a number; "DEFAULT := 0" reads well too but
  // is refused for not being NaN.
  if (!kept && (!readNumber(reader, statement, w[2], value) || !std::isnan(value)))
    return fail(reader, statement.line, "DEFAULT := " + w[2] + " is not mapped; a Trapeze block reports \"No rule is active\" where FCL gives the default (DEFAULT := NC)");
  if (kept) reader.extras.keptLine = statement.line;
  return true;
}

bool readVariableStatement(Reader& reader, const Statement& statement) {
  std::string keyword = upper(statement.words[0]);
  bool output = reader.block == Block::Defuzzify;
  // The END_ keyword has to match the open block: END_FUZZIFY inside a DEFUZZIFY falls through to
  // the refusal at the end. The pending terms are turned into real ones only now.
  if (keyword == (output ? "END_DEFUZZIFY" : "END_FUZZIFY")) return reader.block = Block::Top, closeVariable(reader);
  if (keyword == "RANGE") return readRange(reader, statement);
  if (keyword == "TERM") return readTermStatement(reader, statement);
  // METHOD and ACCU go to the reader and not to the variable, so all outputs share them and a
  // second DEFUZZIFY must agree with the first.
  if (output && keyword == "METHOD") return readSetting(reader, statement, TabMethod, reader.method);
  if (output && keyword == "ACCU") return readSetting(reader, statement, TabOperator, reader.accumulation);
  if (output && keyword == "DEFAULT") return readDefault(reader, statement);
  return fail(reader, statement.line, quoted(statement.words[0]) + " is not read in " + (output ? "DEFUZZIFY" : "FUZZIFY"));
}

/* ---- RULEBLOCK ---- */

bool readRuleStatement(Reader& reader, const Statement& statement) {
  // There is always a last entry, because readTop adds one before it enters Block::Rules.
  RuleSettings& settings = reader.ruleBlocks.back();
  std::string keyword = upper(statement.words[0]);
  if (keyword == "END_RULEBLOCK") return reader.block = Block::Top, true;
  if (keyword == "AND") return readSetting(reader, statement, TabOperator, settings.conjunction);
  if (keyword == "OR") return readSetting(reader, statement, TabOperator, settings.disjunction);
  if (keyword == "ACT") return readSetting(reader, statement, TabOperator, settings.activation);
  // Stored in the same place as an ACCU from DEFUZZIFY, so the two must name the same operator
  // when a file gives both.
  if (keyword == "ACCU") return readSetting(reader, statement, TabOperator, reader.accumulation);
  if (keyword != "RULE") return fail(reader, statement.line, quoted(statement.words[0]) + " is not read in RULEBLOCK");
  // The label must be a single word, as the third word has to be the colon. The sentence is the
  // raw text behind it: "RULE 1 : IF a IS b THEN c IS d" keeps " IF a IS b THEN c IS d".
  size_t colon = statement.text.find(':');
  if (statement.words.size() < 3 || statement.words[2] != ":" || colon == std::string::npos)
    return fail(reader, statement.line, "RULE label : sentence expected");
  reader.sentences.emplace_back(statement.text.substr(colon + 1), statement.line);
  return true;
}

bool readTop(Reader& reader, const Statement& statement) {
  std::string keyword = upper(statement.words[0]);
  const std::vector<std::string>& w = statement.words;
  if (!reader.opened && keyword != "FUNCTION_BLOCK") return fail(reader, statement.line, "FUNCTION_BLOCK expected first");
  if (keyword == "FUNCTION_BLOCK") {
    if (reader.opened) return fail(reader, statement.line, "a second FUNCTION_BLOCK is not mapped");
    reader.opened = true;
    reader.system.name = w.size() > 1 ? w[1] : "";
    return true;
  }
  if (keyword == "END_FUNCTION_BLOCK") return reader.block = Block::Done, true;
  if (keyword == "VAR_INPUT" || keyword == "VAR_OUTPUT") {
    reader.block = keyword == "VAR_INPUT" ? Block::Inputs : Block::Outputs;
    // A first declaration may stand on the keyword's own line; otherwise the keyword must stand
    // alone.
    return w.size() == 1 || declare(reader, statement, 1);
  }
  if (keyword == "FUZZIFY" || keyword == "DEFUZZIFY") {
    // Declarations may have been added since the last block, so the flags grow to the present
    // counts; resize keeps those already set and adds false ones.
    reader.fuzzified.resize(reader.system.inputs.size()), reader.defuzzified.resize(reader.system.outputs.size());
    reader.block = keyword == "FUZZIFY" ? Block::Fuzzify : Block::Defuzzify;
    return openVariable(reader, statement, keyword == "DEFUZZIFY");
  }
  if (keyword == "RULEBLOCK") {
    reader.block = Block::Rules;
    // The entry is added even if the block turns out to hold no operators, and settle compares all
    // entries with the first.
    reader.ruleBlocks.emplace_back();
    reader.ruleBlocks.back().line = statement.line;
    return true;
  }
  return fail(reader, statement.line, quoted(w[0]) + " is not read here");
}

bool readStatement(Reader& reader, const Statement& statement) {
  switch (reader.block) {
  case Block::Top: return readTop(reader, statement);
  case Block::Inputs:
  case Block::Outputs:
    // END_VAR closes both kinds of declaration block; any other statement has to be a declaration
    // starting at its first word.
    if (upper(statement.words[0]) == "END_VAR") return reader.block = Block::Top, true;
    return declare(reader, statement, 0);
  case Block::Fuzzify:
  case Block::Defuzzify: return readVariableStatement(reader, statement);
  case Block::Rules: return readRuleStatement(reader, statement);
  // Blank lines and comments yield no statement, so only actual words after the end get here.
  case Block::Done: return fail(reader, statement.line, "text after END_FUNCTION_BLOCK");
  }
  return false;
}

/* ---- the whole ---- */

bool checkComplete(Reader& reader, int lastLine) {
  if (reader.block != Block::Done) return fail(reader, lastLine, "the file ends before END_FUNCTION_BLOCK");
  // Variables declared after the last FUZZIFY or DEFUZZIFY have no flag yet; without this resize
  // the loops below would read past the vectors.
  reader.fuzzified.resize(reader.system.inputs.size()), reader.defuzzified.resize(reader.system.outputs.size());
  for (size_t j = 0; j < reader.system.inputs.size(); ++j)
    if (!reader.fuzzified[j]) return fail(reader, reader.system.inputs[j].line, "input " + quoted(reader.system.inputs[j].name) + " has no FUZZIFY");
  for (size_t o = 0; o < reader.system.outputs.size(); ++o)
    if (!reader.defuzzified[o])
      return fail(reader, reader.system.outputs[o].line, "output " + quoted(reader.system.outputs[o].name) + " has no DEFUZZIFY");
  if (reader.system.outputs.empty()) return fail(reader, 0, "no VAR_OUTPUT declares an output");
  return true;
}

// An operator left out has an empty text, so a block without AND does not match a first block that
// writes "AND : MIN", even though MIN is the default.
bool sameSetting(const FisSetting& first, const FisSetting& second) { return upper(first.text) == upper(second.text); }

/* A setting the file leaves out: the standard's default, said as such in the messages. */
FisSetting given(const FisSetting& setting, const char* key, const char* standard, int line) {
  if (setting.line != 0) return setting;
  // MIN and MAX are the only defaults the callers pass, so whatever is not MAX means min.
  std::string meaning = std::string(standard) == "MAX" ? "max" : "min";
  return FisSetting{standard, line, std::string(key) + " (by default)", meaning};
}

// Turns what was collected into the system's settings and rules. It runs after checkComplete, when
// every variable has its terms and range.
bool settle(Reader& reader) {
  FisSystem& system = reader.system;
  for (const RuleSettings& block : reader.ruleBlocks) {
    const RuleSettings& first = reader.ruleBlocks[0];
    if (!sameSetting(block.conjunction, first.conjunction) || !sameSetting(block.disjunction, first.disjunction) ||
        !sameSetting(block.activation, first.activation))
      return fail(reader, block.line, "a RULEBLOCK whose operators differ from the first one's is not mapped");
  }
  // Defaults are reported at the first RULEBLOCK's line, or at 0 when the file has none; in that
  // case the AND, OR and ACT settings stay as the fresh system has them.
  int line = reader.ruleBlocks.empty() ? 0 : reader.ruleBlocks[0].line;
  if (!reader.ruleBlocks.empty()) {
    system.andMethod = given(reader.ruleBlocks[0].conjunction, "AND", "MIN", line);
    system.orMethod = given(reader.ruleBlocks[0].disjunction, "OR", "MAX", line);
    system.impMethod = given(reader.ruleBlocks[0].activation, "ACT", "MIN", line);
  }
  system.aggMethod = given(reader.accumulation, "ACCU", "MAX", line);
  system.defuzzMethod = reader.method.line != 0 ? reader.method : FisSetting{"COG", 0, "METHOD", "centroid"};
  // COGS is the one method with this meaning, so it alone makes the system a Sugeno one;
  // ImportFclText and FclSemantics read that back from type.text.
  bool sugeno = system.defuzzMethod.meaning == "wtaver";
  system.type = FisSetting{sugeno ? "sugeno" : "mamdani", system.defuzzMethod.line, "", ""};
  // Sentences are read in file order, so the rules keep the order they have in the text.
  for (const auto& [sentence, line] : reader.sentences) {
    system.rules.emplace_back();
    if (!ReadRuleSentence(sentence, line, true, system, system.rules.back(), reader.problem)) return false;
  }
  return true;
}

std::string lineOf(int line) { return line > 0 ? "line " + std::to_string(line) + ": " : ""; }

/* COGS accumulates the rules of one singleton before the weighted average; the blocks weigh
 * every rule. The two agree when no singleton concludes two rules; otherwise the import is
 * refused, or with --approximate warned and measured. */
bool checkSingletons(const FisSystem& system, const ImportOptions& options, ImportReport& report, FisProblem& problem) {
  for (size_t o = 0; o < system.outputs.size(); ++o)
    for (size_t t = 0; t < system.outputs[o].terms.size(); ++t) {
      std::vector<int> lines;
      if (system.outputs[o].terms[t].type != "constant") continue;
      // Consequents count terms from 1 and are stored as doubles, so a rule with the value 2
      // concludes the term at index 1.
      for (const FisRule& rule : system.rules)
        if (rule.consequents[o] == double(t + 1)) lines.push_back(rule.line);
      if (lines.size() < 2) continue;
      std::string text = "the singleton " + quoted(system.outputs[o].terms[t].name) + " of output " + quoted(system.outputs[o].name) +
                         " concludes the rules of lines " + std::to_string(lines[0]) + " and " + std::to_string(lines[1]) +
                         ": COGS accumulates them, where Trapeze weighs each rule (exact only when each singleton concludes one rule)";
      if (options.approximate == nullptr) {
        problem = FisProblem{lines[1], text + "; --approximate measures the difference"};
        return false;
      }
      // ImportFclText looks at this flag to decide whether to measure, so this check has to run
      // before the measurement. Without a refusal the loop goes on, and each such singleton adds
      // its own warning.
      report.approximated = true;
      report.warnings.push_back(lineOf(lines[1]) + text + "; the difference is measured");
    }
  return true;
}

} // namespace

bool ReadFclSystem(const std::string& text, FisSystem& system, FclExtras& extras, FisProblem& problem) {
  system = FisSystem{};
  extras = FclExtras{};
  problem = FisProblem{};
  // strtod stops at a zero byte, and readNumber would take that for the end of the word, so such a
  // text is refused before it is cut up.
  if (text.find('\0') != std::string::npos) return problem = FisProblem{0, "a zero byte: this is not a text file"}, false;
  std::string blanked = text;
  if (!blankComments(blanked, problem)) return false;
  Reader reader{system, problem, extras, Block::Top, false, {}, {}, {}, {}, {}, {}, {}};
  std::vector<Statement> statements = statementsOf(blanked);
  for (const Statement& statement : statements)
    if (!readStatement(reader, statement)) return false;
  return checkComplete(reader, statements.empty() ? 0 : statements.back().line) && settle(reader);
}

OriginalSemantics FclSemantics(const FisSystem& system) {
  return OriginalSemantics{CentroidRule::Integral, 2001, system.type.text == "sugeno"};
}

bool ImportFclText(const std::string& text, const ImportOptions& options, ExchangeController& plan, ImportReport& report,
                   FisProblem& problem, bool* refused) {
  FisSystem system;
  FclExtras extras;
  *refused = false;
  if (!ReadFclSystem(text, system, extras, problem)) return false;
  // The singleton check applies to COGS only, and it runs only after the mapping has succeeded, so
  // the mapping's own problem is the one reported when both would refuse.
  bool cogs = system.type.text == "sugeno";
  *refused = !ImportFisSystem(system, options, plan, report, problem) || (cogs && !checkSingletons(system, options, report, problem));
  if (*refused) return false;
  // Comes after the two steps above because either of them can mark the import as approximated.
  if (report.approximated) MeasureApproximation(system, FclSemantics(system), plan, report);
  if (extras.keptLine != 0) report.warnings.push_back(lineOf(extras.keptLine) + KeptOutputWarning("DEFAULT := NC"));
  if (system.defuzzMethod.meaning != "centroid") return true;
  const ExchangeOutput& first = plan.outputs[0];
  // One step is the range divided by the points less one: a range of 0 to 100 with 101 points
  // gives 1. The figures quoted are those of the first output.
  report.warnings.push_back(lineOf(system.defuzzMethod.line) + "METHOD COG: FCL's centre of gravity is an integral over the range, "
                            "Trapeze sums " + FormatNumber(first.points) + " samples from end to end; the two differ by less than "
                            "one step (" + FormatNumber((first.variable.high - first.variable.low) / (first.points - 1)) +
                            " for output '" + first.variable.name + "'; --points N for a finer grid)");
  return true;
}
