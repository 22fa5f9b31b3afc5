/* Trapeze controller files: the FLL writer, a plan of one output as fuzzylite writes an engine. */
#include <cctype>
#include <cmath>

#include "FisExport.h"
#include "FllFile.h"
#include "RuleSentence.h"

namespace {

// Turns a plan's first output and its inputs into FLL text. WriteFllText checks the names, then
// builds the output's settings and operators, then the rule lines, all in local strings, and joins
// them with the variable sections once no step has refused. A refusal comes back as false with its
// message in error and leaves the caller's text as it was. The plan must hold at least one output,
// since outputs[0] is read at once.
bool refuse(std::string& error, const std::string& text) {
  error = text;
  return false;
}

/* A name fuzzylite reads back as itself: letters, digits, '_' and '.', and no word of a rule. */
bool checkName(const std::string& name, std::string& error) {
  static const char* const TabWord[] = {"if", "is", "and", "or", "then", "with", "not", "very", "somewhat",
                                        "extremely", "seldom", "any", "none", nullptr};
  // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.')
      return refuse(error, "the name " + name + " holds '" + std::string(1, c) + "', which an FLL name cannot");
  // The comparison minds case, so "if" is refused and "If" passes.
  for (const char* const* word = TabWord; *word != nullptr; ++word)
    if (name == *word) return refuse(error, "the name " + name + " is a word of FLL's rules");
  return true;
}

// A Sugeno term is a constant held in a; b, c and d are not read for it.
std::string termText(const ExchangeTerm& term, ControllerKind kind) {
  if (kind == SugenoController) return "Constant " + FormatNumber(term.a);
  // A trapezoid whose top is a single point goes out with three corners: 0, 5, 5, 10 becomes
  // "Triangle 0 5 10".
  if (term.b == term.c)
    return "Triangle " + FormatNumber(term.a) + " " + FormatNumber(term.b) + " " + FormatNumber(term.d);
  return "Trapezoid " + FormatNumber(term.a) + " " + FormatNumber(term.b) + " " + FormatNumber(term.c) + " " +
         FormatNumber(term.d);
}

// The settings must end in a newline or be empty, because the term lines follow them directly.
std::string variableText(const char* section, const ExchangeVariable& variable, const std::string& settings,
                         ControllerKind kind) {
  std::string text = std::string(section) + ": " + variable.name + "\n  enabled: true\n  range: " + FormatNumber(variable.low) +
                     " " + FormatNumber(variable.high) + "\n  lock-range: false\n" + settings;
  for (const ExchangeTerm& term : variable.terms) text += "  term: " + term.name + " " + termText(term, kind) + "\n";
  return text;
}

/* The output's settings and the rule block's operators. */
bool methodsText(const ExchangeOutput& output, std::string& settings, std::string& operators, std::string& error) {
  // Both tables are indexed by the plan's own codes, so their order is fixed and the empty strings
  // hold the places of codes without a name here.
  static const char* const TabConjunction[] = {"", "Minimum", "AlgebraicProduct", "BoundedDifference"};
  static const char* const TabMethod[] = {"", "", "SmallestOfMaximum", "LargestOfMaximum", "MeanOfMaximum", "Centroid"};
  if (output.kind == SugenoController) {
    settings = "  aggregation: none\n  defuzzifier: WeightedAverage TakagiSugeno\n";
    operators = "  conjunction: AlgebraicProduct\n  disjunction: none\n  implication: none\n";
  } else {
    // This has to come before the tables are indexed below.
    if (!CheckExportedCodes(output, "FLL", error)) return false;
    // A NaN fails the first test, because it is unequal to itself, and an infinity fails the last.
    if (output.points != std::floor(output.points) || output.points < 2 || output.points > 1e6 + 1)
      return refuse(error, "the number of points " + FormatNumber(output.points) + " is not a resolution FLL can give");
    // The resolution counts the steps between points, so 101 points give 100.
    settings = "  aggregation: Maximum\n  defuzzifier: " + std::string(TabMethod[output.method]) + " " +
               FormatNumber(output.points - 1) + "\n";
    operators = "  conjunction: " + std::string(TabConjunction[output.conjunction]) +
                "\n  disjunction: Maximum\n  implication: Minimum\n";
  }
  settings += "  default: nan\n  lock-previous: false\n";
  return true;
}

bool rulesText(const ExchangeController& plan, std::string& text, std::string& error) {
  const ExchangeOutput& output = plan.outputs[0];
  for (const ExchangeRule& rule : output.rules) {
    std::string sentence;
    if (!WriteRuleSentence(plan, rule, sentence)) return refuse(error, "a rule with no premise (every input *) has no FLL sentence");
    text += "  rule: " + sentence + (rule.weight != 1 && output.kind == MamdaniController ? " with " + FormatNumber(rule.weight) : "") + "\n";
  }
  return true;
}

} // namespace

bool WriteFllText(const ExchangeController& plan, std::string& text, std::vector<std::string>&, std::string& error) {
  const ExchangeOutput& output = plan.outputs[0];
  std::string settings, operators, rules;
  if (!CheckExchangeNames(plan, checkName, error) || !methodsText(output, settings, operators, error) || !rulesText(plan, rules, error)) return false;
  text = "Engine: " + output.variable.name + "\n";
  // Inputs are passed as Mamdani whatever the output's kind, so that their terms are written as
  // shapes and not as constants.
  for (const ExchangeVariable& input : plan.inputs) text += variableText("InputVariable", input, "", MamdaniController);
  text += variableText("OutputVariable", output.variable, settings, output.kind);
  text += "RuleBlock: rules\n  enabled: true\n" + operators + "  activation: General\n" + rules;
  return true;
}
