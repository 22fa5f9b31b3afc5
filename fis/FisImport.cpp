/* Trapeze .fis files: the mapping onto Trapeze's controllers. */
#include "FisImport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "Partition.h"
#include "ShapeGrades.h"

namespace {

/* Names given so far, and for each name asked for the next suffix to try: each name is made
 * unique at once, however many share it. */
struct NameSet {
  std::unordered_set<std::string> taken;
  // Keyed by the name asked for, not by the name given out, so a repeated name resumes counting
  // where it stopped instead of trying _2 again.
  std::unordered_map<std::string, int> nextSuffix;
};

// The state that one call of ImportFisSystem passes through its steps. The references are borrowed
// from the caller. readKind sets `kind`, which nearly all later steps consult; checkAnd sets
// `conjunction`, importOutput sets `output`, and `taken` grows as the variables are named.
struct Importer {
  const FisSystem& system;
  const ImportOptions& options;
  ExchangeController& plan;
  ImportReport& report;
  FisProblem& problem;
  ControllerKind kind = MamdaniController;
  // Stays 1 when no rule joins several premises with AND. checkRules must have run before
  // importOutput copies it into an output.
  int conjunction = 1;               /* the AND norm, where a rule needs one */
  // Shared by inputs and outputs, so an output named like an input gets a suffix. Term names use a
  // separate set for each variable.
  NameSet taken;                     /* variable names written so far */
  int output = -1;                   /* the place of the output being mapped */
};

/* A warning that concerns the outputs listed, every output when none is. */
void warn(Importer& im, const std::string& text, const std::vector<int>& outputs = {}) {
  im.report.warnings.push_back(text);
  // Keeps the two lists parallel: entry i of warningOutputs belongs to warning i. approximateShape
  // adds to `warnings` directly, so the gap is filled with empty lists first. After two such
  // warnings, a third sent through here resizes to 2 and then adds its own list as the third.
  im.report.warningOutputs.resize(im.report.warnings.size() - 1);
  im.report.warningOutputs.push_back(outputs);
}

bool refuse(Importer& im, int line, const std::string& text) {
  im.problem = FisProblem{line, text};
  return false;
}

std::string lineOf(int line) { return line > 0 ? "line " + std::to_string(line) + ": " : ""; }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string lowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

/* A setting's value, the toolbox default when the file does not give it. */
std::string settingOf(const FisSetting& setting, const char* fallback) {
  if (setting.line == 0) return fallback;
  return setting.meaning.empty() ? lowered(setting.text) : setting.meaning;
}

/* A setting as its file names it, for a message: AndMethod 'min', conjunction 'Minimum'. */
std::string named(const FisSetting& setting, const char* fisKey) {
  return (setting.key.empty() ? std::string(fisKey) : setting.key) + " " + quoted(setting.text);
}

std::string typeOf(const FisTerm& term) { return quoted(term.written.empty() ? term.type : term.written); }

/* ---- names ---- */

std::string validName(const std::string& name, const std::string& fallback) {
  std::string written;
  // Different names can become equal here, through replaced characters or through the cut below,
  // so uniqueness has to be settled afterwards, as rename does.
  for (char c : name) written += IsNameCharacter(c) ? c : '_';
  if (written.empty()) written = fallback;
  if (written.size() > size_t(MaxNameLength)) written.resize(size_t(MaxNameLength));
  return written;
}

/* The name itself when free, else the name cut to make room for the first free suffix _2, _3, ... */
std::string uniqueName(const std::string& name, NameSet& names) {
  std::string written = name;
  // The counter starts at 2 on the first request and is held by reference, so the loop's
  // increments persist. Three requests for "low" give low, low_2 and low_3.
  int& next = names.nextSuffix.try_emplace(name, 2).first->second;
  // The insertion both tests and reserves the name. A suffixed name is tested too: if the file has
  // its own "low_2", a second "low" moves on to low_3.
  while (!names.taken.insert(written).second) {
    std::string suffix = "_" + std::to_string(next++);
    // Cuts the original name, not the last attempt, so suffixes do not pile up and the result
    // stays within MaxNameLength.
    written = name.substr(0, size_t(MaxNameLength) - suffix.size()) + suffix;
  }
  return written;
}

std::string rename(Importer& im, const std::string& name, const std::string& what, int line,
                   NameSet& taken, const std::string& fallback) {
  std::string written = uniqueName(validName(name, fallback), taken);
  if (written != name) im.report.notes.push_back(lineOf(line) + what + " " + quoted(name) + " is written as " + written);
  return written;
}

/* ---- terms ---- */

/* A smooth shape as its nearest trapezoid over the variable's range, with --approximate. */
bool approximateShape(Importer& im, const FisTerm& term, const FisVariable& variable, bool output, const std::string& where,
                      ExchangeTerm& out) {
  if (im.options.approximate == nullptr)
    return refuse(im, term.line, "membership function " + typeOf(term) + " is not mapped (" + where +
                                     "); Trapeze maps trapmf and trimf, and approximates it with --approximate");
  // The range bounds where the fit is made, and `output` tells the approximation which side of the
  // rules the term is on. On success it has filled the four corners that the warning below prints.
  if (!im.options.approximate(term, variable.range, output, out))
    return refuse(im, term.line, "membership function " + typeOf(term) + " cannot be approximated (" + where +
                                     "): its grades over the range are not numbers");
  im.report.approximated = true;
  im.report.warnings.push_back(lineOf(term.line) + typeOf(term) + " (" + where + ") approximated by the trapezoid " +
                               FormatNumber(out.a) + " " + FormatNumber(out.b) + " " + FormatNumber(out.c) + " " +
                               FormatNumber(out.d) + ", the nearest over the range in the least-squares sense");
  return true;
}

bool readTrapezoid(Importer& im, const FisTerm& term, const FisVariable& variable, bool output, const std::string& where,
                   ExchangeTerm& out) {
  const std::vector<double>& p = term.parameters;
  // Smooth shapes leave first, so the tests below meet trapmf, trimf or a type that is refused at
  // the end.
  if (IsSmoothShape(term)) return approximateShape(im, term, variable, output, where, out);
  if ((term.type == "trapmf" || term.type == "trimf") && !term.numeric)
    return refuse(im, term.line, term.type + " needs numbers for parameters (" + where + ")");
  if (term.type == "trapmf" && p.size() == 4) {
    // Equal neighbours pass, which keeps vertical edges (a = b or c = d) and infinite shoulders,
    // whose two corners are the same infinity.
    if (!(p[0] <= p[1] && p[1] <= p[2] && p[2] <= p[3]))
      return refuse(im, term.line, "a trapmf whose a <= b <= c <= d fails is not mapped (" + where + ")");
    out.a = p[0], out.b = p[1], out.c = p[2], out.d = p[3];
    return true;
  }
  if (term.type == "trimf" && p.size() == 3) {
    if (p[0] > p[1] || p[1] > p[2]) return refuse(im, term.line, "a trimf whose a <= b <= c fails is not mapped (" + where + ")");
    // The peak becomes both b and c: a trimf 0 5 10 is the trapezoid 0 5 5 10.
    out.a = p[0], out.b = p[1], out.c = p[1], out.d = p[2];
    return true;
  }
  // Reached with a wrong number of parameters, the right counts having returned above.
  if (term.type == "trapmf" || term.type == "trimf")
    return refuse(im, term.line, term.type + " needs " + (term.type == "trapmf" ? "4" : "3") + " parameters (" + where + ")");
  return refuse(im, term.line, "membership function " + typeOf(term) + " is not mapped (" + where +
                                   "); Trapeze maps trapmf and trimf");
}

bool readConstant(Importer& im, const FisTerm& term, const std::string& where, ExchangeTerm& out) {
  if (term.type == "constant" && term.numeric && term.parameters.size() == 1) {
    // The constant fills all four corners, so a reader of the plan can take it from `a`, as the
    // FCL writer does for its singletons.
    out.a = out.b = out.c = out.d = term.parameters[0];
    if (std::isfinite(out.a)) return true;
    return refuse(im, term.line, "an infinite constant is not mapped (" + where + ")");
  }
  if (term.type == "constant") return refuse(im, term.line, "constant needs 1 parameter (" + where + ")");
  return refuse(im, term.line, "Sugeno output " + typeOf(term) + " is not mapped (" + where +
                                   "); Trapeze maps zero-order (constant) outputs");
}

bool readOutputTerm(Importer& im, const FisTerm& term, const FisVariable& variable, const std::string& where, ExchangeTerm& out) {
  if (im.kind == SugenoController) return readConstant(im, term, where, out);
  if (!readTrapezoid(im, term, variable, true, where, out)) return false;
  // Input terms may keep infinite shoulders, but an output's grid runs from the smallest a to the
  // largest d. The test is made before the defuzzification method is read, so it holds for the
  // maxima methods too.
  if (std::isfinite(out.a) && std::isfinite(out.d)) return true;
  return refuse(im, term.line, "an output term needs finite ends for the centre of gravity (" + where + ")");
}

/* ---- inputs ---- */

/* A Range end past the largest double (1e400) would leave the model no middle to start from. */
bool checkRange(Importer& im, const FisVariable& variable, const std::string& what) {
  if (std::isfinite(variable.range[0]) && std::isfinite(variable.range[1])) return true;
  return refuse(im, variable.rangeLine, "a Range with an infinite end is not mapped (" + what + " " + quoted(variable.name) +
                                            "); give its ends as finite numbers");
}

bool importInput(Importer& im, const FisVariable& variable, size_t index) {
  if (!checkRange(im, variable, "input")) return false;
  ExchangeVariable input{rename(im, variable.name, "input", variable.line, im.taken, "input" + std::to_string(index + 1)),
                     variable.range[0], variable.range[1], {}};
  // One set for each input: two inputs may both have a term "low", while a repeat within one input
  // gets a suffix.
  NameSet termNames;
  for (size_t t = 0; t < variable.terms.size(); ++t) {
    const FisTerm& term = variable.terms[t];
    ExchangeTerm written{rename(im, term.name, "term", term.line, termNames, "term" + std::to_string(t + 1)), 0, 0, 0, 0};
    if (!readTrapezoid(im, term, variable, false, "term " + quoted(term.name) + " of input " + quoted(variable.name), written))
      return false;
    input.terms.push_back(written);
  }
  im.plan.inputs.push_back(std::move(input));
  return true;
}

bool importInputs(Importer& im) {
  const std::vector<FisVariable>& inputs = im.system.inputs;
  if (inputs.empty()) return refuse(im, 0, "a controller needs at least one input");
  // The index names the first input in excess, which exists because the size is greater than the
  // limit; the message then points at its section.
  if (inputs.size() > size_t(MaxControllerInputs))
    return refuse(im, inputs[MaxControllerInputs].line,
                  "more inputs than a controller block accepts (" + std::to_string(MaxControllerInputs) + ")");
  for (size_t j = 0; j < inputs.size(); ++j)
    if (!importInput(im, inputs[j], j)) return false;
  return true;
}

/* ---- system settings ---- */

bool readKind(Importer& im) {
  // Decided before anything else, because the kind selects which settings, rules and output terms
  // are acceptable. Unlike the other settings, Type is read without a default.
  std::string type = lowered(im.system.type.text);
  if (type == "mamdani" || type == "sugeno") {
    im.kind = type == "mamdani" ? MamdaniController : SugenoController;
    return true;
  }
  return refuse(im, im.system.type.line, named(im.system.type, "Type") + " is not mapped; Trapeze maps mamdani and sugeno");
}

void noteExtraKeys(Importer& im, const std::vector<FisExtraKey>& keys, const std::string& where) {
  for (const FisExtraKey& key : keys)
    im.report.notes.push_back(lineOf(key.line) + key.key + " of " + where + " is ignored");
}

void noteAllExtraKeys(Importer& im) {
  noteExtraKeys(im, im.system.extraKeys, "[System]");
  for (const FisVariable& input : im.system.inputs) noteExtraKeys(im, input.extraKeys, "input " + quoted(input.name));
  for (const FisVariable& output : im.system.outputs) noteExtraKeys(im, output.extraKeys, "output " + quoted(output.name));
}

/* Codes 1, 2, 3 of the conjunction norms by their .fis names. */
int conjunctionCode(const std::string& method) {
  // The code is the position plus 1, so "prod" gives 2; 0 tells checkAnd that the norm has no
  // equivalent.
  static const char* const TabConjunction[] = {"min", "prod", "bounded_difference"};
  for (int k = 0; k < 3; ++k)
    if (method == TabConjunction[k]) return k + 1;
  return 0;
}

bool readMamdaniSettings(Importer& im) {
  const FisSystem& system = im.system;
  // An absent ImpMethod counts as min and an absent AggMethod as max, so a file that gives neither
  // passes.
  std::string implication = settingOf(system.impMethod, "min"), aggregation = settingOf(system.aggMethod, "max");
  if (implication != "min")
    return refuse(im, system.impMethod.line, named(system.impMethod, "ImpMethod") +
                                                 " is not mapped for Mamdani systems; Trapeze clips the output terms (min)");
  if (aggregation != "max")
    return refuse(im, system.aggMethod.line, named(system.aggMethod, "AggMethod") +
                                                 " is not mapped for Mamdani systems; Trapeze aggregates with max");
  return true;
}

bool readMamdaniMethod(Importer& im, int& method) {
  static const char* const TabMethod[] = {"", "", "som", "lom", "mom", "centroid"};
  std::string name = settingOf(im.system.defuzzMethod, "centroid");
  // The position in the table is the method code: "lom" gives 3. When no name matches, the loop
  // ends with `method` at 6, which is what the test after it detects. The search starts at 2, past
  // the fillers.
  for (method = 2; method <= 5; ++method)
    if (name == TabMethod[method]) break;
  if (method <= 5) return true;
  return refuse(im, im.system.defuzzMethod.line, named(im.system.defuzzMethod, "DefuzzMethod") +
                                                     " is not mapped; Trapeze maps centroid, som, lom and mom");
}

bool readSugenoSettings(Importer& im) {
  std::string method = settingOf(im.system.defuzzMethod, "wtaver");
  if (method == "wtaver") return true;
  return refuse(im, im.system.defuzzMethod.line, named(im.system.defuzzMethod, "DefuzzMethod") +
                                                     " is not mapped for Sugeno systems; Trapeze computes wtaver");
}

/* ---- rules ---- */

int countPremises(const FisRule& rule) {
  // Counts the inputs that the rule really uses; an index of 0 means that the input takes no part.
  return int(std::count_if(rule.antecedents.begin(), rule.antecedents.end(), [](double index) { return index != 0; }));
}

bool checkIndex(Importer& im, const FisRule& rule, double index, const std::string& variable) {
  // The sign is tested before the fraction, so -1.2 is reported as NOT. An index of 1.2 differs
  // from its floor 1 and is a hedge, while 1.000 passes. After this check the later conversions to
  // int lose nothing.
  if (index < 0) return refuse(im, rule.line, "NOT (a negative index) is not mapped (" + variable + ")");
  if (index != std::floor(index))
    return refuse(im, rule.line, "a hedge (the index " + FormatNumber(index) + ") is not mapped (" + variable + ")");
  return true;
}

/* Negations and hedges, on either side of a rule. */
bool checkModifiers(Importer& im, const FisRule& rule) {
  // Place j in a rule's antecedents is the input j of the system, and likewise for consequents and
  // outputs, which is how the message finds the variable's name.
  for (size_t j = 0; j < rule.antecedents.size(); ++j)
    if (!checkIndex(im, rule, rule.antecedents[j], "input " + quoted(im.system.inputs[j].name))) return false;
  for (size_t o = 0; o < rule.consequents.size(); ++o)
    if (!checkIndex(im, rule, rule.consequents[o], "output " + quoted(im.system.outputs[o].name))) return false;
  return true;
}

bool checkOr(Importer& im, const FisRule& rule) {
  // checkRules calls this for rules with at least two premises, so a Sugeno rule marked OR with
  // one premise is still accepted.
  if (im.kind == SugenoController)
    return refuse(im, rule.line, "a rule that joins its premises with OR is not mapped for Sugeno systems");
  if (settingOf(im.system.orMethod, "max") == "max") return true;
  return refuse(im, im.system.orMethod.line, named(im.system.orMethod, "OrMethod") + " is not mapped for the OR rule of line " +
                                                 std::to_string(rule.line) + "; Trapeze splits OR rules under max");
}

bool checkAnd(Importer& im, const FisRule& rule) {
  const FisSetting& setting = im.system.andMethod;
  // An absent AndMethod counts as min, code 1, for both kinds. A Sugeno system with a rule of
  // several AND premises must therefore give prod, code 2, to be accepted.
  int code = conjunctionCode(settingOf(setting, "min"));
  if (im.kind == SugenoController && code != 2)
    return refuse(im, setting.line, named(setting, "AndMethod") + " is not mapped for the Sugeno rule of line " +
                                        std::to_string(rule.line) + ", which has several premises; Trapeze's Sugeno rules take their product");
  if (code == 0)
    return refuse(im, setting.line, named(setting, "AndMethod") + " is not mapped for the rule of line " +
                                        std::to_string(rule.line) + "; Trapeze maps min, prod and bounded_difference");
  // The code depends on the one AndMethod of the system, so each rule that gets here stores the
  // same value.
  im.conjunction = code;
  return true;
}

/* The outputs a rule concludes on, for a message. */
std::string concludedOutputs(const Importer& im, const FisRule& rule) {
  std::string names;
  for (size_t o = 0; o < rule.consequents.size(); ++o)
    if (rule.consequents[o] != 0) names += (names.empty() ? "" : ", ") + quoted(im.system.outputs[o].name);
  if (names.empty()) return "no output";
  return names.find(',') == std::string::npos ? "output " + names : "outputs " + names;
}

bool checkWeight(Importer& im, const FisRule& rule) {
  // Written as a negated range so that NaN, for which both comparisons are false, would be refused
  // as well.
  if (!(rule.weight >= 0 && rule.weight <= 1))
    return refuse(im, rule.line, "a rule weight of " + FormatNumber(rule.weight) + " is not mapped: .fis weights run from 0 to 1 "
                                 "(the rule for " + concludedOutputs(im, rule) + ")");
  // The rule is not removed here: rulesOf skips it by the same test on the weight. The warning
  // lists the outputs that the rule concludes on, so that it can be tied to them.
  if (rule.weight == 0) {
    std::vector<int> outputs;
    for (size_t o = 0; o < rule.consequents.size(); ++o)
      if (rule.consequents[o] != 0) outputs.push_back(int(o));
    warn(im, lineOf(rule.line) + "a rule of weight 0 is off in the .fis tools but would weigh 1 in a Trapeze rule file; it is left out",
         outputs);
    return true;
  }
  if (im.kind == MamdaniController || rule.weight == 1) return true;
  return refuse(im, rule.line, "a Sugeno rule weight of " + FormatNumber(rule.weight) + " is not mapped; Trapeze's Sugeno rules weigh 1 (or 0: left out)");
}

bool checkRules(Importer& im) {
  for (const FisRule& rule : im.system.rules) {
    // Modifiers come first, so a negative or fractional index is refused before any later step
    // turns it into a term number.
    if (!checkModifiers(im, rule) || !checkWeight(im, rule)) return false;
    // With fewer than two premises there is nothing to join, so the AND and OR settings are not
    // examined. A file whose AndMethod has no equivalent is still mapped if no rule needs it.
    if (countPremises(rule) < 2) continue;
    if (!(rule.connection == 2 ? checkOr(im, rule) : checkAnd(im, rule))) return false;
  }
  return true;
}

/* The rule's premises as term indices; under OR with several premises, one rule per premise
 * (max over the premises commutes with the product weighting, the clipping and max). */
void addRules(const FisRule& rule, int conclusion, std::vector<ExchangeRule>& rules) {
  std::vector<int> premises;
  // From .fis numbering, where terms start at 1 and 0 means none, to the plan's, where terms start
  // at 0 and -1 means none.
  for (double index : rule.antecedents) premises.push_back(int(index) - 1);
  if (rule.connection != 2 || countPremises(rule) < 2) {
    rules.push_back(ExchangeRule{premises, conclusion, rule.weight, rule.line});
    return;
  }
  // The antecedents 2 0 1 under OR are the premises 1 -1 0 and give two rules, 1 -1 -1 and -1 -1
  // 0. Both keep the weight and the line, so a later message still points at the rule in the file.
  for (size_t j = 0; j < premises.size(); ++j) {
    if (premises[j] < 0) continue;
    std::vector<int> one(premises.size(), -1);
    one[j] = premises[j];
    rules.push_back(ExchangeRule{one, conclusion, rule.weight, rule.line});
  }
}

/* ---- outputs ---- */

/* The output's rules, concluding on the terms of the .fis output (from 0). */
std::vector<ExchangeRule> rulesOf(const Importer& im, size_t output) {
  std::vector<ExchangeRule> rules;
  // The conclusions still count all terms of the .fis output here; keepUsedTerms must renumber
  // them before the rules match the plan's terms.
  for (const FisRule& rule : im.system.rules)
    if (rule.consequents[output] != 0 && rule.weight != 0) addRules(rule, int(rule.consequents[output]) - 1, rules);
  return rules;
}

/* Keeps the terms the rules use, in .fis order, and renumbers the conclusions. */
bool keepUsedTerms(Importer& im, const FisVariable& variable, ExchangeOutput& output) {
  // Holds -1 for an unused term, then 0 as a mark for a used one, then the term's new place. If
  // rules conclude on the first and third of four terms, the table ends as 0 -1 1 -1.
  std::vector<int> position(variable.terms.size(), -1);
  for (const ExchangeRule& rule : output.rules) position[size_t(rule.conclusion)] = 0;
  NameSet termNames;
  std::vector<std::string> unused;
  for (size_t t = 0; t < variable.terms.size(); ++t) {
    const FisTerm& term = variable.terms[t];
    if (position[t] < 0) {
      unused.push_back(term.name);
      continue;
    }
    position[t] = int(output.variable.terms.size());
    /* Sugeno rule files give the constants, not the terms' names */
    std::string name = im.kind == SugenoController
                           ? term.name
                           : rename(im, term.name, "term", term.line, termNames, "term" + std::to_string(t + 1));
    ExchangeTerm written{name, 0, 0, 0, 0};
    if (!readOutputTerm(im, term, variable, "term " + quoted(term.name) + " of output " + quoted(variable.name), written))
      return false;
    output.variable.terms.push_back(written);
  }
  // Done after the loop, when the marks have become final places; a conclusion 2 in the example
  // above becomes 1.
  for (ExchangeRule& rule : output.rules) rule.conclusion = position[size_t(rule.conclusion)];
  if (!unused.empty() && im.kind == MamdaniController) {
    std::string names;
    for (const std::string& name : unused) names += (names.empty() ? "" : ", ") + quoted(name);
    im.report.notes.push_back(lineOf(variable.line) + "no rule concludes on " + names + " of output " + quoted(variable.name) +
                              ", left out of its defuzzification file");
  }
  return true;
}

bool checkCapacity(Importer& im, const FisVariable& variable, const ExchangeOutput& output) {
  // Inputs of 3 and 4 terms allow 12 rules for a Sugeno output and 60 for a Mamdani output with 5
  // kept terms. The inputs must already be in the plan and the unused terms dropped. The product
  // is a double so that many inputs cannot overflow an integer.
  double capacity = im.kind == MamdaniController ? double(output.variable.terms.size()) : 1.0;
  for (const ExchangeVariable& input : im.plan.inputs) capacity *= double(input.terms.size());
  if (double(output.rules.size()) <= capacity) return true;
  // Rules count from 0, so the one at `capacity` is the first that does not fit. Rules split from
  // an OR count one by one.
  return refuse(im, output.rules[size_t(capacity)].line,
                "output " + quoted(variable.name) + " has " + std::to_string(output.rules.size()) +
                    " rules, more than its rule table holds (" + FormatNumber(capacity) +
                    ": one per combination of terms" + (im.kind == MamdaniController ? " and conclusion)" : ")"));
}

/* The abscissae CentreOfGravity samples: it adds the step until it passes the end. */
std::vector<double> blockGrid(double low, double high, double points) {
  double step = (high - low) / (points - 1);
  std::vector<double> grid;
  // Rounding errors add up along the grid: from 0 to 1 with 11 points, ten additions of 0.1 end at
  // 0.9999999999999999, not 1. When the sum ends above `high` instead, the last sample is lost.
  // The bound on the size stops the loop even if the step is too small to change x.
  for (double x = low; x <= high && double(grid.size()) <= points; x = x + step) grid.push_back(x);
  return grid;
}

/* The grid as the centre of gravity is documented: low + k * step, its last sample the end. */
double documentedSample(double low, double high, double points, long k) {
  // Each sample is computed from k alone, so errors do not accumulate, and the last is set to
  // `high` exactly.
  return double(k) == points - 1 ? high : low + double(k) * ((high - low) / (points - 1));
}

/* A result shown to three digits: what a warning needs of it. */
std::string roughly(double value) {
  if (std::isnan(value)) return "no value";
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

/* The first k of [0, count) where `after` holds, `after` false then true along k. */
template <typename Predicate> long firstWhere(long count, Predicate after) {
  long low = 0, high = count;
  // Halves the interval until the answer is alone in it. Returns `count` when `after` holds
  // nowhere, so a caller must not use the result as an index without checking.
  while (low < high) {
    long middle = low + (high - low) / 2;
    if (after(middle)) high = middle;
    else low = middle + 1;
  }
  return low;
}

/* The centre of gravity of one term alone at grade 1 over `count` samples; NaN where none
 * falls inside it. */
template <typename Sample> double centreAlone(const ExchangeTerm& term, long count, Sample sample) {
  // Both grids are passed through this same sum, so a difference between two results comes from
  // the samples alone.
  LinguisticTerm trapezoid{{}, term.a, term.b, term.c, term.d};
  double sum = 0, weight = 0;
  for (long k = 0; k < count; ++k) {
    double grade = TrapezoidGrade(sample(k), trapezoid);
    sum += sample(k) * grade;
    weight += grade;
  }
  return weight == 0 ? std::nan("") : sum / weight;
}

/* The first sample of the block's grid that lies on the other side of a vertical edge of the
 * term (a = b rising at a, c = d falling at d) than the documented sample; -1 when none,
 * `edge` set to where the edge is. */
long crossedSample(const ExchangeTerm& term, const std::vector<double>& grid, double low, double high, double points,
                   double& edge) {
  // The block's grid can have another length than the documented one; comparing just the places
  // that both have keeps grid[k] within bounds.
  long compared = std::min(long(grid.size()), long(points));
  long first = -1;
  for (int side = 0; side < 2; ++side) {
    bool rising = side == 0;
    // A sloping side is skipped: a tiny shift of a sample changes its grade by a tiny amount
    // there, whereas across a vertical edge the grade jumps.
    if (rising ? term.a != term.b : term.c != term.d) continue;
    double at = rising ? term.a : term.d;
    // A sample equal to the edge is counted with the term on both sides: at a it is already past
    // the rising edge, at d it is not yet past the falling one.
    auto inside = [&](double x) { return rising ? x >= at : x > at; }; /* past the edge, going up */
    long block = firstWhere(compared, [&](long k) { return inside(grid[size_t(k)]); });
    long documented = firstWhere(compared, [&](long k) { return inside(documentedSample(low, high, points, k)); });
    // If the block's grid passes the edge at sample 7 and the documented one at sample 6, then
    // sample 6 is the first on which they disagree, hence the smaller of the two. Equal places
    // mean no disagreement.
    long crossed = std::min(block, documented);
    // When both edges are crossed, the earlier sample wins, and `edge` changes together with it.
    if (block != documented && (first < 0 || crossed < first)) first = crossed, edge = at;
  }
  return first;
}

/* Warns of each term that has a vertical edge the block's grid and the documented one sample on
 * different sides: with that term alone active the result moves by what the warning says. */
void warnCrossedEdges(Importer& im, const ExchangeOutput& output, const std::string& where, double low, double high,
                      const std::vector<double>& grid) {
  double points = output.points;
  for (const ExchangeTerm& term : output.variable.terms) {
    double edge = 0;
    long k = crossedSample(term, grid, low, high, points, edge);
    if (k < 0) continue;
    // Each centre is taken over its whole grid, not just the compared places, so the move also
    // includes a last sample that one of them lacks.
    double block = centreAlone(term, long(grid.size()), [&](long j) { return grid[size_t(j)]; });
    double documented = centreAlone(term, long(points), [&](long j) { return documentedSample(low, high, points, j); });
    warn(im,
        where + "sample " + std::to_string(k) + " of the centre-of-gravity grid, built by adding the step, is " +
        FormatNumber(grid[size_t(k)]) + ", on the other side of the vertical edge of term " + quoted(term.name) + " at " +
        FormatNumber(edge) + " from the documented sample " + FormatNumber(documentedSample(low, high, points, k)) +
        ": with " + quoted(term.name) + " alone active the result is " + roughly(block) + " where the documented grid gives " +
        roughly(documented) + ", a move of " + roughly(std::fabs(block - documented)) + " (" +
        roughly(100 * std::fabs(block - documented) / (high - low)) + " % of the grid's span)", {im.output});
  }
}

double gradeAt(const std::vector<ExchangeTerm>& terms, double x) {
  // The terms are joined by max, each at full activation, so 0 means that no rule can give the
  // grid a grade at x.
  double grade = 0;
  for (const ExchangeTerm& term : terms) {
    LinguisticTerm trapezoid{{}, term.a, term.b, term.c, term.d};
    grade = std::max(grade, TrapezoidGrade(x, trapezoid));
  }
  return grade;
}

bool checkGrid(Importer& im, const FisVariable& variable, const ExchangeOutput& output) {
  // terms[0] exists because importOutput refuses an output without rules, and each rule keeps the
  // term it concludes on. The ends are finite after readOutputTerm.
  double low = output.variable.terms[0].a, high = output.variable.terms[0].d;
  for (const ExchangeTerm& term : output.variable.terms) low = std::min(low, term.a), high = std::max(high, term.d);
  std::string where = lineOf(variable.line) + "output " + quoted(variable.name) + ": ";
  // Terms that are all one spike at the same point give low = high, hence a step of 0.
  if (!(low < high))
    return refuse(im, variable.line, "the terms that the rules of output " + quoted(variable.name) +
                                         " use span no width for the centre of gravity");
  if (low != variable.range[0] || high != variable.range[1])
    warn(im, where + "the centre-of-gravity grid runs over the terms the rules use, [" + FormatNumber(low) + ", " +
                 FormatNumber(high) + "], not over the Range [" + FormatNumber(variable.range[0]) + ", " +
                 FormatNumber(variable.range[1]) + "]",
         {im.output});
  std::vector<double> grid = blockGrid(low, high, output.points);
  // Two finite ends can still have an infinite difference, such as -1e308 and 1e308; the step is
  // then infinite and the documented samples cannot be computed.
  if (std::isfinite(high - low)) warnCrossedEdges(im, output, where, low, high, grid);
  long count = long(grid.size());
  if (double(count) == output.points) return true;
  // The grade at the end decides how the warning ends: a last term that slopes down to `high`
  // loses nothing with that sample, one with a vertical edge there does.
  double missed = gradeAt(output.variable.terms, high);
  warn(im,
      where + "adding the step " + FormatNumber((high - low) / (output.points - 1)) + " overshoots " + FormatNumber(high) +
      ", so the grid takes " + std::to_string(count) + " samples, not " + FormatNumber(output.points) + ": the sample at " +
      FormatNumber(high) + " is left out" +
      (missed == 0 ? ", which changes nothing since every term is 0 there"
                   : ", where the terms reach " + FormatNumber(missed) + ", which moves the centroid toward the lower end"),
      {im.output});
  return true;
}

void warnMaxima(Importer& im, const ExchangeOutput& output) {
  warn(im,
      lineOf(im.system.defuzzMethod.line) + named(im.system.defuzzMethod, "DefuzzMethod") +
      ": Trapeze computes the maxima exactly where the .fis tools and fuzzylite sample a grid" +
      (output.method == 4 ? "; with ties it takes a halving mean of the cut midpoints, not the mean of the grid points at the maximum" : "") +
      "; with every grade 0 it returns support ends where the tools return the middle of the range or NaN");
}

bool importOutput(Importer& im, size_t index) {
  const FisVariable& variable = im.system.outputs[index];
  // Set before checkGrid runs, since its warnings and those of warnCrossedEdges are attached to
  // this place.
  im.output = int(index);
  if (!checkRange(im, variable, "output")) return false;
  ExchangeOutput output;
  output.kind = im.kind;
  output.variable = ExchangeVariable{rename(im, variable.name, "output", variable.line, im.taken, "output" + std::to_string(index + 1)),
                                 variable.range[0], variable.range[1], {}};
  // The system has one AND norm, so all outputs receive the same code.
  output.conjunction = im.conjunction;
  output.points = im.options.points;
  output.rules = rulesOf(im, index);
  // Rules of weight 0 are already left out, so an output that has no others is refused here too.
  if (output.rules.empty()) return refuse(im, variable.line, "no rule concludes on output " + quoted(variable.name));
  // keepUsedTerms goes first because the capacity of a Mamdani output depends on the number of
  // terms kept.
  if (!keepUsedTerms(im, variable, output) || !checkCapacity(im, variable, output)) return false;
  if (output.variable.terms.size() > size_t(ConclusionCapacity) && im.kind == MamdaniController)
    return refuse(im, variable.line, "output " + quoted(variable.name) + " concludes on more terms than a Mamdani rule file holds (" +
                                         std::to_string(ConclusionCapacity) + ")");
  if (im.kind == MamdaniController && !readMamdaniMethod(im, output.method)) return false;
  if (im.kind == MamdaniController && output.method == 5 && !checkGrid(im, variable, output)) return false;
  // DefuzzMethod is one setting for the whole system, so the warning is given once, with the first
  // output, and without a list it concerns them all.
  if (im.kind == MamdaniController && output.method != 5 && index == 0) warnMaxima(im, output);
  im.plan.outputs.push_back(std::move(output));
  return true;
}

bool importOutputs(Importer& im) {
  if (im.system.outputs.empty()) return refuse(im, 0, "a controller needs at least one output");
  for (size_t o = 0; o < im.system.outputs.size(); ++o)
    if (!importOutput(im, o)) return false;
  return true;
}

} // namespace

// Maps in an order that the steps depend on: the kind, the settings, the rules, the inputs, then
// the outputs, which need the norm found by checkRules and the inputs' term counts. Inputs are
// also named first, so an output with the same name is the one that gets the suffix. The plan is
// emptied at the start, but on false it may hold the variables mapped so far; `report` is added
// to, not cleared.
bool ImportFisSystem(const FisSystem& system, const ImportOptions& options, ExchangeController& plan, ImportReport& report,
                     FisProblem& problem) {
  plan = ExchangeController{};
  Importer im{system, options, plan, report, problem, MamdaniController, 1, {}};
  if (!readKind(im)) return false;
  // Called before the settings are checked, so the notes on ignored keys are there even when a
  // later step refuses the system.
  noteAllExtraKeys(im);
  bool settings = im.kind == MamdaniController ? readMamdaniSettings(im) : readSugenoSettings(im);
  return settings && checkRules(im) && importInputs(im) && importOutputs(im);
}
