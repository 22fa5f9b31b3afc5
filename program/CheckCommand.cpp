/* trapeze host: check, the lint of every fuzzy block of a model: its data files read as the
 * block reads them, its dialog codes, and for a controller block the regions of its input
 * space where no rule fires, found on a grid through the block's own controller. */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "CommandLine.h"
#include "DialogValues.h"
#include "Lint.h"
#include "ModelController.h"
#include "ViewCommands.h"

namespace {

constexpr double GridPoints = 20000;   /* about as many points over the input space */
constexpr int LargestAxis = 41;        /* points along one input */
constexpr double SlowSamples = 1e9;    /* trapezoid grades a step of about a second takes */

struct Check {
  const CheckedModel& model;
  std::vector<Finding> findings;
  std::map<std::string, LintPartition> partitions; /* by the fuzzification block's name */
  std::map<std::string, LintRules> conclusions;    /* Mamdani rules, by the EntailSet block's name */
};

/* The text of the block's parameter `name`; empty when it has none. */
std::string text(const BlockEntry& entry, std::string_view name) {
  std::string text;
  ReadDialogText(entry, name, text);
  return text;
}

/* The number of the block's parameter `name`; NaN when it has none. */
double value(const BlockEntry& entry, std::string_view name) {
  double number = std::nan("");
  ReadDialogNumber(entry, name, number);
  return number;
}

/* A data file's path as a finding names it: from the current folder when it lies below. */
std::string dataPath(const Check& check, const std::string& name) {
  std::filesystem::path path = (std::filesystem::path(check.model.folder) / name).lexically_normal();
  std::string near = path.lexically_proximate(std::filesystem::current_path()).string();
  return near.rfind("..", 0) == 0 ? path.string() : near;
}

void noteModel(Check& check, const BlockEntry& entry, bool error, const std::string& text) {
  check.findings.push_back({check.model.file, 0, error, entry.place + ": " + text});
}

/* The method and number of points of a defuzzification, and what a step of them costs; false
 * when a step takes so long that the grid is not walked. */
bool lintMethod(Check& check, const BlockEntry& entry, double method, double points, size_t symbols) {
  int code = DefuzzMethodCode(method);
  if (FindCodeName(CodesOf(TabDefuzzMethodCode), code) == nullptr)
    noteModel(check, entry, true, "method " + ExactNumber(method) + " is no defuzzification method (0 to 5): the block stops at its first step");
  if (points == 0) noteModel(check, entry, true, "the number of points is 0: the block stops at its start");
  bool slow = code == 5 && points * double(symbols) >= SlowSamples;
  if (slow)
    noteModel(check, entry, false, ExactNumber(points) + " points of " + std::to_string(symbols) +
                                       " conclusion shapes: each step grades " + ExactNumber(points * double(symbols)) +
                                       " trapezoids, seconds at least");
  return !slow;
}

std::vector<std::string> splitNames(const std::string& list) {
  std::vector<std::string> names;
  std::istringstream words(list);
  for (std::string name; words >> name;) names.push_back(name);
  return names;
}

bool hasErrors(const std::vector<Finding>& findings, size_t from) {
  for (size_t k = from; k < findings.size(); ++k)
    if (findings[k].error) return true;
  return false;
}

/* ---- where no rule fires ---- */

void ignoreMessage(void*, const char*) {}

/* The first grid point where no rule fires, and how many there are. */
struct Silence {
  long points = 0, silent = 0;
  std::vector<double> example;
};

/* Visits every point of the grid, the last input changing fastest. */
void walkGrid(ModelController& block, const std::vector<double>& low, const std::vector<double>& high, int axis, Silence& silence) {
  Controller& controller = block.controller;
  size_t n = low.size();
  std::vector<int> at(n, 0);
  std::vector<double> inputs(n), strengths(size_t(CountControllerRules(controller)) + 1);
  Reporter quiet{block.entry->sfunction.c_str(), ignoreMessage, nullptr};
  for (bool more = true; more;) {
    for (size_t j = 0; j < n; ++j)
      inputs[j] = GridPoint(low[j], high[j], at[j], axis);
    double output;
    EvaluateController(controller, inputs.data(), &output, quiet);
    ListFiringStrengths(controller, strengths.data());
    bool fired = false;
    for (double strength : strengths) fired = fired || (strength != 0 && !std::isnan(strength));
    ++silence.points;
    if (!fired && silence.silent++ == 0) silence.example = inputs;
    more = false;
    for (size_t j = n; j-- > 0 && !more;) more = ++at[j] < axis || (at[j] = 0, false);
  }
}

void lintSilence(Check& check, const BlockEntry& entry, const std::string& rulePath) {
  ModelController block;
  ExitCode code;
  if (!FindControllerBlock(check.model, entry.name, "check", block) || !StartControllerBlock(check.model, "check", block, &code))
    return noteModel(check, entry, true, "the block cannot start (its message above)");
  int inputs = block.controller.inputCount;
  std::vector<double> low(static_cast<size_t>(inputs)), high(static_cast<size_t>(inputs));
  for (int j = 0; j < inputs; ++j) FindInputSpan(block.controller, j, &low[size_t(j)], &high[size_t(j)]);
  int axis = std::clamp(int(std::pow(GridPoints, 1.0 / std::max(inputs, 1))), 2, LargestAxis);
  Silence silence;
  if (inputs > 0) walkGrid(block, low, high, axis, silence);
  /* the kernel centres and the area centroids have no output where no rule fires */
  bool stops = block.controller.kind == SugenoController || DefuzzMethodCode(value(entry, "method")) <= AreaCentroids;
  CloseControllerBlock(block);
  if (silence.silent == 0) return;
  std::string where;
  for (int j = 0; j < inputs; ++j) where += (j ? ", " : "") + block.inputNames[size_t(j)] + "=" + ExactNumber(silence.example[size_t(j)]);
  check.findings.push_back({rulePath, 1, false,
                            "no rule fires at " + std::to_string(silence.silent) + " of " + std::to_string(silence.points) +
                                " grid points, for example at " + where +
                                (stops ? ": that input would stop a run" : ": the output there is the method's, no rule's")});
}

/* ---- the blocks ---- */

void checkController(Check& check, const BlockEntry& entry, bool mamdani) {
  size_t first = check.findings.size();
  bool quick = true; /* a step fast enough to walk the grid */
  std::vector<LintPartition> partitions;
  for (const std::string& name : splitNames(text(entry, "partitions"))) partitions.push_back(LintPartitionFile(dataPath(check, name), true, check.findings));
  std::vector<const LintPartition*> inputs;
  for (const LintPartition& partition : partitions)
    if (partition.readable) inputs.push_back(&partition);
  if (inputs.size() != partitions.size()) inputs.clear();
  std::string rulePath = dataPath(check, text(entry, "rules"));
  LintRules rules = mamdani ? LintMamdaniFile(rulePath, inputs, int(partitions.size()), check.findings)
                            : LintSugenoFile(rulePath, inputs, int(partitions.size()), check.findings);
  if (rules.readable && !inputs.empty()) LintUnusedTerms(rules, inputs, check.findings);
  if (mamdani) {
    LintPartition shapes = LintPartitionFile(dataPath(check, text(entry, "defuzzification")), false, check.findings);
    if (shapes.readable && rules.readable) LintConclusionShapes(shapes, rules, check.findings);
    quick = lintMethod(check, entry, value(entry, "method"), value(entry, "points"), rules.symbols.size());
  }
  if (quick && !hasErrors(check.findings, first)) lintSilence(check, entry, rulePath);
}

/* The partitions of the fuzzification blocks feeding the inputs, in port order; none when
 * some input is fed by another kind of block. */
std::vector<const LintPartition*> findUpstream(const Check& check, const BlockEntry& entry, int ports) {
  std::vector<const LintPartition*> inputs(size_t(ports), nullptr);
  for (const LineEntry& line : check.model.lines) {
    auto producer = check.partitions.find(line.from.block);
    if (line.to.block == entry.name && line.to.port <= ports && line.from.port == 1 && producer != check.partitions.end())
      inputs[size_t(line.to.port - 1)] = &producer->second;
  }
  for (const LintPartition* input : inputs)
    if (input == nullptr || !input->readable) return {};
  return inputs;
}

int countFedPorts(const Check& check, const BlockEntry& entry) {
  int ports = 0;
  for (const LineEntry& line : check.model.lines)
    if (line.to.block == entry.name) ports = std::max(ports, line.to.port);
  return ports;
}

void checkRuleBlock(Check& check, const BlockEntry& entry) {
  bool mamdani = entry.sfunction == "EntailSet";
  int premises = countFedPorts(check, entry) - (entry.sfunction == "EntailTune" ? 1 : 0);
  std::vector<const LintPartition*> inputs = findUpstream(check, entry, premises);
  std::string path = dataPath(check, text(entry, "rules"));
  LintRules rules = mamdani ? LintMamdaniFile(path, inputs, premises, check.findings) : LintSugenoFile(path, inputs, premises, check.findings);
  if (rules.readable && !inputs.empty()) LintUnusedTerms(rules, inputs, check.findings);
  if (mamdani) check.conclusions[entry.name] = rules;
}

void checkCrispex(Check& check, const BlockEntry& entry) {
  LintPartition shapes = LintPartitionFile(dataPath(check, text(entry, "defuzzification")), false, check.findings);
  lintMethod(check, entry, value(entry, "method"), value(entry, "points"), shapes.terms.size());
  for (const LineEntry& line : check.model.lines) {
    auto rules = check.conclusions.find(line.from.block);
    if (line.to.block == entry.name && rules != check.conclusions.end() && rules->second.readable && shapes.readable)
      LintConclusionShapes(shapes, rules->second, check.findings);
  }
}

void checkBlock(Check& check, const BlockEntry& entry, bool defuzzifiers) {
  const std::string& kind = entry.sfunction;
  if (entry.builtin != nullptr || (kind == "Crispex") != defuzzifiers) return;
  if (kind == "Gradex" || kind == "GradexHi" || kind == "GradexLo")
    check.partitions[entry.name] = LintPartitionFile(dataPath(check, text(entry, "partition")), true, check.findings);
  else if (kind == "ChainSet" || kind == "ChainVal") checkController(check, entry, kind == "ChainSet");
  else if (kind == "EntailSet" || kind == "EntailVal" || kind == "EntailTune") checkRuleBlock(check, entry);
  else if (kind == "Crispex") checkCrispex(check, entry);
}

} // namespace

std::vector<Finding> LintModel(const CheckedModel& model) {
  Check check{model, {}, {}, {}};
  for (const BlockEntry& entry : model.blocks) checkBlock(check, entry, false);
  for (const BlockEntry& entry : model.blocks) checkBlock(check, entry, true); /* once their rules are read */
  return check.findings;
}

ExitCode CheckCommand(const std::vector<std::string>& words) {
  if (words.size() != 2) return SayVerbUsage("check", "takes one model");
  CheckedModel model;
  std::string error;
  if (!ReadModelFile(words[1], model, error)) return SayProblem(error, ExitModelError);
  std::vector<Finding> findings = LintModel(model);
  ReleaseModel(model);
  PrintFindings(findings);
  return hasErrors(findings, 0) ? ExitBlockError : ExitSuccess;
}
