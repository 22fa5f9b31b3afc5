/* Trapeze .fis files: the writer, a plan of one output as a .fis text. */
#include "FisExport.h"

#include <cmath>

namespace {

// Returns false whatever the text, so that a check can set its message and leave in one statement.
bool refuse(std::string& error, const std::string& text) {
  error = text;
  return false;
}

/* A .fis text cannot hold a quote inside its quotes. */
bool checkName(const std::string& name, std::string& error) {
  if (name.find('\'') == std::string::npos) return true;
  return refuse(error, "the name " + name + " holds a quote, which a .fis text cannot write");
}

/* Says which Range an input whose shoulders run to infinity is written with: the span of its
 * finite corners, as the .fis tools take no infinite Range. */
void warnInfiniteShoulders(const ExchangeVariable& input, std::vector<std::string>& warnings) {
  // The quoted names go into one list, so that an input gives one warning at most: two open terms
  // low and high give 'low', 'high'. A NaN in a or d counts as not finite too.
  std::string names;
  for (const ExchangeTerm& term : input.terms)
    if (!std::isfinite(term.a) || !std::isfinite(term.d)) names += (names.empty() ? "'" : ", '") + term.name + "'";
  if (names.empty()) return;
  warnings.push_back("input '" + input.name + "': the shoulders of " + names + " run to infinity; its Range is written as [" +
                     FormatNumber(input.low) + " " + FormatNumber(input.high) +
                     "], the span of the finite corners, as .fis takes no infinite Range");
}

bool hasUnitWeights(const ExchangeOutput& output) {
  for (const ExchangeRule& rule : output.rules)
    if (rule.weight != 1.0) return false;
  return true;
}

/* The .fis names of the block's codes, where .fis has them. */
bool mamdaniMethods(const ExchangeOutput& output, std::string& conjunction, std::string& method, std::string& error) {
  // Both tables are indexed by the block's codes, so their order is fixed: conjunction 2 gives
  // prod, method 5 gives centroid. The empty entries stand at codes which CheckExportedCodes
  // refuses, so that check has to come before the lookup.
  static const char* const TabConjunction[] = {"", "min", "prod", "bounded_difference"};
  static const char* const TabMethod[] = {"", "", "som", "lom", "mom", "centroid"};
  if (!CheckExportedCodes(output, ".fis", error)) return false;
  conjunction = TabConjunction[output.conjunction];
  method = TabMethod[output.method];
  return true;
}

// The caller chooses the conjunction and the defuzzification; implication and aggregation follow
// from the kind of controller. The counts must agree with the sections that variableText and
// rulesText append later.
std::string systemText(const ExchangeController& plan, const std::string& conjunction, const std::string& method) {
  const ExchangeOutput& output = plan.outputs[0];
  bool mamdani = output.kind == MamdaniController;
  return "[System]\nName='" + output.variable.name + "'\nType='" + (mamdani ? "mamdani" : "sugeno") +
         "'\nVersion=2.0\nNumInputs=" + std::to_string(plan.inputs.size()) + "\nNumOutputs=1\nNumRules=" +
         std::to_string(output.rules.size()) + "\nAndMethod='" + conjunction + "'\nOrMethod='max'\nImpMethod='" +
         (mamdani ? "min" : "prod") + "'\nAggMethod='" + (mamdani ? "max" : "sum") + "'\nDefuzzMethod='" + method + "'\n";
}

// A Sugeno term is a constant held in a alone, so its other corners are not written.
std::string termText(const ExchangeTerm& term, ControllerKind kind) {
  if (kind == SugenoController) return "'" + term.name + "':'constant',[" + FormatNumber(term.a) + "]";
  return "'" + term.name + "':'trapmf',[" + FormatNumber(term.a) + " " + FormatNumber(term.b) + " " +
         FormatNumber(term.c) + " " + FormatNumber(term.d) + "]";
}

std::string variableText(const std::string& section, const ExchangeVariable& variable, ControllerKind kind) {
  std::string text = "\n[" + section + "]\nName='" + variable.name + "'\nRange=[" + FormatNumber(variable.low) + " " +
                     FormatNumber(variable.high) + "]\nNumMFs=" + std::to_string(variable.terms.size()) + "\n";
  // MF numbers start at 1 and follow the plan's order, because rulesText refers to a term by its
  // position.
  for (size_t t = 0; t < variable.terms.size(); ++t)
    text += "MF" + std::to_string(t + 1) + "=" + termText(variable.terms[t], kind) + "\n";
  return text;
}

std::string rulesText(const ExchangeOutput& output) {
  std::string text = "\n[Rules]\n";
  for (const ExchangeRule& rule : output.rules) {
    // The plan counts terms from 0 and .fis from 1: premises 0 and 2 with conclusion 1 are written
    // as "1 3 , 2", then the weight in brackets and a 1 that joins the premises by AND.
    for (int premise : rule.premises) text += std::to_string(premise + 1) + " ";
    text += ", " + std::to_string(rule.conclusion + 1) + " (" + FormatNumber(rule.weight) + ") : 1\n";
  }
  return text;
}

} // namespace

// The format's name goes only into the messages; the codes accepted do not depend on it. The first
// check that fails sets the message.
bool CheckExportedCodes(const ExchangeOutput& output, const std::string& format, std::string& error) {
  if (output.method < 2 || output.method > 5)
    return refuse(error, "defuzzification method " + std::to_string(output.method) + " has no " + format + " equivalent (" +
                             format + " has centroid 5, som 2, lom 3, mom 4)");
  if (output.aggregation != -1)
    return refuse(error, "aggregation " + std::to_string(output.aggregation) + " has no " + format + " equivalent: " + format +
                             " combines the clipped sets of all rules, ChainSet the activations per term");
  // Weighting 2 passes with any weights, another norm only when every weight is 1.
  if (output.weighting != 2 && !hasUnitWeights(output))
    return refuse(error, "weighting norm " + std::to_string(output.weighting) + " with weights other than 1 has no " + format +
                             " equivalent (" + format + " multiplies by the weight)");
  if (output.conjunction < 1 || output.conjunction > 3)
    return refuse(error, "conjunction norm " + std::to_string(output.conjunction) + " has no " + format + " equivalent");
  return true;
}

bool WriteFisText(const ExchangeController& plan, std::string& text, std::vector<std::string>& warnings, std::string& error) {
  const ExchangeOutput& output = plan.outputs[0];
  // A Sugeno output is written with these two values; for a Mamdani one mamdaniMethods replaces
  // them after checking the block's codes.
  std::string conjunction = "prod", method = "wtaver";
  if (!CheckExchangeNames(plan, checkName, error)) return false;
  if (output.kind == MamdaniController && !mamdaniMethods(output, conjunction, method, error)) return false;
  if (output.kind == MamdaniController && output.points != 101)
    warnings.push_back("the number of points " + FormatNumber(output.points) +
                       " is not carried by .fis, whose tools sample 101 by default (import with --points to have it back)");
  for (const ExchangeVariable& input : plan.inputs) warnInfiniteShoulders(input, warnings);
  // The text is assigned after the last check that can refuse, so a refusal leaves the caller's
  // text as it was.
  text = systemText(plan, conjunction, method);
  // Inputs are passed as Mamdani even beside a Sugeno output, since termText would otherwise write
  // only their first corner.
  for (size_t j = 0; j < plan.inputs.size(); ++j)
    text += variableText("Input" + std::to_string(j + 1), plan.inputs[j], MamdaniController);
  text += variableText("Output1", output.variable, output.kind) + rulesText(output);
  return true;
}
