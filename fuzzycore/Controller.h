/* Trapeze fuzzy core: a whole controller in one record. N crisp inputs, each fuzzified by a
 * partition of its own, then a Mamdani rule base defuzzified into one crisp output, or a
 * Sugeno rule base whose activation-weighted average is the output. */
#pragma once
#include <cstdio>

#include "BlockDialogs.h"
#include "Defuzzification.h"
#include "MamdaniRules.h"
#include "Partition.h"
#include "Reporter.h"
#include "RuleIndex.h"
#include "SugenoRules.h"

constexpr int MaxControllerInputs = 20; /* partition files one list may hold */
constexpr int FileNameCapacity = 80;    /* 79 characters and a zero */

enum ControllerKind { MamdaniController, SugenoController };

/* The dialog of the block that runs a controller of `kind`: ChainSet's or ChainVal's. */
constexpr const BlockDialog& DialogOfKind(ControllerKind kind) {
  return kind == MamdaniController ? TabChainSetDialog : TabChainValDialog;
}

/* Where a controller's data come from: the names of its files, or the files' texts. */
struct ControllerSources {
  bool fromTexts = false;                      /* the texts are given, not file names */
  const char* partitionList = nullptr;         /* names: the partition files, separated by spaces */
  const char* const* partitionTexts = nullptr; /* texts: one partition text per input */
  int partitionTextCount = 0;                  /* texts: the number of inputs */
  const char* rules = nullptr;                 /* the rule file's name, or its text */
  const char* defuzzification = nullptr;       /* Mamdani: the defuzzification file's name, or its text */
  const char* folder = nullptr;                /* names: where relative names are taken; none for here */
};

/* What the dialog gives besides the files (a Mamdani controller's operators and method). */
struct ControllerSettings {
  int aggregationCode;   /* conorm over the rules of one conclusion, -1 to -3 */
  int weightingCode;     /* norm of a rule's activation and weight, 1 to 3 */
  int conjunctionCode;   /* norm over a rule's premises, 1 to 3 */
  double method;         /* defuzzification method, truncated when read */
  double numberOfPoints; /* sampling points of the defuzzification */
};

struct Controller {
  ControllerKind kind;
  int inputCount;                                          /* N */
  Partition* partitions;                                   /* N partitions, one per input */
  const double* gradeRows[MaxControllerInputs];            /* partition j's grades, once read */
  char inputNames[MaxControllerInputs][FileNameCapacity];  /* file stems, or input1, input2... */
  MamdaniRuleBase mamdani;                                 /* Mamdani: rules and K aggregates */
  Defuzzifier defuzzifier;                                 /* Mamdani: the conclusions' shapes */
  SugenoRuleBase sugeno;                                   /* Sugeno: rules and conclusions */
  RuleIndex ruleIndex;                                     /* the rules that can fire; empty: all are visited */
  uint64_t* ruleChoice;                                    /* 2 x its wordCount: the rules chosen, and room */
  bool ready;                                              /* every file read and registered */
  bool evaluated;                                          /* evaluated since it was started */
};

/* How OpenController ended. */
enum ControllerOpening {
  ControllerOpened,   /* every file open */
  NothingNamed,       /* a list or a name was empty: nothing opened, nothing reported */
  ControllerRefused,  /* reported; nothing left open */
};

/* A controller of `kind` holding nothing; what every other routine starts from. */
Controller ClosedController(ControllerKind kind);

/* Opens every data file in order (partitions, rules, defuzzification) and names the inputs;
 * an empty list or name ends without a message, a failure is reported, and neither leaves
 * a file open. */
ControllerOpening OpenController(Controller& controller, const ControllerSources& sources,
                                 const Reporter& reporter);

/* Reads the opened files, closing each, and registers in `table` (created when there is
 * none) the N partitions in input order, then a Mamdani controller's conclusion symbols;
 * false after reporting the first failure, what was registered kept until the release. */
bool StartController(Controller& controller, TabReference*& table, const ControllerSettings& settings,
                     const Reporter& reporter);

/* One evaluation of a started controller on inputs[0..N-1] into *output. False after
 * reporting when there is no output: a Mamdani output is then 0, a Sugeno output is left
 * as it was. Only the rules whose every premise is active are visited when the rule index
 * allows it (RuleIndex.h); the output is the same to the bit. Allocates nothing. */
bool EvaluateController(Controller& controller, const double* inputs, double* output,
                        const Reporter& reporter);

/* The rules of a started controller. */
int CountControllerRules(const Controller& controller);

/* The firing strength of every rule at the last evaluation, in file order: Mamdani, the
 * weighted activation each rule aggregates into its conclusion; Sugeno, the activation
 * that weighs its conclusion. All 0 before the first evaluation. Allocates nothing. */
void ListFiringStrengths(const Controller& controller, double* strengths);

/* True when every evaluation that gives an output has a rule of firing strength other than 0
 * and NaN: a Sugeno controller; a Mamdani one defuzzified by the centre of gravity, the
 * kernel centres or the area centroids, whose weights lie in [0, 1] and whose terms are
 * finite (so that no grade is NaN). Where it is false, an output may come with no rule
 * firing (the maxima methods give one for all-zero aggregates). */
bool OutputMeansFiring(const Controller& controller);

/* Conclusion symbols: K for a Mamdani controller, none for a Sugeno one. */
int CountConclusions(const Controller& controller);

/* The aggregate of every conclusion symbol at the last evaluation, in symbol order. */
const double* ConclusionAggregates(const Controller& controller);

/* The name of conclusion symbol `symbol`, and of term `term` of input `input`. */
const char* ConclusionName(const Controller& controller, int symbol);
const char* TermName(const Controller& controller, int input, int term);

/* Releases the controller's entries of `table` (and the table with its last entry), every
 * file still open and every buffer; the controller is left closed. */
void ReleaseController(TabReference*& table, Controller& controller);
