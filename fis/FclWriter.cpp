/* Trapeze controller files: the FCL writer, a plan of one output as a FUNCTION_BLOCK. */
#include <cctype>
#include <cmath>

#include "FclFile.h"
#include "FisExport.h"
#include "RuleSentence.h"

namespace {

// Builds the text of an FCL FUNCTION_BLOCK from a plan, of which it reads the first output.
// WriteFclText checks the names, then lets the DEFUZZIFY and RULEBLOCK parts be built in local
// strings, because those parts can be refused; the caller's text is assigned once they have
// succeeded. A refusal travels as false with its message in `error`, while a loss that leaves the
// file usable goes to `warnings`. For a Sugeno output the two parts share the singleton names s1,
// s2, ..., so both must number the rules in the same order.
bool refuse(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// The cast to unsigned char is needed because toupper is undefined for a negative char, which a
// byte above 127 may be.
std::string upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

/* An FCL identifier (a letter or '_', then letters, digits and '_') that is no keyword. */
bool checkName(const std::string& name, std::string& error) {
  // Spelled in capitals because checkName compares them with upper(name), so "term" is refused
  // like "TERM". The nullptr ends the search loop.
  static const char* const TabKeyword[] = {
      "IF",       "IS",        "AND",       "OR",       "THEN",          "WITH",     "NOT",       "TERM",
      "RANGE",    "METHOD",    "ACCU",      "ACT",      "DEFAULT",       "RULE",     "REAL",      "VAR_INPUT",
      "VAR_OUTPUT", "END_VAR", "FUZZIFY",   "END_FUZZIFY", "DEFUZZIFY",  "END_DEFUZZIFY", "RULEBLOCK", "END_RULEBLOCK",
      "FUNCTION_BLOCK", "END_FUNCTION_BLOCK", "NC", nullptr};
  // Emptiness needs its own test, since the loop below would find no character to reject. A first
  // character such as '-' passes here and is caught by that loop.
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
    return refuse(error, "the name " + name + " does not begin with a letter, which an FCL name must");
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
      return refuse(error, "the name " + name + " holds '" + std::string(1, c) + "', which an FCL name cannot");
  for (const char* const* word = TabKeyword; *word != nullptr; ++word)
    if (upper(name) == *word) return refuse(error, "the name " + name + " is an FCL keyword");
  return true;
}

std::string point(double x, double y) { return "(" + FormatNumber(x) + ", " + FormatNumber(y) + ")"; }

/* A trapezoid as the points that draw it; an infinite shoulder is the level beyond the last
 * point, a term 1 everywhere the one point (0, 1). */
std::string pointsText(const ExchangeTerm& term) {
  // The corners 0 5 5 10 give (0, 0) (5, 1) (10, 0), the peak being written once because c equals
  // b. With a and b infinite, c = 2 and d = 5 give (2, 1) (5, 0).
  std::vector<std::string> points;
  if (std::isfinite(term.a)) points.push_back(point(term.a, 0));
  if (std::isfinite(term.b)) points.push_back(point(term.b, 1));
  if (std::isfinite(term.c) && term.c != term.b) points.push_back(point(term.c, 1));
  if (std::isfinite(term.d)) points.push_back(point(term.d, 0));
  if (points.empty()) points.push_back(point(0, 1));
  std::string text;
  for (const std::string& one : points) text += (text.empty() ? "" : " ") + one;
  return text;
}

std::string rangeText(const ExchangeVariable& variable) {
  return "  RANGE := (" + FormatNumber(variable.low) + " .. " + FormatNumber(variable.high) + ");\n";
}

std::string declarations(const ExchangeController& plan) {
  std::string text = "VAR_INPUT\n";
  for (const ExchangeVariable& input : plan.inputs) text += "  " + input.name + " : REAL;\n";
  return text + "END_VAR\n\nVAR_OUTPUT\n  " + plan.outputs[0].variable.name + " : REAL;\nEND_VAR\n\n";
}

std::string fuzzifyText(const ExchangeVariable& input) {
  std::string text = "FUZZIFY " + input.name + "\n" + rangeText(input);
  for (const ExchangeTerm& term : input.terms) text += "  TERM " + term.name + " := " + pointsText(term) + ";\n";
  return text + "END_FUZZIFY\n\n";
}

/* A Sugeno output's singletons, one per rule: COGS then accumulates nothing and computes
 * the blocks' weighted average of the rules. */
std::string singletonsText(const ExchangeOutput& output) {
  // Two rules that conclude on the same constant still get two terms. Fired at 0.2 and 0.4 on one
  // shared term, they would accumulate to the maximum 0.4; apart, both grades count in the
  // average.
  std::string text;
  for (size_t r = 0; r < output.rules.size(); ++r)
    text += "  TERM s" + std::to_string(r + 1) + " := " + FormatNumber(output.variable.terms[size_t(output.rules[r].conclusion)].a) + ";\n";
  return text + "  METHOD : COGS;\n  ACCU : MAX;\n";
}

bool defuzzifyText(const ExchangeOutput& output, std::string& text, std::vector<std::string>& warnings, std::string& error) {
  // Indexed by the method code. CheckExportedCodes must pass before the lookup, as it limits the
  // codes to 2 to 5; the first two entries are fillers.
  static const char* const TabMethod[] = {"", "", "LM", "RM", "MM", "COG"};
  text = "DEFUZZIFY " + output.variable.name + "\n" + rangeText(output.variable);
  if (output.kind == SugenoController) return text += singletonsText(output) + "END_DEFUZZIFY\n\n", true;
  if (!CheckExportedCodes(output, "FCL", error)) return false;
  if (output.method == 4) return refuse(error, "defuzzification method 4 (mean of maxima) has no FCL equivalent");
  for (const ExchangeTerm& term : output.variable.terms) text += "  TERM " + term.name + " := " + pointsText(term) + ";\n";
  text += "  METHOD : " + std::string(TabMethod[output.method]) + ";\n  ACCU : MAX;\nEND_DEFUZZIFY\n\n";
  if (output.method == 5 && output.points != 101)
    warnings.push_back("the number of points " + FormatNumber(output.points) +
                       " is not carried by FCL, whose COG is an integral (import with --points to have it back)");
  return true;
}

bool ruleBlockText(const ExchangeController& plan, std::string& text, std::string& error) {
  // Indexed by codes 1 to 3, which defuzzifyText has had checked for a Mamdani output; a Sugeno
  // output does not read the table.
  static const char* const TabConjunction[] = {"", "MIN", "PROD", "BDIF"};
  const ExchangeOutput& output = plan.outputs[0];
  bool sugeno = output.kind == SugenoController;
  text = std::string("RULEBLOCK rules\n  AND : ") + (sugeno ? "PROD" : TabConjunction[output.conjunction]) + ";\n  ACT : MIN;\n";
  for (size_t r = 0; r < output.rules.size(); ++r) {
    const ExchangeRule& rule = output.rules[r];
    std::string sentence;
    if (!WriteRuleSentence(plan, rule, sentence)) return refuse(error, "a rule with no premise (every input *) has no FCL sentence");
    // The last " is " belongs to the conclusion, hence rfind: the premises hold the same word.
    // What follows it is replaced, so the third rule ends in s3, the singleton that singletonsText
    // wrote for it.
    if (sugeno) sentence = sentence.substr(0, sentence.rfind(" is ") + 4) + "s" + std::to_string(r + 1);
    text += "  RULE " + std::to_string(r + 1) + " : " + sentence +
            (rule.weight != 1 && !sugeno ? " with " + FormatNumber(rule.weight) : "") + ";\n";
  }
  text += "END_RULEBLOCK\n\n";
  return true;
}

} // namespace

bool WriteFclText(const ExchangeController& plan, std::string& text, std::vector<std::string>& warnings, std::string& error) {
  const ExchangeOutput& output = plan.outputs[0];
  std::string defuzzify, rules;
  // Keep this order: ruleBlockText relies on the code check made inside defuzzifyText.
  if (!CheckExchangeNames(plan, checkName, error) || !defuzzifyText(output, defuzzify, warnings, error) || !ruleBlockText(plan, rules, error))
    return false;
  text = "// " + output.variable.name + ", written by Trapeze\nFUNCTION_BLOCK " + output.variable.name + "\n\n" + declarations(plan);
  for (const ExchangeVariable& input : plan.inputs) text += fuzzifyText(input);
  text += defuzzify + rules + "END_FUNCTION_BLOCK\n";
  return true;
}
