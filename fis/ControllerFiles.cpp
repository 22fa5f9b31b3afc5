/* Trapeze .fis files: the texts of a controller's partition, rule and defuzzification files
 * and of the model that runs it. */
#include <charconv>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "BlockDialogs.h"
#include "ExchangeController.h"

namespace {

// Turns a controller plan into the texts that run it: partition and rule files, a defuzzification
// file per Mamdani output, and a JSON model. WriteControllerFiles drives the rest, walking the
// inputs, then the outputs, and ending with modelText. The model refers to the files through the
// same three file name functions that name them, so the two sides agree as long as those functions
// are the one source of names. Term corners, weights and constants go through FormatNumber.
// Nothing is written to disk here, and the term indices in the rules are used without a range
// check.
std::string premisesText(const ExchangeController& plan, const ExchangeRule& rule) {
  std::string text;
  for (size_t j = 0; j < rule.premises.size(); ++j)
    text += (rule.premises[j] < 0 ? std::string("*") : plan.inputs[j].terms[size_t(rule.premises[j])].name) + " ";
  return text;
}

} // namespace

/* The weight always follows the conclusion: a conclusion followed by a name such as 1 or
 * nan would otherwise read that name as the weight. */
std::string RulesText(const ExchangeController& plan, const ExchangeOutput& output) {
  const std::vector<ExchangeTerm>& terms = output.variable.terms;
  bool mamdani = output.kind == MamdaniController;
  // The header holds the number of premises and, for Mamdani, the number of output terms: two
  // inputs and three terms give "2 3", while a Sugeno file starts with just "2".
  std::string text = std::to_string(plan.inputs.size()) + (mamdani ? " " + std::to_string(terms.size()) : "") + "\n";
  for (const ExchangeRule& rule : output.rules) {
    // For Sugeno the conclusion is written as its number, taken from corner a because the four
    // corners are equal, and the rule's weight is left out.
    const ExchangeTerm& conclusion = terms[size_t(rule.conclusion)];
    text += premisesText(plan, rule) +
            (mamdani ? conclusion.name + " " + FormatNumber(rule.weight) : FormatNumber(conclusion.a)) + "\n";
  }
  return text;
}

namespace {

using Json = nlohmann::ordered_json;

/* The value of the block's dialog parameter `name` for the output. */
Json dialogValue(const ExchangeController& plan, const ExchangeOutput& output, std::string_view name) {
  std::string list;
  // The names are joined with blanks in input order, which is also the order of the premises in a
  // rule line, so an input's name must not hold a blank.
  for (const ExchangeVariable& input : plan.inputs) list += (list.empty() ? "" : " ") + PartitionFileName(input);
  if (name == "partitions") return list;
  if (name == "rules") return RuleFileName(output);
  if (name == "defuzzification") return DefuzzFileName(output);
  if (name == "aggregation") return output.aggregation;
  if (name == "weighting") return output.weighting;
  if (name == "conjunction") return output.conjunction;
  if (name == "method") return output.method;
  if (name == "points") return output.points;
  return nullptr; /* a parameter no output holds */
}

Json blockOf(const ExchangeController& plan, const ExchangeOutput& output) {
  const BlockDialog& dialog = DialogOfKind(output.kind);
  Json parameters = Json::array();
  // The dialog's own table decides which parameters are written and in what order; a name that
  // dialogValue does not know comes out as null in the model.
  for (int k = 0; k < dialog.parameterCount; ++k) parameters.push_back(dialogValue(plan, output, dialog.parameters[k].name));
  return {{"name", output.variable.name}, {"sfunction", dialog.block}, {"parameters", parameters}};
}

/* One list element a line, as the example models are written. */
std::string listText(const std::vector<Json>& elements) {
  std::string text;
  for (const Json& element : elements) text += std::string(text.empty() ? "" : ",") + "\n    " + element.dump();
  return "[" + text + "\n  ]";
}

std::string modelText(const ExchangeController& plan) {
  std::vector<Json> blocks, lines;
  Json record = Json::array();
  // A NaN source means that none was given, and the middle of the range stands in. Each end is
  // halved before adding because low + high could overflow where the middle itself is finite.
  for (const ExchangeVariable& input : plan.inputs)
    blocks.push_back({{"name", input.name},
                      {"source", Json::array({std::isnan(input.source) ? input.low / 2 + input.high / 2 : input.source})}});
  for (const ExchangeOutput& output : plan.outputs) {
    blocks.push_back(blockOf(plan, output));
    // Ports count from 1, so input 0 feeds "OUTPUT:1"; the order matches that of the partition
    // list in the block's parameters.
    for (size_t j = 0; j < plan.inputs.size(); ++j)
      lines.push_back({plan.inputs[j].name, output.variable.name + ":" + std::to_string(j + 1)});
    record.push_back(output.variable.name);
  }
  // The outer object is laid out by hand to get one element a line, while every name still passes
  // through dump(), which escapes it.
  return "{\n  \"steps\": 1,\n  \"sample_time\": 1,\n  \"blocks\": " + listText(blocks) + ",\n  \"lines\": " +
         listText(lines) + ",\n  \"record\": " + record.dump() + "\n}\n";
}

} // namespace

bool IsNameCharacter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // The bounds leave out blanks, control characters and all bytes beyond ASCII; the cast makes
  // them hold whether char is signed or not.
  return u > 0x20 && u < 0x7f && std::strchr("'\"`,:/\\*", c) == nullptr;
}

std::string FormatNumber(double value) {
  char text[64];
  // Without a precision, to_chars gives the shortest text that reads back to the same double, in
  // any locale. That is at most some 24 characters, so the buffer cannot run out.
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

bool CheckExchangeNames(const ExchangeController& plan, bool (*check)(const std::string& name, std::string& error),
                        std::string& error) {
  std::vector<const ExchangeVariable*> variables;
  for (const ExchangeVariable& input : plan.inputs) variables.push_back(&input);
  // The plan must hold at least one output here; later outputs are not looked at.
  variables.push_back(&plan.outputs[0].variable);
  for (const ExchangeVariable* variable : variables) {
    if (!check(variable->name, error)) return false;
    for (const ExchangeTerm& term : variable->terms)
      if (!check(term.name, error)) return false;
  }
  return true;
}

std::string PartitionText(const std::vector<ExchangeTerm>& terms) {
  std::string text = std::to_string(terms.size()) + "\n";
  for (const ExchangeTerm& term : terms)
    text += term.name + " " + FormatNumber(term.a) + " " + FormatNumber(term.b) + " " + FormatNumber(term.c) + " " +
            FormatNumber(term.d) + "\n";
  return text;
}

std::string PartitionFileName(const ExchangeVariable& input) { return input.name + ".partition.txt"; }
std::string RuleFileName(const ExchangeOutput& output) { return output.variable.name + ".rules.txt"; }
std::string DefuzzFileName(const ExchangeOutput& output) { return output.variable.name + ".defuzz.txt"; }

std::vector<WrittenFile> WriteControllerFiles(const ExchangeController& plan, const std::string& stem) {
  std::vector<WrittenFile> files;
  for (const ExchangeVariable& input : plan.inputs) files.push_back({PartitionFileName(input), PartitionText(input.terms)});
  for (const ExchangeOutput& output : plan.outputs) {
    files.push_back({RuleFileName(output), RulesText(plan, output)});
    // A Sugeno output needs no such file, as its constants already stand in the rule lines.
    if (output.kind == MamdaniController)
      files.push_back({DefuzzFileName(output), PartitionText(output.variable.terms)});
  }
  files.push_back({stem + ".json", modelText(plan)});
  return files;
}
