/* trapeze host: the lint of a controller's data files. */
#include "Lint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "ShortestNumber.h"
#include "TextReader.h"

namespace {

// Checks a controller's partition, rule and shape files token by token and collects what it finds
// as Finding records in a vector the caller passes in. Partitions come first: the rule readers
// turn premise names into indices of their terms, and the later checks for unused terms and
// conclusion shapes compare the two results. A file that stops making sense ends its own reading
// early and returns what was gathered; `readable` is set to true only when the loop over its
// records was left normally. PrintFindings sorts the collected findings and prints them.
constexpr size_t NameCapacity = 32;  /* characters of a name */
// The messages below write 32 and 100 as plain text, so a change of either constant has to be made
// there as well.
constexpr size_t SymbolCapacity = 100; /* conclusion symbols of a Mamdani rule file */

/* A data file read by the blocks' own tokenizer, the line of each token counted. */
struct LintFile {
  // Owned by this struct: the destructor closes it on each way out of the readers, and copying is
  // deleted since two copies would close the same stream twice. It is null when the open failed,
  // which the readers test before the first scan.
  FILE* file = nullptr;
  TextPosition at;
  explicit LintFile(const std::string& path) : file(OpenDataFile(path.c_str())) {}
  ~LintFile() {
    if (file != nullptr) std::fclose(file);
  }
  LintFile(const LintFile&) = delete;
  LintFile& operator=(const LintFile&) = delete;
};

/* A name as a finding shows it: a name cut at its slot marked so. */
std::string nameText(const NameToken& token) {
  return std::string(token.text) + (token.length > NameCapacity ? "..." : "");
}

// Callers write 'return note(...), value': the comma operator records the finding first and then
// yields the value. A line of 0 means no line, and PrintFindings then shows the file alone.
void note(std::vector<Finding>& findings, const std::string& file, int line, bool error, const std::string& text) {
  findings.push_back({file, line, error, text});
}

/* ---- partitions ---- */

void lintTerm(const std::string& file, const LintTerm& term, std::vector<Finding>& findings) {
  // Written as the negation of the ordered case so that a NaN corner, for which these comparisons
  // are false, is reported too. Once the order holds, a == d means that the four corners are
  // equal.
  if (!(term.a <= term.b && term.b <= term.c && term.c <= term.d))
    note(findings, file, term.line, true,
         "term " + term.name + ": trapezoid not ordered (a <= b <= c <= d): " + ExactNumber(term.a) + " " + ExactNumber(term.b) + " " +
             ExactNumber(term.c) + " " + ExactNumber(term.d));
  else if (term.a == term.d)
    note(findings, file, term.line, false, "term " + term.name + " has zero width: it grades 0 everywhere but at " + ExactNumber(term.a));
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
    // After the term 0 1 2 3, `reach` is 3: a next term 4 5 6 7 leaves a gap from 3 to 4, 3 4 5 6
    // leaves the single point 3 where both grade 0, and 3 3 4 5 leaves none because its vertical
    // edge grades there.
    bool gap = next.a > reach || (next.a == reach && !upright && next.a != next.b);
    if (gap)
      note(findings, partition.file, next.line, false,
           "no term has a grade above 0 " + (next.a == reach ? "at " + ExactNumber(reach) : "between " + ExactNumber(reach) + " and " + ExactNumber(next.a)));
    // `upright` belongs to the furthest end alone: a longer term replaces it, one ending at the
    // same point can only add to it, and a shorter one leaves it as it is.
    if (next.d > reach) upright = next.c == next.d;
    else if (next.d == reach) upright = upright || next.c == next.d;
    reach = std::max(reach, next.d);
  }
}

} // namespace

// With `isPartition` false the file gives the shapes of conclusion symbols: a name given twice is
// then an error instead of a warning, and gaps between the terms are not looked for. An early
// return keeps the terms read so far.
LintPartition LintPartitionFile(const std::string& path, bool isPartition, std::vector<Finding>& findings) {
  LintPartition partition;
  partition.file = path;
  LintFile file(path);
  if (file.file == nullptr) return note(findings, path, 0, true, "cannot be opened as a regular file"), partition;
  int count = 0;
  if (!ScanInteger(file.file, &count, &file.at))
    return note(findings, path, file.at.tokenLine, true, "the file cannot be read: no term count first"), partition;
  for (int t = 0; t < count; ++t) {
    LintTerm term{};
    NameToken name;
    double abscissae[4];
    bool whole = ScanNamedRecord(file.file, &name, abscissae, 4, &file.at) == 5;
    int line = file.at.recordLine;
    if (!whole) return note(findings, path, line, true, "term " + std::to_string(t + 1) + " of " + std::to_string(count) +
                                                             " is not a name and four numbers: the file cannot be read"),
                       partition;
    term = LintTerm{nameText(name), abscissae[0], abscissae[1], abscissae[2], abscissae[3], line};
    if (name.length > NameCapacity)
      return note(findings, path, line, true, "the name " + term.name + " is longer than 32 characters"), partition;
    // Compares with each earlier term, so a third use of a name gives two findings, one for each
    // earlier line. The term is still added, which keeps the positions in `terms` equal to those
    // in the file.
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

// Bundles what the steps of reading one rule file share. The references point at the caller's
// arguments and its open file, so it must not outlive that call; `rules` is its own and grows with
// each complete rule.
struct RuleReading {
  const std::string& file;
  LintFile& text;
  const std::vector<const LintPartition*>& inputs;
  std::vector<Finding>& findings;
  LintRules rules;
};

/* The term that premise token `name` of input j names, -1 for "*"; -2 after noting an error. */
int findPremise(RuleReading& reading, size_t j, const NameToken& token, int rule) {
  std::string name = nameText(token);
  int line = reading.text.at.tokenLine;
  // -1 equals no term index, so a * never counts as a use in LintUnusedTerms.
  if (name == "*") return -1;
  if (token.length > NameCapacity)
    return note(reading.findings, reading.file, line, true, "the name " + name + " is longer than 32 characters"), -2;
  if (reading.inputs.empty()) return 0; /* the partitions are not known here */
  const std::vector<LintTerm>& terms = reading.inputs[j]->terms;
  for (size_t t = 0; t < terms.size(); ++t)
    if (terms[t].name == name) return int(t);
  note(reading.findings, reading.file, line, true,
       "rule " + std::to_string(rule) + ": " + name + " is no term of input " + std::to_string(j + 1) + " (" +
           reading.inputs[j]->file + ")");
  return -2;
}

/* M: the rules the table holds, `first` times each input's term count; -1 when unknown. */
double tableRoom(const std::vector<const LintPartition*>& inputs, double first) {
  // A double holds products that would overflow an int. Partitions of 3 and 5 terms give 15 for a
  // Sugeno file, where `first` is 1, and 60 for a Mamdani file announcing 4 symbols.
  if (inputs.empty()) return -1;
  for (const LintPartition* input : inputs) first *= double(input->terms.size());
  return first;
}

/* Reads the premises of one rule; false after noting an error. */
bool readPremises(RuleReading& reading, int count, int rule, std::vector<int>& premises) {
  // `inputs`, unless empty, must hold at least `count` partitions, as findPremise indexes it by j.
  for (int j = 0; j < count; ++j) {
    NameToken token;
    if (!ScanName(reading.text.file, &token, &reading.text.at))
      return note(reading.findings, reading.file, reading.text.at.tokenLine, true,
                  "rule " + std::to_string(rule) + " is cut short by the end of the file"),
             false;
    int term = findPremise(reading, size_t(j), token, rule);
    if (term == -2) return false;
    premises.push_back(term);
  }
  return true;
}

/* Notes the rules left unread once the table is full. */
bool isTableFull(RuleReading& reading, double room) {
  // The end of the file is tested last: a file of exactly 60 rules for a room of 60 is in order,
  // and only text after them is noted, as rule 61. An unknown room of -1 never fills.
  if (room < 0 || double(reading.rules.premises.size()) < room || AtEndOfFile(reading.text.file, &reading.text.at))
    return false;
  note(reading.findings, reading.file, reading.text.at.line, true,
       "rule " + std::to_string(reading.rules.premises.size() + 1) + " and those after it are not read: the rule table holds " +
           std::to_string(static_cast<long long>(room)) + " rules");
  return true;
}

bool readHeader(const std::string& path, LintFile& file, int values, int header[2], std::vector<Finding>& findings) {
  for (int k = 0; k < values; ++k)
    if (!ScanInteger(file.file, &header[k], &file.at))
      return note(findings, path, file.at.tokenLine, true, "the file cannot be read: its header is not " +
                                               std::string(values == 2 ? "two counts" : "a count")),
             false;
  return true;
}

bool matchInputs(const std::string& path, int premises, int inputCount, std::vector<Finding>& findings) {
  // A wrong count ends the reading, because the rules would then be cut at the wrong tokens and
  // later findings would mean nothing.
  if (premises == inputCount) return true;
  note(findings, path, 1, true, "the rules have " + std::to_string(premises) + " premises, the block " + std::to_string(inputCount) + " inputs");
  return false;
}

std::string premiseKey(const std::vector<int>& premises) {
  // The space after each index keeps the keys apart: 1 and 12 give '1 12 ', 11 and 2 give '11 2 ',
  // where both would be '112' without it.
  std::string key;
  for (int term : premises) key += std::to_string(term) + " ";
  return key;
}

} // namespace

LintRules LintMamdaniFile(const std::string& path, const std::vector<const LintPartition*>& inputs, int inputCount,
                          std::vector<Finding>& findings) {
  LintFile file(path);
  int header[2] = {0, 0};
  if (file.file == nullptr) return note(findings, path, 0, true, "cannot be opened as a regular file"), namedRules(path);
  if (!readHeader(path, file, 2, header, findings) || !matchInputs(path, header[0], inputCount, findings)) return namedRules(path);
  RuleReading reading{path, file, inputs, findings, namedRules(path)};
  double room = tableRoom(inputs, double(header[1]));
  std::map<std::string, int> seen; /* premises and conclusion: the rule */
  while (!AtEndOfFile(file.file, &file.at) && !isTableFull(reading, room)) {
    int rule = int(reading.rules.premises.size()) + 1, line = file.at.line;
    std::vector<int> premises;
    if (!readPremises(reading, inputCount, rule, premises)) return reading.rules;
    NameToken token;
    if (!ScanName(file.file, &token, &file.at))
      return note(findings, path, file.at.tokenLine, true, "rule " + std::to_string(rule) + " has no conclusion"), reading.rules;
    std::string conclusion = nameText(token);
    if (token.length > NameCapacity)
      return note(findings, path, file.at.tokenLine, true, "the name " + conclusion + " is longer than 32 characters"), reading.rules;
    /* a failed "%lf" may have swallowed the start of the next rule's first name ("negative",
     * "inside"): the file is put back where it stood, as the block's reader puts it back */
    double weight = 0;
    // The stream position and the line count are saved as a pair; restoring only the first would
    // make later findings name wrong lines. A missing weight is no finding.
    long before = std::ftell(file.file);
    TextPosition at = file.at;
    if (!ScanNumber(file.file, &weight, &file.at)) {
      if (before >= 0) std::fseek(file.file, before, SEEK_SET);
      file.at = at;
    } else if (weight == 0) {
      note(findings, path, file.at.tokenLine, false, "rule " + std::to_string(rule) + ": a weight of 0 is taken as 1");
    }
    auto symbol = std::find(reading.rules.symbols.begin(), reading.rules.symbols.end(), conclusion);
    if (symbol == reading.rules.symbols.end()) reading.rules.symbols.push_back(conclusion);
    // emplace keeps the entry already there, so a third copy is reported against the first rule.
    // The conclusion is part of the key: equal premises with different conclusions are not a
    // repeat here.
    auto [earlier, fresh] = seen.emplace(premiseKey(premises) + conclusion, rule);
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
  LintFile file(path);
  int header[2] = {0, 0};
  if (file.file == nullptr) return note(findings, path, 0, true, "cannot be opened as a regular file"), namedRules(path);
  if (!readHeader(path, file, 1, header, findings) || !matchInputs(path, header[0], inputCount, findings)) return namedRules(path);
  RuleReading reading{path, file, inputs, findings, namedRules(path)};
  double room = tableRoom(inputs, 1.0);
  std::map<std::string, std::pair<int, double>> seen; /* premises: the rule and its conclusion */
  while (!AtEndOfFile(file.file, &file.at) && !isTableFull(reading, room)) {
    int rule = int(reading.rules.premises.size()) + 1, line = file.at.line;
    std::vector<int> premises;
    double conclusion = 0;
    if (!readPremises(reading, inputCount, rule, premises)) return reading.rules;
    // Unlike a Mamdani weight, the conclusion may not be left out, so a failed scan ends the
    // reading.
    if (!ScanNumber(file.file, &conclusion, &file.at))
      return note(findings, path, file.at.tokenLine, true,
                  "rule " + std::to_string(rule) + " has no number as its conclusion: the file cannot be read"),
             reading.rules;
    // The key holds the premises alone, unlike in a Mamdani file. If rule 1 concludes 2, a later
    // rule of the same premises 'repeats rule 1' when it also concludes 2, and has its premises
    // 'with another conclusion' when it concludes 3.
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
      // Indexing by j needs each rule to hold at least as many premises as there are inputs; the
      // readers store `inputCount` of them per rule.
      for (const std::vector<int>& premises : rules.premises) used = used || premises[j] == int(t);
      if (!used)
        note(findings, inputs[j]->file, inputs[j]->terms[t].line, false, "term " + inputs[j]->terms[t].name + " is used by no rule of " + rules.file);
    }
}

void LintConclusionShapes(const LintPartition& shapes, const LintRules& rules, std::vector<Finding>& findings) {
  // The counts are compared apart from the names because a doubled shape escapes the other two
  // checks: shapes low, low, high and symbols low, high match in both directions yet count 3
  // against 2.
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
