// The host's built-in blocks and sources: each kind on a small case with its exact values,
// the loops they close, their refused parameters, and the noise's documented generator.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>

#include "TestSupport.h"

namespace {

/* A model of six steps of 0.5 s: the block "b" of `kind` fed by sources of `inputs`. */
std::string modelOf(const std::string& kind, const std::vector<std::string>& inputs) {
  // Builds the model text from raw JSON pieces. The sources in1, in2 and so on come first and b
  // last, so b is blocks[inputs.size()]: blocks[0] with no input, blocks[1] with one. The error
  // messages expected below rely on that index. kind is a whole member of b, such as "gain": -2,
  // and each input is a JSON list.
  std::string blocks, lines;
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::string name = "in" + std::to_string(i + 1);
    // This comma may trail because b always follows. Nothing follows the lines, so their comma
    // goes in front.
    blocks += R"({"name": ")" + name + R"(", "source": )" + inputs[i] + "}, ";
    lines += std::string(i > 0 ? ", " : "") + R"([")" + name + R"(", "b:)" + std::to_string(i + 1) + R"("])";
  }
  return R"({"steps": 6, "sample_time": 0.5, "blocks": [)" + blocks + R"({"name": "b", )" + kind +
         R"(}], "lines": [)" + lines + R"(], "record": ["b"]})";
}

TEST(BuiltinBlocks, GiveTheirExactValuesStepByStep) {
  struct Row { std::string kind; std::vector<std::string> inputs; std::vector<std::string> expected; };
  // Steps fall at 0, 0.5, 1 s and so on, so a step at time 1 already shows its new value at step
  // 2. The first ramp gives 3 + 0.5 (1.5 - 1) = 3.25 at step 3. A source with fewer rows than
  // steps holds its last row. An integrator's limits act on its state: held at 2, an input of -4
  // brings it straight to 2 - 2 = 0, where an unlimited sum of 3 would give 1. Dividing 1 by 0
  // gives inf, not an error.
  const Row rows[] = {
      {R"("step": {"time": 1, "before": -1, "after": 2})", {}, {"-1", "-1", "2", "2", "2", "2"}},
      {R"("step": {"time": 1, "after": 2})", {}, {"0", "0", "2", "2", "2", "2"}},
      {R"("ramp": {"slope": 0.5, "start": 1, "initial": 3})", {}, {"3", "3", "3", "3.25", "3.5", "3.75"}},
      {R"("ramp": {"slope": -2})", {}, {"0", "-1", "-2", "-3", "-4", "-5"}},
      /* 1 + 2 sin(pi t): sin(pi) and sin(2 pi) are not 0 in doubles */
      {R"("sine": {"amplitude": 2, "frequency": 0.5, "phase": 0, "bias": 1})", {},
       {"1", "3", "1.0000000000000002", "-1", "0.9999999999999996", "3"}},
      {R"("sine": {"frequency": 0.25, "phase": 1.5707963267948966})", {},
       {"1", "0.7071067811865476", "1.2246467991473532e-16", "-0.7071067811865475", "-1", "-0.7071067811865477"}},
      {R"("pulse": {"amplitude": 4, "period": 1, "width": 0.5, "delay": 0.5})", {}, {"0", "4", "0", "4", "0", "4"}},
      {R"("pulse": {"period": 1.5, "width": 1})", {}, {"1", "1", "0", "1", "1", "0"}},
      {R"("saturation": [-1, 1])", {"[-3, -1, 0.5, 1, 2, 5]"}, {"-1", "-1", "0.5", "1", "1", "1"}},
      {R"("saturation": [0, 0])", {"[[-3, 4], [2, 0]]"}, {"0,0", "0,0", "0,0", "0,0", "0,0", "0,0"}},
      {R"("product": "*/")", {"[6, -3, 1, 0, 2, 8]", "[2, 4, 0, 5, 0.5, -2]"}, {"3", "-0.75", "inf", "0", "4", "-4"}},
      {R"("product": "/")", {"[2, 4, 0.5, -1, 8, 0.25]"}, {"0.5", "0.25", "2", "-1", "0.125", "4"}},
      {R"("product": "**")", {"[[1, 2], [3, 4]]", "[[5, 6], [7, 8]]"}, {"5,12", "21,32", "21,32", "21,32", "21,32", "21,32"}},
      /* y(k+1) = clamp(y(k) + 0.5 u(k)) */
      {R"("integrator": {"initial": 1, "lower": -10, "upper": 2})", {"[1, 1, 1, 1, -4, 0]"}, {"1", "1.5", "2", "2", "2", "0"}},
      {R"("integrator": {})", {"[1, 2, 3, 4, 5, 6]"}, {"0", "0.5", "1.5", "3", "5", "7.5"}},
      {R"("integrator": {"initial": [0, 1], "lower": 0})", {"[[2, -4]]"}, {"0,1", "1,0", "2,0", "3,0", "4,0", "5,0"}},
      {R"("lookup": {"x": [0, 1, 4], "y": [0, 2, 3]})", {"[-1, 0, 0.5, 2.5, 4, 7]"}, {"0", "0", "1", "2.5", "3", "3"}},
      {R"("lookup": {"x": [1], "y": [7]})", {"[-1, 1, 5]"}, {"7", "7", "7", "7", "7", "7"}},
      /* y(k) = 0.2 u(k-1) + 0.8 y(k-1) */
      {R"("transfer": {"numerator": [0, 0.2], "denominator": [1, -0.8]})", {"[1]"},
       {"0", "0.2", "0.36000000000000004", "0.48800000000000004", "0.5904", "0.67232"}},
      /* 2 y(k) = u(k) + u(k-1), element by element */
      {R"("transfer": {"numerator": [1, 1], "denominator": [2]})", {"[[2, 10], [4, 20], [6, 30], [8, 40]]"},
       {"1,5", "3,15", "5,25", "7,35", "8,40", "8,40"}},
      {R"("transfer": {"numerator": [0, 0, 1], "denominator": [1]})", {"[1, 2, 3, 4, 5, 6]"}, {"0", "0", "1", "2", "3", "4"}},
      {R"("delay": 5)", {"[1, 2, 3, 4, 5, 6]"}, {"5", "1", "2", "3", "4", "5"}},
      {R"("gain": -2)", {"[[1, 0.5], [3, 0]]"}, {"-2,-1", "-6,-0", "-6,-0", "-6,-0", "-6,-0", "-6,-0"}},
  };
  for (const Row& row : rows) {
    TempDir dir;
    HostResult result = RunModel(dir, modelOf(row.kind, row.inputs));
    ASSERT_EQ(result.exitCode, 0) << row.kind << "\n" << result.err;
    // The cells are compared as text, so rounding and sign are part of the expectation: 0 times -2
    // has to print as -0.
    EXPECT_EQ(RecordedCells(result.out), row.expected) << row.kind;
  }
}

TEST(BuiltinBlocks, ReplayACsvBetweenItsRowsOrHeldAtEach) {
  TempDir dir;
  // The file mixes what the reader must accept: blanks before a column name, a quoted name, CR LF
  // line ends, an empty line and two rows at time 1.5.
  dir.write("flow.csv", "time, flow,\"other\"\r\n0.5,1,9\r\n1.5,3,9\r\n\r\n1.5,5,9\r\n2,2,9\r\n");
  // At time 1, halfway between the rows at 0.5 and 1.5, linear gives (1 + 3) / 2 = 2 while held
  // keeps 1. plain names no mode and must match linear, so interpolation is the default.
  HostResult result = RunModel(dir, R"({"steps": 7, "sample_time": 0.5, "blocks": [
      {"name": "linear", "from_csv": {"file": "flow.csv", "column": "flow", "interpolate": true}},
      {"name": "held", "from_csv": {"file": "flow.csv", "column": "flow", "interpolate": false}},
      {"name": "plain", "from_csv": {"file": "flow.csv", "column": "flow"}}],
    "record": ["linear", "held", "plain"]})");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  /* before the first row its value, a repeated time jumps to the later row, after the last its value */
  EXPECT_EQ(result.out,
            "step,time,linear,held,plain\n"
            "0,0,1,1,1\n"
            "1,0.5,1,1,1\n"
            "2,1,2,1,2\n"
            "3,1.5,5,5,5\n"
            "4,2,2,2,2\n"
            "5,2.5,2,2,2\n"
            "6,3,2,2,2\n");
}

TEST(BuiltinBlocks, ReplayTheHostsOwnCsvFromAnotherFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("data"));
  /* a name the writer quotes, as it quotes every field holding a comma or a quote */
  dir.write("data/run.csv", "step,time,level[0],level[1],\"grades[a,b]\"\r\n0,0,1,2,5\r\n1,1,3,4,6\r\n");
  // Split at each comma, the header would have 6 names over rows of 5 fields, so the quoted name
  // must stay one field and lose its quotes. Without a sample_time the steps are 1 s apart, which
  // meets the rows at 0 and 1.
  HostResult result = RunModel(dir, R"({"steps": 2, "blocks": [
      {"name": "second", "from_csv": {"file": "data/run.csv", "column": "level[1]"}},
      {"name": "quoted", "from_csv": {"file": "data/run.csv", "column": "grades[a,b]"}}], "record": ["second", "quoted"]})");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "step,time,second,quoted\n0,0,2,5\n1,1,4,6\n");
}

TEST(BuiltinBlocks, CloseLoopsWhereTheyAnswerFromTheirPast) {
  struct Row { std::string kind; std::string expected; };
  /* e = 1 - y; through the integrator y(k+1) = y(k) + 0.5 e(k), through the transfer y(k) = 0.5 e(k-1) */
  const Row rows[] = {
      {R"("integrator": {"initial": 0})", "0,0.5,0.75,0.875"},
      {R"("transfer": {"numerator": [0, 0.5], "denominator": [1]})", "0,0.5,0.25,0.375"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    // e stands before y in the list yet needs its output; y can answer first because neither kind
    // uses its current input. Integrator: y = 0 gives e = 1, then y = 0.5, e = 0.5, y = 0.75, e =
    // 0.25, y = 0.875. Transfer: 0.5 x 1 = 0.5, then 0.5 x 0.5 = 0.25, then 0.5 x 0.75 = 0.375.
    HostResult result = RunModel(dir, R"({"steps": 4, "sample_time": 0.5, "blocks": [
        {"name": "r", "constant": 1}, {"name": "e", "sum": "+-"}, {"name": "y", )" + row.kind + R"(},
        {"name": "k", "gain": 1}],
      "lines": [["r", "e"], ["y", "e:2"], ["e", "k"], ["k", "y"]], "record": ["y"]})");
    ASSERT_EQ(result.exitCode, 0) << row.kind << "\n" << result.err;
    std::string joined;
    for (const std::string& cell : RecordedCells(result.out)) joined += (joined.empty() ? "" : ",") + cell;
    EXPECT_EQ(joined, row.expected) << row.kind;
  }
}

TEST(BuiltinBlocks, DelayTwiceWhenTwoDelaysFollowEachOther) {
  TempDir dir;
  // Both delays must give their stored values before either stores a new one. At step 1 z1 gives 1
  // and z2 still 0; if z2 took in what z1 had just stored, it would run a step early and equal z1.
  HostResult result = RunModel(dir, R"({"steps": 4, "blocks": [{"name": "u", "source": [1, 2, 3, 4]},
      {"name": "z1", "delay": 0}, {"name": "z2", "delay": 0}],
    "lines": [["u", "z1"], ["z1", "z2"]], "record": ["u", "z1", "z2"]})");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "step,time,u,z1,z2\n0,0,1,0,0\n1,1,2,1,0\n2,2,3,2,1\n3,3,4,3,2\n");
}

/* The documented noise: std::mt19937_64 seeded with the seed; U = (its output >> 11) 2^-53;
 * uniform low + (high - low) U; Gaussian mean + deviation sqrt(-2 ln(1 - U1)) cos(2 pi U2). */
std::vector<double> documentedNoise(std::uint64_t seed, bool uniform, double a, double b, int count) {
  // The C++ standard fixes the output of mt19937_64 for a seed, but leaves the algorithm of
  // std::normal_distribution to each library, so the values are worked out here from the raw
  // draws.
  std::mt19937_64 generator(seed);
  // The shift keeps the top 53 bits, as many as a double holds, so U is exact and runs from 0 to 1
  // - 2^-53, never 1.
  auto unit = [&generator] { return double(generator() >> 11) * 0x1p-53; };
  std::vector<double> values;
  for (int k = 0; k < count; ++k) {
    if (uniform) {
      values.push_back(a + (b - a) * unit());
      continue;
    }
    // 1 - U1 lies in (0, 1], so the logarithm never sees 0. U1 is drawn in a statement of its own
    // because C++ leaves open the order of two draws within one product, and swapping them would
    // change the values.
    double radius = std::sqrt(-2.0 * std::log(1.0 - unit()));
    values.push_back(a + b * (radius * std::cos(2.0 * std::numbers::pi * unit())));
  }
  return values;
}

TEST(BuiltinBlocks, DrawTheDocumentedNoiseForASeed) {
  TempDir dir;
  // again leaves out mean and deviation and must equal n, which shows the defaults 0 and 1 and
  // that the two blocks do not share one run of draws. The seed of shifted is 2^64 - 1, which a
  // double would round to 2^64, so it has to be read as an integer.
  HostResult result = RunModel(dir, R"({"steps": 50, "blocks": [
      {"name": "n", "noise": {"seed": 7, "mean": 0, "deviation": 1}},
      {"name": "again", "noise": {"seed": 7}},
      {"name": "shifted", "noise": {"seed": 18446744073709551615, "mean": 5, "deviation": 0.5}},
      {"name": "u", "noise": {"seed": 7, "low": -1, "high": 1}}],
    "record": ["n", "again", "shifted", "u"]})");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::vector<std::string>> rows = ParseCsv(result.out);
  ASSERT_EQ(rows.size(), 51u);
  const std::vector<double> columns[] = {documentedNoise(7, false, 0, 1, 50), documentedNoise(7, false, 0, 1, 50),
                                         documentedNoise(18446744073709551615u, false, 5, 0.5, 50),
                                         documentedNoise(7, true, -1, 1, 50)};
  // Row k + 1 skips the header, and column c + 2 skips step and time. The comparison is exact, so
  // the printed text must carry enough digits to read back as the same double.
  for (size_t c = 0; c < 4; ++c)
    for (size_t k = 0; k < 50; ++k)
      EXPECT_EQ(std::strtod(rows[k + 1][c + 2].c_str(), nullptr), columns[c][k]) << rows[0][c + 2] << " step " << k;
  EXPECT_NE(rows[1][2], rows[2][2]) << "one draw per step";
  // n runs alone here, without the three other noise blocks, so its values may not depend on which
  // blocks stand beside it.
  HostResult twice = RunModel(dir, R"({"steps": 50, "blocks": [{"name": "n", "noise": {"seed": 7}}], "record": ["n"]})");
  ASSERT_EQ(twice.exitCode, 0) << twice.err;
  for (size_t k = 0; k < 50; ++k) EXPECT_EQ(ParseCsv(twice.out)[k + 1][2], rows[k + 1][2]) << "run again, step " << k;
}

TEST(BuiltinBlocks, RefuseBadParametersAsModelErrorsNamingTheBlock) {
  struct Row { std::string kind; std::string message; };
  const Row rows[] = {
      {R"("step": {"before": 0, "after": 5})", R"(blocks[1] "b": a step needs "time")"},
      {R"("step": {"time": 2, "after": 5, "height": 1})", R"(blocks[1] "b": a step has no setting "height")"},
      {R"("step": {"time": "2", "after": 5})", R"(blocks[1] "b": a step's "time" is a finite number)"},
      {R"("step": 2)", R"(blocks[1] "b": a step is an object of its settings)"},
      {R"("ramp": {"start": 1})", R"(blocks[1] "b": a ramp needs "slope")"},
      {R"("sine": {"amplitude": null, "frequency": 1})", R"(blocks[1] "b": a sine's "amplitude" is a finite number)"},
      {R"("pulse": {"period": 0, "width": 0})", R"(blocks[1] "b": a pulse's "period" is a positive number of seconds)"},
      {R"("pulse": {"period": 1, "width": 1.5})", R"(blocks[1] "b": a pulse's "width" lies between 0 and its period)"},
      {R"("pulse": {"period": 1, "width": -0.5})", R"(blocks[1] "b": a pulse's "width" lies between 0 and its period)"},
      {R"("noise": {"seed": -1})", R"(blocks[1] "b": a noise's "seed" is a whole number from 0)"},
      {R"("noise": {"seed": 1.5})", R"(blocks[1] "b": a noise's "seed" is a whole number from 0)"},
      {R"("noise": {"mean": 0, "low": -1, "high": 1})", R"(blocks[1] "b": a noise is Gaussian ("mean", "deviation") or uniform)"},
      {R"("noise": {"low": -1})", R"(blocks[1] "b": a uniform noise needs "low" and "high")"},
      {R"("noise": {"low": 1, "high": -1})", R"(blocks[1] "b": a noise's "low" is at most its "high")"},
      {R"("noise": {"deviation": -1})", R"(blocks[1] "b": a noise's "deviation" is 0 or more)"},
      {R"("from_csv": {"column": "flow"})", R"(blocks[1] "b": a from_csv's "file" is a non-empty text)"},
      {R"("from_csv": {"file": "flow.csv\u0000x", "column": "flow"})", R"(blocks[1] "b": a from_csv's "file" holds no NUL character)"},
      {R"("from_csv": {"file": "flow.csv", "column": "flow", "interpolate": 1})", R"(blocks[1] "b": a from_csv's "interpolate" is true or false)"},
      {R"("saturation": [1, -1])", R"(blocks[1] "b": a saturation's lower limit is at most its upper one)"},
      {R"("saturation": [1])", R"(blocks[1] "b": a saturation is its limits [lower, upper], two finite numbers)"},
      {R"("saturation": {"lower": 1})", R"(blocks[1] "b": a saturation is its limits [lower, upper])"},
      {R"("product": "*+")", R"(blocks[1] "b": a product's signs are '*' and '/')"},
      {R"("product": "")", R"(blocks[1] "b": a product is a text of one sign per input, such as "*/")"},
      {R"("integrator": {"lower": 1, "upper": -1, "initial": 0})", R"(blocks[1] "b": an integrator's "lower" is at most its "upper")"},
      {R"("integrator": {"initial": 3, "upper": 2})", R"(blocks[1] "b": an integrator's "initial" lies between its "lower" and "upper")"},
      {R"("integrator": {"initial": []})", R"(blocks[1] "b": an integrator's "initial" is a finite number or a non-empty list)"},
      {R"("integrator": {"gain": 2})", R"(blocks[1] "b": an integrator has no setting "gain")"},
      {R"("lookup": {"x": [0, 0], "y": [1, 2]})", R"(blocks[1] "b": a lookup's "x" is strictly increasing)"},
      {R"("lookup": {"x": [1, 0], "y": [1, 2]})", R"(blocks[1] "b": a lookup's "x" is strictly increasing)"},
      {R"("lookup": {"x": [0, 1], "y": [1]})", R"(blocks[1] "b": a lookup's "x" and "y" are as long)"},
      {R"("lookup": {"x": [], "y": []})", R"(blocks[1] "b": a lookup's "x" and "y" are non-empty lists of finite numbers)"},
      {R"("transfer": {"numerator": [1], "denominator": [0, 1]})", R"(blocks[1] "b": a transfer's first denominator coefficient is not 0)"},
      {R"("transfer": {"numerator": [], "denominator": [1]})", R"(blocks[1] "b": a transfer's "numerator" and "denominator" are non-empty)"},
      {R"("transfer": {"numerator": [1]})", R"(blocks[1] "b": a transfer's "numerator" and "denominator" are non-empty)"},
      {R"("integrator": {"initial": [0, 0]})", R"(blocks[1] "b": an integrator's input has the width of its initial output)"},
      {R"("gadget": 1)", R"(blocks[1] "b": unknown key "gadget")"},
      {R"("step": {"time": 1, "after": 1}, "ramp": {"slope": 1})", R"(blocks[1] "b": a block has exactly one of sfunction, source, constant, step, ramp, sine, pulse, noise, from_csv, gain, sum, product, saturation, lookup, delay, integrator or transfer)"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    HostResult result = RunModel(dir, modelOf(row.kind, {"[1]"}));
    // Exit code 2 stands for a refused model, where a block that fails in sizing, at start or in a
    // step gives 1. The empty output shows that not even the CSV header is written before the
    // refusal.
    EXPECT_EQ(result.exitCode, 2) << row.kind << "\n" << result.err;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << row.kind << "\n" << result.err;
    EXPECT_EQ(result.out, "") << row.kind;
  }
}

TEST(BuiltinBlocks, RefuseAProductOfInputsOfTwoWidths) {
  TempDir dir;
  // A width of 1 is not spread over a width of 2. With two inputs, b is blocks[2].
  HostResult result = RunModel(dir, modelOf(R"("product": "**")", {"[[1, 2]]", "[1]"}));
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find(R"(blocks[2] "b": the inputs of a product have one width)"), std::string::npos) << result.err;
}

TEST(BuiltinBlocks, RefuseALoopThroughATransferThatFeedsItsInputThrough) {
  TempDir dir;
  // The numerator's first coefficient of 0.5 makes y(k) depend on e(k), while e(k) = 1 - y(k), so
  // neither can be computed first. With a first coefficient of 0, as in the closed loops above,
  // the model runs. r only feeds the loop and is not named in the message.
  HostResult result = RunModel(dir, R"({"steps": 1, "blocks": [{"name": "r", "constant": 1}, {"name": "e", "sum": "+-"},
      {"name": "y", "transfer": {"numerator": [0.5, 0.5], "denominator": [1]}}],
    "lines": [["r", "e"], ["y", "e:2"], ["e", "y"]]})");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find(R"(algebraic loop through "e", "y")"), std::string::npos) << result.err;
}

TEST(BuiltinBlocks, RefuseAnUnusableCsvNamingTheBlockAndTheFile) {
  struct Row { std::string contents; std::string message; };
  const Row rows[] = {
      {"", "flow.csv: empty, where a header line of column names is expected"},
      {"t,flow\n0,1\n", "flow.csv: no column \"time\""},
      {"time,rate\n0,1\n", "flow.csv: no column \"flow\""},
      {"time,flow\n", "flow.csv: no rows under the header"},
      {"time,flow\n0,1\n1\n", "flow.csv: line 3: 1 fields where the header has 2"},
      {"time,flow\n0,1\n\n1,x\n", "flow.csv: line 4: \"x\" in column \"flow\" is not a finite number"},
      {"time,flow\n0,1\n1,nan\n", "flow.csv: line 3: \"nan\" in column \"flow\" is not a finite number"},
      {"time,flow\n0,1\n1e999,2\n", "flow.csv: line 3: \"1e999\" in column \"time\" is not a finite number"},
      {"time,flow\n1,1\n0.5,2\n", "flow.csv: line 3: the time goes back"},
      {std::string("time,flow\n0,1\0xyz\n", 17), "flow.csv: line 2: \"1\\x00xyz\" in column \"flow\" is not a finite number"},
      {"time,flow,flow\n0,1,2\n", "flow.csv: the header names column \"flow\" twice"},
      {"time,\"flow\n0,1\n", "flow.csv: line 1: a quoted field is not closed"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    dir.write("flow.csv", row.contents);
    HostResult result = RunModel(dir, modelOf(R"("from_csv": {"file": "flow.csv", "column": "flow"})", {}));
    EXPECT_EQ(result.exitCode, 2) << row.contents << "\n" << result.err;
    EXPECT_NE(result.err.find(R"(blocks[0] "b": )" + row.message), std::string::npos) << row.contents << "\n" << result.err;
    EXPECT_EQ(result.out, "") << row.contents;
  }
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  dir.write("folder/flow.csv", "time,flow\n0,1\n");
  /* a data file that cannot be opened is 1, as a block's is; one it cannot use is 2 */
  for (const char* file : {"missing.csv", "folder"}) {
    // The check stops at "cannot be", since the words after it may differ between a missing file
    // and a folder.
    HostResult result = RunModel(dir, modelOf(R"("from_csv": {"file": ")" + std::string(file) + R"(", "column": "flow"})", {}));
    EXPECT_EQ(result.exitCode, 1) << file;
    EXPECT_NE(result.err.find(R"(blocks[0] "b": )" + std::string(file) + ": cannot be"), std::string::npos) << result.err;
  }
}

TEST(BuiltinBlocks, RefuseATransferThatWouldKeepMoreThanTheHostHolds) {
  std::string wide = "[0", numerator = "[1";
  // wide gets 1 + 1023 = 1024 elements and numerator 1 + 16385 = 16386 coefficients, which reach
  // 16385 steps back. 1024 x 16385 = 16778240 is one order above the limit; 1024 x 16384 =
  // 16777216 would just meet it. Both lists get their closing bracket in the model text below.
  for (int i = 1; i < 1024; ++i) wide += ", 0";
  for (int i = 1; i < 16386; ++i) numerator += ", 0";
  TempDir dir;
  HostResult result = RunModel(dir, R"({"steps": 1, "blocks": [{"name": "u", "constant": )" + wide + R"(]},
      {"name": "b", "transfer": {"numerator": )" + numerator + R"(], "denominator": [1]}}], "lines": [["u", "b"]]})");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find(R"(blocks[1] "b": a transfer keeps at most 16777216 past values, its width times its orders (here 1024 x 16385))"),
            std::string::npos) << result.err.substr(0, 300);
}

} // namespace
