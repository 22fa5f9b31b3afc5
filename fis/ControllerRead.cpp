/* Trapeze .fis files: a controller block's files read back with the core's own readers, so
 * that what is exported is what the block would run. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Defuzzification.h"
#include "FisExport.h"
#include "MamdaniRules.h"
#include "SugenoRules.h"

namespace {

/* What the readers hold while a block's files are read; released on every path. */
struct Reading {
  // Both references are borrowed from ReadControllerDialog's caller.
  const ControllerDialog& block;
  std::string& error;
  std::string file;  /* the file being read, for the message */
  Reporter reporter;
  TabReference* table = nullptr;
  std::vector<Partition> partitions;
  // Filled in the order of the partition files, so references[j] belongs to premise column j of
  // the rule file.
  std::vector<int> references;
  // This and the members below start out opened on no file, because release goes through all of
  // them even when reading stops before they are reached.
  MamdaniRuleBase mamdani = OpenedMamdaniRules(nullptr);
  SugenoRuleBase sugeno = OpenedSugenoRules(nullptr);
  Defuzzifier defuzzifier = OpenedDefuzzifier(nullptr);
  Partition defuzzTerms = OpenedPartition(nullptr); /* the defuzzification file in file order */
};

// The core's readers call this through the Reporter, so context must be the Reading itself. The
// first message stays and later ones are dropped; its trailing line breaks are cut and the current
// file's name goes in front.
void keepMessage(void* context, const char* message) {
  Reading& reading = *static_cast<Reading*>(context);
  if (!reading.error.empty()) return;
  std::string text = message;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  reading.error = reading.file + ": " + text;
}

// Must run after the plan has been filled, since planMamdani and planSugeno still read the rows,
// terms and reference table given up here.
void release(Reading& reading) {
  ReleaseDefuzzifier(reading.defuzzifier);
  ReleasePartition(reading.table, reading.defuzzTerms);
  ReleaseMamdaniRules(reading.table, reading.mamdani);
  ReleaseSugenoRules(reading.sugeno);
  for (Partition& partition : reading.partitions) ReleasePartition(reading.table, partition);
}

// The name is stored before the file is opened, so that a failure to open is already reported
// under the right file. The handle, null or not, passes on to the Opened... object the caller
// makes from it.
FILE* openFile(Reading& reading, const std::string& name) {
  reading.file = name;
  FILE* file = std::fopen(name.c_str(), "r");
  if (file == nullptr) ReportError(reading.reporter, "The file cannot be opened");
  return file;
}

bool readPartition(Reading& reading, const std::string& name, Partition& partition) {
  FILE* file = openFile(reading, name);
  partition = OpenedPartition(file);
  return file != nullptr && ReadPartitionSize(partition, reading.reporter) &&
         InitPartition(reading.table, partition, reading.reporter);
}

bool readPartitions(Reading& reading) {
  // Every slot is filled before the first file is read: if the second of three files fails,
  // release still finds a valid third partition.
  reading.partitions.assign(reading.block.partitionFiles.size(), OpenedPartition(nullptr));
  for (size_t j = 0; j < reading.partitions.size(); ++j) {
    if (!readPartition(reading, reading.block.partitionFiles[j], reading.partitions[j])) return false;
    reading.references.push_back(reading.partitions[j].referenceIndex);
  }
  return true;
}

// The rule readers receive references.data() without a length, so the count in the rule file's
// header has to agree with the number of partitions before the rules themselves are read.
bool checkPremiseCount(Reading& reading, int premises) {
  if (premises == int(reading.partitions.size())) return true;
  reading.error = reading.file + ": the rules have " + std::to_string(premises) + " premises for " +
                  std::to_string(reading.partitions.size()) + " partition files";
  return false;
}

// The rule file comes first because ReadDefuzzTerms needs the reference index held by the rule
// base. Each chain of conditions stops at the first step that fails, and the order within it
// matters: header, premise count, operators, rules.
bool readMamdani(Reading& reading) {
  const ControllerDialog& block = reading.block;
  FILE* file = openFile(reading, block.ruleFile);
  reading.mamdani = OpenedMamdaniRules(file);
  if (file == nullptr || !ReadMamdaniHeader(reading.mamdani, reading.reporter) ||
      !checkPremiseCount(reading, reading.mamdani.premiseCount) ||
      !SelectRuleOperators(reading.mamdani, block.aggregation, block.weighting, block.conjunction, reading.reporter) ||
      !InitMamdaniRules(reading.table, reading.mamdani, ReferenceList(reading.references.data()), false, reading.reporter))
    return false;
  file = openFile(reading, block.defuzzFile);
  reading.defuzzifier = OpenedDefuzzifier(file);
  // The defuzzification file is read twice, first into the defuzzifier and then, opened anew by
  // readPartition, as a plain partition whose term names and corners go into the plan.
  return file != nullptr && ReadDefuzzHeader(reading.defuzzifier, block.method, reading.reporter) &&
         ReadDefuzzTerms(reading.defuzzifier, reading.table, reading.mamdani.referenceIndex, reading.reporter) &&
         InitAttributes(reading.defuzzifier, block.points, reading.reporter) &&
         readPartition(reading, block.defuzzFile, reading.defuzzTerms);
}

// The conclusions are numbers in the rule rows themselves, so there is no second file to read.
bool readSugeno(Reading& reading) {
  FILE* file = openFile(reading, reading.block.ruleFile);
  reading.sugeno = OpenedSugenoRules(file);
  return file != nullptr && ReadSugenoHeader(reading.sugeno, reading.reporter) &&
         checkPremiseCount(reading, reading.sugeno.premiseCount) &&
         InitSugenoRules(reading.table, reading.sugeno, ReferenceList(reading.references.data()), reading.reporter);
}

/* The range a variable's terms cover, their finite abscissae only. */
void coverTerms(ExchangeVariable& variable) {
  bool any = false;
  for (const ExchangeTerm& term : variable.terms)
    for (double x : {term.a, term.b, term.c, term.d}) {
      // An infinite corner says nothing about the range: a term with corners -inf, -inf, 2 and 5
      // contributes only 2 and 5.
      if (!std::isfinite(x)) continue;
      variable.low = any ? std::min(variable.low, x) : x;
      variable.high = any ? std::max(variable.high, x) : x;
      any = true;
    }
  // A lone value 3 becomes the range 2 to 4. With no finite corner at all, low and high are still
  // the 0 and 0 the callers set, and become -1 and 1.
  if (!any || variable.low == variable.high) variable.low -= 1, variable.high += 1;
}

ExchangeVariable variableOf(const std::string& name, const Partition& partition) {
  ExchangeVariable variable{name, 0, 0, {}};
  for (int t = 0; t < partition.termCount; ++t) {
    const LinguisticTerm& term = partition.terms[t];
    variable.terms.push_back(ExchangeTerm{term.name, term.a, term.b, term.c, term.d});
  }
  coverTerms(variable);
  return variable;
}

std::vector<int> premisesOf(const double* row, int count) {
  std::vector<int> premises;
  // Rule rows hold doubles throughout; -1 stands for a premise that accepts any term, and the
  // other values are term numbers from 0.
  for (int j = 0; j < count; ++j) premises.push_back(row[j] == -1.0 ? -1 : int(row[j]));
  return premises;
}

/* Each conclusion symbol's place in the defuzzification file (the core has checked that
 * the file holds exactly the symbols). */
std::vector<int> symbolPlaces(const Reading& reading) {
  const TabReferenceEntry& symbols = reading.table->entries[reading.mamdani.referenceIndex];
  std::vector<int> places(size_t(symbols.symbolCount), 0);
  // Rules number their conclusions by symbol, while the plan's terms follow the defuzzification
  // file. With the symbols "small", "large" and a file listing "large" first, the places are 1 and
  // 0.
  for (int s = 0; s < symbols.symbolCount; ++s)
    for (int t = 0; t < reading.defuzzTerms.termCount; ++t)
      if (std::strcmp(reading.defuzzTerms.terms[t].name, ReferenceName(symbols, s)) == 0) places[size_t(s)] = t;
  return places;
}

void planMamdani(const Reading& reading, ExchangeOutput& output) {
  const ControllerDialog& block = reading.block;
  output.variable = variableOf(block.name, reading.defuzzTerms);
  output.aggregation = block.aggregation, output.weighting = block.weighting, output.conjunction = block.conjunction;
  output.method = int(block.method), output.points = block.points;
  std::vector<int> places = symbolPlaces(reading);
  int premises = reading.mamdani.premiseCount;
  for (int r = 0; r < reading.mamdani.ruleCount; ++r) {
    // A row is the premises, then the conclusion's symbol, then the weight, so with two premises
    // these are columns 2 and 3.
    const double* row = reading.mamdani.rules.rows[r];
    output.rules.push_back(ExchangeRule{premisesOf(row, premises), places[size_t(row[premises])], row[premises + 1]});
  }
}

void planSugeno(const Reading& reading, ExchangeOutput& output) {
  output.variable = ExchangeVariable{reading.block.name, 0, 0, {}};
  int premises = reading.sugeno.premiseCount;
  for (int r = 0; r < reading.sugeno.ruleCount; ++r) {
    const double* row = reading.sugeno.rules.rows[r];
    std::vector<ExchangeTerm>& terms = output.variable.terms;
    // Equal constants share one term. The bytes are compared instead of the values, so 0.0 and
    // -0.0 stay apart and each number in the rule file is kept as it was read.
    auto found = std::find_if(terms.begin(), terms.end(), [&](const ExchangeTerm& term) {
      return std::memcmp(&term.a, &row[premises], sizeof(double)) == 0;
    });
    if (found == terms.end()) {
      // Constants are named in order of first use: conclusions 2, 5, 2 give c1 = 2 and c2 = 5, and
      // the third rule points back to c1.
      terms.push_back(ExchangeTerm{"c" + std::to_string(terms.size() + 1), row[premises], row[premises], row[premises], row[premises]});
      // push_back may have moved the vector's elements, which leaves the old iterator unusable.
      found = terms.end() - 1;
    }
    output.rules.push_back(ExchangeRule{premisesOf(row, premises), int(found - terms.begin()), 1.0});
  }
  coverTerms(output.variable);
}

} // namespace

bool ReadControllerDialog(const ControllerDialog& block, ExchangeController& plan, std::string& error) {
  const char* deliverable = DialogOfKind(block.kind).block;
  // The Reporter needs the address of the Reading that contains it, so its context is null at
  // first and set on the next line. The Reading must not be copied or moved after that.
  Reading reading{block, error, {}, Reporter{deliverable, keepMessage, nullptr}, nullptr, {}, {}};
  reading.reporter.context = &reading;
  // keepMessage takes a non-empty error as a message already kept, so a text left over from an
  // earlier call would hide this call's problem.
  error.clear();
  bool read = readPartitions(reading) && (block.kind == MamdaniController ? readMamdani(reading) : readSugeno(reading));
  if (read) {
    // The caller's plan is replaced only once every file has been read; after a failure it is left
    // as it was.
    plan = ExchangeController{};
    // inputNames must have an entry for each partition file, as both are indexed by j.
    for (size_t j = 0; j < reading.partitions.size(); ++j)
      plan.inputs.push_back(variableOf(block.inputNames[j], reading.partitions[j]));
    plan.outputs.emplace_back();
    plan.outputs.back().kind = block.kind;
    (block.kind == MamdaniController ? planMamdani : planSugeno)(reading, plan.outputs.back());
  }
  release(reading);
  return read;
}
