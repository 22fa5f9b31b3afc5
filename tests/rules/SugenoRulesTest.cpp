/* Trapeze tests: the Sugeno rule base: reading and counting rule files, and the weighted
 * average of one inference step with its no-rule outcome. */
#include <cmath>
#include <limits>

#include "Allocation.h"
#include "RulesFixture.h"
#include "SugenoRules.h"

namespace {

// Takes rule files held as text through the rule base's working order: open, read the header,
// optionally count the rules, load them against a PremiseTable, evaluate, release. Loading turns
// term names into slot numbers of the premises' partitions, so the table has to exist before the
// load and is kept until the base is released. Evaluation then needs only the loaded rows and one
// list of grades per premise. Messages go to a RecordingReporter, whose last entry shows which
// failure was met, and the adaptation tests work on plain arrays of conclusions.
const std::vector<std::vector<std::string>> LowHighNearFar = {{"low", "high"}, {"near", "far"}};
// The leading 2 is the number of premises; after it a rule is two terms and a conclusion, `*`
// accepting any term. Loaded over the partitions above, "high * 10" becomes the row {1, -1, 10}:
// slot 1, no slot, conclusion.
const char* const WorkedFile = "2\nlow near 0\nlow far 2.5\nhigh * 10\n";

struct ReadCase {
  const char* behaviour;
  std::vector<std::vector<std::string>> partitions;
  std::string file;
  std::string message;                   /* "" when the rules load */
  std::vector<std::vector<double>> rows; /* the rows read, when they load */
};

// Stays below the two constants it copies, since objects of one source file are initialised in
// order of definition. The number of rules read is capped by the product of the partition sizes: 3
// * 2 = 6 leaves "b p 7" unread, and without premises the empty product 1 leaves the 7 unread.
const std::vector<ReadCase> ReadCases = {
    {"the worked file", LowHighNearFar, WorkedFile, "", {{0, 0, 0}, {0, 1, 2.5}, {1, -1, 10}}},
    {"with partitions of 3 and 2 terms the sixth rule is the last read, duplicates kept",
     {{"a", "b", "c"}, {"p", "q"}}, "2\na p 1\na p 2\nb q 3\nc * 4\n* q 5\na p 6\nb p 7\n", "",
     {{0, 0, 1}, {0, 0, 2}, {1, 1, 3}, {2, -1, 4}, {-1, 1, 5}, {0, 0, 6}}},
    {"a word as conclusion cannot be read", {{"low", "high"}}, "1\nlow high\n",
     "The file cannot be read", {}},
    {"a header of 0 premises allows exactly one rule, a bare number", {}, "0\n4.5\n7\n", "", {{4.5}}},
    {"a header alone gives no rule", LowHighNearFar, "2\n", "", {}},
    {"a premise of exactly 32 characters is accepted", {{std::string(32, 'n')}},
     "1\n" + std::string(32, 'n') + " 1\n", "", {{0, 1}}},
    {"a premise of 33 characters is refused", {{std::string(32, 'n')}},
     "1\n" + std::string(33, 'n') + " 1\n", "Linguistic terms are limited to_X caracters", {}},
    {"a token of 300 characters is read whole and refused", {{"a"}},
     "1\n" + std::string(300, 'x') + " 1\n", "Linguistic terms are limited to_X caracters", {}},
    {"a premise the partition lacks, in the third rule, is reported with its number",
     {{"low", "high", "mid"}}, "1\nlow 1\nhigh 2\nmedium 3\n", "Incoherence in rule 3 for the symbol medium",
     {}},
    {"a rule cut short in its premises cannot be read", LowHighNearFar, "2\nlow\n",
     "The file cannot be read", {}},
    {"a rule without its conclusion cannot be read", LowHighNearFar, "2\nlow near\n",
     "The file cannot be read", {}},
    {"blank lines after the last rule end the file cleanly", {{"low"}}, "1\nlow -3\n\n \t\n", "",
     {{0, -3}}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to share ReadCase's namespace; a
// failing case is then shown by its behaviour text instead of its raw bytes.
void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.behaviour; }

class SugenoReading : public testing::TestWithParam<ReadCase> {};

TEST_P(SugenoReading, LoadsTheRulesOrReportsTheFirstFailure) {
  const ReadCase& row = GetParam();
  PremiseTable premises(row.partitions);
  RecordingReporter recorder("EntailVal");
  SugenoRuleBase base = OpenedSugenoRules(OpenText(row.file));
  ASSERT_TRUE(ReadSugenoHeader(base, recorder.reporter));
  // Picks up the file where the header read stopped, and takes the partitions through the table
  // indices in `references`, which follow premise order.
  bool loaded = InitSugenoRules(premises.table, base, ReferenceList(premises.references.data()),
                                recorder.reporter);
  EXPECT_EQ(loaded, row.message.empty());
  // The name given to the recorder is the prefix in brackets; after a successful load last() has
  // to be empty, so a stray message fails the case too.
  EXPECT_EQ(recorder.last(), row.message.empty() ? "" : "[EntailVal] : " + row.message + "\n");
  EXPECT_EQ(base.file, nullptr) << "the rule file is closed on every path";
  if (loaded) {
    // A row is one value wider than the premise count because the conclusion sits behind the slot
    // numbers. With 0 premises the row is the conclusion alone, as in {4.5}.
    EXPECT_EQ(RowsOf(base.rules.rows, base.ruleCount, base.premiseCount + 1), row.rows);
  }
  // Runs after failed loads as well, so releasing has to cope with a base that never got its rows.
  ReleaseSugenoRules(base);
  EXPECT_EQ(base.rules.rows, nullptr);
}

INSTANTIATE_TEST_SUITE_P(RuleFiles, SugenoReading, testing::ValuesIn(ReadCases));

TEST(SugenoHeader, RefusesAHeaderWithoutACountAndClosesTheFile) {
  // An empty file, a word and a negative number: none of them yields a usable premise count.
  for (const char* text : {"", "x\n", "-2\n"}) {
    RecordingReporter recorder("ChainVal");
    SugenoRuleBase base = OpenedSugenoRules(OpenText(text));
    EXPECT_FALSE(ReadSugenoHeader(base, recorder.reporter)) << text;
    EXPECT_EQ(recorder.last(), "[ChainVal] : The file cannot be read\n") << text;
    EXPECT_EQ(base.file, nullptr) << text;
  }
}

TEST(SugenoCounting, CountsTheRulesAndLeavesTheFileBeforeTheFirstOne) {
  PremiseTable premises(Partitions{{"a", "b", "c"}});
  RecordingReporter recorder;
  // The blank line between the second and third rule must not count as a rule, hence 3 and not 4.
  SugenoRuleBase base = OpenedSugenoRules(OpenText("1\na 1\nb 2\n\nc 3\n"));
  ASSERT_TRUE(ReadSugenoHeader(base, recorder.reporter));
  ASSERT_TRUE(CountSugenoRules(base, recorder.reporter));
  EXPECT_EQ(base.ruleCount, 3);
  // Loads from the same base without reading the header again. This works only if counting put the
  // file back just after the header; from the end of the file no row would be read.
  ASSERT_TRUE(InitSugenoRules(premises.table, base, ReferenceList(premises.references.data()),
                              recorder.reporter));
  EXPECT_EQ(RowsOf(base.rules.rows, base.ruleCount, 2),
            (std::vector<std::vector<double>>{{0, 1}, {1, 2}, {2, 3}}));
  ReleaseSugenoRules(base);
}

TEST(SugenoCounting, CountsNamesOfAnyLengthWithoutCheckingThem) {
  RecordingReporter recorder;
  // No PremiseTable is built here: counting takes only the base and the reporter, so it has no
  // partition to look "nowhere" up in. The 300 character name, which a load would refuse, passes
  // too.
  SugenoRuleBase base = OpenedSugenoRules(OpenText("2\n" + std::string(300, 'x') + " nowhere 1\n"));
  ASSERT_TRUE(ReadSugenoHeader(base, recorder.reporter));
  EXPECT_TRUE(CountSugenoRules(base, recorder.reporter));
  EXPECT_EQ(base.ruleCount, 1);
  ReleaseSugenoRules(base);
}

TEST(SugenoCounting, ReportsARuleItCannotReadAndClosesTheFile) {
  // In turn: a word where the conclusion belongs, a missing conclusion, and a good first rule
  // followed by a broken second one, which shows that counting checks beyond the first rule.
  for (const char* text : {"1\na x\n", "2\na b\n", "1\na 1\nb\n"}) {
    RecordingReporter recorder("EntailTune");
    SugenoRuleBase base = OpenedSugenoRules(OpenText(text));
    ASSERT_TRUE(ReadSugenoHeader(base, recorder.reporter));
    EXPECT_FALSE(CountSugenoRules(base, recorder.reporter)) << text;
    EXPECT_EQ(recorder.last(), "[EntailTune] : The file cannot be read\n") << text;
    EXPECT_EQ(base.file, nullptr) << text;
  }
}

/* A rule base loaded from `file` over premises of the given terms. */
struct LoadedRules {
  // Members are built in this order and destroyed in reverse, so the reference table outlives the
  // rule base. PremiseTable cannot be copied, which also keeps this struct from being copied and
  // its reporter from pointing at another object's recorder.
  PremiseTable premises;
  SugenoRuleBase base;
  RecordingReporter recorder{"EntailVal"};
  LoadedRules(const std::vector<std::vector<std::string>>& partitions, const std::string& file)
      : premises(partitions), base(OpenedSugenoRules(OpenText(file))) {
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
    // GoogleTest does not allow that in a constructor.
    EXPECT_TRUE(ReadSugenoHeader(base, recorder.reporter));
    EXPECT_TRUE(InitSugenoRules(premises.table, base, ReferenceList(premises.references.data()),
                                recorder.reporter));
  }
  ~LoadedRules() { ReleaseSugenoRules(base); }
  // grades[j][t] is the grade of term slot t for premise j. Left null, `conclusions` means the
  // rows' own conclusions are used, and `activations` means they are not handed back.
  bool evaluate(const std::vector<std::vector<double>>& grades, double* output,
                double* activations = nullptr, const double* conclusions = nullptr) {
    // Holds only pointers into `grades`, so it is rebuilt per call and is not needed once the
    // evaluation returns.
    std::vector<const double*> rows;
    for (const auto& input : grades) rows.push_back(input.data());
    return EvaluateSugenoRules(base, GradeRows(rows.data()), conclusions, activations, output,
                               recorder.reporter);
  }
};

TEST(SugenoStep, TheWorkedFileGivesFive) {
  LoadedRules rules(LowHighNearFar, WorkedFile);
  double output = 0, activations[3];
  // "low near" is active at 0.5, "low far" at 0 and "high *" at 0.5, so the average is (0.5 * 0 +
  // 0 * 2.5 + 0.5 * 10) / 1 = 5.
  ASSERT_TRUE(rules.evaluate({{0.5, 0.5}, {1, 0}}, &output, activations));
  EXPECT_EQ(output, 5);
  EXPECT_EQ(std::vector<double>(activations, activations + 3), (std::vector<double>{0.5, 0, 0.5}));
}

TEST(SugenoStep, GradesOfAQuarterAndThreeQuartersGiveSeven) {
  LoadedRules rules({{"t0", "t1", "t2"}, {"u0", "u1"}}, "2\nt0 u0 4\nt1 * 8\n");
  double output = 0, activations[2];
  // (0.25 * 4 + 0.75 * 8) / (0.25 + 0.75) = 7. These values are exact in binary, which is why
  // plain equality is enough.
  ASSERT_TRUE(rules.evaluate({{0.25, 0.75, 0}, {1, 0}}, &output, activations));
  EXPECT_EQ(output, 7);
  EXPECT_EQ(std::vector<double>(activations, activations + 2), (std::vector<double>{0.25, 0.75}));
}

TEST(SugenoStep, NoPremisesGiveTheOneRulesNumber) {
  LoadedRules rules({}, "0\n-2.75\n");
  double output = 0;
  ASSERT_TRUE(rules.evaluate({}, &output));
  EXPECT_EQ(output, -2.75);
}

TEST(SugenoStep, AnAnyTermRuleIsAlwaysActive) {
  LoadedRules rules(LowHighNearFar, "2\nlow near 4\n* * 1\n");
  double output = 0;
  // With every grade at 0 the first rule drops out, while `* *` looks at no grade and keeps a
  // non-zero weight, leaving its own conclusion 1 as the average.
  ASSERT_TRUE(rules.evaluate({{0, 0}, {0, 0}}, &output));
  EXPECT_EQ(output, 1);
}

TEST(SugenoStep, GivenConclusionsReplaceTheRowsOwn) {
  LoadedRules rules(LowHighNearFar, WorkedFile);
  const double conclusions[] = {1, 2, 3};
  double output = 0;
  // The second and third rules are active at 0.5 each, giving 2.5 from the passed conclusions; the
  // rows' own 2.5 and 10 would have given 6.25.
  ASSERT_TRUE(rules.evaluate({{0.5, 0.5}, {0, 1}}, &output, nullptr, conclusions));
  EXPECT_EQ(output, (0.5 * 2 + 0.5 * 3) / 1.0);
}

TEST(SugenoStep, NoActiveRuleIsReportedAndTheOutputKept) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The NaN case gives "low" no usable grade and "high" a grade of 0. It has to end as "no rule is
  // active" and not as a NaN output.
  for (auto grades : std::vector<std::vector<std::vector<double>>>{{{0, 0}, {1, 1}},
                                                                   {{nan, 0}, {1, 1}}}) {
    LoadedRules rules(LowHighNearFar, WorkedFile);
    double output = 42;
    double activations[3] = {-1, -1, -1};
    EXPECT_FALSE(rules.evaluate(grades, &output, activations));
    EXPECT_EQ(output, 42);
    EXPECT_EQ(rules.recorder.last(),
              "[EntailVal] : The output cannot be computed - No rule is active.\n");
    // Only the third rule is compared, as it does not depend on "low", which is NaN in one case.
    // The starting -1 proves that the 0 was written.
    EXPECT_EQ(activations[2], 0) << "the activations are kept all the same";
  }
}

TEST(SugenoAdaptation, SelectsTheOperatorByItsCharacter) {
  struct Row { char symbol; int code; };
  for (Row row : {Row{'+', 0}, Row{'-', 1}, Row{'*', 2}, Row{'/', 3}, Row{'\0', -1}, Row{'x', -1},
                  Row{'%', -1}})
    EXPECT_EQ(SelectAdaptation(row.symbol), row.code) << row.symbol;
}

TEST(SugenoAdaptation, AdaptsEveryConclusionByItsOwnAdjustment) {
  struct Row { char symbol; std::vector<double> adjustments, adapted; };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Row& row : std::vector<Row>{{'+', {0.5, -1, 0}, {2.5, 2, 0}},
                                         {'-', {0.5, -1, 0}, {1.5, 4, 0}},
                                         {'*', {1, 3, 2}, {2, 9, 0}},
                                         {'/', {0, 2, 1}, {inf, 1.5, 0}}}) {
    // Adapted in place, with one pointer per adjustment. For '/', 2 / 0 gives infinity, 3 / 2
    // gives 1.5 and 0 / 1 gives 0.
    double conclusions[] = {2, 3, 0};
    const double* adjustments[] = {&row.adjustments[0], &row.adjustments[1], &row.adjustments[2]};
    AdaptConclusions(SelectAdaptation(row.symbol), conclusions, adjustments, 3);
    EXPECT_EQ(std::vector<double>(conclusions, conclusions + 3), row.adapted) << row.symbol;
  }
  // Kept apart from the table above because NaN compares unequal even to itself, so a vector
  // comparison could not express it.
  double zero = 0, conclusion = 0;
  const double* adjustment[] = {&zero};
  AdaptConclusions(SelectAdaptation('/'), &conclusion, adjustment, 1);
  EXPECT_TRUE(std::isnan(conclusion)) << "0 / 0 follows floating-point rules";
}

/* A tuned step as EntailTune takes it: every conclusion adapted, then the average of them. */
TEST(SugenoAdaptation, AStepWithNoActiveRuleStillAdaptsEveryConclusion) {
  LoadedRules rules(LowHighNearFar, WorkedFile);
  double conclusions[] = {0, 2.5, 10}, activations[3] = {-1, -1, -1};
  const double half = 0.5;
  const double* adjustments[] = {&half, &half, &half};
  double output = 42;
  // Adaptation comes before the evaluation and writes into `conclusions`, so the raised values
  // 0.5, 3 and 10.5 remain although the step then fails.
  AdaptConclusions(SelectAdaptation('+'), conclusions, adjustments, 3);
  EXPECT_FALSE(rules.evaluate({{0, 0}, {1, 1}}, &output, activations, conclusions));
  EXPECT_EQ(std::vector<double>(conclusions, conclusions + 3), (std::vector<double>{0.5, 3, 10.5}));
  EXPECT_EQ(std::vector<double>(activations, activations + 3), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(output, 42);
}

TEST(SugenoAllocation, EveryAllocationFailureIsReportedAndClosesTheFile) {
  const std::vector<std::string> messages = {"Incorrect memory allocation when creating TabRule",
                                             "Incorrect memory allocation when creating the rules",
                                             "Incorrect memory allocation when creating the rules"};
  // `granted` allocations succeed and the next one fails, so 0, 1 and 2 meet the three messages in
  // order and 3 lets the load finish.
  for (size_t granted = 0; granted <= messages.size(); ++granted) {
    PremiseTable premises(Partitions{{"low", "high"}});
    RecordingReporter recorder("EntailTune");
    SugenoRuleBase base = OpenedSugenoRules(OpenText("1\nlow 1\nhigh 2\n"));
    ASSERT_TRUE(ReadSugenoHeader(base, recorder.reporter));
    // Armed only after the file is open and its header read, so that the count covers the load
    // alone.
    FailAllocationAfter(long(granted));
    bool loaded = InitSugenoRules(premises.table, base, ReferenceList(premises.references.data()),
                                  recorder.reporter);
    // Lifted before the expectations and the release, which should run with normal allocation.
    FailAllocationAfter(-1);
    EXPECT_EQ(loaded, granted == messages.size());
    EXPECT_EQ(recorder.last(), loaded ? "" : "[EntailTune] : " + messages[granted] + "\n");
    EXPECT_EQ(base.file, nullptr);
    ReleaseSugenoRules(base);
  }
}

TEST(SugenoFiles, LeavesNoFileOpen) {
  int before = CountOpenFiles();
  // Walks the successful and the refused files alike, so a descriptor kept on either kind of path
  // raises the final count.
  for (const ReadCase& row : ReadCases) {
    PremiseTable premises(row.partitions);
    RecordingReporter recorder;
    SugenoRuleBase base = OpenedSugenoRules(OpenText(row.file));
    if (ReadSugenoHeader(base, recorder.reporter))
      InitSugenoRules(premises.table, base, ReferenceList(premises.references.data()),
                      recorder.reporter);
    ReleaseSugenoRules(base);
  }
  EXPECT_EQ(CountOpenFiles(), before);
}

}  // namespace
