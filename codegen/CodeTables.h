/* Trapeze code generation: a started ChainSet or ChainVal controller laid out as the flat
 * tables its standalone C code holds: every term, every rule, the operators by code and the
 * defuzzification's precomputed figures, all as the core computed them. */
#pragma once
#include <string>
#include <vector>

#include "Defuzzification.h"
#include "MamdaniRules.h"
#include "Partition.h"
#include "SugenoRules.h"

/* What a started controller holds, as the core's records; the tables are read from here. */
struct ControllerRecords {
  bool mamdani;                         /* a Mamdani rule base and a defuzzifier, else Sugeno */
  int inputCount;                       /* N */
  const Partition* partitions;          /* N partitions, their terms read */
  const char* const* inputNames;        /* N names for the comments */
  const MamdaniRuleBase* mamdaniRules;  /* Mamdani: rules read, operators selected */
  const Defuzzifier* defuzzifier;       /* Mamdani: terms read, attributes computed */
  const SugenoRuleBase* sugenoRules;    /* Sugeno: rules read */
};

struct CodeTerm {
  std::string name;
  double a, b, c, d;
};

struct CodeInput {
  std::string name;
  int firstTerm; /* its terms' first index among all input terms */
  int termCount;
};

struct CodeRule {
  std::vector<int> premises; /* per input: the index of its term among all input terms, -1 for any */
  int conclusion;            /* Mamdani: the conclusion symbol */
  double value;              /* Mamdani: the weight (never 0); Sugeno: the conclusion */
};

struct CodeTables {
  bool mamdani;
  std::vector<CodeInput> inputs;
  std::vector<CodeTerm> inputTerms; /* input after input, each in its file's order */
  std::vector<CodeRule> rules;      /* in file order */
  int conjunctionCode = 0;          /* Mamdani: the operators' dialog codes */
  int weightingCode = 0;
  int aggregationCode = 0;
  int method = 0;                   /* Mamdani: DefuzzMethod code, 0 to 5 */
  double minAbscissa = 0.0, maxAbscissa = 0.0, step = 0.0;
  std::vector<CodeTerm> outputTerms;       /* Mamdani: one per conclusion symbol, in symbol order */
  std::vector<TermAttributes> attributes;  /* parallel to outputTerms */
};

/* Lays the records out as tables; false with `error` set for what standalone code cannot
 * compute as the block does (an unknown defuzzification method, an operator outside the
 * table). */
bool TabulateController(const ControllerRecords& records, CodeTables& tables, std::string& error);
