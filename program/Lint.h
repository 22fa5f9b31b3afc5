/* trapeze host: the lint of a controller's data files, read by the blocks' own tokenizer (TextReader.h)
 * with the line of each token counted, so that every finding names its file and line in the
 * compiler style: what would stop a block at start or make it compute something else silently
 * is an error, the rest a warning. */
#pragma once
#include <string>
#include <vector>

struct Finding {
  std::string file;
  int line; /* from 1; 0 for the file as a whole */
  bool error;
  std::string text;
};

struct LintTerm {
  std::string name;
  double a, b, c, d;
  int line;
};

/* A partition (or defuzzification) file as read: its terms, none when it cannot be read. */
struct LintPartition {
  std::string file;
  bool readable = false;
  std::vector<LintTerm> terms;
};

/* A rule file as read: each rule's premise terms (-1 for "*"), its conclusion symbol or
 * number, and its line. */
struct LintRules {
  std::string file;
  bool readable = false;
  std::vector<std::vector<int>> premises;
  std::vector<int> lines;
  std::vector<std::string> symbols; /* Mamdani: the conclusion symbols in order of appearance */
};

/* Reads a partition or defuzzification file and lints its terms: their order, their width,
 * repeated names and, for a partition, the spans where no term grades above 0. */
LintPartition LintPartitionFile(const std::string& path, bool isPartition, std::vector<Finding>& findings);

/* Reads a Mamdani rule file against the inputs' partitions (none known when `inputs` is
 * empty) and lints its rules: names, the rules the table holds, repeats and zero weights. */
LintRules LintMamdaniFile(const std::string& path, const std::vector<const LintPartition*>& inputs, int inputCount,
                          std::vector<Finding>& findings);

/* As LintMamdaniFile for a Sugeno rule file; rules of equal premises are repeats or conflicts. */
LintRules LintSugenoFile(const std::string& path, const std::vector<const LintPartition*>& inputs, int inputCount,
                         std::vector<Finding>& findings);

/* The terms of the inputs that no rule names. */
void LintUnusedTerms(const LintRules& rules, const std::vector<const LintPartition*>& inputs, std::vector<Finding>& findings);

/* The defuzzification file's terms against the conclusion symbols: one each, no other. */
void LintConclusionShapes(const LintPartition& shapes, const LintRules& rules, std::vector<Finding>& findings);

struct CheckedModel;

/* What check finds in every fuzzy block of a model, its blocks' messages on standard error. */
std::vector<Finding> LintModel(const CheckedModel& model);

/* Prints the findings as FILE:LINE: error|warning: text, in file and line order. */
void PrintFindings(std::vector<Finding>& findings);
