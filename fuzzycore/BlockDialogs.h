/* Trapeze block dialogs: what the dialog of each of the fifteen blocks holds, in parameter
 * order: each parameter's name, class and meaning, the data file it names, the names of a
 * code's values; and what the block is for, what it takes in and what it gives out.
 * The blocks check their parameter enums against these tables when they compile; the host,
 * its verbs, the C interface and Python find a dialog's values here by name. */
#pragma once
#include <string_view>

/* The class a block tests a parameter for: a character array or a number. */
enum class ParameterClass : char { Text = 's', Number = 'n' };

/* What a text parameter names, for readers that open the block's files themselves. */
enum class DataFile {
  None,
  Partition,       /* one partition file */
  PartitionList,   /* partition files, one per input, separated by spaces */
  MamdaniRules,    /* a Mamdani rule file */
  SugenoRules,     /* a Sugeno rule file */
  Defuzzification, /* a defuzzification file */
  PlanarPartition, /* a two-dimensional partition file */
};

/* One value of a code parameter and its name (a dialog holds the number). */
struct DialogCode {
  int code;
  const char* name;
};

struct CodeList {
  const DialogCode* codes; /* none for a parameter that is no code */
  int count;
};

struct DialogParameter {
  const char* name;     /* lower case, words joined by '-' */
  ParameterClass kind;  /* the class the block tests */
  const char* meaning;  /* one line, for help texts */
  DataFile file;        /* the data file a text names; None for every other parameter */
  CodeList codes;       /* the values of a code; none for other numbers and texts */
};

struct BlockDialog {
  const char* block;   /* the block's, and its deliverable's, name */
  const char* purpose; /* what the block does, one sentence */
  const char* inputs;  /* its input ports */
  const char* outputs; /* its output ports */
  const DialogParameter* parameters;
  int parameterCount;
};

/* ---- the codes ---- */

inline constexpr DialogCode TabNormCode[] = {{1, "min"}, {2, "product"}, {3, "bounded-difference"}};
inline constexpr DialogCode TabConormCode[] = {{-1, "max"}, {-2, "algebraic-sum"}, {-3, "bounded-sum"}};
inline constexpr DialogCode TabOperatorCode[] = {{1, "min"},  {2, "product"},        {3, "bounded-difference"},
                                                 {-1, "max"}, {-2, "algebraic-sum"}, {-3, "bounded-sum"}};
inline constexpr DialogCode TabDefuzzMethodCode[] = {{0, "kernel-centres"},     {1, "area-centroids"},
                                                     {2, "smallest-of-maxima"}, {3, "largest-of-maxima"},
                                                     {4, "mean-of-maxima"},     {5, "centre-of-gravity"}};
inline constexpr DialogCode TabComparisonCode[] = {{0, "fuzzy-difference"}, {1, "signed-possibility"},
                                                   {2, "signed-necessity"}, {3, "signed-distance"},
                                                   {4, "possibility"},      {5, "necessity"}};

template <int N>
constexpr CodeList CodesOf(const DialogCode (&codes)[N]) {
  return CodeList{codes, N};
}

inline constexpr CodeList NoCodes{nullptr, 0};

/* ---- the dialogs ---- */

namespace dialog {
using enum ParameterClass;
using enum DataFile;

inline constexpr DialogParameter Fuzzification[] = {
    {"partition", Text, "the partition file", Partition, NoCodes}};

inline constexpr DialogParameter GradexDuo[] = {
    {"plane", Text, "the two-dimensional partition file", PlanarPartition, NoCodes}};

inline constexpr DialogParameter EntailSet[] = {
    {"rules", Text, "the Mamdani rule file", MamdaniRules, NoCodes},
    {"aggregation", Number, "conorm over the rules of one conclusion", None, CodesOf(TabConormCode)},
    {"weighting", Number, "norm of a rule's activation and its weight", None, CodesOf(TabNormCode)},
    {"conjunction", Number, "norm over a rule's premises", None, CodesOf(TabNormCode)}};

inline constexpr DialogParameter EntailVal[] = {{"rules", Text, "the Sugeno rule file", SugenoRules, NoCodes}};

inline constexpr DialogParameter EntailTune[] = {
    {"rules", Text, "the Sugeno rule file", SugenoRules, NoCodes},
    {"adaptation", Text, "how an adjustment changes a conclusion: +, -, * or /, its first character", None, NoCodes},
    {"conclusions-port", Number, "not 0 for an output port of the current conclusions", None, NoCodes},
    {"activations-port", Number, "not 0 for an output port of the rules' activations", None, NoCodes}};

inline constexpr DialogParameter Crispex[] = {
    {"defuzzification", Text, "the defuzzification file", Defuzzification, NoCodes},
    {"method", Number, "the defuzzification method", None, CodesOf(TabDefuzzMethodCode)},
    {"points", Number, "the points the centre of gravity samples; never 0", None, NoCodes}};

inline constexpr DialogParameter ChainSet[] = {
    {"partitions", Text, "the partition files, one per input, separated by spaces", PartitionList, NoCodes},
    {"rules", Text, "the Mamdani rule file", MamdaniRules, NoCodes},
    {"aggregation", Number, "conorm over the rules of one conclusion", None, CodesOf(TabConormCode)},
    {"weighting", Number, "norm of a rule's activation and its weight", None, CodesOf(TabNormCode)},
    {"conjunction", Number, "norm over a rule's premises", None, CodesOf(TabNormCode)},
    {"defuzzification", Text, "the defuzzification file", Defuzzification, NoCodes},
    {"method", Number, "the defuzzification method", None, CodesOf(TabDefuzzMethodCode)},
    {"points", Number, "the points the centre of gravity samples; never 0", None, NoCodes}};

inline constexpr DialogParameter ChainVal[] = {
    {"partitions", Text, "the partition files, one per input, separated by spaces", PartitionList, NoCodes},
    {"rules", Text, "the Sugeno rule file", SugenoRules, NoCodes}};

inline constexpr DialogParameter Blendor[] = {
    {"inputs", Number, "the number of inputs, at least 2", None, NoCodes},
    {"operator", Number, "the norm or conorm folded over the inputs", None, CodesOf(TabOperatorCode)}};

inline constexpr DialogParameter Blendex[] = {
    {"inputs", Number, "the number of inputs, at least 2", None, NoCodes},
    {"operator", Text, "the operator, an expression of u or a function name for ComputeFunction", None, NoCodes}};

inline constexpr DialogParameter Rankora[] = {
    {"method", Number, "the comparison of the two numbers", None, CodesOf(TabComparisonCode)}};

inline constexpr DialogParameter Tallyx[] = {
    {"signs", Text, "one + or - per input, blanks between them allowed", None, NoCodes}};

inline constexpr DialogParameter Apexel[] = {
    {"mode", Number, "1 for fixed spreads, else the length of the sample window, at least 5", None, NoCodes},
    {"left-spread", Number, "fixed spreads: added to the input for the left end, not positive", None, NoCodes},
    {"right-spread", Number, "fixed spreads: added to the input for the right end, not negative", None, NoCodes}};

template <int N>
constexpr BlockDialog Of(const char* block, const char* purpose, const char* inputs, const char* outputs,
                         const DialogParameter (&parameters)[N]) {
  return BlockDialog{block, purpose, inputs, outputs, parameters, N};
}
} // namespace dialog

inline constexpr BlockDialog TabGradexDialog = dialog::Of(
    "Gradex", "fuzzifies a crisp value: its grade in every term of a partition", "a crisp value",
    "a SymbolicSignal: one grade per term, then the partition's ReferenceIndex", dialog::Fuzzification);
inline constexpr BlockDialog TabGradexHiDialog = dialog::Of(
    "GradexHi", "fuzzifies a fuzzy number by overlap: the highest grade it shares with each term",
    "a TrapezoidSignal", "a SymbolicSignal over the partition's terms", dialog::Fuzzification);
inline constexpr BlockDialog TabGradexLoDialog = dialog::Of(
    "GradexLo", "fuzzifies a fuzzy number by inclusion: how far it lies within each term", "a TrapezoidSignal",
    "a SymbolicSignal over the partition's terms", dialog::Fuzzification);
inline constexpr BlockDialog TabGradexDuoDialog = dialog::Of(
    "GradexDuo", "fuzzifies a point of the plane over a triangulated partition of labelled points",
    "the point (x, y), a vector of 2", "a SymbolicSignal over the partition's symbols", dialog::GradexDuo);
inline constexpr BlockDialog TabEntailSetDialog = dialog::Of(
    "EntailSet", "infers with a Mamdani rule base: the aggregated grade of every conclusion symbol",
    "one SymbolicSignal per premise", "a SymbolicSignal over the conclusion symbols", dialog::EntailSet);
inline constexpr BlockDialog TabEntailValDialog = dialog::Of(
    "EntailVal", "infers with a Sugeno rule base: the activation-weighted average of its conclusions",
    "one SymbolicSignal per premise", "the crisp output", dialog::EntailVal);
inline constexpr BlockDialog TabEntailTuneDialog = dialog::Of(
    "EntailTune", "infers with a Sugeno rule base whose conclusions an input adjusts at every step",
    "one SymbolicSignal per premise, then one adjustment per rule",
    "the crisp output; optionally the current conclusions and the rules' activations", dialog::EntailTune);
inline constexpr BlockDialog TabCrispexDialog = dialog::Of(
    "Crispex", "defuzzifies the grades of conclusion symbols into a crisp value",
    "a SymbolicSignal over the conclusion symbols", "the crisp value", dialog::Crispex);
inline constexpr BlockDialog TabChainSetDialog = dialog::Of(
    "ChainSet", "a whole Mamdani controller: fuzzification, rules and defuzzification in one block",
    "one crisp value per partition file", "the crisp output", dialog::ChainSet);
inline constexpr BlockDialog TabChainValDialog = dialog::Of(
    "ChainVal", "a whole Sugeno controller: fuzzification and rules in one block",
    "one crisp value per partition file", "the crisp output", dialog::ChainVal);
inline constexpr BlockDialog TabBlendorDialog = dialog::Of(
    "Blendor", "folds a norm or conorm over scalar grades", "one grade per input", "the folded grade",
    dialog::Blendor);
inline constexpr BlockDialog TabBlendexDialog = dialog::Of(
    "Blendex", "combines scalar grades by an operator that ComputeFunction evaluates", "one grade per input",
    "the first element of the operator's result", dialog::Blendex);
inline constexpr BlockDialog TabRankoraDialog = dialog::Of(
    "Rankora", "compares two fuzzy numbers A and B", "two TrapezoidSignals, A then B",
    "four values of the comparison", dialog::Rankora);
inline constexpr BlockDialog TabTallyxDialog = dialog::Of(
    "Tallyx", "adds and subtracts fuzzy numbers in interval arithmetic", "one TrapezoidSignal per sign",
    "the TrapezoidSignal of the signed sum", dialog::Tallyx);
inline constexpr BlockDialog TabApexelDialog = dialog::Of(
    "Apexel", "a triangular fuzzy number from a crisp signal: fixed spreads or a window's standard error",
    "a crisp value", "a TrapezoidSignal", dialog::Apexel);

/* Every block's dialog, in the order the block families are documented. */
inline constexpr const BlockDialog* TabBlockDialog[] = {
    &TabGradexDialog,    &TabGradexHiDialog,  &TabGradexLoDialog, &TabGradexDuoDialog, &TabEntailSetDialog,
    &TabEntailValDialog, &TabEntailTuneDialog, &TabCrispexDialog, &TabChainSetDialog,  &TabChainValDialog,
    &TabBlendorDialog,   &TabBlendexDialog,   &TabRankoraDialog,  &TabTallyxDialog,    &TabApexelDialog};

/* The dialog of the block `name`; none for a name that is no block's. */
constexpr const BlockDialog* FindBlockDialog(std::string_view name) {
  for (const BlockDialog* dialog : TabBlockDialog)
    if (name == dialog->block) return dialog;
  return nullptr;
}

/* The index of the parameter `name` in the dialog (from 0); -1 for none. */
constexpr int FindParameter(const BlockDialog& dialog, std::string_view name) {
  for (int k = 0; k < dialog.parameterCount; ++k)
    if (name == dialog.parameters[k].name) return k;
  return -1;
}

/* The index of a parameter the caller knows the dialog has; a name it lacks does not
 * compile where the index is a constant. */
int NoSuchParameter(); /* never defined: a constant lookup that reaches it does not compile */
consteval int ParameterIndex(const BlockDialog& dialog, std::string_view name) {
  int index = FindParameter(dialog, name);
  return index >= 0 ? index : NoSuchParameter();
}

/* A parameter as a block's enum numbers it. */
struct ParameterSlot {
  const char* name;
  int index;
};

/* True when the dialog has `count` parameters and each slot's name at its index: what a
 * block asserts of its parameter enum. */
template <int N>
constexpr bool HasParameterSlots(const BlockDialog& dialog, const ParameterSlot (&slots)[N], int count) {
  for (const ParameterSlot& slot : slots)
    if (FindParameter(dialog, slot.name) != slot.index) return false;
  return dialog.parameterCount == count && N == count;
}

/* The name of a code's value; none for a value the list does not hold. */
constexpr const char* FindCodeName(const CodeList& codes, int code) {
  for (int k = 0; k < codes.count; ++k)
    if (codes.codes[k].code == code) return codes.codes[k].name;
  return nullptr;
}

/* The value of the code named `name`; false for a name the list does not hold. */
constexpr bool FindCode(const CodeList& codes, std::string_view name, int* code) {
  for (int k = 0; k < codes.count; ++k)
    if (name == codes.codes[k].name) return *code = codes.codes[k].code, true;
  return false;
}

/* A dialog number as every block reads a code or a count: truncated toward zero, 0 for
 * NaN, saturated beyond int. */
int TruncateCode(double value);
