/* Trapeze .fis files: a controller as Trapeze's own files hold it (partitions, rules,
 * defuzzification, the block's codes), the meeting point of import and export, and the
 * texts of those files. */
#pragma once
#include <limits>
#include <string>
#include <vector>

#include "Controller.h" /* the kinds of controller, and the capacities of their blocks */

/* A trapezoid a <= b <= c <= d; a Sugeno conclusion is the constant a (= b = c = d). */
struct ExchangeTerm {
  std::string name;
  double a, b, c, d;
};

struct ExchangeVariable {
  std::string name;
  double low, high; /* the range the variable is written for */
  std::vector<ExchangeTerm> terms;
  double source = std::numeric_limits<double>::quiet_NaN(); /* an input's source in the model; NaN: the range's middle */
};

struct ExchangeRule {
  std::vector<int> premises; /* per input: term from 0, -1 for any */
  int conclusion;            /* term of the output, from 0 */
  double weight;             /* Mamdani only */
  int line = 0;              /* where the rule stands in a .fis file, when it comes from one */
};

/* One output and the block that computes it (ChainSet for Mamdani, ChainVal for Sugeno). */
struct ExchangeOutput {
  ExchangeVariable variable;     /* terms: Mamdani, those the rules use; Sugeno, the constants */
  ControllerKind kind = MamdaniController;
  std::vector<ExchangeRule> rules;
  int aggregation = -1;      /* ChainSet's conorm, norm and method codes */
  int weighting = 2;
  int conjunction = 1;
  int method = 5;
  double points = 101;
};

struct ExchangeController {
  std::vector<ExchangeVariable> inputs;
  std::vector<ExchangeOutput> outputs;
};

/* A file to write: its name (in the model's folder) and its text. */
struct WrittenFile {
  std::string name;
  std::string text;
};

/* A name stands in rule files as a token, in the model as a block name and in file names:
 * printable ASCII without blanks, quotes, commas, colons, slashes or '*'. */
bool IsNameCharacter(char c);

/* Every number is written so that it reads back exactly. */
std::string FormatNumber(double value);

/* The text of a partition or defuzzification file holding `terms`: the count, then a term
 * a line, its name and corners. */
std::string PartitionText(const std::vector<ExchangeTerm>& terms);

/* True when `check` passes the name of every input, of the first output and of each of their
 * terms, as a format's writer asks; false with the first refusal's `error`. */
bool CheckExchangeNames(const ExchangeController& plan, bool (*check)(const std::string& name, std::string& error),
                        std::string& error);

/* The names of the files of a variable: its partition, an output's rules and
 * defuzzification. */
std::string PartitionFileName(const ExchangeVariable& input);
std::string RuleFileName(const ExchangeOutput& output);
std::string DefuzzFileName(const ExchangeOutput& output);

/* The text of an output's rule file over the controller's inputs. */
std::string RulesText(const ExchangeController& plan, const ExchangeOutput& output);

/* The partition, rule and defuzzification files of a controller and the model STEM.json
 * that runs it: one source per input at the middle of its range, one block per output,
 * every output recorded. */
std::vector<WrittenFile> WriteControllerFiles(const ExchangeController& plan, const std::string& stem);
