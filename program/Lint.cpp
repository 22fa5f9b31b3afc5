/* trapeze host: the lint of a controller's data files. */
#include "Lint.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "TextReader.h"

namespace {

constexpr size_t NameCapacity = 32;  /* characters of a name */
constexpr size_t SymbolCapacity = 100; /* conclusion symbols of a Mamdani rule file */

struct Token {
  std::string text;
  int line;
};

/* The file's tokens with their lines; false when it cannot be opened as the blocks open it. */
bool readTokens(const std::string& path, std::vector<Token>& tokens) {
  FILE* file = OpenDataFile(path.c_str());
  if (file == nullptr) return false;
  std::string token;
  int line = 1, tokenLine = 1;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    if (std::isspace(c) == 0) {
      if (token.empty()) tokenLine = line;
      token += char(c);
      continue;
    }
    if (!token.empty()) tokens.push_back({token, tokenLine});
    token.clear();
    line += c == '\n' ? 1 : 0;
  }
  if (!token.empty()) tokens.push_back({token, tokenLine});
  std::fclose(file);
  return true;
}

/* A leading number as "%lf" takes it: some characters read as one. */
bool readLeading(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end != text.c_str();
}

bool readCount(const std::string& text, long& count) {
  char* end = nullptr;
  count = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str();
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

void note(std::vector<Finding>& findings, const std::string& file, int line, bool error, const std::string& text) {
  findings.push_back({file, line, error, text});
}

/* ---- partitions ---- */

void lintTerm(const std::string& file, const LintTerm& term, std::vector<Finding>& findings) {
  if (!(term.a <= term.b && term.b <= term.c && term.c <= term.d))
    note(findings, file, term.line, true,
         "term " + term.name + ": trapezoid not ordered (a <= b <= c <= d): " + number(term.a) + " " + number(term.b) + " " +
             number(term.c) + " " + number(term.d));
  else if (term.a == term.d)
    note(findings, file, term.line, false, "term " + term.name + " has zero width: it grades 0 everywhere but at " + number(term.a));
}

/* Where over the partition's span no term grades above 0: between the supports, open since a
 * term grades 0 at a foot it rises from, but where an edge is vertical, at its abscissa. */
void lintGaps(const LintPartition& partition, std::vector<Finding>& findings) {
  std::vector<const LintTerm*> terms;
  for (const LintTerm& term : partition.terms)
    if (term.a <= term.b && term.b <= term.c && term.c <= term.d && std::isfinite(term.a) && std::isfinite(term.d)) terms.push_back(&term);
  std::stable_sort(terms.begin(), terms.end(), [](const LintTerm* x, const LintTerm* y) { return x->a < y->a; });
  if (terms.empty()) return;
  double reach = terms[0]->d;               /* the furthest end of the supports so far */
  bool upright = terms[0]->c == terms[0]->d; /* some term grades 1 at `reach` */
  for (size_t k = 1; k < terms.size(); ++k) {
    const LintTerm& next = *terms[k];
    bool gap = next.a > reach || (next.a == reach && !upright && next.a != next.b);
    if (gap)
      note(findings, partition.file, next.line, false,
           "no term has a grade above 0 " + (next.a == reach ? "at " + number(reach) : "between " + number(reach) + " and " + number(next.a)));
    if (next.d > reach) upright = next.c == next.d;
    else if (next.d == reach) upright = upright || next.c == next.d;
    reach = std::max(reach, next.d);
  }
}

} // namespace

LintPartition LintPartitionFile(const std::string& path, bool isPartition, std::vector<Finding>& findings) {
  LintPartition partition;
  partition.file = path;
  std::vector<Token> tokens;
  if (!readTokens(path, tokens)) return note(findings, path, 0, true, "cannot be opened as a regular file"), partition;
  long count = 0;
  if (tokens.empty() || !readCount(tokens[0].text, count))
    return note(findings, path, 1, true, "the file cannot be read: no term count first"), partition;
  for (long t = 0; t < count; ++t) {
    size_t at = size_t(1 + 5 * t);
    LintTerm term{};
    bool whole = at + 4 < tokens.size() && readLeading(tokens[at + 1].text, term.a) && readLeading(tokens[at + 2].text, term.b) &&
                 readLeading(tokens[at + 3].text, term.c) && readLeading(tokens[at + 4].text, term.d);
    int line = at < tokens.size() ? tokens[at].line : tokens.back().line;
    if (!whole) return note(findings, path, line, true, "term " + std::to_string(t + 1) + " of " + std::to_string(count) +
                                                             " is not a name and four numbers: the file cannot be read"),
                       partition;
    term.name = tokens[at].text;
    term.line = line;
    if (term.name.size() > NameCapacity)
      return note(findings, path, line, true, "the name " + term.name + " is longer than 32 characters"), partition;
    for (const LintTerm& earlier : partition.terms)
      if (earlier.name == term.name)
        note(findings, path, line, isPartition ? false : true,
             "term " + term.name + " is named twice (line " + std::to_string(earlier.line) + ")" +
                 (isPartition ? ": rules reach the first only" : ": one conclusion symbol would get no shape"));
    lintTerm(path, term, findings);
    partition.terms.push_back(term);
  }
  partition.readable = true;
  if (isPartition) lintGaps(partition, findings);
  return partition;
}

namespace {

/* ---- rules ---- */

LintRules namedRules(const std::string& path) {
  LintRules rules;
  rules.file = path;
  return rules;
}

struct RuleReading {
  const std::string& file;
  const std::vector<Token>& tokens;
  const std::vector<const LintPartition*>& inputs;
  std::vector<Finding>& findings;
  size_t at = 1;
  LintRules rules;
};

/* The term that premise token `name` of input j names, -1 for "*"; -2 after noting an error. */
int findPremise(RuleReading& reading, size_t j, const Token& token, int rule) {
  if (token.text == "*") return -1;
  if (token.text.size() > NameCapacity)
    return note(reading.findings, reading.file, token.line, true, "the name " + token.text + " is longer than 32 characters"), -2;
  if (reading.inputs.empty()) return 0; /* the partitions are not known here */
  const std::vector<LintTerm>& terms = reading.inputs[j]->terms;
  for (size_t t = 0; t < terms.size(); ++t)
    if (terms[t].name == token.text) return int(t);
  note(reading.findings, reading.file, token.line, true,
       "rule " + std::to_string(rule) + ": " + token.text + " is no term of input " + std::to_string(j + 1) + " (" +
           reading.inputs[j]->file + ")");
  return -2;
}

/* M: the rules the table holds, `first` times each input's term count; -1 when unknown. */
double tableRoom(const std::vector<const LintPartition*>& inputs, double first) {
  if (inputs.empty()) return -1;
  for (const LintPartition* input : inputs) first *= double(input->terms.size());
  return first;
}

/* Reads the premises of one rule; false after noting an error. */
bool readPremises(RuleReading& reading, int count, int rule, std::vector<int>& premises) {
  for (int j = 0; j < count; ++j, ++reading.at) {
    if (reading.at >= reading.tokens.size())
      return note(reading.findings, reading.file, reading.tokens.back().line, true,
                  "rule " + std::to_string(rule) + " is cut short by the end of the file"),
             false;
    int term = findPremise(reading, size_t(j), reading.tokens[reading.at], rule);
    if (term == -2) return false;
    premises.push_back(term);
  }
  return true;
}

/* Notes the rules left unread once the table is full. */
bool isTableFull(RuleReading& reading, double room) {
  if (room < 0 || double(reading.rules.premises.size()) < room || reading.at >= reading.tokens.size()) return false;
  note(reading.findings, reading.file, reading.tokens[reading.at].line, true,
       "rule " + std::to_string(reading.rules.premises.size() + 1) + " and those after it are not read: the rule table holds " +
           number(room) + " rules");
  return true;
}

bool readHeader(const std::string& path, const std::vector<Token>& tokens, int values, long header[2],
                std::vector<Finding>& findings) {
  for (int k = 0; k < values; ++k)
    if (tokens.size() <= size_t(k) || !readCount(tokens[size_t(k)].text, header[k]))
      return note(findings, path, 1, true, "the file cannot be read: its header is not " +
                                               std::string(values == 2 ? "two counts" : "a count")),
             false;
  return true;
}

bool matchInputs(const std::string& path, long premises, int inputCount, std::vector<Finding>& findings) {
  if (premises == inputCount) return true;
  note(findings, path, 1, true, "the rules have " + std::to_string(premises) + " premises, the block " + std::to_string(inputCount) + " inputs");
  return false;
}

std::string premiseKey(const std::vector<int>& premises) {
  std::string key;
  for (int term : premises) key += std::to_string(term) + " ";
  return key;
}

} // namespace

LintRules LintMamdaniFile(const std::string& path, const std::vector<const LintPartition*>& inputs, int inputCount,
                          std::vector<Finding>& findings) {
  std::vector<Token> tokens;
  long header[2] = {0, 0};
  if (!readTokens(path, tokens)) return note(findings, path, 0, true, "cannot be opened as a regular file"), namedRules(path);
  if (!readHeader(path, tokens, 2, header, findings) || !matchInputs(path, header[0], inputCount, findings)) return namedRules(path);
  RuleReading reading{path, tokens, inputs, findings, 2, namedRules(path)};
  double room = tableRoom(inputs, double(header[1]));
  std::map<std::string, int> seen; /* premises and conclusion: the rule */
  while (reading.at < tokens.size() && !isTableFull(reading, room)) {
    int rule = int(reading.rules.premises.size()) + 1, line = tokens[reading.at].line;
    std::vector<int> premises;
    if (!readPremises(reading, inputCount, rule, premises)) return reading.rules;
    if (reading.at >= tokens.size())
      return note(findings, path, tokens.back().line, true, "rule " + std::to_string(rule) + " has no conclusion"), reading.rules;
    const Token& conclusion = tokens[reading.at++];
    if (conclusion.text.size() > NameCapacity)
      return note(findings, path, conclusion.line, true, "the name " + conclusion.text + " is longer than 32 characters"), reading.rules;
    double weight = 0;
    bool weighted = reading.at < tokens.size() && readLeading(tokens[reading.at].text, weight);
    if (weighted && weight == 0)
      note(findings, path, tokens[reading.at].line, false, "rule " + std::to_string(rule) + ": a weight of 0 is taken as 1");
    reading.at += weighted ? 1 : 0;
    auto symbol = std::find(reading.rules.symbols.begin(), reading.rules.symbols.end(), conclusion.text);
    if (symbol == reading.rules.symbols.end()) reading.rules.symbols.push_back(conclusion.text);
    auto [earlier, fresh] = seen.emplace(premiseKey(premises) + conclusion.text, rule);
    if (!fresh) note(findings, path, line, false, "rule " + std::to_string(rule) + " repeats rule " + std::to_string(earlier->second));
    reading.rules.premises.push_back(premises);
    reading.rules.lines.push_back(line);
  }
  size_t symbols = reading.rules.symbols.size();
  if (symbols > SymbolCapacity) note(findings, path, 1, true, "the rules use " + std::to_string(symbols) + " conclusion symbols, at most 100");
  if (long(symbols) != header[1])
    note(findings, path, 1, true, "the header announces " + std::to_string(header[1]) + " conclusion symbols, the rules use " +
                                      std::to_string(symbols));
  reading.rules.readable = true;
  return reading.rules;
}

LintRules LintSugenoFile(const std::string& path, const std::vector<const LintPartition*>& inputs, int inputCount,
                         std::vector<Finding>& findings) {
  std::vector<Token> tokens;
  long header[2] = {0, 0};
  if (!readTokens(path, tokens)) return note(findings, path, 0, true, "cannot be opened as a regular file"), namedRules(path);
  if (!readHeader(path, tokens, 1, header, findings) || !matchInputs(path, header[0], inputCount, findings)) return namedRules(path);
  RuleReading reading{path, tokens, inputs, findings, 1, namedRules(path)};
  double room = tableRoom(inputs, 1.0);
  std::map<std::string, std::pair<int, double>> seen; /* premises: the rule and its conclusion */
  while (reading.at < tokens.size() && !isTableFull(reading, room)) {
    int rule = int(reading.rules.premises.size()) + 1, line = tokens[reading.at].line;
    std::vector<int> premises;
    double conclusion = 0;
    if (!readPremises(reading, inputCount, rule, premises)) return reading.rules;
    if (reading.at >= tokens.size() || !readLeading(tokens[reading.at].text, conclusion))
      return note(findings, path, reading.at < tokens.size() ? tokens[reading.at].line : tokens.back().line, true,
                  "rule " + std::to_string(rule) + " has no number as its conclusion: the file cannot be read"),
             reading.rules;
    ++reading.at;
    auto [earlier, fresh] = seen.emplace(premiseKey(premises), std::make_pair(rule, conclusion));
    if (!fresh)
      note(findings, path, line, false,
           "rule " + std::to_string(rule) + (earlier->second.second == conclusion ? " repeats rule " : " has the premises of rule ") +
               std::to_string(earlier->second.first) + (earlier->second.second == conclusion ? "" : " with another conclusion"));
    reading.rules.premises.push_back(premises);
    reading.rules.lines.push_back(line);
  }
  reading.rules.readable = true;
  return reading.rules;
}

void LintUnusedTerms(const LintRules& rules, const std::vector<const LintPartition*>& inputs, std::vector<Finding>& findings) {
  for (size_t j = 0; j < inputs.size(); ++j)
    for (size_t t = 0; t < inputs[j]->terms.size(); ++t) {
      bool used = false;
      for (const std::vector<int>& premises : rules.premises) used = used || premises[j] == int(t);
      if (!used)
        note(findings, inputs[j]->file, inputs[j]->terms[t].line, false, "term " + inputs[j]->terms[t].name + " is used by no rule of " + rules.file);
    }
}

void LintConclusionShapes(const LintPartition& shapes, const LintRules& rules, std::vector<Finding>& findings) {
  if (shapes.terms.size() != rules.symbols.size())
    note(findings, shapes.file, 1, true, "the file shapes " + std::to_string(shapes.terms.size()) + " symbols, the rules of " + rules.file +
                                             " conclude on " + std::to_string(rules.symbols.size()));
  for (const LintTerm& term : shapes.terms)
    if (std::find(rules.symbols.begin(), rules.symbols.end(), term.name) == rules.symbols.end())
      note(findings, shapes.file, term.line, true, term.name + " is no conclusion symbol of " + rules.file);
  for (const std::string& symbol : rules.symbols) {
    bool shaped = false;
    for (const LintTerm& term : shapes.terms) shaped = shaped || term.name == symbol;
    if (!shaped) note(findings, shapes.file, 0, true, "the conclusion symbol " + symbol + " of " + rules.file + " has no shape here");
  }
}

void PrintFindings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& x, const Finding& y) {
    return x.file != y.file ? x.file < y.file : x.line < y.line;
  });
  for (const Finding& finding : findings) {
    std::string place = finding.file + (finding.line > 0 ? ":" + std::to_string(finding.line) : "");
    std::printf("%s: %s: %s\n", place.c_str(), finding.error ? "error" : "warning", finding.text.c_str());
  }
}
