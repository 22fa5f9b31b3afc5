// Fuzzy numbers without any platform: comparison, signed sums, triangles from a crisp
// signal, and the assignment text that hands values to MATLAB.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FuzzyNumbers.h"
#include "TestSupport.h"

namespace {

using Number = std::vector<double>;

Number numberOf(const double* values) { return Number(values, values + TrapezoidWidth); }

/* A pair of numbers with their degrees, kernel sign, fuzzy difference and signed distance. */
struct ComparedPair { Number a, b; double possibility, necessity, sign; Number difference, distance; };

// A number is lower end, kernel from and to, upper end. In the third pair the falling edge (4-x)/2
// of A meets the rising edge (x-1)/2 of B at 2.5, height 0.75, and the difference subtracts
// crosswise: 0-5, 2-3, 2-3, 4-1. In the fifth the kernels lie 1 apart and the supports 2, which
// shows in the last value of the distance.
const ComparedPair ComparedPairs[] = {
    {{0, 1, 2, 3}, {2, 3, 4, 5}, 0.5, 0, -1, {-5, -3, -1, 1}, {-2, -2, -2, -2}},
    {{0, 1, 2, 3}, {0, 1, 2, 3}, 1, 0.5, 1, {-3, -1, 1, 3}, {0, 0, 0, 0}},
    {{0, 2, 2, 4}, {1, 3, 3, 5}, 0.75, 0.25, -1, {-5, -1, -1, 3}, {-1, -1, -1, -1}},
    {{0, 1, 10, 11}, {4, 5, 6, 7}, 1, 1, 1, {-7, -5, 5, 7}, {4, 4, 4, 4}},
    {{2, 3, 5, 6}, {0, 2, 4, 5}, 1, 0, 1, {-3, -1, 3, 6}, {1, 1, 1, 2}},
    {{1, 2, 3, 4}, {2.5, 2.5, 2.5, 2.5}, 1, 1, 1, {-1.5, -0.5, 0.5, 1.5}, {0.5, 0.5, 0.5, 1.5}},
    {{2, 2, 2, 2}, {1, 2, 3, 4}, 1, 0, -1, {-2, -1, 0, 1}, {-2, -1, -1, -1}},
    {{0, 1, 2, 3}, {5, 6, 7, 8}, 0, 0, -1, {-8, -6, -4, -2}, {-5, -5, -5, -5}},
};

std::string pairName(const ComparedPair& pair) {
  std::string name = "A=(";
  for (double v : pair.a) name += std::to_string(v) + " ";
  name += ") B=(";
  for (double v : pair.b) name += std::to_string(v) + " ";
  return name + ")";
}

// The possibility is checked in both orders, the necessity and the sign only in the given one,
// because they depend on which number comes first. The expected values are exact in binary, so no
// tolerance is needed.
TEST(CompareFuzzyNumbers, GivesTheDegreesSignAndDistancesOfEachPair) {
  for (const ComparedPair& pair : ComparedPairs) {
    const double* a = pair.a.data();
    const double* b = pair.b.data();
    EXPECT_EQ(PossibilityDegree(a, b), pair.possibility) << pairName(pair);
    EXPECT_EQ(PossibilityDegree(b, a), pair.possibility) << "symmetric: " << pairName(pair);
    EXPECT_EQ(NecessityDegree(a, b), pair.necessity) << pairName(pair);
    EXPECT_EQ(KernelSign(a, b), pair.sign) << pairName(pair);
    double y[TrapezoidWidth];
    FuzzyDifference(a, b, y);
    EXPECT_EQ(numberOf(y), pair.difference) << pairName(pair);
    SignedDistance(a, b, y);
    EXPECT_EQ(numberOf(y), pair.distance) << pairName(pair);
  }
}

TEST(CompareFuzzyNumbers, SelectsEachMethodByItsCode) {
  for (const ComparedPair& pair : ComparedPairs) {
    // Listed in the order of the codes 0 to 5. A single degree fills all four values: for the
    // first pair, code 1 gives -1 * (1 - 0.5) = -0.5 four times. Where a negative sign meets a
    // full degree the product is -0, which compares equal to 0.
    const Number outputs[6] = {
        pair.difference, Number(4, pair.sign * (1 - pair.possibility)),
        Number(4, pair.sign * (1 - pair.necessity)), pair.distance,
        Number(4, pair.possibility), Number(4, pair.necessity),
    };
    for (int code = 0; code < 6; ++code) {
      ComparisonMethod method = SelectComparison(code);
      ASSERT_NE(method, nullptr) << code;
      double y[TrapezoidWidth];
      method(pair.a.data(), pair.b.data(), y);
      EXPECT_EQ(numberOf(y), outputs[code]) << "method " << code << " " << pairName(pair);
    }
  }
  // Codes on both sides of the range give a null pointer, so a caller has to test it before
  // calling the method.
  for (int code : {-1, 6, 100}) EXPECT_EQ(SelectComparison(code), nullptr) << code;
}

// A NaN in either kernel gives -1 in both orders, so swapping the numbers does not always reverse
// the sign.
TEST(KernelSign, ComparesTheKernelMidpointsNaNGivingMinusOne) {
  const double a[] = {0, 1, NAN, 3}, b[] = {0, 1, 2, 3};
  EXPECT_EQ(KernelSign(a, b), -1.0);
  EXPECT_EQ(KernelSign(b, a), -1.0);
  // Both kernel midpoints are 2, from (0+4)/2 and (1+3)/2; the outer ends play no part.
  const double left[] = {-9, 0, 4, 9}, right[] = {1, 1, 3, 3};
  EXPECT_EQ(KernelSign(left, right), 1.0) << "equal midpoints count as not left";
}

// The larger of |l1-l2| and |h1-h2| counts: for [0, 1] and [2, 4] these are 2 and 3. The last row
// has an interval with its ends out of order and is measured the same way, 6 against 2.
TEST(IntervalDistance, TakesTheLargerEndDistance) {
  struct Row { double l1, h1, l2, h2, distance; };
  const Row rows[] = {
      {0, 1, 2, 4, 3}, {2, 4, 0, 1, 3}, {0, 10, 5, 6, 5}, {1, 1, 1, 1, 0}, {-3, -1, 3, 1, 6},
  };
  for (const Row& row : rows)
    EXPECT_EQ(IntervalDistance(row.l1, row.h1, row.l2, row.h2), row.distance)
        << row.l1 << " " << row.h1 << " " << row.l2 << " " << row.h2;
}

TEST(ScanSigns, CountsSignsAndSkipsBlanks) {
  struct Row { std::string text; std::vector<int> signs; };
  const Row rows[] = {
      {"+", {1}}, {"-", {-1}}, {"+-", {1, -1}}, {"+ - +", {1, -1, 1}}, {"+ +", {1, 1}},
      {"  -  ", {-1}}, {std::string(79, '+'), std::vector<int>(79, 1)},
  };
  for (const Row& row : rows) {
    RecordingReporter errors("Tallyx");
    int signs[SignListCapacity] = {};
    int count = -1;
    EXPECT_TRUE(ScanSigns(row.text.c_str(), row.text.size(), signs, SignListCapacity, &count, errors.reporter)) << row.text;
    // Reads `count` elements of the buffer, so the longest list above, 79 signs, must fit in
    // `SignListCapacity`.
    EXPECT_EQ(std::vector<int>(signs, signs + count), row.signs) << row.text;
    EXPECT_TRUE(errors.messages.empty()) << row.text;
  }
}

// Tabs and line ends are not blanks here. The row with a zero byte shows that the scan goes by the
// length passed, not by a terminator.
TEST(ScanSigns, RefusesOtherCharactersAndEmptyLists) {
  struct Row { std::string text; const char* message; };
  const Row rows[] = {
      {"", "[Tallyx] : Block must have at least one input\n"},
      {"   ", "[Tallyx] : Block must have at least one input\n"},
      {"+*", "[Tallyx] : Parameter must contain only + or - signs\n"},
      {"+,-", "[Tallyx] : Parameter must contain only + or - signs\n"},
      {"+\t-", "[Tallyx] : Parameter must contain only + or - signs\n"},
      {"+\n", "[Tallyx] : Parameter must contain only + or - signs\n"},
      {std::string("+\0-", 3), "[Tallyx] : Parameter must contain only + or - signs\n"},
  };
  for (const Row& row : rows) {
    RecordingReporter errors("Tallyx");
    int count = -1;
    // With capacity 0 nothing may be stored, so the null buffer stays untouched even where the
    // text starts with a valid sign.
    EXPECT_FALSE(ScanSigns(row.text.c_str(), row.text.size(), nullptr, 0, &count, errors.reporter));
    EXPECT_EQ(errors.messages, std::vector<std::string>{row.message}) << row.text;
  }
}

// Counting goes on past the capacity, 5 signs against 2 stored, and the last 7 must survive. A
// caller therefore has to compare the count with its capacity before reading that many signs.
TEST(ScanSigns, StoresNoMoreThanItsCapacity) {
  RecordingReporter errors("Tallyx");
  int signs[3] = {7, 7, 7};
  int count = 0;
  EXPECT_TRUE(ScanSigns("-+-+-", 5, signs, 2, &count, errors.reporter));
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::vector<int>(signs, signs + 3), (std::vector<int>{-1, 1, 7}));
}

// Subtracting pairs each end with the other number's opposite end: {1, 2, 3, 4} less {0, 1, 1, 2}
// is 1-2, 2-1, 3-1, 4-0. That keeps the result of ordered numbers ordered.
TEST(AccumulateSigned, AddsOrSubtractsWithTheEndsReversed) {
  struct Row { std::vector<int> signs; std::vector<Number> inputs; Number sum; };
  const Row rows[] = {
      {{1}, {{1, 2, 3, 4}}, {1, 2, 3, 4}},
      {{1, -1}, {{1, 2, 3, 4}, {0, 1, 1, 2}}, {-1, 1, 2, 4}},
      {{-1}, {{1, 2, 3, 4}}, {-4, -3, -2, -1}},
      {{1, -1, 1}, {{1, 2, 3, 4}, {1, 2, 3, 4}, {5, 5, 5, 5}}, {2, 4, 6, 8}},
      {{1, 1}, {{1, 2, 3, 4}, {-1, 0, 0, 1}}, {0, 2, 3, 5}},
      {{1}, {{4, 3, 2, 1}}, {4, 3, 2, 1}}, /* not ordered: summed as it comes */
  };
  for (const Row& row : rows) {
    double sum[TrapezoidWidth] = {0, 0, 0, 0};
    for (size_t k = 0; k < row.signs.size(); ++k) AccumulateSigned(sum, row.signs[k], row.inputs[k].data());
    EXPECT_EQ(numberOf(sum), row.sum);
  }
}

// The spreads are signed offsets and both are added: 3 + (-0.5) = 2.5 and 3 + 2 = 5. The lower one
// has to be negative or zero to widen the number.
TEST(SpreadNumber, WidensTheInputByBothSpreads) {
  double number[TrapezoidWidth];
  SpreadNumber(3, -0.5, 2, number);
  EXPECT_EQ(numberOf(number), (Number{2.5, 3, 3, 5}));
  SpreadNumber(-1, 0, 0, number);
  EXPECT_EQ(numberOf(number), (Number{-1, -1, -1, -1}));
}

/* The outputs of a window of `length` fed `inputs` at successive steps. */
std::vector<Number> slide(int length, const std::vector<double>& inputs) {
  // The window and the count belong to the caller and carry the state from one step to the next.
  std::vector<double> window(length, 0.0);
  int count = 0;
  std::vector<Number> outputs;
  for (double u : inputs) {
    double number[TrapezoidWidth];
    SlideWindow(u, window.data(), length, &count, number);
    outputs.push_back(numberOf(number));
    EXPECT_LE(count, length);
  }
  return outputs;
}

// The error is the square root of the summed squared deviations over n(n-1). At the third step,
// {1, 2, 3}, that is 2/(3*2), so 1/sqrt(3), and the ends are about 0.15 and 3.85. From the fifth
// step on the window holds five consecutive integers, so the error stays at sqrt(10/20).
TEST(SlideWindow, SpreadsTheMeanOfTheLastSamplesByTheirStandardError) {
  struct Row { double mean, error; };
  const Row rows[] = {
      {1, NAN}, {2, NAN}, {2, 1 / std::sqrt(3.0)}, {2.5, std::sqrt(5.0 / 12)},
      {3, std::sqrt(10.0 / 20)}, {4, std::sqrt(10.0 / 20)}, {5, std::sqrt(10.0 / 20)},
  };
  std::vector<Number> outputs = slide(5, {1, 2, 3, 4, 5, 6, 7});
  ASSERT_EQ(outputs.size(), 7u);
  for (size_t step = 0; step < outputs.size(); ++step) {
    const Row& row = rows[step];
    const Number& y = outputs[step];
    EXPECT_EQ(y[1], row.mean) << "step " << step;
    EXPECT_EQ(y[2], row.mean) << "step " << step;
    // NaN in the table marks a step without a spread; it is not an expected output.
    if (std::isnan(row.error)) {
      EXPECT_EQ(y[0], 0.0) << "the first two steps keep the ends at 0";
      EXPECT_EQ(y[3], 0.0);
      continue;
    }
    EXPECT_NEAR(y[0], row.mean - 3.2 * row.error, 1e-12) << "step " << step;
    EXPECT_NEAR(y[3], row.mean + 3.2 * row.error, 1e-12) << "step " << step;
  }
}

// In the first two steps the upper end is 0, below the kernel at 0.75, so those outputs are not
// ordered.
TEST(SlideWindow, ConstantInputHasNoSpreadFromTheThirdStep) {
  std::vector<Number> outputs = slide(5, std::vector<double>(8, 0.75));
  EXPECT_EQ(outputs[0], (Number{0, 0.75, 0.75, 0}));
  EXPECT_EQ(outputs[1], (Number{0, 0.75, 0.75, 0}));
  for (size_t step = 2; step < outputs.size(); ++step) EXPECT_EQ(outputs[step], Number(4, 0.75)) << step;
}

TEST(SlideWindow, DropsTheOldestSampleOnceFull) {
  /* after 1 and 100, six samples of 0: the window of 5 then holds only zeros */
  std::vector<Number> outputs = slide(5, {1, 100, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(outputs[5][1], 20.0) << "mean of {0, 0, 0, 0, 100}";
  // Compared exactly: nothing of the 100 may remain in the mean or the spread once it has left the
  // window.
  EXPECT_EQ(outputs[6], Number(4, 0.0));
}

// Values too small for six decimals lose all their digits, though a minus sign stays. The flag on
// the last value puts `]` in place of the blank.
TEST(AppendAssignmentValue, WritesSixDecimalsSeparatedByBlanks) {
  struct Row { std::vector<double> values; const char* text; };
  const Row rows[] = {
      {{0.25, 1}, "u=[0.250000 1.000000]"},
      {{0.2, 0.7, 0.5}, "u=[0.200000 0.700000 0.500000]"},
      {{-0.25, 1e-7}, "u=[-0.250000 0.000000]"},
      {{1e-7}, "u=[0.000000]"},
      {{123456.5, -0.0000005}, "u=[123456.500000 -0.000000]"},
  };
  for (const Row& row : rows) {
    AssignmentText assignment;
    BeginAssignment(assignment);
    for (size_t k = 0; k < row.values.size(); ++k)
      ASSERT_EQ(AppendAssignmentValue(assignment, row.values[k], k + 1 == row.values.size()), AssignmentFit::Appended);
    EXPECT_STREQ(assignment.text, row.text);
    EXPECT_EQ(assignment.length, std::string(row.text).size());
  }
}

// A value can fail on the buffer for one number or on the room left in the text; either way the
// text stays as it was.
TEST(AppendAssignmentValue, RefusesWhatDoesNotFitAndKeepsTheText) {
  AssignmentText assignment;
  BeginAssignment(assignment);
  /* 2^300 has 91 digits: with ".000000 " 99 characters and the zero fill the 100 bytes */
  EXPECT_EQ(AppendAssignmentValue(assignment, std::ldexp(1.0, 303), false), AssignmentFit::NumberTooLong) << "92 digits";
  EXPECT_STREQ(assignment.text, "u=[");
  EXPECT_EQ(AppendAssignmentValue(assignment, std::ldexp(1.0, 300), false), AssignmentFit::Appended);
  EXPECT_EQ(assignment.length, 3u + 99u);
  /* grades take 9 characters each */
  BeginAssignment(assignment);
  int appended = 0;
  while (AppendAssignmentValue(assignment, 0.5, false) == AssignmentFit::Appended) ++appended;
  EXPECT_EQ(appended, 110) << "3 + 110 * 9 = 993 characters; one more would need 1002 bytes";
  std::string before = assignment.text;
  // Closing needs as much room as going on, since `]` takes the place of the blank, so the last
  // value is refused as well.
  EXPECT_EQ(AppendAssignmentValue(assignment, 0.5, true), AssignmentFit::TextFull);
  // The minus sign makes the number that fitted above one character too long.
  EXPECT_EQ(AppendAssignmentValue(assignment, -std::ldexp(1.0, 300), true), AssignmentFit::NumberTooLong)
      << "the number buffer is hit first, whatever room the text has left";
  EXPECT_EQ(assignment.text, before);
  EXPECT_EQ(assignment.length, before.size());
}

} // namespace
