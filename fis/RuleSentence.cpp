/* Trapeze controller files: rule sentences. The sentence is cut into words (blanks separate
 * them; parentheses, commas and semicolons are words of their own), then read left to right. */
#include "RuleSentence.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// Reads a rule sentence into a FisRule by descending through its grammar, and writes a plan's rule
// back as a sentence. ReadRuleSentence cuts the text into words and hands one Words cursor down
// through the premises and then the conclusions. Each reader looks at the word under at, steps
// past what it accepts, and on a refusal fills the caller's problem through the reference held
// here and returns false, which stops the chain. The fields are filled by a brace list in
// ReadRuleSentence, so their order counts.
struct Words {
  std::vector<std::string> list;
  size_t at = 0;
  bool anyCase;
  int line;
  FisProblem& problem;
};

// Returns false so that a reader can report and give up in one statement.
bool fail(Words& words, const std::string& text) {
  words.problem = FisProblem{words.line, text};
  return false;
}

std::string lowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Punctuation ends the word before it, so "low;" gives "low" and ";". No empty word is ever
// stored, which lets peek use "" for the end.
std::vector<std::string> cut(const std::string& sentence) {
  std::vector<std::string> list;
  std::string word;
  for (char c : sentence) {
    bool blank = std::isspace(static_cast<unsigned char>(c)) != 0, single = c == '(' || c == ')' || c == ',' || c == ';';
    if ((blank || single) && !word.empty()) list.push_back(word), word.clear();
    if (single) list.emplace_back(1, c);
    if (!blank && !single) word += c;
  }
  if (!word.empty()) list.push_back(word);
  return list;
}

bool atEnd(const Words& words) { return words.at >= words.list.size(); }

/* The next word, in lower case where keywords are read in any case; "" at the end. */
std::string peek(const Words& words) {
  if (atEnd(words)) return "";
  return words.anyCase ? lowered(words.list[words.at]) : words.list[words.at];
}

// Steps forward on a match only; on a mismatch the cursor stays put, so the message can quote the
// word found there.
bool expect(Words& words, const char* keyword, const std::string& where) {
  if (peek(words) == keyword) return ++words.at, true;
  return fail(words, std::string("'") + keyword + "' expected " + where + (atEnd(words) ? "" : ", not '" + words.list[words.at] + "'"));
}

// Names are compared exactly, even where keywords are read in any case, and the first of two equal
// names wins. The result counts from 0, with -1 for no match.
int findVariable(const std::vector<FisVariable>& variables, const std::string& name) {
  for (size_t j = 0; j < variables.size(); ++j)
    if (variables[j].name == name) return int(j);
  return -1;
}

int findTerm(const FisVariable& variable, const std::string& name) {
  for (size_t t = 0; t < variable.terms.size(); ++t)
    if (variable.terms[t].name == name) return int(t);
  return -1;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

/* VARIABLE is TERM, the term's index from 1 in *index; hedges and NOT refused by name. */
bool readClause(Words& words, const FisVariable& variable, const std::string& what, double& index) {
  std::string where = "after " + what + " " + quoted(variable.name);
  if (!expect(words, "is", where)) return false;
  static const char* const TabHedge[] = {"not", "very", "somewhat", "extremely", "seldom", "any", "slightly", "more_or_less"};
  // Hedges are looked for before the term's name, so a term that is itself called "any" or "very"
  // cannot be read.
  for (const char* hedge : TabHedge)
    if (peek(words) == hedge)
      return fail(words, (peek(words) == "not" ? std::string("NOT") : "the hedge " + quoted(words.list[words.at])) +
                             " is not mapped (" + what + " " + quoted(variable.name) + ")");
  // The end must be tested first, since the lookups below index the list directly.
  if (atEnd(words) || words.list[words.at] == "(") return fail(words, "a term expected " + where);
  int term = findTerm(variable, words.list[words.at]);
  if (term < 0) return fail(words, what + " " + quoted(variable.name) + " has no term " + quoted(words.list[words.at]));
  ++words.at;
  // Stored from 1 because 0 means that the rule does not mention the variable: the first term,
  // found at 0, becomes 1.
  index = term + 1;
  return true;
}

// Relies on antecedents having one entry for each input, which ReadRuleSentence sets up.
bool readPremise(Words& words, const FisSystem& system, FisRule& rule) {
  if (peek(words) == "(") return fail(words, "parentheses in a rule are not mapped");
  if (peek(words) == "not") return fail(words, "NOT is not mapped");
  std::string name = atEnd(words) ? "" : words.list[words.at++];
  int input = findVariable(system.inputs, name);
  // Asked only once the name is known not to be an input, so a name used for both an input and an
  // output is read as the input.
  if (input < 0 && findVariable(system.outputs, name) >= 0)
    return fail(words, "a premise on output " + quoted(name) + " (one controller feeding another) is not mapped");
  if (input < 0) return fail(words, "a rule names " + quoted(name) + ", which is no input");
  // A nonzero entry was filled by an earlier premise of the same rule, and a second one would
  // overwrite it.
  if (rule.antecedents[size_t(input)] != 0)
    return fail(words, "a rule with two premises on input " + quoted(name) + " is not mapped");
  return readClause(words, system.inputs[size_t(input)], "input", rule.antecedents[size_t(input)]);
}

// The first joining word is kept in joint, and later ones must equal it: "a and b or c" is refused
// at "or". The loop ends at any other word, which the caller then expects to be "then".
bool readPremises(Words& words, const FisSystem& system, FisRule& rule) {
  std::string joint;
  if (!readPremise(words, system, rule)) return false;
  while (peek(words) == "and" || peek(words) == "or") {
    if (!joint.empty() && peek(words) != joint) return fail(words, "a rule that mixes 'and' with 'or' is not mapped");
    joint = peek(words);
    ++words.at;
    if (!readPremise(words, system, rule)) return false;
  }
  // 1 stands for "and" and 2 for "or"; a rule with a single premise leaves joint empty and gets 1.
  rule.connection = joint == "or" ? 2 : 1;
  return true;
}

bool readConclusion(Words& words, const FisSystem& system, FisRule& rule) {
  std::string name = atEnd(words) ? "" : words.list[words.at++];
  int output = findVariable(system.outputs, name);
  if (output < 0) return fail(words, "a rule concludes on " + quoted(name) + ", which is no output");
  if (rule.consequents[size_t(output)] != 0)
    return fail(words, "a rule with two conclusions on output " + quoted(name) + " is not mapped");
  return readClause(words, system.outputs[size_t(output)], "output", rule.consequents[size_t(output)]);
}

// Call it with the cursor on "with", which it skips without looking.
bool readWeight(Words& words, FisRule& rule) {
  ++words.at;
  const char* text = atEnd(words) ? "" : words.list[words.at].c_str();
  char* end = nullptr;
  rule.weight = std::strtod(text, &end);
  // The whole word must be a number, so "0.5x" is refused. The empty text needs its own test,
  // because strtod then stops at the terminator as it does after a good number. A value too large,
  // such as 1e999, becomes infinite and is refused too.
  if (*text == '\0' || *end != '\0' || !std::isfinite(rule.weight)) return fail(words, "a finite weight expected after 'with'");
  ++words.at;
  return true;
}

bool readConclusions(Words& words, const FisSystem& system, FisRule& rule) {
  if (!readConclusion(words, system, rule)) return false;
  while (peek(words) == "and" || peek(words) == ",") {
    ++words.at;
    if (!readConclusion(words, system, rule)) return false;
  }
  // One weight, read after the last conclusion, serves the whole rule.
  if (peek(words) == "with" && !readWeight(words, rule)) return false;
  if (peek(words) == ";") ++words.at;
  // Catches leftovers such as a decimal comma: "with 0,5" reads the weight 0 and then stops here
  // on ",".
  if (!atEnd(words)) return fail(words, "unexpected '" + words.list[words.at] + "' at the end of a rule");
  return true;
}

} // namespace

// The rule is reset and its index lists sized before any word is read, as the readers index them
// by variable. After a failure it may be partly filled, so use it only on true.
bool ReadRuleSentence(const std::string& sentence, int line, bool anyCase, const FisSystem& system, FisRule& rule,
                      FisProblem& problem) {
  Words words{cut(sentence), 0, anyCase, line, problem};
  rule = FisRule{};
  rule.line = line;
  rule.antecedents.assign(system.inputs.size(), 0);
  rule.consequents.assign(system.outputs.size(), 0);
  return expect(words, "if", "to open a rule") && readPremises(words, system, rule) &&
         expect(words, "then", "after a rule's premises") && readConclusions(words, system, rule);
}

bool WriteRuleSentence(const ExchangeController& plan, const ExchangeRule& rule, std::string& sentence) {
  const ExchangeOutput& output = plan.outputs[0];
  std::string premises;
  // Premises here count terms from 0 and a negative one leaves the input out, unlike the record
  // the reader fills, which counts from 1.
  for (size_t j = 0; j < rule.premises.size(); ++j)
    if (rule.premises[j] >= 0)
      premises += (premises.empty() ? "" : " and ") + plan.inputs[j].name + " is " +
                  plan.inputs[j].terms[size_t(rule.premises[j])].name;
  // Returns before sentence is touched.
  if (premises.empty()) return false;
  sentence = "if " + premises + " then " + output.variable.name + " is " +
             output.variable.terms[size_t(rule.conclusion)].name;
  return true;
}
