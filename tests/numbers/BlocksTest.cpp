// Rankora, Tallyx, Apexel and Blendex through the host: sizes, outputs step by step, and
// every message they give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using Row = std::vector<double>;

/* The numbers of each CSV row after the header, without the step and time columns. */
std::vector<Row> outputRows(const HostResult& result) {
  std::vector<Row> rows;
  auto cells = ParseCsv(result.out);
  // Starting at 1 makes an output without rows and one with a header alone both give an empty
  // list, which the tests of runs that stop early depend on.
  for (size_t i = 1; i < cells.size(); ++i) {
    Row row;
    // The recorded blocks stand side by side in one row, so their values follow each other here in
    // the order of `record`. A cell that is no number makes stod throw, which fails the test.
    for (size_t j = 2; j < cells[i].size(); ++j) row.push_back(std::stod(cells[i][j]));
    rows.push_back(row);
  }
  return rows;
}

/* Runs `blocks` (JSON objects) with `lines`, recording `record`, for `steps` steps. */
HostResult runBlocks(const std::string& blocks, const std::string& lines, const std::string& record,
                     int steps = 1) {
  // `blocks`, `lines` and `record` are pasted inside their brackets as they are, so callers pass
  // comma-separated elements without the outer brackets, and an empty string gives an empty list.
  TempDir dir;
  return RunModel(dir, "{\"steps\": " + std::to_string(steps) + ", \"blocks\": [" + blocks +
                           "], \"lines\": [" + lines + "], \"record\": [" + record + "]}");
}

// `name` and `block` are put in quotes without escaping, while `parameters` must be a complete
// JSON list, with its brackets and the quotes of its strings.
std::string sfunction(const std::string& name, const std::string& block, const std::string& parameters) {
  return R"({"name": ")" + name + R"(", "sfunction": ")" + block + R"(", "parameters": )" + parameters + "}";
}

/* The sizes of one block as its own root, and its message when it reports one. */
HostResult sizes(const std::string& block, const std::string& parameters) {
  return RunHost({"sizes", block, parameters});
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- Tallyx ----

TEST(Tallyx, SumsItsInputsWithTheirSigns) {
  // A minus subtracts the input's corners in reverse order, which keeps the result ascending. For
  // `+-`, [1, 2, 3, 4] less [0, 1, 1, 2] is 1-2, 2-1, 3-1, 4-0, giving -1, 1, 2, 4. A lone minus
  // turns [1, 2, 3, 4] into -4, -3, -2, -1.
  struct Case { std::string signs; std::vector<std::string> inputs; Row sum; };
  const Case cases[] = {
      {"+", {"[1, 2, 3, 4]"}, {1, 2, 3, 4}},
      {"+-", {"[1, 2, 3, 4]", "[0, 1, 1, 2]"}, {-1, 1, 2, 4}},
      {"-", {"[1, 2, 3, 4]"}, {-4, -3, -2, -1}},
      {"+ - +", {"[1, 2, 3, 4]", "[1, 2, 3, 4]", "[5, 5, 5, 5]"}, {2, 4, 6, 8}},
      {"+ +", {"[1, 2, 3, 4]", "[-1, 0, 0, 1]"}, {0, 2, 3, 5}},
  };
  for (const Case& c : cases) {
    std::string blocks = sfunction("t", "Tallyx", "[\"" + c.signs + "\"]"), lines;
    for (size_t k = 0; k < c.inputs.size(); ++k) {
      std::string name = "x" + std::to_string(k);
      blocks += R"(, {"name": ")" + name + R"(", "constant": )" + c.inputs[k] + "}";
      // Ports count from 1 while `k` counts from 0, so the first input goes to `t:1`.
      lines += std::string(k ? ", " : "") + "[\"" + name + "\", \"t:" + std::to_string(k + 1) + "\"]";
    }
    HostResult result = runBlocks(blocks, lines, "\"t\"");
    ASSERT_EQ(result.exitCode, 0) << c.signs << ": " << result.err;
    EXPECT_EQ(outputRows(result), std::vector<Row>{c.sum}) << c.signs;
  }
}

// Spaces in the list count neither as inputs nor as stored signs: `+ - +` has five characters but
// three inputs and an `iwork` of 3.
TEST(Tallyx, DeclaresOneInputOfFourAndOneSignPerSign) {
  HostResult three = sizes("Tallyx", R"(["+ - +"])");
  EXPECT_EQ(three.exitCode, 0) << three.err;
  // The closing bracket is part of the searched text, so a fourth input would fail the match.
  EXPECT_TRUE(contains(three.out, R"("inputs":[{"directFeedThrough":1,"width":4},{"directFeedThrough":1,"width":4},{"directFeedThrough":1,"width":4}])")) << three.out;
  EXPECT_TRUE(contains(three.out, R"("iwork":3,)")) << three.out;
  EXPECT_TRUE(contains(three.out, R"("outputs":[{"width":4}])")) << three.out;
  HostResult longest = sizes("Tallyx", "[\"" + std::string(79, '-') + "\"]");
  EXPECT_EQ(longest.exitCode, 0) << longest.err;
  EXPECT_TRUE(contains(longest.out, R"("iwork":79,)")) << "79 characters fit the sign list";
}

// The length is checked before the content, and spaces count towards it: 78 spaces and `+*` make
// 80 characters, so the limit is reported and not the `*`. A tab, written `\t` in the JSON, is not
// skipped as a space is.
TEST(Tallyx, ReportsEachFaultOfItsSignList) {
  struct Case { std::string parameters; std::string message; };
  const Case cases[] = {
      {R"([""])", "[Tallyx] : Block must have at least one input\n"},
      {R"(["   "])", "[Tallyx] : Block must have at least one input\n"},
      {R"(["+*"])", "[Tallyx] : Parameter must contain only + or - signs\n"},
      {R"(["+,-"])", "[Tallyx] : Parameter must contain only + or - signs\n"},
      {R"(["+\t-"])", "[Tallyx] : Parameter must contain only + or - signs\n"},
      {R"([2])", "[Tallyx] : Parameter must be a string\n"},
      {"[\"" + std::string(80, '+') + "\"]", "[Tallyx] : The sign list is limited to 79 characters\n"},
      {"[\"" + std::string(78, ' ') + "+*\"]", "[Tallyx] : The sign list is limited to 79 characters\n"},
  };
  for (const Case& c : cases) {
    HostResult result = sizes("Tallyx", c.parameters);
    EXPECT_EQ(result.exitCode, 1) << c.parameters;
    EXPECT_EQ(result.err, c.message) << c.parameters;
    EXPECT_TRUE(contains(result.out, R"("inputs":null)")) << "sizing ends at the message: " << result.out;
  }
}

// ---- Apexel ----

TEST(Apexel, WidensTheInputByItsFixedSpreadsAtEveryStep) {
  // A first parameter of 1 adds the other two to the input to get the outer corners, and both
  // inner corners are the input itself. An input of 3 with -0.5 and 2 gives 2.5, 3, 3, 5. No past
  // inputs are needed, hence an `rwork` of 0.
  HostResult result = runBlocks(R"({"name": "x", "source": [3, -1]}, )" + sfunction("a", "Apexel", "[1, -0.5, 2]"),
                                R"(["x", "a"])", "\"a\"", 2);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(outputRows(result), (std::vector<Row>{{2.5, 3, 3, 5}, {-1.5, -1, -1, 1}}));
  HostResult fixed = sizes("Apexel", "[1, -0.5, 2]");
  EXPECT_TRUE(contains(fixed.out, R"("iwork":1,)")) << fixed.out;
  EXPECT_TRUE(contains(fixed.out, R"("rwork":0,)")) << fixed.out;
}

TEST(Apexel, SpreadsTheWindowsMeanByItsStandardError) {
  // 5.7 is cut to a window of 5. The spreads 0.3 and -0.3 have signs that a first parameter of 1
  // would refuse; here they are accepted and leave the output unchanged.
  HostResult result = runBlocks(R"({"name": "x", "source": [1, 2, 3, 4, 5, 6, 7]}, )" +
                                    sfunction("a", "Apexel", "[5.7, 0.3, -0.3]"),
                                R"(["x", "a"])", "\"a\"", 7);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // In the first two steps this is the newest input, so step 1 has 2 and not 1.5. From step 2 on
  // it is the mean of the inputs held, at most five: step 5 averages 2 to 6 and gives 4.
  const double means[] = {1, 2, 2, 2.5, 3, 4, 5};
  // The sample variance over the count, under a root. Inputs 1 to 4 have a variance of 5/3, and a
  // quarter of that is 5/12. Five consecutive integers have 2.5, and a fifth of that is 0.5, so
  // the error stays the same once the window is full.
  const double errors[] = {0, 0, 1 / std::sqrt(3.0), std::sqrt(5.0 / 12), std::sqrt(0.5), std::sqrt(0.5), std::sqrt(0.5)};
  std::vector<Row> rows = outputRows(result);
  // This must stop the test when the count differs, because the loop below indexes `means` and
  // `errors`, which hold seven values each.
  ASSERT_EQ(rows.size(), 7u);
  for (size_t step = 0; step < rows.size(); ++step) {
    double m = means[step];
    // The first two steps have outer corners of 0. After them the outer corners lie 3.2 standard
    // errors from the mean: at step 4, about 3 - 2.263 and 3 + 2.263.
    Row expected = step < 2 ? Row{0, m, m, 0} : Row{m - 3.2 * errors[step], m, m, m + 3.2 * errors[step]};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(rows[step][i], expected[i], 1e-12) << "step " << step << " [" << i << "]";
  }
  HostResult window = sizes("Apexel", "[5.7, 0, 0]");
  EXPECT_TRUE(contains(window.out, R"("rwork":5,)")) << "5.7 gives a window of 5: " << window.out;
}

// 0.75 and its sums over up to five inputs are exact in binary, so the mean comes back as exactly
// 0.75 and the rows can be compared without a tolerance. Six steps go one past the window of 5, so
// the oldest input is replaced once.
TEST(Apexel, ConstantInputHasNoSpreadFromTheThirdStep) {
  HostResult result = runBlocks(R"({"name": "x", "constant": 0.75}, )" + sfunction("a", "Apexel", "[5, 0, 0]"),
                                R"(["x", "a"])", "\"a\"", 6);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<Row> rows = outputRows(result);
  EXPECT_EQ(rows[0], (Row{0, 0.75, 0.75, 0}));
  EXPECT_EQ(rows[1], (Row{0, 0.75, 0.75, 0}));
  for (size_t step = 2; step < rows.size(); ++step) EXPECT_EQ(rows[step], Row(4, 0.75)) << step;
}

// The rows with two faults fix the order of the checks. `[2, "x", 0]` reports the range of the
// first parameter before the type of the second, and `[1, 0.1, -0.1]` the second before the third.
// The sign rules hold for a first parameter of 1, so `[5, 0.1, -0.1]` passes, but a string is
// refused with either form.
TEST(Apexel, ReportsTheFirstFaultOfItsParameters) {
  const std::string first = "[Apexel] : The first parameter must be equla to 1 or greater or equal than 5\n";
  struct Case { const char* parameters; std::string message; };
  const Case cases[] = {
      {"[2, 0, 0]", first}, {"[4.99, 0, 0]", first}, {"[0, 0, 0]", first}, {"[-7, 0, 0]", first},
      {"[1, 0.1, 0]", "[Apexel] : The second parameter must be negative or null\n"},
      {"[1, 0, -0.1]", "[Apexel] : The third parameter must be positive or null\n"},
      {"[1, 0.1, -0.1]", "[Apexel] : The second parameter must be negative or null\n"},
      {R"(["1", 0, 0])", "[Apexel] : Parameter must be a number\n"},
      {R"([2, "x", 0])", first},
      {R"([1, "x", 0])", "[Apexel] : Parameter must be a number\n"},
      {R"([5, 0, "x"])", "[Apexel] : Parameter must be a number\n"},
      {"[5, 0.1, -0.1]", ""},
      {"[1, 0, 0]", ""},
  };
  for (const Case& c : cases) {
    HostResult result = sizes("Apexel", c.parameters);
    // An empty message marks parameters that are accepted, with exit code 0 and nothing on the
    // error output.
    EXPECT_EQ(result.exitCode, c.message.empty() ? 0 : 1) << c.parameters;
    EXPECT_EQ(result.err, c.message) << c.parameters;
  }
}

// ---- Rankora ----

TEST(Rankora, ComparesTwoNumbersByEachMethod) {
  // `outputs` is indexed by method, 0 to 5, and Row(4, x) is four copies of x. Method 0 subtracts
  // with the corners reversed: [0, 1, 2, 3] and [2, 3, 4, 5] give 0-5, 1-4, 2-3, 3-2. Method 3
  // subtracts corner by corner and puts the results in ascending order: [2, 3, 5, 6] less [0, 2,
  // 4, 5] is 2, 1, 1, 1, written 1, 1, 1, 2.
  struct Case { const char* a; const char* b; std::vector<Row> outputs; };
  const Case cases[] = {
      {"[0, 1, 2, 3]", "[2, 3, 4, 5]",
       {{-5, -3, -1, 1}, Row(4, -0.5), Row(4, -1), Row(4, -2), Row(4, 0.5), Row(4, 0)}},
      {"[0, 1, 2, 3]", "[0, 1, 2, 3]",
       {{-3, -1, 1, 3}, Row(4, 0), Row(4, 0.5), Row(4, 0), Row(4, 1), Row(4, 0.5)}},
      {"[2, 3, 5, 6]", "[0, 2, 4, 5]",
       {{-3, -1, 3, 6}, Row(4, 0), Row(4, 1), {1, 1, 1, 2}, Row(4, 1), Row(4, 0)}},
      {"[0, 1, 2, 3]", "[5, 6, 7, 8]",
       {{-8, -6, -4, -2}, Row(4, -1), Row(4, -1), Row(4, -5), Row(4, 0), Row(4, 0)}},
  };
  for (const Case& c : cases) {
    std::string blocks = std::string(R"({"name": "a", "constant": )") + c.a + R"(}, {"name": "b", "constant": )" + c.b + "}";
    std::string lines, record;
    // One run holds a block for each method, all fed by the same `a` and `b`. They are recorded in
    // method order, so the single output row has 24 values.
    for (int method = 0; method < 6; ++method) {
      std::string name = "m" + std::to_string(method);
      /* 5.9 truncates to 5 */
      blocks += ", " + sfunction(name, "Rankora", method == 5 ? "[5.9]" : "[" + std::to_string(method) + "]");
      lines += std::string(method ? ", " : "") + "[\"a\", \"" + name + ":1\"], [\"b\", \"" + name + ":2\"]";
      record += std::string(method ? ", " : "") + "\"" + name + "\"";
    }
    HostResult result = runBlocks(blocks, lines, record);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Joins the six expected outputs in the order in which `record` names the blocks; changing one
    // order without the other would compare the wrong methods.
    Row expected;
    for (const Row& output : c.outputs) expected.insert(expected.end(), output.begin(), output.end());
    EXPECT_EQ(outputRows(result), std::vector<Row>{expected}) << c.a << " against " << c.b;
  }
  HostResult declared = sizes("Rankora", "[3]");
  EXPECT_TRUE(contains(declared.out, R"("inputs":[{"directFeedThrough":1,"width":4},{"directFeedThrough":1,"width":4}])")) << declared.out;
  EXPECT_TRUE(contains(declared.out, R"("iwork":1,)")) << declared.out;
}

TEST(Rankora, StopsAtTheFirstStepOnAnUnknownMethod) {
  for (const char* method : {"[6]", "[-1]", "[100]"}) {
    // Three steps are asked for, so that a run that went on after the message would show more than
    // one row.
    HostResult result = runBlocks(R"({"name": "a", "constant": [0, 1, 2, 3]}, )" + sfunction("r", "Rankora", method),
                                  R"(["a", "r:1"], ["a", "r:2"])", "\"r\"", 3);
    EXPECT_EQ(result.exitCode, 1) << method;
    EXPECT_EQ(result.err, "[Rankora] : Unknown comparison method\n") << method;
    EXPECT_LE(outputRows(result).size(), 1u) << "the run ends after the first step";
  }
  // The type of the parameter is already checked at sizing, so this message needs no run.
  HostResult text = sizes("Rankora", R"(["1"])");
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.err, "[Rankora] : Parameter must be a number\n");
}

// ---- Blendex ----

TEST(Blendex, DeclaresAtLeastTwoInputsAndItsOperatorText) {
  // The count is cut to an integer and then raised to at least 2: 1.9 becomes 1 and then 2, while
  // 3.7 becomes 3.
  struct Case { const char* count; int inputs; };
  const Case cases[] = {{"0", 2}, {"1", 2}, {"1.9", 2}, {"-5", 2}, {"3.7", 3}};
  for (const Case& c : cases) {
    // The raw string needs the `~` delimiter because `min(u)"` holds the two characters that would
    // otherwise end it.
    HostResult result = sizes("Blendex", std::string("[") + c.count + R"~(, "min(u)"])~");
    EXPECT_EQ(result.exitCode, 0) << c.count << ": " << result.err;
    std::string inputs;
    // Builds the complete list with its commas, so that the search between the brackets also fixes
    // how many inputs are declared.
    for (int k = 0; k < c.inputs; ++k) inputs += std::string(k ? "," : "") + R"({"directFeedThrough":1,"width":1})";
    EXPECT_TRUE(contains(result.out, R"("inputs":[)" + inputs + "]")) << c.count << ": " << result.out;
    EXPECT_TRUE(contains(result.out, R"("pwork":1,)")) << result.out;
  }
  HostResult number = sizes("Blendex", R"~(["2", "min(u)"])~");
  EXPECT_EQ(number.err, "[Blendex] : Parameter must be a number\n");
  HostResult text = sizes("Blendex", R"([2, 3])");
  EXPECT_EQ(text.err, "[Blendex] : Parameter must be a string\n");
}

/* Runs one Blendex block of `count` inputs fed by constants, with the operator `text`. */
HostResult runBlendex(const std::vector<double>& inputs, const std::string& text, int steps = 1) {
  // The count given to the block is the number of values. It must be at least 2, because the block
  // declares two inputs even for a smaller count and one would be left without a line. `text` goes
  // into the JSON unescaped.
  std::string blocks = sfunction("o", "Blendex", "[" + std::to_string(inputs.size()) + ", \"" + text + "\"]"), lines;
  for (size_t k = 0; k < inputs.size(); ++k) {
    std::string name = "x" + std::to_string(k);
    // std::to_string writes six decimals, so 0.75 passes whole while finer values are rounded:
    // 1e-7 goes in as 0.000000.
    blocks += R"(, {"name": ")" + name + R"(", "constant": )" + std::to_string(inputs[k]) + "}";
    lines += std::string(k ? ", " : "") + "[\"" + name + "\", \"o:" + std::to_string(k + 1) + "\"]";
  }
  return runBlocks(blocks, lines, "\"o\"", steps);
}

TEST(Blendex, OutputsWhatComputeFunctionGivesForTheOperatorAtEveryStep) {
  // The operator sees the inputs as the vector `u`, indexed from 1. With 0.5 and 0.75,
  // `1-(1-u(1))*(1-u(2))` is 1 - 0.5 * 0.25, which is 0.875. A bare function name works too:
  // `sqrt` gives 0.5, the root of the first input, 0.25.
  struct Case { std::vector<double> inputs; const char* text; double output; };
  const Case cases[] = {
      {{0.2, 0.7, 0.5}, "min(u)", 0.2},
      {{0.5, 0.75}, "1-(1-u(1))*(1-u(2))", 0.875},
      {{0.2, 0.7}, "max(u(1),u(2))", 0.7},
      {{0.25, 1}, "sqrt", 0.5},
      {{-0.25, 1e-7}, "u(1)", -0.25},
      {{-0.25, 1e-7}, "u(2)", 0.0}, /* written with six decimals: 0.000000 */
  };
  for (const Case& c : cases) {
    HostResult result = runBlendex(c.inputs, c.text, 2);
    ASSERT_EQ(result.exitCode, 0) << c.text << ": " << result.err;
    // Both steps must give the same value, so the evaluation may leave nothing behind that changes
    // the next one.
    EXPECT_EQ(outputRows(result), (std::vector<Row>{{c.output}, {c.output}})) << c.text;
  }
}

TEST(Blendex, StopsAtStartOnAnEmptyOperatorText) {
  TempDir dir;
  // One constant feeds both ports, so each declared input has a line and the empty text is the one
  // thing to report.
  HostResult result = RunModel(dir, R"({"steps": 2, "blocks": [{"name": "x", "constant": 0.5},
      {"name": "o", "sfunction": "Blendex", "parameters": [2, ""]}],
    "lines": [["x", "o:1"], ["x", "o:2"]], "record": ["o"]})");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "[Blendex] : The string must not be null\n");
  EXPECT_TRUE(outputRows(result).empty()) << "no step runs";
}

TEST(Blendex, ReportsAFailedCopyOfItsOperatorText) {
  TempDir dir;
  std::string model = dir.write("model.json", R"~({"steps": 1, "blocks": [{"name": "x", "constant": 0.5},
      {"name": "o", "sfunction": "Blendex", "parameters": [2, "min(u)"]}],
    "lines": [["x", "o:1"], ["x", "o:2"]], "record": ["o"]})~");
  // The option has to come before the `run` command, so the model is written by hand and passed to
  // RunHost.
  HostResult result = RunHost({"--fail-allocation", "Blendex:0", "run", model});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "[Blendex] : Incorrect memory allocation in Initialisation\n");
  EXPECT_TRUE(outputRows(result).empty());
}

TEST(Blendex, ReportsAnOperatorThatComputeFunctionCannotEvaluate) {
  // Columns count from 1. `min(u` has five characters, so its missing end is at column 6, and in
  // `2^3^-2^2` column 7 is the third `^`. The index 3 is too large because the block has two
  // inputs.
  struct Case { const char* text; const char* why; };
  const Case cases[] = {
      {"min(u", "column 6: the text ends where `,` or `)` should follow"},
      {"frobnicate(u)", "column 1: `frobnicate` is not a function, constant or variable of the subset"},
      {"u(3)", "column 1: the index 3 exceeds the 2 elements of u"},
      {"2^3^-2^2", "column 7: `^` after a power with a signed exponent (a^-b^c): MATLAB and Octave order it differently, "
                   "write the parentheses"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    HostResult result = RunModel(dir, std::string(R"({"steps": 3, "blocks": [{"name": "x", "constant": 0.5},
        {"name": "o", "sfunction": "Blendex", "parameters": [2, ")") + c.text + R"("]}],
      "lines": [["x", "o:1"], ["x", "o:2"]], "record": ["o"]})");
    EXPECT_EQ(result.exitCode, 1) << c.text;
    // Two lines are expected in this order: the evaluator's, with the column and the reason, then
    // the block's own, which names the operator.
    EXPECT_EQ(result.err, std::string("trapeze: ComputeFunction: \"") + c.text + "\": " + c.why + "\n" +
                              "[Blendex] : ComputeFunction failed for the operator \"" + c.text + "\"\n");
    EXPECT_LE(outputRows(result).size(), 1u) << "the run ends after the first step";
  }
}

TEST(Blendex, ReportsAnEmptyResultAsNoNumber) {
  TempDir dir;
  // Both inputs are 0.5, so `u > 1` selects no element and the result is empty. The evaluation
  // itself succeeds, so the block's message stands alone, without a line from ComputeFunction
  // before it.
  HostResult result = RunModel(dir, R"~({"steps": 2, "blocks": [{"name": "x", "constant": 0.5},
      {"name": "o", "sfunction": "Blendex", "parameters": [2, "u(u > 1)"]}],
    "lines": [["x", "o:1"], ["x", "o:2"]], "record": ["o"]})~");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "[Blendex] : ComputeFunction did not return a number for the operator \"u(u > 1)\"\n");
}

TEST(Blendex, ReportsTheLimitAnInputDoesNotFit) {
  const char* const textFull = "[Blendex] : The inputs do not fit the 999 characters of the assignment text\n";
  struct Case { int count; const char* value; const char* message; };
  // Written out with six decimals, 1e100 has 101 digits, a point and six more, 108 characters
  // against the 99 allowed. 0.5 takes eight as 0.500000, so 111 inputs take 888. With one
  // character between neighbours that makes 998, which leaves too little of the 999 for the rest
  // of the assignment.
  const Case cases[] = {
      {2, "1e100", "[Blendex] : Input 1 does not fit the 99 characters of one formatted number\n"},
      {111, "0.5", textFull},
      {200, "0.5", textFull},
  };
  for (const Case& c : cases) {
    std::string lines;
    // The same constant is wired to each port, from 1 to `count`, so one value decides the length
    // of all the inputs.
    for (int k = 1; k <= c.count; ++k) lines += std::string(k > 1 ? ", " : "") + "[\"x\", \"o:" + std::to_string(k) + "\"]";
    // `value` is text and goes into the model as written, so 1e100 keeps its short form there.
    HostResult result = runBlocks(R"({"name": "x", "constant": )" + std::string(c.value) + "}, " +
                                      sfunction("o", "Blendex", "[" + std::to_string(c.count) + R"~(, "min(u)"])~"),
                                  lines, "\"o\"", 2);
    EXPECT_EQ(result.exitCode, 1) << c.count;
    // Two steps are asked for and the message is expected once, so the run must end at the first
    // step that reports it.
    EXPECT_EQ(result.err, c.message) << c.count << " of " << c.value;
  }
}

} // namespace
