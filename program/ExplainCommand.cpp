/* trapeze host: explain, what a controller block computes at one input vector and why, as an
 * aligned table, as JSON or as a rule view; every number the block's own. */
#include <cstdio>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

#include "CommandLine.h"
#include "Explanation.h"
#include "OutputFile.h"
#include "OutputTargets.h"
#include "Plot.h"
#include "ViewCommands.h"

namespace {

/* A number of the table to six significant digits, as a reader wants it (0.7, not
 * 0.7000000000000001); --json keeps every number exact. */
std::string tableNumber(double value) { return RoundedNumber(value, 6); }

// The context must be the address of a live std::string. Each report replaces the one before, so
// the string ends up holding only the last message.
void keepMessage(void* context, const char* message) { *static_cast<std::string*>(context) = message; }

// Reads one rule out of its row of numbers: a term index per input, -1 where the rule leaves that
// input open, then the conclusion, and for Mamdani a weight after it. With two inputs the Mamdani
// row {0, -1, 2, 0.5} means term 0 of the first input, anything for the second, conclusion 2,
// weight 0.5. The grades come from the controller's partitions, so the controller must already
// have been evaluated at the input being explained.
ExplainedRule explainRule(const Controller& controller, const double* row) {
  int premises = controller.inputCount;
  // Value-initialised, because each kind of controller fills only some of the fields.
  ExplainedRule rule{};
  for (int j = 0; j < premises; ++j) {
    rule.terms.push_back(row[j] == -1.0 ? -1 : int(row[j]));
    // An open premise gets a 0.0 here so that grades stays parallel to terms. It is not a grade:
    // premiseText and ruleJson look at the term first and show "*" instead.
    rule.grades.push_back(row[j] == -1.0 ? 0.0 : controller.partitions[j].grades[int(row[j])]);
  }
  GradeSource grades = GradeRows(controller.gradeRows);
  if (controller.kind == SugenoController) {
    // A Sugeno row carries no weight, so the weighted activation is the activation itself, which
    // is the value shareSugenoOutput sums.
    rule.activation = rule.weighted = ConjoinPremises(row, premises, grades, NormProduct);
    rule.conclusion = row[premises];
    return rule;
  }
  const MamdaniRuleBase& base = controller.mamdani;
  rule.activation = ConjoinPremises(row, premises, grades, base.conjunction);
  // The weight stands one place after the conclusion, which is why it is at premises + 1.
  rule.weight = row[premises + 1];
  rule.weighted = base.weighting(rule.activation, rule.weight);
  // The row stores the conclusion as a number; as an int it indexes the symbols that explainRules
  // collects.
  rule.symbol = int(row[premises]);
  return rule;
}

/* Each Sugeno rule's share of the output: its weight over the total, summed as the block sums. */
void shareSugenoOutput(std::vector<ExplainedRule>& rules) {
  // Weights 0.2 and 0.6 with conclusions 10 and 20 give a total of 0.8, shares of 0.25 and 0.75,
  // and contributions of 2.5 and 15, which add up to the output 17.5. When every weight is 0 the
  // divisions are 0/0 and the shares are NaN.
  double total = 0.0;
  for (const ExplainedRule& rule : rules) total += rule.weighted;
  for (ExplainedRule& rule : rules) {
    rule.normalised = rule.weighted / total;
    rule.contribution = rule.weighted * rule.conclusion / total;
  }
}

// Rules are appended in the order of the rule base, so a rule's place in the list is its row, and
// rulesText numbers it from there.
void explainRules(const Controller& controller, Explanation& explanation) {
  for (int i = 0; i < CountControllerRules(controller); ++i) {
    const double* row = controller.kind == MamdaniController ? controller.mamdani.rules.rows[i] : controller.sugeno.rules.rows[i];
    explanation.rules.push_back(explainRule(controller, row));
  }
  // The shares need the total over all rules, so they are worked out only after the loop. A Sugeno
  // explanation leaves with symbols and aggregates empty.
  if (controller.kind == SugenoController) return shareSugenoOutput(explanation.rules);
  for (int c = 0; c < CountConclusions(controller); ++c) {
    // Pushed in index order and in step with the aggregates, so that one index, such as a rule's
    // symbol, serves both lists.
    explanation.symbols.push_back(ConclusionName(controller, c));
    explanation.aggregates.push_back(ConclusionAggregates(controller)[c]);
  }
}

} // namespace

// The evaluation has to come first, as the grades and aggregates gathered below are read back from
// the controller afterwards. The inputs must number at least inputCount, which explainModel checks
// beforehand. A failed evaluation does not stop the gathering: computed is false, the message is
// kept, and the grades and rules are still listed.
Explanation ExplainController(ModelController& block, const std::vector<double>& inputs) {
  Controller& controller = block.controller;
  Explanation explanation{block.entry->name, controller.kind, {}, {}, {}, {}, false, 0.0, ""};
  Reporter reporter{block.entry->sfunction.c_str(), keepMessage, &explanation.message};
  explanation.computed = EvaluateController(controller, inputs.data(), &explanation.output, reporter);
  for (int j = 0; j < controller.inputCount; ++j) {
    const Partition& partition = controller.partitions[j];
    ExplainedInput input{block.inputNames[size_t(j)], inputs[size_t(j)], {}, {}};
    for (int t = 0; t < partition.termCount; ++t) {
      input.terms.push_back(partition.terms[t].name);
      input.grades.push_back(partition.grades[t]);
    }
    explanation.inputs.push_back(input);
  }
  explainRules(controller, explanation);
  return explanation;
}

namespace {

/* ---- the aligned table ---- */

using TextTable = std::vector<std::vector<std::string>>;

// Works in two passes, since a column's width is known only after every row has been seen. Columns
// stand two blanks apart: in a column whose widest cell is "input", a cell "e" is followed by 5 -
// 1 + 2 = 6 blanks.
std::string alignTable(const TextTable& table) {
  std::vector<size_t> widths;
  for (const auto& row : table)
    for (size_t k = 0; k < row.size(); ++k) {
      // k rises by one from 0, so a single push is enough to make widths[k] exist, even when a row
      // is longer than those before it.
      if (widths.size() <= k) widths.push_back(0);
      widths[k] = std::max(widths[k], row[k].size());
    }
  std::string text;
  for (const auto& row : table) {
    std::string line;
    // The last cell of a row gets no padding, so lines do not end in blanks. The subtraction
    // cannot wrap, because the first pass made each width at least as large as its cells.
    for (size_t k = 0; k < row.size(); ++k) line += row[k] + (k + 1 < row.size() ? std::string(widths[k] - row[k].size() + 2, ' ') : "");
    text += line + "\n";
  }
  return text;
}

// One line per term, with the input's name and value on the first only, so that the lines below
// read as belonging to it.
std::string inputsText(const Explanation& explanation) {
  TextTable table = {{"input", "value", "term", "grade"}};
  for (const ExplainedInput& input : explanation.inputs)
    for (size_t t = 0; t < input.terms.size(); ++t)
      table.push_back({t == 0 ? input.name : "", t == 0 ? tableNumber(input.value) : "", input.terms[t], tableNumber(input.grades[t])});
  return alignTable(table);
}

std::string premiseText(const Explanation& explanation, const ExplainedRule& rule, size_t j) {
  if (rule.terms[j] < 0) return "*";
  return explanation.inputs[j].terms[size_t(rule.terms[j])] + " " + tableNumber(rule.grades[j]);
}

std::string rulesText(const Explanation& explanation) {
  bool mamdani = explanation.kind == MamdaniController;
  // Starts with the heading row alone. Input names follow as columns, in the same order as each
  // rule's terms, which keeps the premises under their inputs.
  TextTable table(1, {"rule"});
  for (const ExplainedInput& input : explanation.inputs) table[0].push_back(input.name);
  // Sugeno gets no "weighted" column, as there it would repeat the activation.
  for (const char* heading : mamdani ? std::vector<const char*>{"activation", "weight", "weighted", "conclusion"}
                                     : std::vector<const char*>{"activation", "conclusion", "normalised", "contribution"})
    table[0].push_back(heading);
  for (size_t i = 0; i < explanation.rules.size(); ++i) {
    const ExplainedRule& rule = explanation.rules[i];
    std::vector<std::string> row = {std::to_string(i + 1)};
    for (size_t j = 0; j < rule.terms.size(); ++j) row.push_back(premiseText(explanation, rule, j));
    row.push_back(tableNumber(rule.activation));
    if (mamdani) row.insert(row.end(), {tableNumber(rule.weight), tableNumber(rule.weighted), explanation.symbols[size_t(rule.symbol)]});
    else row.insert(row.end(), {tableNumber(rule.conclusion), tableNumber(rule.normalised), tableNumber(rule.contribution)});
    table.push_back(row);
  }
  return alignTable(table);
}

std::string outputText(const Explanation& explanation) {
  std::string text;
  if (explanation.kind == MamdaniController) {
    TextTable table = {{"conclusion", "aggregate"}};
    for (size_t c = 0; c < explanation.symbols.size(); ++c)
      table.push_back({explanation.symbols[c], tableNumber(explanation.aggregates[c])});
    text += alignTable(table) + "\n";
  }
  // Says "none" rather than a number when the evaluation failed, since output would then not be a
  // result.
  return text + "output  " + (explanation.computed ? tableNumber(explanation.output) : "none") + "\n";
}

std::string explanationText(const Explanation& explanation) {
  return inputsText(explanation) + "\n" + rulesText(explanation) + "\n" + outputText(explanation);
}

/* ---- JSON ---- */

nlohmann::ordered_json ruleJson(const Explanation& explanation, const ExplainedRule& rule) {
  // An ordered_json keeps its keys in the order they are inserted, so the order of the statements
  // here is the order in the printed JSON.
  nlohmann::ordered_json premises = nlohmann::ordered_json::array();
  for (size_t j = 0; j < rule.terms.size(); ++j) {
    // An open premise is written with the term "*" and a null grade, so a reader can tell it from
    // a term whose grade is 0.
    bool any = rule.terms[j] < 0;
    premises.push_back({{"input", explanation.inputs[j].name},
                        {"term", any ? "*" : explanation.inputs[j].terms[size_t(rule.terms[j])]},
                        {"grade", any ? nlohmann::ordered_json() : nlohmann::ordered_json(rule.grades[j])}});
  }
  nlohmann::ordered_json json = {{"premises", premises}, {"activation", rule.activation}};
  if (explanation.kind == MamdaniController) {
    json["weight"] = rule.weight;
    json["weighted"] = rule.weighted;
    json["conclusion"] = explanation.symbols[size_t(rule.symbol)];
  } else {
    json["conclusion"] = rule.conclusion;
    json["normalised"] = rule.normalised;
    json["contribution"] = rule.contribution;
  }
  return json;
}

} // namespace

// The keys differ by kind: "aggregates" appears for Mamdani only. A NaN, such as a Sugeno share
// when no rule fires, is printed by nlohmann::json as null.
nlohmann::ordered_json ExplanationJson(const Explanation& explanation) {
  nlohmann::ordered_json inputs = nlohmann::ordered_json::array(), rules = nlohmann::ordered_json::array();
  for (const ExplainedInput& input : explanation.inputs) {
    nlohmann::ordered_json grades = nlohmann::ordered_json::array();
    for (size_t t = 0; t < input.terms.size(); ++t) grades.push_back({{"term", input.terms[t]}, {"grade", input.grades[t]}});
    inputs.push_back({{"name", input.name}, {"value", input.value}, {"grades", grades}});
  }
  for (const ExplainedRule& rule : explanation.rules) rules.push_back(ruleJson(explanation, rule));
  nlohmann::ordered_json json = {{"block", explanation.block},
                         {"kind", explanation.kind == MamdaniController ? "mamdani" : "sugeno"},
                         {"inputs", inputs},
                         {"rules", rules}};
  if (explanation.kind == MamdaniController) {
    json["aggregates"] = nlohmann::ordered_json::array();
    for (size_t c = 0; c < explanation.symbols.size(); ++c)
      json["aggregates"].push_back({{"conclusion", explanation.symbols[c]}, {"grade", explanation.aggregates[c]}});
  }
  // Null marks a block without output, which a plain 0 would hide.
  json["output"] = explanation.computed ? nlohmann::ordered_json(explanation.output) : nlohmann::ordered_json();
  return json;
}

namespace {

/* ---- the command ---- */

struct ExplainArguments {
  std::string model, block;
  // In the order given on the command line, which is taken as the order of the block's inputs.
  std::vector<double> inputs;
  bool json = false;
  std::string plot; /* absolute; none when empty */
};

/* A finite number, the whole word. */
bool readNumber(const std::string& word, double& value) {
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  // An empty word needs its own test, because strtod stops at once on its '\0' and would pass it
  // as 0. "0.5x" fails on the rest of the word, "nan" and "1e999" on isfinite.
  return !word.empty() && *end == '\0' && std::isfinite(value);
}

// Takes words[1] and words[2] as given, so the caller must supply at least the verb, the model and
// the block.
bool readArguments(const std::vector<std::string>& words, ExplainArguments& arguments) {
  arguments.model = words[1];
  arguments.block = words[2];
  for (size_t at = 3; at < words.size(); ++at) {
    double value;
    // The options are tried before the number. A "--plot" with no file or an empty one falls
    // through to readNumber, which rejects it, and so ends as a usage problem.
    if (words[at] == "--json") arguments.json = true;
    else if (words[at] == "--plot" && at + 1 < words.size() && !words[at + 1].empty()) arguments.plot = AbsoluteOutputPath(words[++at]);
    else if (readNumber(words[at], value)) arguments.inputs.push_back(value);
    else return false;
  }
  return true;
}

/* Prints the explanation, draws it when asked; 1 when the block gives no output there. */
ExitCode showExplanation(const ModelController& block, const Explanation& explanation, const ExplainArguments& arguments) {
  OutputFile out;
  OpenOutputFile(out, "-");
  // The text is only gathered here; CloseOutputFile below writes it, and its result tells whether
  // that worked.
  out.pending = arguments.json ? ExplanationJson(explanation).dump(2) + "\n" : explanationText(explanation);
  ExitCode code = ExitSuccess;
  // A reader that closed the pipe early is no failure: the code stays success and the plot is
  // still drawn.
  if (!CloseOutputFile(out) && !out.readerGone) code = SayProblem("explain: " + out.error, ExitBlockError);
  std::string error;
  if (code == ExitSuccess && !arguments.plot.empty() && !DrawRuleView(block, explanation, arguments.plot, error))
    code = SayProblem("explain: " + error, ExitBlockError);
  // Tested last, so that a block without output still has its grades and rules printed, and drawn
  // when asked, before the command fails.
  if (explanation.computed) return code;
  std::fputs(explanation.message.c_str(), stderr);
  return SayProblem("explain: " + explanation.block + " gives no output at this input", ExitBlockError);
}

ExitCode explainModel(const CheckedModel& model, const ExplainArguments& arguments) {
  ModelController block;
  if (!FindControllerBlock(model, arguments.block, "explain", block)) return ExitModelError;
  std::string error;
  // Checked before the block is started, so a refused plot path leaves nothing to close.
  if (!CheckOutputTargets(model, "-", arguments.plot, error)) return SayProblem("explain: " + error, ExitModelError);
  ExitCode code;
  if (!StartControllerBlock(model, "explain", block, &code)) return code;
  // From here the block is open, so each case sets code instead of returning, and all of them
  // reach CloseControllerBlock. Both checks come before the evaluation, so a refusal prints no
  // table. The limit on rules applies only with --plot: a block of 65 rules can still be explained
  // as text or JSON.
  if (!arguments.plot.empty() && (CountControllerRules(block.controller) < 1 || CountControllerRules(block.controller) > 64))
    code = SayProblem("explain: " + block.entry->name + ": the rule view draws 1 to 64 rules, the block has " +
                          std::to_string(CountControllerRules(block.controller)),
                      ExitModelError);
  else if (int(arguments.inputs.size()) != block.controller.inputCount)
    code = SayProblem("explain: " + block.entry->name + " takes " + std::to_string(block.controller.inputCount) +
                          " input values, " + std::to_string(arguments.inputs.size()) + " given",
                      ExitModelError);
  else
    code = showExplanation(block, ExplainController(block, arguments.inputs), arguments);
  CloseControllerBlock(block);
  return code;
}

} // namespace

ExitCode ExplainCommand(const std::vector<std::string>& words) {
  ExplainArguments arguments;
  if (!readArguments(words, arguments))
    return SayVerbUsage("explain", "takes input values X1 X2 ..., each a finite number, and a file for --plot");
  CheckedModel model;
  std::string error;
  ExitCode code = ReadModelFile(arguments.model, model, error) ? explainModel(model, arguments) : SayProblem(error, ExitModelError);
  // Reached whether or not the model could be read, and only after explainModel has closed its
  // block.
  ReleaseModel(model);
  return code;
}
