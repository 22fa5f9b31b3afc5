/* trapeze designer: a controller block's design in JSON, written and read back. */
#include "DesignDocument.h"

#include <cctype>
#include <cmath>
#include <set>

namespace {

using Json = nlohmann::ordered_json;

/* An abscissa: a number, or "inf" or "-inf" for the shoulders JSON has no number for. */
Json abscissaJson(double x) {
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // Both branches are made Json because the conditional needs one type. "nan" can be written but
  // not read back: readAbscissa takes only "inf" and "-inf" as texts, so a design returned with
  // "nan" is refused.
  return std::isnan(x) ? Json("nan") : Json(x);
}

// The order of the terms is kept, since rules refer to a term by its position in this list,
// counted from 0.
Json termsJson(const std::vector<ExchangeTerm>& terms) {
  Json list = Json::array();
  for (const ExchangeTerm& term : terms)
    list.push_back({{"name", term.name}, {"a", abscissaJson(term.a)}, {"b", abscissaJson(term.b)},
                    {"c", abscissaJson(term.c)}, {"d", abscissaJson(term.d)}});
  return list;
}

/* What a read is at: the place for the message, and the first problem met. */
struct DesignReading {
  std::string& error;
  // Returns false in every case, so that a check can end in it as one expression. The innermost
  // check speaks first, and a caller that then fails with a vaguer text does not overwrite it.
  bool fail(const std::string& place, const std::string& text) {
    if (error.empty()) error = place + ": " + text;
    return false;
  }
};

// An absent key, a null, a boolean and a number sent as text are refused alike. `value` may
// already be set when this returns false, so a caller must not use it then.
bool readNumber(DesignReading& reading, const nlohmann::json& object, const char* key, const std::string& place,
                double& value) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return reading.fail(place, std::string(key) + " must be a finite number");
  value = found->get<double>();
  return std::isfinite(value) || reading.fail(place, std::string(key) + " must be finite");
}

/* A whole number from -limit to limit. */
bool readWhole(DesignReading& reading, const nlohmann::json& object, const char* key, const std::string& place,
               double limit, int& value) {
  // Read as a double first, so 3 and 3.0 both give 3 while 2.5 is refused. The cast to int comes
  // after the range check and relies on a limit that itself fits an int, as 1e6 does.
  double number;
  if (!readNumber(reading, object, key, place, number)) return false;
  if (number != std::trunc(number) || std::fabs(number) > limit)
    return reading.fail(place, std::string(key) + " must be a whole number from " + std::to_string(-long(limit)) +
                                   " to " + std::to_string(long(limit)));
  value = int(number);
  return true;
}

/* A name the files can hold: 1 to 32 printable characters, no blank, not the "*" of any term. */
bool readName(DesignReading& reading, const nlohmann::json& term, const std::string& place, std::string& name) {
  auto found = term.find("name");
  if (found == term.end() || !found->is_string()) return reading.fail(place, "a term needs a name");
  name = found->get<std::string>();
  // size() counts bytes, not letters: a UTF-8 letter outside ASCII takes two or more of the 32.
  if (name.empty() || name.size() > LongestTermName)
    return reading.fail(place, "a term's name has 1 to 32 characters, not " + std::to_string(name.size()));
  // The unsigned type matters: where char is signed, the bytes of a UTF-8 letter are negative and
  // would be refused here as blanks.
  for (unsigned char c : name)
    if (c <= ' ' || c == 127) return reading.fail(place, "the name " + name + " holds a blank or a control character");
  // Only the whole name "*" is refused; "a*" passes.
  return name != "*" || reading.fail(place, "* stands for any term and cannot name one");
}

bool readAbscissa(DesignReading& reading, const nlohmann::json& term, const char* key, const std::string& place,
                  double& x) {
  auto found = term.find(key);
  // Just these two exact texts stand for a number. Anything else goes to readNumber, so "Inf" or a
  // quoted "1.5" is refused.
  if (found != term.end() && found->is_string() && (*found == "inf" || *found == "-inf")) {
    x = *found == "inf" ? HUGE_VAL : -HUGE_VAL;
    return true;
  }
  return readNumber(reading, term, key, place, x);
}

bool readTerm(DesignReading& reading, const nlohmann::json& json, const std::string& place, ExchangeTerm& term) {
  if (!json.is_object()) return reading.fail(place, "a term is an object");
  if (!readName(reading, json, place, term.name)) return false;
  // From here on the messages name the term too, as in "input speed low", which is why the name is
  // read before the abscissae.
  std::string at = place + " " + term.name;
  if (!readAbscissa(reading, json, "a", at, term.a) || !readAbscissa(reading, json, "b", at, term.b) ||
      !readAbscissa(reading, json, "c", at, term.c) || !readAbscissa(reading, json, "d", at, term.d))
    return false;
  // Equal neighbours are allowed: a triangle (b = c), a single value (a = d) and a shoulder with a
  // = b = -inf all pass.
  if (!(term.a <= term.b && term.b <= term.c && term.c <= term.d)) return reading.fail(at, "a <= b <= c <= d must hold");
  return true;
}

bool readTerms(DesignReading& reading, const nlohmann::json& variable, const std::string& place,
               std::vector<ExchangeTerm>& terms) {
  // A variable that is no object ends in the same refusal as one without "terms".
  auto found = variable.is_object() ? variable.find("terms") : variable.end();
  if (found == variable.end() || !found->is_array()) return reading.fail(place, "terms must be a list");
  if (found->empty() || found->size() > MostDesignTerms)
    return reading.fail(place, "holds 1 to " + std::to_string(MostDesignTerms) + " terms, not " + std::to_string(found->size()));
  std::set<std::string> names;
  // The terms of the opened plan are dropped here, not merged with the new ones; each new term
  // starts from its defaults and is filled in place.
  terms.assign(found->size(), ExchangeTerm{});
  for (size_t t = 0; t < found->size(); ++t) {
    if (!readTerm(reading, (*found)[t], place, terms[t])) return false;
    // Names are compared byte for byte, so "Low" and "low" may stand side by side.
    if (!names.insert(terms[t].name).second) return reading.fail(place, "two terms are named " + terms[t].name);
  }
  return true;
}

/* A term of `count`, or -1 where `any` allows it. */
bool readTermIndex(DesignReading& reading, const nlohmann::json& json, const std::string& place, size_t count, bool any,
                   int& index) {
  // Stricter than readWhole: 2 is accepted, but 2.0 is a floating-point number to the JSON library
  // and is refused.
  if (!json.is_number_integer()) return reading.fail(place, "a term is given by its number");
  long long value = json.get<long long>();
  // The count is made signed because -1 compared with a size_t would turn into a huge number and
  // be refused. With 3 terms, 0, 1 and 2 pass, and -1 too where `any` is set.
  if (value < (any ? -1 : 0) || value >= (long long)count)
    return reading.fail(place, "term " + std::to_string(value) + " is not among the " + std::to_string(count));
  index = int(value);
  return true;
}

// The terms of all inputs and of the output must have been read from the design already, since
// their counts bound the term numbers of the rule.
bool readRule(DesignReading& reading, const nlohmann::json& json, const ExchangeController& plan, const ExchangeOutput& output,
              const std::string& place, ExchangeRule& rule) {
  auto premises = json.is_object() ? json.find("premises") : json.end();
  if (premises == json.end() || !premises->is_array() || premises->size() != plan.inputs.size())
    return reading.fail(place, "premises must list one term per input, " + std::to_string(plan.inputs.size()));
  rule.premises.assign(plan.inputs.size(), -1);
  for (size_t j = 0; j < plan.inputs.size(); ++j)
    if (!readTermIndex(reading, (*premises)[j], place + " " + plan.inputs[j].name, plan.inputs[j].terms.size(), true,
                       rule.premises[j]))
      return false;
  auto conclusion = json.find("conclusion");
  // When the number is present but wrong, say 7 among 3 terms, readTermIndex has already reported
  // it and that message stays; the text below shows only when the key is absent.
  if (conclusion == json.end() ||
      !readTermIndex(reading, *conclusion, place + " conclusion", output.variable.terms.size(), false, rule.conclusion))
    return reading.fail(place, "a rule needs its conclusion");
  // Only Mamdani rules carry a weight. For other kinds it stays 1 and a "weight" key in the design
  // is not looked at.
  rule.weight = 1.0;
  return output.kind != MamdaniController || readNumber(reading, json, "weight", place, rule.weight);
}

bool readRules(DesignReading& reading, const nlohmann::json& design, const ExchangeController& plan, ExchangeOutput& output) {
  auto rules = design.find("rules");
  if (rules == design.end() || !rules->is_array()) return reading.fail("rules", "must be a list");
  if (rules->size() > MostDesignRules) return reading.fail("rules", "at most " + std::to_string(MostDesignRules));
  // An empty list is accepted and leaves the output without rules. Messages count the rules from
  // 1, so element 0 is "rule 1".
  output.rules.assign(rules->size(), ExchangeRule{});
  for (size_t i = 0; i < rules->size(); ++i)
    if (!readRule(reading, (*rules)[i], plan, output, "rule " + std::to_string(i + 1), output.rules[i])) return false;
  return true;
}

bool readMethods(DesignReading& reading, const nlohmann::json& design, ExchangeOutput& output) {
  // Without this kind the design has no methods, and the values of the opened plan stay as they
  // are.
  if (output.kind != MamdaniController) return true;
  auto methods = design.find("methods");
  if (methods == design.end() || !methods->is_object()) return reading.fail("methods", "must be an object");
  return readWhole(reading, *methods, "aggregation", "methods", 1e6, output.aggregation) &&
         readWhole(reading, *methods, "weighting", "methods", 1e6, output.weighting) &&
         readWhole(reading, *methods, "conjunction", "methods", 1e6, output.conjunction) &&
         readWhole(reading, *methods, "method", "methods", 1e6, output.method) &&
         readNumber(reading, *methods, "points", "methods", output.points) &&
         (output.points <= MostDesignPoints ||
          reading.fail("methods", "points: the designer samples at most " + std::to_string(long(MostDesignPoints))));
}

/* A Sugeno conclusion is one constant: its four abscissae are equal. */
bool checkConstants(DesignReading& reading, const ExchangeOutput& output) {
  // Runs after readTerms, whose order check is not enough here: 5, 5, 5, 6 is in order, yet it is
  // no constant.
  if (output.kind != SugenoController) return true;
  for (const ExchangeTerm& term : output.variable.terms)
    if (term.a != term.b || term.a != term.c || term.a != term.d)
      return reading.fail("output " + term.name, "a conclusion of Sugeno rules is one number: a = b = c = d");
  return true;
}

bool readInto(DesignReading& reading, const nlohmann::json& design, ExchangeController& plan) {
  if (!design.is_object()) return reading.fail("design", "must be an object");
  auto inputs = design.find("inputs");
  if (inputs == design.end() || !inputs->is_array() || inputs->size() != plan.inputs.size())
    return reading.fail("inputs", "must list the block's " + std::to_string(plan.inputs.size()) + " inputs");
  // Inputs are matched by position alone. A "name" in the design is not compared; messages use the
  // name the plan holds.
  for (size_t j = 0; j < plan.inputs.size(); ++j)
    if (!readTerms(reading, (*inputs)[j], "input " + plan.inputs[j].name, plan.inputs[j].terms)) return false;
  ExchangeOutput& output = plan.outputs[0];
  auto found = design.find("output");
  // The order of this chain matters: the output's terms come before the rules, whose conclusions
  // are checked against their number, and the first failure stops the rest.
  return found != design.end() &&
         readTerms(reading, *found, "output " + output.variable.name, output.variable.terms) &&
         checkConstants(reading, output) && readRules(reading, design, plan, output) && readMethods(reading, design, output);
}

} // namespace

// The plan must hold at least one output, and only the first is written. Rule weights and
// "methods" appear for a Mamdani controller only, matching what readRule and readMethods ask for;
// any other kind is written as "sugeno".
nlohmann::ordered_json WriteDesign(const ExchangeController& plan) {
  const ExchangeOutput& output = plan.outputs[0];
  Json inputs = Json::array(), rules = Json::array();
  for (const ExchangeVariable& input : plan.inputs) inputs.push_back({{"name", input.name}, {"terms", termsJson(input.terms)}});
  for (const ExchangeRule& rule : output.rules) {
    Json json = {{"premises", rule.premises}, {"conclusion", rule.conclusion}};
    if (output.kind == MamdaniController) json["weight"] = rule.weight;
    rules.push_back(json);
  }
  Json design = {{"kind", output.kind == MamdaniController ? "mamdani" : "sugeno"},
                 {"inputs", inputs},
                 {"output", {{"name", output.variable.name}, {"terms", termsJson(output.variable.terms)}}},
                 {"rules", rules}};
  if (output.kind == MamdaniController)
    design["methods"] = {{"aggregation", output.aggregation}, {"weighting", output.weighting},
                         {"conjunction", output.conjunction}, {"method", output.method}, {"points", output.points}};
  return design;
}

bool ReadDesign(const nlohmann::json& design, ExchangeController& plan, std::string& error) {
  // Needed because fail() writes only into an empty string: a message left from an earlier call
  // would hide the new one.
  error.clear();
  // The work is done on a copy, which brings along the kind, the inputs and the names the checks
  // rely on. The caller's plan is assigned only after the last check, so a design refused at its
  // final rule changes nothing.
  ExchangeController read = plan;
  DesignReading reading{error};
  if (!readInto(reading, design, read)) return false;
  plan = read;
  return true;
}
