/* trapeze host: what a controller block computes at one input vector, step by step: each
 * input's grade in every term, each rule's premise grades, activation and weighted grade,
 * the aggregates and the output; taken from the block's own controller after it evaluated. */
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ModelController.h"

struct ExplainedInput {
  std::string name;
  double value;
  std::vector<std::string> terms;
  std::vector<double> grades; /* per term */
};

struct ExplainedRule {
  std::vector<int> terms;           /* per input: the premise's term, -1 for "*" */
  std::vector<double> grades;       /* per input: the premise's grade (unused for "*") */
  double activation;                /* the conjunction of the premise grades */
  double weight;                    /* Mamdani: the rule's weight */
  double weighted;                  /* Mamdani: what it aggregates; Sugeno: the activation */
  int symbol;                       /* Mamdani: its conclusion symbol */
  double conclusion;                /* Sugeno: its number */
  double normalised, contribution;  /* Sugeno: weighted / total and weighted x number / total */
};

struct Explanation {
  std::string block;
  ControllerKind kind;
  std::vector<ExplainedInput> inputs;
  std::vector<ExplainedRule> rules;
  std::vector<std::string> symbols; /* Mamdani: the conclusion symbols */
  std::vector<double> aggregates;   /* Mamdani: per symbol */
  bool computed;                    /* the block gives an output here */
  double output;
  std::string message;              /* the block's message when it gives none */
};

/* Evaluates the started controller at `inputs` and explains it. */
Explanation ExplainController(ModelController& block, const std::vector<double>& inputs);

/* The explanation as `explain --json` prints it. */
nlohmann::ordered_json ExplanationJson(const Explanation& explanation);

/* Draws the rule view of an explanation into `path` (.png or .svg): a row per rule, a column
 * per input with the premise's term shaded to its grade, an output column with the clipped
 * conclusion, and a last row with the aggregate and the crisp output; false with `error`. */
bool DrawRuleView(const ModelController& block, const Explanation& explanation, const std::string& path,
                  std::string& error);
