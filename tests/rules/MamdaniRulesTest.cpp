/* Trapeze tests: the Mamdani rule base: reading rule files (their quirks and their failures),
 * registering the conclusion symbols, and one inference step. */
#include <array>
#include <cmath>

#include "Allocation.h"
#include "MamdaniRules.h"
#include "RulesFixture.h"

namespace {

// The two names stand on either side of the length limit for terms: 32 characters pass and 33 are
// refused. They are defined ahead of ReadCases because its initialiser uses them.
const std::string Name32(32, 'n');
const std::string Name33(33, 'n');

// One rule text with the partitions it is read against and what must come of it. A row holds one
// term index per premise, -1 for "*", then the symbol index and the weight, so "high * fast" in
// the first case is {1, -1, 2, 1}.
struct ReadCase {
  const char* behaviour;
  // The outer list has one partition per premise and may be empty for a header of 0 premises.
  std::vector<std::vector<std::string>> partitions; /* term names of each premise's input */
  std::string file;
  std::string message;                    /* "" when the rules load */
  std::vector<std::vector<double>> rows;  /* the rows read, when SizedTabRule exists */
  std::vector<std::string> symbols;       /* the registered conclusion names, when loaded */
};

// Rule i takes term i % 2, term i % 3 and symbol i % 2, so the pattern repeats after six rules and
// rule 6 equals rule 0. Repeated rules keep rows of their own.
std::string ManyRules(int count) {
  std::string text = "2 2\n";
  const char* first[] = {"a", "b"};
  const char* second[] = {"p", "q", "r"};
  for (int i = 0; i < count; ++i)
    text += std::string(first[i % 2]) + " " + second[i % 3] + (i % 2 ? " s1\n" : " s0\n");
  // The last line is no valid rule. If reading went past the table's capacity it would end in a
  // message instead of a clean load.
  return text + "nothing of a rule\n";
}

// The rows expected from ManyRules. Symbol indices equal i % 2 because s0 appears in the first
// rule and s1 in the second; rule 5 gives {1, 2, 1, 1}.
std::vector<std::vector<double>> ManyRows(int count) {
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < count; ++i) rows.push_back({double(i % 2), double(i % 3), double(i % 2), 1});
  return rows;
}

/* Rows of a rule base of no premises whose rule i concludes on symbol i, weight 1. */
std::vector<std::vector<double>> SymbolRows(int count) {
  std::vector<std::vector<double>> rows;
  // Without premises a row shrinks to two columns, the symbol index and the weight.
  for (int i = 0; i < count; ++i) rows.push_back({double(i), 1});
  return rows;
}

// Names count from 0, so Numbered("s", 100) runs from s0 to s99. It serves both as expected
// symbols and as a large partition.
std::vector<std::string> Numbered(const char* stem, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(stem + std::to_string(i));
  return names;
}

const std::vector<ReadCase> ReadCases = {
    {"the worked file: weights 1, 0.5, missing and 0; symbols in order of first appearance",
     {{"low", "high"}, {"near", "far"}},
     "2 3\nlow near slow 1\nlow far medium 0.5\nhigh * fast\nhigh near medium 0\n",
     "",
     {{0, 0, 0, 1}, {0, 1, 1, 0.5}, {1, -1, 2, 1}, {1, 0, 1, 1}},
     {"slow", "medium", "fast"}},
    {"a negative weight is kept and a NaN weight counts as 1",
     {{"low", "high"}}, "1 1\nlow out -0.5\nhigh out nan\n", "", {{0, 0, -0.5}, {1, 0, 1}}, {"out"}},
    {"a missing weight takes a numeric first premise of the next rule as the weight",
     {{"3", "low"}}, "1 1\nlow out\n3 out\n", "Incoherence in rule 2 for the symbol out", {}, {}},
    {"a missing weight leaves a next name that starts like a number whole",
     {{"NB", "near", "PB", "e"}}, "1 1\nNB out\nnear out\ne out\nPB out 0.5", "",
     {{0, 0, 1}, {1, 0, 1}, {3, 0, 1}, {2, 0, 0.5}}, {"out"}},
    {"conclusions B, A, B give the symbols B and A, in that order",
     {{"x", "y", "z"}}, "1 2\nx B\ny A\nz B\n", "", {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}}, {"B", "A"}},
    {"with partitions of 2 and 3 terms and K = 2 the twelfth rule is the last one read",
     {{"a", "b"}, {"p", "q", "r"}}, ManyRules(13), "", ManyRows(12), {"s0", "s1"}},
    {"a header of K = 0 reads no rule and registers an entry of no names",
     {{"a"}}, "1 0\na s\n", "", {}, {}},
    {"a header alone with K = 1 reads no rule and reports the symbol count",
     {{"a"}}, "1 1\n",
     "The number of symbols in the conclusion is not coherent with the number of output symbols "
     "in the file (second parameter on the first line)", {}, {}},
    {"symbols found differing from the header are reported after the rules are read",
     {{"a", "b"}}, "1 3\na s\nb t\n",
     "The number of symbols in the conclusion is not coherent with the number of output symbols "
     "in the file (second parameter on the first line)", {{0, 0, 1}, {1, 1, 1}}, {}},
    {"a header of 0 premises allows K rules of a bare conclusion",
     {}, "0 2\nfast 0.5\nslow\nfast\n", "", {{0, 0.5}, {1, 1}}, {"fast", "slow"}},
    {"a premise of exactly 32 characters is accepted",
     {{Name32}}, "1 1\n" + Name32 + " s\n", "", {{0, 0, 1}}, {"s"}},
    {"a premise of 33 characters is refused",
     {{Name32}}, "1 1\n" + Name33 + " s\n", "Linguistic terms are limited to_X caracters", {}, {}},
    {"a conclusion of 33 characters is refused",
     {{"a"}}, "1 1\na " + Name33 + "\n", "Linguistic terms are limited to_X caracters", {}, {}},
    {"a token of 300 characters is read whole and refused",
     {{"a"}}, "1 1\n" + std::string(300, 'x') + " s\n", "Linguistic terms are limited to_X caracters",
     {}, {}},
    {"a premise the partition lacks, in the third rule, is reported with its number",
     {{"low", "high"}}, "1 2\nlow s\nhigh t\nmedium s\n", "Incoherence in rule 3 for the symbol medium",
     {}, {}},
    {"a premise is matched case-sensitively",
     {{"low"}}, "1 1\nLow s\n", "Incoherence in rule 1 for the symbol Low", {}, {}},
    {"a name held twice by the partition matches its lower index",
     {{"b", "a", "a"}}, "1 1\na s\n", "", {{1, 0, 1}}, {"s"}},
    {"a rule cut short in its premises cannot be read",
     {{"low"}, {"near"}}, "2 1\nlow\n", "The file cannot be read", {}, {}},
    {"a rule without its conclusion cannot be read",
     {{"low"}, {"near"}}, "2 1\nlow near\n", "The file cannot be read", {}, {}},
    {"blank lines after the last rule end the file cleanly",
     {{"low"}}, "1 1\nlow s 1\n\n \t\n\n", "", {{0, 0, 1}}, {"s"}},
    {"one hundred distinct conclusion symbols fit",
     {}, NumberedConclusions("0 100\n", "s", 100), "", SymbolRows(100), Numbered("s", 100)},
    {"a hundred and first distinct conclusion symbol is refused",
     {}, NumberedConclusions("0 101\n", "s", 101), "The rule file uses more than 100 conclusion symbols",
     {}, {}},
};

// Shows the description of a case in GoogleTest's output instead of the bytes of the struct.
void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.behaviour; }

class MamdaniReading : public testing::TestWithParam<ReadCase> {};

// Runs the loading sequence of header, rules and release on each case. Success and failure share
// the same checks, so a case fills in just the parts that apply to it.
TEST_P(MamdaniReading, LoadsTheRulesOrReportsTheFirstFailure) {
  const ReadCase& row = GetParam();
  PremiseTable premises(row.partitions);
  RecordingReporter recorder("EntailSet");
  MamdaniRuleBase base = OpenedMamdaniRules(OpenText(row.file));
  // These texts all have a valid header; headers that are refused have their own test below.
  ASSERT_TRUE(ReadMamdaniHeader(base, recorder.reporter));
  // Without premises there is no table yet, which counts as 0 entries; loading then creates it.
  int entriesBefore = premises.table == nullptr ? 0 : premises.table->entryCount;
  bool loaded = InitMamdaniRules(premises.table, base, ReferenceList(premises.references.data()),
                                 false, recorder.reporter);
  EXPECT_EQ(loaded, row.message.empty());
  EXPECT_EQ(recorder.last(), row.message.empty() ? "" : "[EntailSet] : " + row.message + "\n");
  EXPECT_EQ(base.file, nullptr) << "the rule file is closed on every path";
  // Rows can exist even though loading failed: the symbol count is compared after the rules are
  // read, so such a case still lists its rows.
  if (base.rules.rows != nullptr) {
    // Two columns follow the premises, one for the conclusion and one for the weight.
    EXPECT_EQ(RowsOf(base.rules.rows, base.ruleCount, base.premiseCount + 2), row.rows);
  }
  if (loaded) {
    // The conclusions are appended after the partitions: with two premises at entries 0 and 1 they
    // get index 2.
    EXPECT_EQ(base.referenceIndex, entriesBefore);
    EXPECT_EQ(premises.table->entryCount, entriesBefore + 1);
    EXPECT_EQ(premises.names(base.referenceIndex), row.symbols);
  } else if (premises.table != nullptr) {
    EXPECT_EQ(premises.table->entryCount, entriesBefore) << "nothing is registered";
  }
  // Release is called after a failed load too and must cope with a rule base that is partly built.
  // It sets the index back to -1, so the base no longer points to an entry.
  ReleaseMamdaniRules(premises.table, base);
  EXPECT_EQ(base.referenceIndex, -1);
}

INSTANTIATE_TEST_SUITE_P(RuleFiles, MamdaniReading, testing::ValuesIn(ReadCases));

TEST(MamdaniHeader, RefusesAHeaderWithoutTwoCountsAndClosesTheFile) {
  // Missing numbers, words and negative counts are refused alike. A count of 0 is not in the list,
  // because 0 premises and K = 0 are both valid headers.
  for (const char* text : {"", "x 2\n", "2\n", "2 x\n", "-1 2\n", "2 -3\n"}) {
    RecordingReporter recorder("ChainSet");
    MamdaniRuleBase base = OpenedMamdaniRules(OpenText(text));
    EXPECT_FALSE(ReadMamdaniHeader(base, recorder.reporter)) << text;
    EXPECT_EQ(recorder.last(), "[ChainSet] : The file cannot be read\n") << text;
    // The header reader closes the file and clears the pointer itself when it fails, so a caller
    // must not close it again.
    EXPECT_EQ(base.file, nullptr) << text;
  }
}

// The header reader also consumes the line break after the counts, so the next character is the
// first one of the first rule.
TEST(MamdaniHeader, ReadsBothCountsAndLeavesTheFileAtTheRules) {
  RecordingReporter recorder;
  MamdaniRuleBase base = OpenedMamdaniRules(OpenText("2 3\nlow"));
  ASSERT_TRUE(ReadMamdaniHeader(base, recorder.reporter));
  EXPECT_EQ(base.premiseCount, 2);
  EXPECT_EQ(base.symbolCount, 3);
  EXPECT_EQ(std::fgetc(base.file), 'l');
  TabReference* none = nullptr;
  // Releasing a base whose rules were never loaded still closes its file and accepts a null table.
  ReleaseMamdaniRules(none, base);
  EXPECT_EQ(base.file, nullptr);
}

// The indices cover a negative one, an emptied entry, an unused one, the first beyond the capacity
// and a huge one. Each must be handled without reading a partition there: no terms means no
// combinations, so no rule is read and loading succeeds.
TEST(MamdaniReferences, AnIndexNamingNoEntryCountsAsAPartitionOfNoTerms) {
  PremiseTable premises(Partitions{{"low"}});
  // The entry added here has index 1, after the partition at 0, which is why 1 stands in the list
  // below.
  ReleaseReference(premises.table, premises.add({"gone"})); /* an emptied entry */
  for (int reference : {-1, 1, 57, ReferenceCapacity, 1 << 30}) {
    RecordingReporter recorder;
    MamdaniRuleBase base = OpenedMamdaniRules(OpenText("1 0\nlow s\n"));
    ASSERT_TRUE(ReadMamdaniHeader(base, recorder.reporter));
    EXPECT_TRUE(InitMamdaniRules(premises.table, base, ReferenceList(&reference), false,
                                 recorder.reporter)) << reference;
    // The text does contain a rule line, so a count of 0 shows that it was left unread.
    EXPECT_EQ(base.ruleCount, 0) << reference;
    ReleaseMamdaniRules(premises.table, base);
  }
}

// Four partitions of 1000 terms give 1000^4 = 10^12 combinations, far above the 2147483647 a
// 32-bit int can hold. The size must be refused before it wraps into a small number, and it is
// reported like a failed allocation of TabRule.
TEST(MamdaniReferences, MoreCombinationsThanAnIntCountsAreATableThatCannotBeHad) {
  PremiseTable premises(Partitions(4, Numbered("t", 1000))); /* M = 10^12 */
  RecordingReporter recorder;
  MamdaniRuleBase base = OpenedMamdaniRules(OpenText("4 1\nt0 t0 t0 t0 s\n"));
  ASSERT_TRUE(ReadMamdaniHeader(base, recorder.reporter));
  EXPECT_FALSE(InitMamdaniRules(premises.table, base, ReferenceList(premises.references.data()),
                                false, recorder.reporter));
  EXPECT_EQ(recorder.last(), "[Test] : Incorrect memory allocation when creating TabRule\n");
  // This early refusal has to close the file as well, though no rule was read from it.
  EXPECT_EQ(base.file, nullptr);
  ReleaseMamdaniRules(premises.table, base);
}

TEST(MamdaniReferences, NoPremisesCreateTheTableForTheConclusions) {
  TabReference* table = nullptr;
  RecordingReporter recorder;
  MamdaniRuleBase base = OpenedMamdaniRules(OpenText("0 1\nfast 0.5\n"));
  ASSERT_TRUE(ReadMamdaniHeader(base, recorder.reporter));
  // The table pointer is passed by reference: it starts null and loading sets it. The null
  // reference list is acceptable because there are no premises to look up.
  ASSERT_TRUE(InitMamdaniRules(table, base, ReferenceList(nullptr), false, recorder.reporter));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(base.referenceIndex, 0);
  EXPECT_EQ(table->entryCount, 1);
  ReleaseMamdaniRules(table, base);
  EXPECT_EQ(table, nullptr) << "the last entry released frees the table";
}

/* A rule base over premise grade rows, loaded from `file` with the operators of the codes. */
struct LoadedRules {
  // Declared before `base` so that it is built first; the destructor body needs its table to
  // release the rules.
  PremiseTable premises;
  MamdaniRuleBase base;
  RecordingReporter recorder;
  LoadedRules(const std::vector<std::vector<std::string>>& partitions, const std::string& file,
              int conorm, int weighting, int conjunction)
      : premises(partitions), base(OpenedMamdaniRules(OpenText(file))) {
    // The order matters: the header supplies the counts that InitMamdaniRules sizes its table
    // with. EXPECT is used because GoogleTest's ASSERT macros return from the function and cannot
    // be used in a constructor.
    EXPECT_TRUE(ReadMamdaniHeader(base, recorder.reporter));
    EXPECT_TRUE(SelectRuleOperators(base, conorm, weighting, conjunction, recorder.reporter));
    EXPECT_TRUE(InitMamdaniRules(premises.table, base, ReferenceList(premises.references.data()),
                                 true, recorder.reporter));
  }
  ~LoadedRules() { ReleaseMamdaniRules(premises.table, base); }
  // Runs one step and returns one value per conclusion symbol. `rows` just borrows pointers into
  // `grades`, which has to stay alive during the call.
  std::vector<double> evaluate(const std::vector<std::vector<double>>& grades) {
    std::vector<const double*> rows;
    for (const auto& input : grades) rows.push_back(input.data());
    EvaluateMamdaniRules(base, GradeRows(rows.data()), base.aggregateValues);
    std::vector<double> slots;
    // The step writes to aggregateValues but the result is read through aggregateCells, so this
    // also checks that each cell points at its symbol's slot.
    for (int c = 0; c < base.symbolCount; ++c) slots.push_back(*base.aggregateCells[c]);
    return slots;
  }
};

// One inference step: the rule text, the three operator codes, the grades of both inputs and the
// expected value per symbol in order of appearance.
struct StepCase {
  const char* behaviour;
  std::string file;
  // Codes for conorms are negative and those for norms positive, in the argument order of
  // SelectRuleOperators.
  int conorm, weighting, conjunction;
  std::vector<std::vector<double>> grades; /* input j, term t */
  std::vector<double> slots;
};

// The conjunction starts from 1, so a rule of "*" alone has activation 1 and gives min(1, 0.3) =
// 0.3. In the fourth case low is 0 and silences two rules, while "high *" yields min(0.9, 0.4) =
// 0.4. The negative weight uses conorm -2, since one that kept the larger value would return the
// starting 0 and hide the -0.5.
const std::vector<StepCase> StepCases = {
    {"weighting by product after a conjunction by minimum", "2 1\nlow near s 0.5\n", -1, 2, 1,
     {{0.8, 0.2}, {0.5, 1}}, {0.25}},
    {"two rules of one conclusion under the bounded sum", "2 1\nlow near s\nhigh far s\n", -3, 1, 1,
     {{0.75, 0.5}, {1, 0.5}}, {1}},
    {"a rule of only \"*\" premises is weighting(1, weight)", "2 2\n* * s 0.3\nlow near t\n", -1,
     1, 1, {{0, 0}, {0, 0}}, {0.3, 0}},
    {"an input of grades 0 silences the rules naming it under the minimum",
     "2 2\nlow near s\nhigh * s 0.4\nlow far t\n", -1, 1, 1, {{0, 0.9}, {1, 1}}, {0.4, 0}},
    {"the same under the product", "2 1\nlow near s\nhigh far s\n", -1, 2, 2, {{0, 0}, {1, 1}},
     {0}},
    {"a negative weight is not clamped", "2 1\nlow near s -0.5\n", -2, 2, 1, {{1, 0}, {1, 0}},
     {-0.5}},
};

void PrintTo(const StepCase& row, std::ostream* out) { *out << row.behaviour; }

class MamdaniStep : public testing::TestWithParam<StepCase> {};

TEST_P(MamdaniStep, AggregatesEachConclusion) {
  const StepCase& row = GetParam();
  // The partitions are the same for each case, so the grades are always two inputs of two terms,
  // low/high and near/far.
  LoadedRules rules({{"low", "high"}, {"near", "far"}}, row.file, row.conorm, row.weighting,
                    row.conjunction);
  EXPECT_EQ(rules.evaluate(row.grades), row.slots);
}

INSTANTIATE_TEST_SUITE_P(Operators, MamdaniStep, testing::ValuesIn(StepCases));

TEST(MamdaniStepOrder, RunsEachOperatorWithTheRunningValueFirst) {
  LoadedRules rules({{"low", "high"}, {"near", "far"}}, "2 1\nlow near s 0.5\nhigh far s 2\n",
                    -1, 1, 1);
  /* operators that tell their arguments apart show the order and the starting values */
  rules.base.conjunction = [](double running, double grade) { return running - grade; };
  rules.base.weighting = [](double activation, double weight) { return activation * 10 + weight; };
  rules.base.aggregation = [](double rule, double aggregate) { return rule + 100 * aggregate; };
  std::vector<double> slots = rules.evaluate({{0.25, 0.5}, {0.125, 0.25}});
  double first = (1.0 - 0.25 - 0.125) * 10 + 0.5;
  double second = (1.0 - 0.5 - 0.25) * 10 + 2;
  EXPECT_EQ(slots, std::vector<double>{second + 100 * first});
}

// The first call leaves 0.5 in the slot. If the second call did not clear it, conorm -2 would
// combine the old 0.5 with the new one and the result would no longer be 0.5.
TEST(MamdaniStepOrder, StartsEveryStepFromEmptySlots) {
  LoadedRules rules({{"low", "high"}, {"near", "far"}}, "2 1\nlow near s\n", -2, 1, 1);
  rules.evaluate({{0.5, 0}, {0.5, 0}});
  EXPECT_EQ(rules.evaluate({{0.5, 0}, {0.5, 0}}), std::vector<double>{0.5});
}

/* A rule file of `premises` premises over terms a, b, c, with "*" among them, concluding
 * on s0 and s1, some rules weighted. */
std::string RulesOfPremises(int premises) {
  std::string text = std::to_string(premises) + " 2\n";
  const char* const tokens[] = {"a", "b", "c", "*"};
  // The formula varies the token by rule and by position: rule 0 starts "a b" and rule 1 "c a".
  // Rule 0 concludes on s1, so s1 becomes symbol 0. With one premise the capacity is 3 * 2 = 6, so
  // just six of the nine rules are read.
  for (int r = 0; r < 9; ++r) {
    for (int j = 0; j < premises; ++j) text += std::string(tokens[(r * (j + 2) + j) % 4]) + " ";
    text += r % 3 == 0 ? "s1 0.5\n" : "s0\n";
  }
  return text;
}

/* The slots of the rows read, folded one rule at a time with ConjoinPremises. */
std::vector<double> FoldOverRows(const MamdaniRuleBase& base, const GradeSource& grades) {
  // A plain reference for the step under test: it works from the stored rows, starts each slot at
  // 0 and keeps the rule order and the argument order of the operators.
  std::vector<double> slots(size_t(base.symbolCount), 0.0);
  // Uses the count of rows read, which may be below the nine rules in the text.
  for (int i = 0; i < base.ruleCount; ++i) {
    const double* row = base.rules.rows[i];
    double weighted = base.weighting(ConjoinPremises(row, base.premiseCount, grades, base.conjunction), row[base.premiseCount + 1]);
    double& slot = slots[size_t(row[base.premiseCount])];
    slot = base.aggregation(weighted, slot);
  }
  return slots;
}

// The context is an array of row pointers passed as void, so it must be cast back to exactly that
// type.
double GradeFromRows(const void* context, int input, int term) {
  return static_cast<const double* const*>(context)[input][term];
}

// A step can get its grades from row pointers, from a pointer per element or from a function call
// per grade. Each form has to match the reference fold for one to five premises, so a special path
// for some premise count cannot drift from the general one.
TEST(MamdaniStepForm, EveryPremiseCountGivesTheFoldOverTheRowsInEachGradeForm) {
  for (int premises = 1; premises <= 5; ++premises)
    for (auto codes : {std::array<int, 3>{-1, 1, 1}, std::array<int, 3>{-2, 2, 2}, std::array<int, 3>{-3, 3, 1}}) {
      SCOPED_TRACE(std::to_string(premises) + " premises, conorm " + std::to_string(codes[0]));
      const size_t inputs = size_t(premises);
      LoadedRules rules(Partitions(inputs, {"a", "b", "c"}), RulesOfPremises(premises), codes[0], codes[1], codes[2]);
      std::vector<std::vector<double>> grades(inputs);
      std::vector<std::vector<const double*>> references(inputs);
      std::vector<const double*> rows;
      std::vector<const double* const*> elements;
      for (int j = 0; j < premises; ++j) {
        // The grades differ between inputs and terms, so reading a wrong input or term tends to
        // show: input 0 has 0.125, 1 and 0.375, input 4 has 0.625, 0.75 and 0.5.
        grades[size_t(j)] = {0.125 * (j + 1), 1.0 - 0.0625 * j, 0.375 + 0.03125 * j};
        // These pointers refer to elements of `grades`, whose vectors must not be resized from
        // here on.
        for (double& grade : grades[size_t(j)]) references[size_t(j)].push_back(&grade);
        rows.push_back(grades[size_t(j)].data());
        elements.push_back(references[size_t(j)].data());
      }
      std::vector<double> expected = FoldOverRows(rules.base, GradeSource{GradeFromRows, rows.data()});
      EXPECT_EQ(rules.evaluate(grades), expected);
      std::vector<double> slots(expected.size());
      // The function's context is null here, so a step that called it instead of following the
      // element pointers would dereference null.
      EvaluateMamdaniRules(rules.base, GradeSource{GradeFromRows, nullptr, nullptr, elements.data()}, slots.data());
      EXPECT_EQ(slots, expected) << "by element references";
      // With neither further pointer set, the step has to call the function. The slots still hold
      // the previous results, so clearing them is checked as well.
      EvaluateMamdaniRules(rules.base, GradeSource{GradeFromRows, rows.data()}, slots.data());
      EXPECT_EQ(slots, expected) << "by a call per grade";
    }
}

// The conorm is checked ahead of the norms, so codes 0, 0, 0 report the conorm alone. A norm code
// given as conorm is refused, and so is a conorm code given as norm.
TEST(MamdaniOperators, ReportsTheFirstCodeRefused) {
  struct Row { int conorm, weighting, conjunction; const char* message; };
  for (Row row : {Row{1, 1, 1, "[EntailSet] : Unknown conorm\n"}, Row{0, 0, 0, "[EntailSet] : Unknown conorm\n"},
                  Row{-1, 0, 1, "[EntailSet] : Unknown norm\n"}, Row{-1, 1, -1, "[EntailSet] : Unknown norm\n"},
                  Row{-3, 3, 4, "[EntailSet] : Unknown norm\n"}, Row{-3, 3, 2, ""}}) {
    RecordingReporter recorder("EntailSet");
    MamdaniRuleBase base = OpenedMamdaniRules(nullptr);
    EXPECT_EQ(SelectRuleOperators(base, row.conorm, row.weighting, row.conjunction, recorder.reporter),
              *row.message == '\0');
    EXPECT_EQ(recorder.last(), row.message);
  }
}

// Entry n of the list is the message expected when n allocations succeed and the next fails. Two
// rules need two rows, hence the repeated message. The last two belong to the storage for a step,
// requested by the `true` argument.
TEST(MamdaniAllocation, EveryAllocationFailureIsReportedAndLeavesNothingCounted) {
  const std::vector<std::string> messages = {
      "Incorrect memory allocation when creating TabRule",
      "Incorrect memory allocation when creating the rules",
      "Incorrect memory allocation when creating the rules",
      "Incorrect memory allocation when creating SizedTabRule",
      "Incorrect memory allocation in InitPartition - reference",
      "Incorrect memory allocation in fuzzification",
      "Incorrect memory allocation in fuzzification"};
  // The bound is inclusive: with all seven allocations granted, the last round must load.
  for (size_t granted = 0; granted <= messages.size(); ++granted) {
    PremiseTable premises(Partitions{{"low", "high"}});
    RecordingReporter recorder("ChainSet");
    MamdaniRuleBase base = OpenedMamdaniRules(OpenText("1 2\nlow s\nhigh t 0.5\n"));
    ASSERT_TRUE(ReadMamdaniHeader(base, recorder.reporter));
    // Armed after the table and the header are ready and disarmed right after loading, so the
    // count covers InitMamdaniRules alone.
    FailAllocationAfter(long(granted));
    bool loaded = InitMamdaniRules(premises.table, base, ReferenceList(premises.references.data()),
                                   true, recorder.reporter);
    FailAllocationAfter(-1);
    EXPECT_EQ(base.file, nullptr);
    if (granted < messages.size()) {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(recorder.last(), "[ChainSet] : " + messages[granted] + "\n") << granted;
      // With 5 or 6 granted the names were already obtained when the failure came, so the
      // registration has to be undone for the count to be 1 again.
      EXPECT_EQ(premises.table->entryCount, 1) << granted;
    } else {
      EXPECT_TRUE(loaded);
      EXPECT_EQ(premises.table->entryCount, 2);
    }
    ReleaseMamdaniRules(premises.table, base);
    // The premise partition still occupies entry 0, so releasing the rule base may empty its own
    // entry but must not free the shared table.
    ASSERT_NE(premises.table, nullptr);
    EXPECT_EQ(premises.table->entries[1].names, nullptr) << granted;
  }
}

TEST(MamdaniAllocation, NoPremisesAndNoTableReportTheTable) {
  TabReference* table = nullptr;
  RecordingReporter recorder("EntailSet");
  MamdaniRuleBase base = OpenedMamdaniRules(OpenText("0 1\nfast\n"));
  ASSERT_TRUE(ReadMamdaniHeader(base, recorder.reporter));
  // The fourth request is the reference table itself, needed because there are no premises to have
  // created it.
  FailAllocationAfter(3); /* TabRule, the row, SizedTabRule */
  EXPECT_FALSE(InitMamdaniRules(table, base, ReferenceList(nullptr), false, recorder.reporter));
  FailAllocationAfter(-1);
  EXPECT_EQ(recorder.last(),
            "[EntailSet] : Incorrect memory allocation in InitPartition - table reference\n");
  EXPECT_EQ(table, nullptr);
  ReleaseMamdaniRules(table, base);
}

// Goes through the whole list of cases, failures included, and compares the number of open files
// before and after, which would reveal a path that loses its file.
TEST(MamdaniFiles, LeavesNoFileOpen) {
  int before = CountOpenFiles();
  for (const ReadCase& row : ReadCases) {
    PremiseTable premises(row.partitions);
    RecordingReporter recorder;
    MamdaniRuleBase base = OpenedMamdaniRules(OpenText(row.file));
    // Rules are read just after a header that was accepted, while the release below runs either
    // way.
    if (ReadMamdaniHeader(base, recorder.reporter))
      InitMamdaniRules(premises.table, base, ReferenceList(premises.references.data()), false,
                       recorder.reporter);
    ReleaseMamdaniRules(premises.table, base);
  }
  EXPECT_EQ(CountOpenFiles(), before);
}

}  // namespace
