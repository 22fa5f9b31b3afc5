// Defuzzification without any platform: the file read against registered names, the
// attributes, and the six methods on single, tied and all-zero grades.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Allocation.h"
#include "Defuzzification.h"
#include "TestSupport.h"

namespace {

/* A reference table whose entry 0 holds `names`, as a partition or a rule base leaves it. */
struct RegisteredNames {
  TabReference* table = nullptr;
  // Lays the names out end to end in slots of NameSlotSize bytes, the form FillReferenceEntry
  // takes, so name i becomes index i of entry 0. The extra byte keeps the buffer non-empty when
  // the list of names is empty, as in the test of a file without symbols.
  explicit RegisteredNames(const std::vector<std::string>& names) {
    RecordingReporter errors;
    AcquireReferenceTable(table, errors.reporter);
    std::vector<char> slots(names.size() * NameSlotSize + 1, '\0');
    // std::string::copy writes no terminating null, so the zero fill of the buffer ends a name
    // shorter than its slot. The copy stops at MaxNameLength characters, which keeps a long name
    // out of the next slot.
    for (size_t i = 0; i < names.size(); ++i) names[i].copy(&slots[i * NameSlotSize], MaxNameLength);
    FillReferenceEntry(*table, slots.data(), NameSlotSize, int(names.size()), errors.reporter);
    CountReferenceEntry(*table);
  }
  ~RegisteredNames() { ReleaseReference(table, 0); }
};

/* A defuzzifier read from `text` against `names` (entry 0), ready or stopped at the first
 * failure, whose message is kept. */
struct LoadedDefuzzifier {
  // The name given here is the prefix of the expected messages, "[Crispex] : ".
  RecordingReporter errors{"Crispex"};
  // Members are built in declaration order and destroyed in reverse, after the destructor body has
  // run. The reference table therefore exists before the defuzzifier is read and outlives its
  // release.
  RegisteredNames registered;
  Defuzzifier defuzzifier;
  bool ready = false;
  // The method is a double because ReadDefuzzHeader takes it untruncated, which lets tests pass
  // 5.9 or NaN. The default reference index 0 is the entry that RegisteredNames fills.
  LoadedDefuzzifier(const std::string& text, const std::vector<std::string>& names, double method,
                    double points = 101, int referenceIndex = 0)
      : registered(names), defuzzifier(OpenedDefuzzifier(OpenText(text))) {
    // The order is fixed: the header gives the number of terms, the terms give the range, and the
    // attributes are computed from both. The && chain stops at the first step that fails, so no
    // later step runs on a partly read defuzzifier or adds a message after the one that matters.
    ready = ReadDefuzzHeader(defuzzifier, method, errors.reporter) &&
            ReadDefuzzTerms(defuzzifier, registered.table, referenceIndex, errors.reporter) &&
            InitAttributes(defuzzifier, points, errors.reporter);
  }
  ~LoadedDefuzzifier() { ReleaseDefuzzifier(defuzzifier); }
  // Defuzzify takes one pointer per term, not an array of values. The grades must be in the order
  // of the registered names, whatever the order of the file. The pointers refer to the caller's
  // vector, which lives until the call returns.
  double defuzzify(const std::vector<double>& grades) {
    std::vector<const double*> cells;
    for (const double& grade : grades) cells.push_back(&grade);
    return Defuzzify(defuzzifier, cells.data(), errors.reporter);
  }
};

// The position here is the slot of the term: in the tests below, grades[0] belongs to low,
// grades[1] to medium and grades[2] to high.
const std::vector<std::string> LowMediumHigh = {"low", "medium", "high"};
// Neighbours overlap on 2..4 and 6..8, and the outer two have a vertical edge at 0 and at 10, so
// the whole range is 0..10.
const char* const ThreeShapes = "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n";

// The area is half the sum of support and kernel widths, and the kernel centre is (b + c) / 2. For
// 0 0 2 4 the area is (4 + 2) / 2 = 3; its rectangle has area 2 and centroid 1, its triangle area
// 1 and centroid 8/3, so the centroid is (2 + 8/3) / 3 = 14/9.
TEST(InitAttributes, ComputesAreaCentroidAndKernelCentre) {
  struct Row { double a, b, c, d, area, centroid, kernelCentre; };
  const Row rows[] = {
      {0, 2, 4, 6, 4, 3, 3},             // symmetric
      {0, 0, 2, 4, 3, 14.0 / 9.0, 1},    // vertical left edge
      {0, 2, 2, 4, 2, 2, 2},             // triangle
      {1, 1, 3, 3, 2, 2, 2},             // rectangle
      {0, 0, 0, 3, 1.5, 1, 0},           // right triangle
      {5, 5, 5, 5, 0, 5, 5},             // a point: no area, its kernel centre stands in
  };
  for (const Row& row : rows) {
    // std::to_string writes six decimals, which is exact for the whole numbers in these rows. A
    // row with finer values would reach the file rounded.
    std::string text = "1\nt " + std::to_string(row.a) + " " + std::to_string(row.b) + " " +
                       std::to_string(row.c) + " " + std::to_string(row.d) + "\n";
    LoadedDefuzzifier loaded(text, {"t"}, 0);
    ASSERT_TRUE(loaded.ready) << text << loaded.errors.last();
    const TermAttributes& attributes = loaded.defuzzifier.attributes[0];
    // Area and kernel centre are exact in binary for these rows and are compared exactly. The
    // centroid may be a fraction such as 14/9, so it is allowed a few units in the last place.
    EXPECT_EQ(attributes.area, row.area) << text;
    EXPECT_DOUBLE_EQ(attributes.centroid, row.centroid) << text;
    EXPECT_EQ(attributes.kernelCentre, row.kernelCentre) << text;
  }
}

// The lowest a and the highest d are in different records, and neither is in the first one, so
// both ends must be searched for. Five points leave four gaps: (12.5 - (-3)) / 4 = 3.875.
TEST(InitAttributes, TakesTheRangeOverAllTerms) {
  LoadedDefuzzifier loaded("3\nb 2 4 6 8\na -3 0 2 4\nc 6 8 10 12.5\n", {"a", "b", "c"}, 5, 5);
  ASSERT_TRUE(loaded.ready);
  EXPECT_EQ(loaded.defuzzifier.minAbscissa, -3);
  EXPECT_EQ(loaded.defuzzifier.maxAbscissa, 12.5);
  EXPECT_EQ(loaded.defuzzifier.numberOfPoints, 5);
  EXPECT_EQ(loaded.defuzzifier.step, 15.5 / 4);
}

// The cut moves in from each end of the support in proportion to the level: a + level (b - a) on
// the left, d - level (d - c) on the right. At 0.25 that is 0 + 0.25 * 2 = 0.5 and 8 - 0.25 * 4 =
// 7. These values are exact in binary, hence the exact comparison.
TEST(AlphaCut, RunsFromTheSupportToTheKernel) {
  struct Row { double level, left, right; };
  const Row rows[] = {{0, 0, 8}, {1, 2, 4}, {0.5, 1, 6}, {0.25, 0.5, 7}};
  LinguisticTerm term{"t", 0, 2, 4, 8};
  for (const Row& row : rows) {
    double left, right;
    AlphaCut(term, row.level, &left, &right);
    EXPECT_EQ(left, row.left) << row.level;
    EXPECT_EQ(right, row.right) << row.level;
  }
}

// With one term its weight cancels, so the two centre methods give the same value for any positive
// grade: kernel centre 3, and centroid 18 / 5 = 3.6. The maxima methods do depend on the grade: at
// 0.5 the cut is 1..6 with mean 3.5, and at 0 it widens to the support 0..8.
TEST(Defuzzify, ASingleTermGivesItsCutAndCentres) {
  struct Row { int method; double grade, result; };
  const Row rows[] = {
      {KernelCentres, 0.5, 3},    {KernelCentres, 0.3, 3},    {KernelCentres, 1, 3},
      {AreaCentroids, 0.5, 3.6},  {SmallestOfMaxima, 0.5, 1}, {LargestOfMaxima, 0.5, 6},
      {MeanOfMaxima, 0.5, 3.5},   {SmallestOfMaxima, 1, 2},   {LargestOfMaxima, 1, 4},
      {MeanOfMaxima, 1, 3},       {SmallestOfMaxima, 0, 0},   {LargestOfMaxima, 0, 8},
  };
  for (const Row& row : rows) {
    LoadedDefuzzifier loaded("1\nt 0 2 4 8\n", {"t"}, row.method);
    ASSERT_TRUE(loaded.ready);
    EXPECT_DOUBLE_EQ(loaded.defuzzify({row.grade}), row.result) << "method " << row.method << " grade " << row.grade;
    EXPECT_TRUE(loaded.errors.messages.empty());
  }
}

// The result is the sum of x times grade over the sum of grades, taken at the sampling points. In
// the first row the grades are 0 at both ends and 0.5 at 1 to 5, which gives 7.5 / 2.5 = 3.
TEST(Defuzzify, CentreOfGravitySamplesTheClippedTerms) {
  struct Row { const char* text; std::vector<std::string> names; double points; std::vector<double> grades; double result; };
  const Row rows[] = {
      // symmetric term clipped at 0.5, sampled at 0, 1, ..., 6
      {"1\nt 0 2 4 6\n", {"t"}, 7, {0.5}, 3},
      // a rectangle averages its samples: six of them, because 1.3 / 6 added six times passes 1.3
      {"1\nt 0 0 1.3 1.3\n", {"t"}, 7, {1}, 0.5416666666666667},
      // two rectangles of grade 1 and 0.5 over 0..1 and 1..2 sampled at 0, 0.5, ..., 2:
      // at 1 both reach, the larger grade counts
      {"2\nl 0 0 1 1\nr 1 1 2 2\n", {"l", "r"}, 5, {1, 0.5}, (0.5 + 1 + 0.75 + 1) / 4},
      // one point samples minAbscissa alone
      {"1\nt 1 1 3 5\n", {"t"}, 1, {0.7}, 1},
      // a point term on its own abscissa, one point
      {"1\nt 2 2 2 2\n", {"t"}, 1, {0.25}, 2},
  };
  for (const Row& row : rows) {
    LoadedDefuzzifier loaded(row.text, row.names, CentreOfGravity, row.points);
    ASSERT_TRUE(loaded.ready) << row.text << loaded.errors.last();
    // The comparison is exact, so a change in how the sampling points are stepped can show up
    // here, above all in the 1.3 row, where a seventh sample would move the mean.
    EXPECT_EQ(loaded.defuzzify(row.grades), row.result) << row.text;
    EXPECT_TRUE(loaded.errors.messages.empty()) << row.text;
  }
}

// On a tie, MeanOfMaxima averages the running result with the midpoint of the next tied term, so
// later terms weigh more: ((1.5 + 5) / 2 + 8.5) / 2 = 5.875, where a plain mean would give 5. The
// order of the terms therefore affects the result. SmallestOfMaxima takes the left end of the
// first tied cut, and LargestOfMaxima gives the right end of the last one in these rows.
TEST(Defuzzify, TiedMaximaFollowTheFirstAndTheRunningHalvingMean) {
  // midpoints of the cuts at 0.5: low (0, 3) -> 1.5; medium (3, 7) -> 5; high (7, 10) -> 8.5
  struct Row { int method; std::vector<double> grades; double result; };
  const Row rows[] = {
      {MeanOfMaxima, {0.5, 0.5, 0}, (1.5 + 5) / 2},
      {MeanOfMaxima, {0.5, 0.5, 0.5}, 1.5 / 4 + 5.0 / 4 + 8.5 / 2},
      {MeanOfMaxima, {0.5, 0.2, 0.5}, (1.5 + 8.5) / 2},
      {SmallestOfMaxima, {0.5, 0.5, 0.5}, 0},
      {SmallestOfMaxima, {0.2, 0.5, 0.5}, 3},
      {LargestOfMaxima, {0.5, 0.5, 0.2}, 7},
      {LargestOfMaxima, {0.5, 0.5, 0.5}, 10},
      // grades equal only up to rounding are no ties: 0.1 + 0.2 leads alone
      {MeanOfMaxima, {0.3, 0.1 + 0.2, 0}, 5},
      {LargestOfMaxima, {0.1 + 0.2, 0.3, 0}, 3.4},
  };
  for (const Row& row : rows) {
    LoadedDefuzzifier loaded(ThreeShapes, LowMediumHigh, row.method);
    ASSERT_TRUE(loaded.ready);
    EXPECT_DOUBLE_EQ(loaded.defuzzify(row.grades), row.result)
        << "method " << row.method << " grades " << row.grades[0] << " " << row.grades[1] << " " << row.grades[2];
  }
}

// Zero is still a maximum shared by the three terms, so the maxima methods cut at level 0 and
// answer from the supports without a message. The weighted methods have a zero sum of weights to
// divide by, so they report and return 0.
TEST(Defuzzify, AllZeroGradesTieAtTheSupportsOrHaveNoActiveRule) {
  const std::string noRule = "[Crispex] : The output cannot be computed - No rule is active.\n";
  struct Row { int method; double result; std::string message; };
  const Row rows[] = {
      {KernelCentres, 0, noRule},
      {AreaCentroids, 0, noRule},
      {SmallestOfMaxima, 0, ""},
      {LargestOfMaxima, 10, ""},
      {MeanOfMaxima, 2.0 / 4 + 5.0 / 4 + 8.0 / 2, ""},  // supports (0,4) (2,8) (6,10) folded
      {CentreOfGravity, 0, noRule},
  };
  for (const Row& row : rows) {
    LoadedDefuzzifier loaded(ThreeShapes, LowMediumHigh, row.method);
    ASSERT_TRUE(loaded.ready);
    EXPECT_EQ(loaded.defuzzify({0, 0, 0}), row.result) << "method " << row.method;
    // An empty message in a row means that nothing was reported.
    EXPECT_EQ(loaded.errors.last(), row.message) << "method " << row.method;
  }
}

// The weight in AreaCentroids is grade times area. In the first row r weighs 0.5 * 2 = 1 and p
// weighs 1 * 0 = 0, so the result is r's centroid, 1. In the second the total is 0 although p has
// grade 1, and the answer is the same as when no rule is active.
TEST(Defuzzify, GivesNoValueWhenNothingIsWeighed) {
  struct Row { const char* text; std::vector<std::string> names; int method; double points; std::vector<double> grades; double result; std::string message; };
  const std::string noRule = "[Crispex] : The output cannot be computed - No rule is active.\n";
  const Row rows[] = {
      // a point term has no area: it weighs nothing beside a term that has one
      {"2\nr 0 0 2 2\np 5 5 5 5\n", {"r", "p"}, AreaCentroids, 101, {0.5, 1}, 1, ""},
      {"2\nr 0 0 2 2\np 5 5 5 5\n", {"r", "p"}, AreaCentroids, 101, {0, 1}, 0, noRule},
      // an active term between the only two samples, 0 and 10
      {"2\nl 0 1 2 3\nr 7 8 9 10\n", {"l", "r"}, CentreOfGravity, 2, {0.7, 0}, 0,
       "[Crispex] : The output cannot be computed - No sampling point lies in an active term\n"},
  };
  for (const Row& row : rows) {
    LoadedDefuzzifier loaded(row.text, row.names, row.method, row.points);
    ASSERT_TRUE(loaded.ready);
    double result = loaded.defuzzify(row.grades);
    // Dividing one zero sum by another would give NaN, which would then travel on as the output; a
    // reported 0 is required instead.
    EXPECT_FALSE(std::isnan(result)) << row.text;
    EXPECT_EQ(result, row.result) << row.text;
    EXPECT_EQ(loaded.errors.last(), row.message) << row.text;
  }
}

// Truncation goes towards zero, so 5.9 becomes 5 and -0.5 becomes 0, while -1 stays out of range.
// An unknown code does not stop loading: it is reported when Defuzzify runs, and the output is
// then 0.
TEST(Defuzzify, TruncatesTheMethodAndRefusesUnknownCodesAtTheStep) {
  struct Row { double value; int method; bool known; };
  const Row rows[] = {{5.9, 5, true}, {-0.5, 0, true}, {2.2, 2, true}, {6, 6, false},
                      {-1, -1, false}, {7, 7, false},  {1e12, 0, false}, {std::nan(""), 0, false}};
  for (const Row& row : rows) {
    LoadedDefuzzifier loaded(ThreeShapes, LowMediumHigh, row.value);
    ASSERT_TRUE(loaded.ready) << "an unknown code is accepted at start: " << row.value;
    // The stored method is checked for known codes only: 1e12 and NaN have no int value, so the 0
    // in their rows is not an expectation.
    if (row.known) {
      EXPECT_EQ(loaded.defuzzifier.method, row.method);
    }
    double result = loaded.defuzzify({0.5, 0.5, 0});
    if (row.known) {
      EXPECT_TRUE(loaded.errors.messages.empty()) << row.value;
    } else {
      EXPECT_EQ(result, 0.0);
      EXPECT_EQ(loaded.errors.last(), "[Crispex] : Unknown defuzzification method\n") << row.value;
    }
  }
}

// Zero points are refused even for methods that do not sample, while 0.5 is refused only for
// CentreOfGravity. Sampling adds the step repeatedly, so a step of 0, or one too small to change
// the abscissa, would never reach the end of the range; that is why such a count is refused
// beforehand.
TEST(InitAttributes, RefusesPointsThatCannotSample) {
  const std::string null = "[Crispex] : Number of points should not be null with this defuzzification method\n";
  const std::string below = "[Crispex] : Number of points should not be below 1 with this defuzzification method\n";
  const std::string stuck = "[Crispex] : Number of points too large for the range of the defuzzification terms\n";
  struct Row { const char* text; int method; double points; std::string message; };
  const Row rows[] = {
      {ThreeShapes, KernelCentres, 0, null},
      {ThreeShapes, MeanOfMaxima, 0, null},
      {ThreeShapes, CentreOfGravity, 0, null},
      {ThreeShapes, CentreOfGravity, 0.5, below},
      {ThreeShapes, CentreOfGravity, -3, below},
      {ThreeShapes, CentreOfGravity, std::nan(""), below},
      {"1\np 2 2 2 2\n", CentreOfGravity, 5, stuck},         // no range: the step is 0
      {ThreeShapes, CentreOfGravity, 1e300, stuck},          // a step below the spacing of doubles
      {ThreeShapes, CentreOfGravity, 1.5, ""},               // one sample then past the range
      {"1\np 2 2 2 2\n", CentreOfGravity, 1, ""},            // one point samples minAbscissa alone
      {ThreeShapes, KernelCentres, 0.5, ""},                 // methods that never sample
      {"1\np 2 2 2 2\n", MeanOfMaxima, 5, ""},
  };
  for (const Row& row : rows) {
    // This compares pointers, not text. It works because those rows hold the ThreeShapes pointer
    // itself; a row with the same text written out again would be given the names of the point
    // term.
    LoadedDefuzzifier loaded(row.text, row.text == ThreeShapes ? LowMediumHigh : std::vector<std::string>{"p"},
                             row.method, row.points);
    EXPECT_EQ(loaded.ready, row.message.empty()) << row.points;
    EXPECT_EQ(loaded.errors.last(), row.message) << row.points;
    // A refusal must leave attributes null, since the fixture's destructor releases the
    // defuzzifier in this state too.
    if (!loaded.ready) {
      EXPECT_EQ(loaded.defuzzifier.attributes, nullptr);
    }
  }
}

// The file lists high first, but slot 0 must hold low, because grades arrive in the order of the
// registered names. The last check proves the pairing: grade 1 in slot 2 cuts high at its kernel
// 8..10, whose mean is 9.
TEST(ReadDefuzzTerms, StoresEachRecordAtTheSlotOfItsName) {
  LoadedDefuzzifier loaded("3\nhigh 6 8 10 10\nlow 0 0 2 4\nmedium 2 4 6 8\n", LowMediumHigh, MeanOfMaxima);
  ASSERT_TRUE(loaded.ready) << loaded.errors.last();
  EXPECT_EQ(loaded.defuzzifier.file, nullptr);
  EXPECT_EQ(loaded.defuzzifier.referenceIndex, 0);
  EXPECT_STREQ(loaded.defuzzifier.terms[0].name, "low");
  EXPECT_EQ(loaded.defuzzifier.terms[0].c, 2);
  EXPECT_STREQ(loaded.defuzzifier.terms[2].name, "high");
  EXPECT_EQ(loaded.defuzzify({0, 0, 1}), 9) << "grade 2 goes with high";
}

// Records are placed by name, so the sums and ties run over the terms in the same order for each
// file. That is why the outputs can be compared exactly, even for the tied grades and the
// order-dependent mean. The last text is on one line: any white space separates the fields.
TEST(ReadDefuzzTerms, ShuffledFilesGiveTheSameOutputs) {
  const char* const orders[] = {
      ThreeShapes,
      "3\nmedium 2 4 6 8\nhigh 6 8 10 10\nlow 0 0 2 4\n",
      "3 high 6 8 10 10 medium 2 4 6 8 low 0 0 2 4",
  };
  const std::vector<double> grades[] = {{0.2, 0.7, 0.1}, {0, 0.4, 0.4}, {1, 0, 0.3}};
  // The loop relies on the method codes being consecutive from KernelCentres to CentreOfGravity.
  for (int method = KernelCentres; method <= CentreOfGravity; ++method) {
    LoadedDefuzzifier reference(ThreeShapes, LowMediumHigh, method);
    for (const char* order : orders) {
      LoadedDefuzzifier shuffled(order, LowMediumHigh, method);
      ASSERT_TRUE(shuffled.ready) << order;
      for (const auto& g : grades) EXPECT_EQ(shuffled.defuzzify(g), reference.defuzzify(g)) << method << order;
    }
  }
}

// A repeated name is accepted as often as it is registered: the first x takes slot 0, the second
// finds it filled and takes slot 1. A repeat beyond that is refused, as the two low records in the
// next test show.
TEST(ReadDefuzzTerms, NamesRegisteredTwiceFillTheirSlotsInTurn) {
  LoadedDefuzzifier loaded("2\nx 0 0 1 1\nx 5 5 6 6\n", {"x", "x"}, KernelCentres);
  ASSERT_TRUE(loaded.ready) << loaded.errors.last();
  EXPECT_EQ(loaded.defuzzifier.terms[0].a, 0);
  EXPECT_EQ(loaded.defuzzifier.terms[1].a, 5);
}

TEST(ReadDefuzzTerms, RefusesFilesThatDoNotMatchTheRegisteredNames) {
  // These two names sit on either side of the length limit: 32 characters are accepted, 33 are
  // refused. The long one is registered under its first 32 characters, so reading it cut short
  // would wrongly find a match.
  const std::string fullName(32, 'n'), longName(33, 'n');
  const char* const Unregistered =
      "Input 1 is not a symbolic signal: its reference index names no registered partition";
  struct Row { std::string text; std::vector<std::string> names; int referenceIndex; std::string message; };
  // The rows also fix the order of the checks. The file announcing 4 terms holds a single record,
  // yet the message is about the count, so the count is compared before the records are read.
  // Names are matched with regard to case, so Low is not low.
  const Row rows[] = {
      {"", LowMediumHigh, 0, "The file cannot be read"},
      {"three\n", LowMediumHigh, 0, "The file cannot be read"},
      {"-2\n", LowMediumHigh, 0, "The file cannot be read"},
      {"2\nlow 0 0 2 4\nhigh 6 8 10 10\n", LowMediumHigh, 0,
       "The number of symbols for the defuzzification file is not coherent with the inference result"},
      {"4\nlow 0 0 2 4\n", LowMediumHigh, 0,
       "The number of symbols for the defuzzification file is not coherent with the inference result"},
      {"3\nlow 0 0 2 4\nmedium 2 4 6 8\n", LowMediumHigh, 0, "The file cannot be read"},
      {"3\nlow 0 0 2 4\nmedium 2 4 x 8\nhigh 6 8 10 10\n", LowMediumHigh, 0, "The file cannot be read"},
      {"1\n" + longName + " 0 1 2 3\n", {longName.substr(0, 32)}, 0, "Linguistic terms are limited to_X caracters"},
      {"1\n" + fullName + " 0 1 2 3\n", {fullName}, 0, ""},
      {"3\nlow 0 0 2 4\nmiddle 2 4 6 8\nhigh 6 8 10 10\n", LowMediumHigh, 0,
       "One of the symbol in the defuzzification is not in the inference result"},
      {"3\nLow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n", LowMediumHigh, 0,
       "One of the symbol in the defuzzification is not in the inference result"},
      {"3\nlow 0 0 2 4\nlow 2 4 6 8\nhigh 6 8 10 10\n", LowMediumHigh, 0,
       "One of the symbol in the defuzzification is given more than once"},
      {ThreeShapes, LowMediumHigh, -1, Unregistered},
      {ThreeShapes, LowMediumHigh, 1, Unregistered},
      {ThreeShapes, LowMediumHigh, 250, Unregistered},
  };
  for (const Row& row : rows) {
    // Method and number of points are valid here, so a refusal can only come from the file, the
    // names or the reference index.
    LoadedDefuzzifier loaded(row.text, row.names, KernelCentres, 101, row.referenceIndex);
    std::string expected = row.message.empty() ? "" : "[Crispex] : " + row.message + "\n";
    EXPECT_EQ(loaded.errors.last(), expected) << row.text;
    EXPECT_EQ(loaded.ready, row.message.empty()) << row.text;
    EXPECT_EQ(loaded.defuzzifier.file, nullptr) << "closed on every path: " << row.text;
  }
}

// Index 0 is within the table but its names are gone, which must give a different message from an
// index that was never registered.
TEST(ReadDefuzzTerms, RefusesAnEntryThatWasReleased) {
  RecordingReporter errors{"Crispex"};
  RegisteredNames registered(LowMediumHigh);
  RegisteredNames other({"a"});  // a second table keeps nothing of the first
  ReleaseMemory(registered.table->entries[0].names);
  // The null pointer is what marks the entry as released; without it ReadDefuzzTerms would read
  // freed memory.
  registered.table->entries[0].names = nullptr;
  Defuzzifier defuzzifier = OpenedDefuzzifier(OpenText(ThreeShapes));
  ASSERT_TRUE(ReadDefuzzHeader(defuzzifier, 0, errors.reporter));
  EXPECT_FALSE(ReadDefuzzTerms(defuzzifier, registered.table, 0, errors.reporter));
  EXPECT_EQ(errors.last(),
            "[Crispex] : Input 1 is not a symbolic signal: its reference index names a released partition\n");
  ReleaseDefuzzifier(defuzzifier);
  ReleaseReference(registered.table, 0);
}

// Each stage makes one allocation fail and expects its own message, a closed file and a
// defuzzifier that can still be released.
TEST(Defuzzifier, ReportsEveryAllocationFailure) {
  struct Row { int stage; std::string message; };  // stage 0: terms, 1: attributes
  const Row rows[] = {{0, "[Crispex] : Incorrect memory allocation in InitPartition\n"},
                      {1, "[Crispex] : Incorrect memory allocation in InitAttributes\n"}};
  for (const Row& row : rows) {
    RecordingReporter errors{"Crispex"};
    RegisteredNames registered(LowMediumHigh);
    Defuzzifier defuzzifier = OpenedDefuzzifier(OpenText(ThreeShapes));
    ASSERT_TRUE(ReadDefuzzHeader(defuzzifier, 5, errors.reporter));
    // Armed only after the header has been read, so that the failing allocation is the one for the
    // terms. The other stage arms it after the terms have been read, to hit the attributes
    // instead.
    if (row.stage == 0) FailAllocationAfter(0);
    bool read = ReadDefuzzTerms(defuzzifier, registered.table, 0, errors.reporter);
    if (row.stage == 1) {
      ASSERT_TRUE(read);
      FailAllocationAfter(0);
      EXPECT_FALSE(InitAttributes(defuzzifier, 101, errors.reporter));
    } else {
      EXPECT_FALSE(read);
    }
    // Switches the failure off before the next row or test allocates.
    FailAllocationAfter(-1);
    EXPECT_EQ(errors.last(), row.message);
    EXPECT_EQ(defuzzifier.file, nullptr);
    ReleaseDefuzzifier(defuzzifier);
  }
}

// The count 0 agrees with the empty list of names, so this is not the mismatch refused elsewhere.
// Without any term there would be no range to compute.
TEST(InitAttributes, RefusesAFileWithoutSymbols) {
  LoadedDefuzzifier loaded("0\n", {}, KernelCentres);
  EXPECT_FALSE(loaded.ready);
  EXPECT_EQ(loaded.errors.last(), "[Crispex] : The defuzzification file should hold at least one symbol\n");
}

}  // namespace
