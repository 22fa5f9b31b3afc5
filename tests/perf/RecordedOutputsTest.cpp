// Every per-step result of the core, to the last bit, against outputs recorded before the
// step routines were made faster: fuzzification, the Mamdani rules under every operator
// triple, the six defuzzification methods, the Sugeno rules (with and without adapted
// conclusions), random controllers and the example controllers, through the core readers.
// The rule bases also give the same bits whichever form their grades come in.
// TRAPEZE_RECORD_OUTPUTS=1 rewrites the fixture from the current code instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Allocation.h"
#include "Defuzzification.h"
#include "MamdaniRules.h"
#include "SugenoRules.h"
#include "TestSupport.h"

namespace {

// The path is relative to the source tree and goes through SourcePath, so the working directory of
// the test does not matter.
const char* const FixtureFile = "tests/perf/recorded-outputs.txt";

/* Draws from a fixed seed with our own conversions, so that every library draws the same. */
struct Draw {
  // The standard fixes the number sequence of this engine but not that of its distributions, which
  // is why the conversions below use the raw draws.
  std::mt19937_64 rng;
  explicit Draw(unsigned seed) : rng(seed) {}
  // Keeps the top 53 bits and scales them by 2^-53, which a double holds exactly. The result lies
  // in [0, 1) and never reaches 1.
  double unit() { return double(rng() >> 11) * 0x1p-53; }
  double within(double low, double high) { return low + (high - low) * unit(); }
  // Gives 0 to n - 1. n must be positive, since the modulo by zero is undefined.
  int below(int n) { return int(rng() % unsigned(n)); }
  /* a grade: often one of a few levels (ties), sometimes anything, rarely odd values */
  double grade() {
    static const double levels[] = {0.0, 0.25, 0.5, 1.0};
    static const double odd[] = {-0.5, 1.5, NAN, -0.0, 2.0};
    // Of twenty kinds, eight pick a level, eleven a uniform value and one an odd value.
    int kind = below(20);
    if (kind < 8) return levels[below(4)];
    if (kind < 19) return unit();
    return odd[below(5)];
  }
};

// Hexadecimal floating point keeps each bit of a finite value and tells -0 from 0, so comparing
// text amounts to comparing doubles. The longest form, such as -0x1.fffffffffffffp+1023, takes 24
// characters and fits the buffer.
std::string hex(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

/* Terms over [low, high], some with vertical edges, some a single point, some overlapping
 * their neighbours widely, as files of hex numbers. */
std::string partitionFile(Draw& draw, const std::string& prefix, int n, double low, double high) {
  // The names are the prefix and the term's number, such as p0t3, which is what ruleLines writes
  // in its premises. The two must change together.
  std::string text = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    double p[4];
    for (double& v : p) v = draw.within(low, high);
    // Sorting gives the ascending order a term needs, and the edits below only make neighbours
    // equal, so they keep it. Shapes 3 to 5 leave the drawn term as it is.
    std::sort(p, p + 4);
    int shape = draw.below(6);
    if (shape == 0) p[1] = p[0];
    if (shape == 1) p[3] = p[2];
    if (shape == 2) p[1] = p[2] = p[3] = p[0];
    text += prefix + std::to_string(i);
    for (double v : p) text += " " + hex(v);
    text += "\n";
  }
  return text;
}

/* The line a case records: its label, then every value in hex; a reported message ends it. */
struct Line {
  std::string text;
  explicit Line(const std::string& label) : text(label) {}
  void add(double value) { text += " " + hex(value); }
  // The last character of a message is its newline, dropped here because a case must stay on one
  // line of the fixture.
  void note(const RecordingReporter& errors) {
    for (const std::string& message : errors.messages) text += " | " + message.substr(0, message.size() - 1);
  }
};

// Owns the pieces of one controller around a shared reference table. The rule bases and the
// defuzzifier start out opened on a null file, so a case fills in just those it uses.
struct Loaded {
  TabReference* table = nullptr;
  std::vector<Partition> partitions;
  std::vector<const double*> rows;
  std::vector<int> references;
  MamdaniRuleBase mamdani = OpenedMamdaniRules(nullptr);
  SugenoRuleBase sugeno = OpenedSugenoRules(nullptr);
  Defuzzifier defuzzifier = OpenedDefuzzifier(nullptr);
  RecordingReporter errors;
  // Runs as well when an ASSERT returns early from a case, so it has to cope with pieces that were
  // only partly set up. Partitions and the Mamdani rules are released against the table they were
  // registered in.
  ~Loaded() {
    for (Partition& partition : partitions) ReleasePartition(table, partition);
    ReleaseMamdaniRules(table, mamdani);
    ReleaseSugenoRules(sugeno);
    ReleaseDefuzzifier(defuzzifier);
  }
  void loadPartitions(const std::vector<std::string>& files) {
    partitions.resize(files.size());
    for (size_t j = 0; j < files.size(); ++j) {
      partitions[j] = OpenedPartition(std::fopen(files[j].c_str(), "r"));
      ASSERT_TRUE(ReadPartitionSize(partitions[j], errors.reporter) && InitPartition(table, partitions[j], errors.reporter))
          << errors.last();
      // The pointer is taken once, after initialisation. Fuzzify refills that same buffer on each
      // step, so the rows stay valid without being rebuilt.
      rows.push_back(partitions[j].grades);
      references.push_back(partitions[j].referenceIndex);
    }
  }
  void fuzzify(const double* inputs) {
    for (size_t j = 0; j < partitions.size(); ++j) Fuzzify(inputs[j], partitions[j]);
  }
};

// The context is an array of row pointers, one per input, and must match what asCalls passes.
double calledGrade(const void* context, int input, int term) {
  return static_cast<const double* const*>(context)[input][term];
}

/* The same grades as the rows, as element references and as a call per grade: the three
 * forms a rule base is given, each read by its own loop. */
struct GradeForms {
  // references[j][t] points at grade t of input j and elements[j] at the start of that list. No
  // grade is copied, so the rows must outlive this object.
  std::vector<std::vector<const double*>> references;
  std::vector<const double* const*> elements;
  GradeForms(const std::vector<const double*>& rows, const std::vector<int>& termCounts) {
    for (size_t j = 0; j < rows.size(); ++j) {
      references.emplace_back();
      for (int t = 0; t < termCounts[j]; ++t) references.back().push_back(&rows[j][t]);
    }
    // Done in a second loop because push_back may move a list while it grows; its address is final
    // only once it is full.
    for (const auto& input : references) elements.push_back(input.data());
  }
  // The context is null here, so calledGrade would fail if it were called: this form depends on
  // the elements being read directly.
  GradeSource asElements() const { return GradeSource{calledGrade, nullptr, nullptr, elements.data()}; }
  static GradeSource asCalls(const std::vector<const double*>& rows) { return GradeSource{calledGrade, rows.data()}; }
};

// Compares bytes and not values: a NaN equals an identical NaN, and 0.0 differs from -0.0, neither
// of which `==` would give.
bool sameBits(const double* a, const double* b, int count) { return std::memcmp(a, b, sizeof(double) * size_t(count)) == 0; }

/* A rule file over the partitions: `rules` random rules, about one premise in five "*". */
std::string ruleLines(Draw& draw, const std::vector<int>& termCounts, const std::string& prefix, int rules,
                      int symbols, bool mamdani) {
  std::string text;
  for (int r = 0; r < rules; ++r) {
    for (size_t j = 0; j < termCounts.size(); ++j)
      text += draw.below(5) == 0 ? std::string("* ") : prefix + std::to_string(j) + "t" + std::to_string(draw.below(termCounts[j])) + " ";
    // A Sugeno rule ends in a number instead of a symbol. Leaving the loop body here also matters
    // because such callers pass 0 symbols, and below(0) is not allowed.
    if (!mamdani) {
      text += hex(draw.within(-100, 100)) + "\n";
      continue;
    }
    /* the first rules name every symbol once, so that all of them are used */
    text += "s" + std::to_string(r < symbols ? r : draw.below(symbols));
    static const char* const weights[] = {"", " 0", " 0.5", " -0.25", " 1"};
    text += std::string(weights[draw.below(5)]) + "\n";
  }
  return text;
}

/* Inputs across the ranges, with the odd exact abscissa, infinities and NaN. */
double input(Draw& draw, double low, double high) {
  // Three draws in forty give a special value. The others reach 2 beyond each end of the range, so
  // inputs outside the partition occur too.
  int kind = draw.below(40);
  if (kind == 0) return INFINITY;
  if (kind == 1) return -INFINITY;
  if (kind == 2) return NAN;
  return draw.within(low - 2, high + 2);
}

// Builds a random Mamdani controller, runs it for a few steps and records the grades, the
// aggregated symbols and the defuzzified output of each. The index chooses operators, method and
// point count; the random stream chooses the rest.
void recordMamdani(std::vector<std::string>& out, Draw& draw, int index) {
  TempDir dir;
  int inputs = 1 + draw.below(3), symbols = 1 + draw.below(4);
  std::vector<int> termCounts;
  std::vector<std::string> files;
  for (int j = 0; j < inputs; ++j) {
    termCounts.push_back(1 + draw.below(5));
    files.push_back(dir.write("p" + std::to_string(j) + ".txt", partitionFile(draw, "p" + std::to_string(j) + "t", termCounts[j], -10, 10)));
  }
  // The rule count lies between the number of symbols, so that each gets named, and the number of
  // possible rules. As each input has at least one term, the upper bound is never below the lower:
  // one input with one term and 3 symbols gives 3 and 3.
  int combinations = symbols;
  for (int n : termCounts) combinations *= n;
  int rules = std::max(symbols, std::min(combinations, 1 + draw.below(30)));
  dir.write("rules.txt", std::to_string(inputs) + " " + std::to_string(symbols) + "\n" +
                             ruleLines(draw, termCounts, "p", rules, symbols, true));
  std::string output = "";
  Loaded loaded;
  loaded.loadPartitions(files);
  // Reads the index as three base-3 digits, so 27 consecutive indexes cover each operator triple
  // once. Index 14 gives conorm -3, weighting 2 and conjunction 2.
  int conorm = -1 - index % 3, weighting = 1 + index / 3 % 3, conjunction = 1 + index / 9 % 3;
  loaded.mamdani = OpenedMamdaniRules(std::fopen(dir.file("rules.txt").c_str(), "r"));
  ASSERT_TRUE(ReadMamdaniHeader(loaded.mamdani, loaded.errors.reporter) &&
              SelectRuleOperators(loaded.mamdani, conorm, weighting, conjunction, loaded.errors.reporter) &&
              InitMamdaniRules(loaded.table, loaded.mamdani, ReferenceList(loaded.references.data()), true, loaded.errors.reporter))
      << loaded.errors.last();
  static const double pointCounts[] = {1, 2, 11, 101, 1001, 57.5, 300001};
  // Seven point counts and six methods share no factor, so 42 consecutive indexes pair each count
  // with each method. 57.5 is there for a count that is not whole.
  double points = pointCounts[index % 7];
  int method = index % 6;
  // The prefix s gives the output terms the names the rules conclude with.
  dir.write("output.txt", partitionFile(draw, "s", symbols, 0, 100));
  loaded.defuzzifier = OpenedDefuzzifier(std::fopen(dir.file("output.txt").c_str(), "r"));
  // This has to follow the rules' initialisation, because the output terms are read against the
  // rule base's own entry in the table.
  ASSERT_TRUE(ReadDefuzzHeader(loaded.defuzzifier, method, loaded.errors.reporter) &&
              ReadDefuzzTerms(loaded.defuzzifier, loaded.table, loaded.mamdani.referenceIndex, loaded.errors.reporter) &&
              InitAttributes(loaded.defuzzifier, points, loaded.errors.reporter))
      << loaded.errors.last();
  // The counts 1001 and 300001 get 3 steps instead of 12, which bounds the work. Changing this
  // also changes how many values are drawn, and so the later cases.
  int steps = points > 1000 ? 3 : 12;
  for (int k = 0; k < steps; ++k) {
    // A new reporter for each step keeps earlier messages out of its line.
    RecordingReporter errors;
    std::vector<double> x;
    for (int j = 0; j < inputs; ++j) x.push_back(input(draw, -10, 10));
    Line line("mamdani " + std::to_string(index) + "." + std::to_string(k));
    loaded.fuzzify(x.data());
    /* half the steps take odd grades straight in, as EntailSet takes any signal */
    std::vector<std::vector<double>> direct(inputs);
    // A copy, so that an odd step can redirect its rows to the direct grades while loaded.rows
    // still points at the partitions for the next step.
    std::vector<const double*> rows = loaded.rows;
    if (k % 2 == 0)
      for (size_t j = 0; j < loaded.partitions.size(); ++j)
        for (int t = 0; t < loaded.partitions[j].termCount; ++t) line.add(loaded.partitions[j].grades[t]);
    else
      for (int j = 0; j < inputs; ++j) {
        for (int t = 0; t < termCounts[j]; ++t) direct[j].push_back(draw.grade());
        rows[j] = direct[j].data();
      }
    // This result goes into the rule base, where Defuzzify finds it through aggregateCells. The
    // other two forms write into buffers of their own, so they cannot disturb what is recorded.
    EvaluateMamdaniRules(loaded.mamdani, GradeRows(rows.data()), loaded.mamdani.aggregateValues);
    GradeForms forms(rows, termCounts);
    std::vector<double> byElements(static_cast<size_t>(symbols)), byCalls(static_cast<size_t>(symbols));
    EvaluateMamdaniRules(loaded.mamdani, forms.asElements(), byElements.data());
    EvaluateMamdaniRules(loaded.mamdani, GradeForms::asCalls(rows), byCalls.data());
    EXPECT_TRUE(sameBits(byElements.data(), loaded.mamdani.aggregateValues, symbols)) << line.text;
    EXPECT_TRUE(sameBits(byCalls.data(), loaded.mamdani.aggregateValues, symbols)) << line.text;
    for (int c = 0; c < symbols; ++c) line.add(loaded.mamdani.aggregateValues[c]);
    line.add(Defuzzify(loaded.defuzzifier, loaded.mamdani.aggregateCells, errors.reporter));
    line.note(errors);
    out.push_back(line.text);
  }
}

void recordDefuzzify(std::vector<std::string>& out, Draw& draw, int index) {
  TempDir dir;
  int symbols = 1 + draw.below(6);
  std::string names;
  // Each name fills a slot of 33 bytes, padded with zeros: for i = 3 that is 2 characters and 31
  // zeros. The slots lie end to end, so a wrong padding would shift the names after it.
  for (int i = 0; i < symbols; ++i) names += "s" + std::to_string(i) + std::string(33 - std::to_string(i).size() - 1, '\0');
  dir.write("output.txt", partitionFile(draw, "s", symbols, -50, 50));
  Loaded loaded;
  // There is no rule base here to register the symbols, so the test fills entry 0 of a one-entry
  // table and counts it as used before the output terms look it up.
  loaded.table = AllocateArray<TabReference>(1);
  ASSERT_TRUE(FillReferenceEntry(*loaded.table, names.data(), NameSlotSize, symbols, loaded.errors.reporter));
  CountReferenceEntry(*loaded.table);
  static const double pointCounts[] = {1, 3, 101, 1001, 12.25};
  int method = index % 6;
  loaded.defuzzifier = OpenedDefuzzifier(std::fopen(dir.file("output.txt").c_str(), "r"));
  ASSERT_TRUE(ReadDefuzzHeader(loaded.defuzzifier, method, loaded.errors.reporter) &&
              ReadDefuzzTerms(loaded.defuzzifier, loaded.table, 0, loaded.errors.reporter) &&
              InitAttributes(loaded.defuzzifier, pointCounts[index / 6 % 5], loaded.errors.reporter))
      << loaded.errors.last();
  for (int k = 0; k < 8; ++k) {
    RecordingReporter errors;
    std::vector<double> grades;
    std::vector<const double*> cells;
    // The first step has all grades at zero, the case where no symbol is active; it takes nothing
    // from the random stream.
    for (int i = 0; i < symbols; ++i) grades.push_back(k == 0 ? 0.0 : draw.grade());
    // The addresses are taken after the last push_back, since growing the vector would leave
    // earlier ones dangling.
    for (double& g : grades) cells.push_back(&g);
    Line line("defuzzify " + std::to_string(index) + "." + std::to_string(k));
    line.add(Defuzzify(loaded.defuzzifier, cells.data(), errors.reporter));
    line.note(errors);
    out.push_back(line.text);
  }
  // Entry 0 was made by hand and belongs to no partition or rule base, so it is released by hand
  // too.
  ReleaseReference(loaded.table, 0);
}

void recordSugeno(std::vector<std::string>& out, Draw& draw, int index) {
  TempDir dir;
  int inputs = 1 + draw.below(4);
  std::vector<int> termCounts;
  std::vector<std::string> files;
  for (int j = 0; j < inputs; ++j) {
    termCounts.push_back(1 + draw.below(5));
    files.push_back(dir.write("p" + std::to_string(j) + ".txt", partitionFile(draw, "p" + std::to_string(j) + "t", termCounts[j], -10, 10)));
  }
  int combinations = 1;
  for (int n : termCounts) combinations *= n;
  // Limited to the number of term combinations; one input with 2 terms allows at most 2 rules.
  int rules = std::min(combinations, 1 + draw.below(40));
  dir.write("rules.txt", std::to_string(inputs) + "\n" + ruleLines(draw, termCounts, "p", rules, 0, false));
  Loaded loaded;
  loaded.loadPartitions(files);
  loaded.sugeno = OpenedSugenoRules(std::fopen(dir.file("rules.txt").c_str(), "r"));
  ASSERT_TRUE(ReadSugenoHeader(loaded.sugeno, loaded.errors.reporter) &&
              InitSugenoRules(loaded.table, loaded.sugeno, ReferenceList(loaded.references.data()), loaded.errors.reporter))
      << loaded.errors.last();
  for (int k = 0; k < 10; ++k) {
    RecordingReporter errors;
    // The -1 here and the -7 for the output below are marks: a value the evaluation leaves
    // unwritten shows up in the fixture as such.
    std::vector<double> x, conclusions, activations(size_t(rules), -1.0);
    for (int j = 0; j < inputs; ++j) x.push_back(input(draw, -10, 10));
    // Drawn even on steps that do not use them, so the stream does not depend on which steps are
    // adapted.
    for (int r = 0; r < rules; ++r) conclusions.push_back(draw.within(-5, 5));
    loaded.fuzzify(x.data());
    // Steps 2, 5 and 8 pass conclusions and receive activations. The others pass null for both and
    // use the conclusions of the rule file.
    bool adapted = k % 3 == 2;
    double output = -7.0;
    Line line("sugeno " + std::to_string(index) + "." + std::to_string(k));
    line.add(EvaluateSugenoRules(loaded.sugeno, GradeRows(loaded.rows.data()), adapted ? conclusions.data() : nullptr,
                                 adapted ? activations.data() : nullptr, &output, errors.reporter));
    GradeForms forms(loaded.rows, termCounts);
    // Both other forms start from the same marks and must agree in messages, output and
    // activations, including what stays unwritten.
    for (GradeSource other : {forms.asElements(), GradeForms::asCalls(loaded.rows)}) {
      double again = -7.0;
      std::vector<double> activationsAgain(size_t(rules), -1.0);
      RecordingReporter otherErrors;
      EvaluateSugenoRules(loaded.sugeno, other, adapted ? conclusions.data() : nullptr,
                          adapted ? activationsAgain.data() : nullptr, &again, otherErrors.reporter);
      EXPECT_EQ(otherErrors.messages, errors.messages);
      EXPECT_TRUE(sameBits(&again, &output, 1) && sameBits(activationsAgain.data(), activations.data(), rules)) << line.text;
    }
    // The order within a line is fixed: the returned value, the output, the activations if
    // adapted, then the messages.
    line.add(output);
    if (adapted)
      for (double a : activations) line.add(a);
    line.note(errors);
    out.push_back(line.text);
  }
}

/* The example controllers over a grid of their inputs. */
void recordExamples(std::vector<std::string>& out) {
  for (const char* folder : {"examples/mamdani/", "examples/sugeno/"}) {
    bool mamdani = std::string(folder).find("mamdani") != std::string::npos;
    Loaded loaded;
    loaded.loadPartitions({SourcePath(std::string(folder) + "error.txt"), SourcePath(std::string(folder) + "rate.txt")});
    FILE* rules = std::fopen(SourcePath(std::string(folder) + "rules.txt").c_str(), "r");
    if (mamdani) {
      loaded.mamdani = OpenedMamdaniRules(rules);
      loaded.defuzzifier = OpenedDefuzzifier(std::fopen(SourcePath(std::string(folder) + "valve.txt").c_str(), "r"));
      // The order matters: the header comes before the operators and the rules, and the output
      // terms need the rule base's table entry. The && stops at the first failure, whose message
      // is then shown.
      ASSERT_TRUE(ReadMamdaniHeader(loaded.mamdani, loaded.errors.reporter) &&
                  SelectRuleOperators(loaded.mamdani, -1, 1, 1, loaded.errors.reporter) &&
                  InitMamdaniRules(loaded.table, loaded.mamdani, ReferenceList(loaded.references.data()), true, loaded.errors.reporter) &&
                  ReadDefuzzHeader(loaded.defuzzifier, 5, loaded.errors.reporter) &&
                  ReadDefuzzTerms(loaded.defuzzifier, loaded.table, loaded.mamdani.referenceIndex, loaded.errors.reporter) &&
                  InitAttributes(loaded.defuzzifier, 101, loaded.errors.reporter))
          << loaded.errors.last();
    } else {
      loaded.sugeno = OpenedSugenoRules(rules);
      ASSERT_TRUE(ReadSugenoHeader(loaded.sugeno, loaded.errors.reporter) &&
                  InitSugenoRules(loaded.table, loaded.sugeno, ReferenceList(loaded.references.data()), loaded.errors.reporter))
          << loaded.errors.last();
    }
    // The error runs from -12 to 12 in steps of 1.5 and the rate from -2.5 to 2.5 in steps of
    // 0.625, all exact in binary. Each error value gives one line of nine outputs.
    for (int e = 0; e <= 16; ++e) {
      Line line(std::string(folder) + " error " + std::to_string(e));
      for (int r = 0; r <= 8; ++r) {
        RecordingReporter errors;
        double x[2] = {-12.0 + 1.5 * e, -2.5 + 0.625 * r}, y = -7.0;
        loaded.fuzzify(x);
        if (mamdani) {
          EvaluateMamdaniRules(loaded.mamdani, GradeRows(loaded.rows.data()), loaded.mamdani.aggregateValues);
          y = Defuzzify(loaded.defuzzifier, loaded.mamdani.aggregateCells, errors.reporter);
        } else {
          EvaluateSugenoRules(loaded.sugeno, GradeRows(loaded.rows.data()), nullptr, nullptr, &y, errors.reporter);
        }
        line.add(y);
        line.note(errors);
      }
      out.push_back(line.text);
    }
  }
}

std::vector<std::string> currentOutputs() {
  std::vector<std::string> out;
  // One stream feeds the three kinds of random case in turn. Adding, removing or reordering a
  // single draw changes what follows it, so the fixture then has to be recorded again even if the
  // core is unchanged.
  Draw draw(9);
  for (int index = 0; index < 54; ++index) recordMamdani(out, draw, index);
  for (int index = 0; index < 60; ++index) recordDefuzzify(out, draw, index);
  for (int index = 0; index < 30; ++index) recordSugeno(out, draw, index);
  recordExamples(out);
  return out;
}

TEST(RecordedOutputs, EveryStepResultIsTheRecordedOneToTheLastBit) {
  std::vector<std::string> current = currentOutputs();
  std::string path = SourcePath(FixtureFile);
  // Only the variable's presence counts, so a value of 0 records as well. The test then ends as
  // skipped, because nothing was compared.
  if (std::getenv("TRAPEZE_RECORD_OUTPUTS") != nullptr) {
    // Binary mode here and on reading keeps line ends untranslated, so the file has the same bytes
    // on each platform.
    std::ofstream file(path, std::ios::binary);
    for (const std::string& line : current) file << line << "\n";
    GTEST_SKIP() << "recorded " << current.size() << " lines into " << path;
  }
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file.good()) << path;
  std::vector<std::string> recorded;
  for (std::string line; std::getline(file, line);) recorded.push_back(line);
  // Must hold before the loop, which uses one index for both lists.
  ASSERT_EQ(recorded.size(), current.size());
  // Stops after ten differing lines, as one change in the core can alter a great many.
  int mismatches = 0;
  for (size_t i = 0; i < current.size() && mismatches < 10; ++i)
    if (current[i] != recorded[i]) {
      ++mismatches;
      ADD_FAILURE() << "line " << i + 1 << "\n recorded: " << recorded[i] << "\n now:      " << current[i];
    }
}

}  // namespace
