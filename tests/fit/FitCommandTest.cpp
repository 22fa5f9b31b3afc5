/* trapeze fit: the files it writes evaluate, through eval, to the RMSE it prints; the test
 * rows change nothing written; tuning never ends worse; what it refuses, with nothing written. */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>

#include "Fit.h"
#include "TestSupport.h"

namespace {

/* A noisy plant map: rows of a, b, a note, y; `inputsOnly` leaves out the note and y. */
std::string table(int rows, bool inputsOnly = false) {
  // The generator is seeded afresh in every call, so equal arguments give equal text, and a
  // shorter table is the beginning of a longer one. The tests rely on this when they call table
  // again instead of keeping the first result.
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> place(-2, 2);
  std::string text = inputsOnly ? "a,b\n" : "a,note,b,y\n";
  for (int r = 0; r < rows; ++r) {
    // y is drawn even when only the inputs are written. Skipping it would shift the random
    // sequence, and from the second row on a and b would differ from those of the full table. The
    // noise is at most 2 / 40 = 0.05 either way.
    double a = place(random), b = place(random), y = std::sin(a) * std::cos(b) + place(random) / 40;
    // The note has a comma inside its quotes and stands between a and b, so a reader that splits
    // on bare commas or takes columns by position would get b wrong.
    text += FormatNumber(a) + (inputsOnly ? "" : ",\"x, y\"") + "," + FormatNumber(b) + (inputsOnly ? "" : "," + FormatNumber(y)) + "\n";
  }
  return text;
}

/* The rest of the line of the fit's output that starts with `label`. */
std::string printed(const std::string& out, const std::string& label) {
  // The newline put in front lets the label match on the first line too. It also shifts positions
  // by one, so `at` is where the label starts in `out` itself. For "rules 20\n" and the label
  // "rules", at is 0, start is 6 and the result is "20". A label that is not there gives an empty
  // string.
  size_t at = ("\n" + out).find("\n" + label + " ");
  if (at == std::string::npos) return "";
  size_t start = at + label.size() + 1;
  return out.substr(start, out.find('\n', start) - start);
}

/* The outputs eval gives for the rows of `inputs` (a CSV holding a and b, among others). */
std::vector<double> evaluated(const TempDir& dir, const std::string& inputs) {
  // The path is fixed, so a test must fit output y into "fitted" before calling this, and a later
  // fit into that directory replaces what is evaluated. Each call also overwrites inputs.csv.
  HostResult eval = RunHost({"eval", dir.file("fitted/y.json"), "y", "-i", dir.write("inputs.csv", inputs)});
  EXPECT_EQ(eval.exitCode, 0) << eval.err;
  std::vector<double> outputs;
  std::vector<std::vector<std::string>> rows = ParseCsv(eval.out);
  // Row 0 is the header. The controller's output is taken from the last column, whatever columns
  // come before it.
  for (size_t r = 1; r < rows.size(); ++r) outputs.push_back(std::strtod(rows[r].back().c_str(), nullptr));
  return outputs;
}

// This expects y in the last column, as table writes it when inputsOnly is false.
std::vector<double> outputColumn(const std::string& csv) {
  std::vector<double> y;
  std::vector<std::vector<std::string>> rows = ParseCsv(csv);
  for (size_t r = 1; r < rows.size(); ++r) y.push_back(std::strtod(rows[r].back().c_str(), nullptr));
  return y;
}

// Row numbers count data rows from 0, so row r is line r + 1 after the header. Splitting at line
// breaks is enough because the quoted notes contain none.
std::string rowsOf(const std::string& csv, const std::vector<size_t>& rows) {
  std::istringstream lines(csv);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  std::string text = all[0] + "\n";
  for (size_t r : rows) text += all[r + 1] + "\n";
  return text;
}

TEST(FitCommand, TheWrittenControllerGivesThePrintedRmseThroughEval) {
  TempDir dir;
  HostResult fit = RunHost({"fit", dir.write("data.csv", table(300)), "--inputs", "a,b", "--output", "y", "--terms",
                            "a=5,b=4", "-o", dir.file("fitted")});
  ASSERT_EQ(fit.exitCode, 0) << fit.err;
  // One rule for each pair of terms: 5 * 4 = 20.
  EXPECT_EQ(printed(fit.out, "rules"), "20");
  std::vector<double> outputs = evaluated(dir, table(300)); /* the table fitted, as it is */
  ASSERT_EQ(outputs.size(), 300u);
  // The note and y columns must have no influence: with a and b alone, eval has to give exactly
  // the same numbers.
  EXPECT_EQ(outputs, evaluated(dir, table(300, true)));
  // The errors are compared as text, so they must agree in every digit that FormatNumber writes.
  // That holds only if the written files and eval's output lose nothing that shows in the result.
  EXPECT_EQ(printed(fit.out, "rmse train"), FormatNumber(RootMeanSquareError(outputs, outputColumn(table(300)))));
  // The noise stays within 0.05, so an error below 0.1 shows that the rules follow the surface and
  // are not merely consistent with themselves.
  EXPECT_LT(std::strtod(printed(fit.out, "rmse train").c_str(), nullptr), 0.1);
  // Searching back from the second-last character passes over the final newline, so this picks out
  // the last line, which must be the model's path.
  EXPECT_EQ(fit.out.substr(fit.out.rfind("\n", fit.out.size() - 2) + 1), dir.file("fitted") + "/y.json\n");
  std::string model = ReadFileText(dir.file("fitted/y.json"));
  EXPECT_NE(model.find(R"({"name":"y","sfunction":"ChainVal","parameters":["a.partition.txt b.partition.txt","y.rules.txt"]})"),
            std::string::npos)
      << model;
  // The 18 characters are the number of terms and the start of the first one, whose two left
  // corners are open towards minus infinity.
  EXPECT_EQ(ReadFileText(dir.file("fitted/a.partition.txt")).substr(0, 18), "5\nterm1 -inf -inf ");
}

TEST(FitCommand, HeldOutRowsAreMeasuredAndChangeNothingWritten) {
  TempDir dir;
  std::string data = table(200), inputs = table(200, true);
  HostResult plain = RunHost({"fit", dir.write("data.csv", data), "--inputs", "a,b", "--output", "y", "-o", dir.file("plain")});
  HostResult tested = RunHost({"fit", dir.file("data.csv"), "--inputs", "a,b", "--output", "y", "--test",
                               dir.write("test.csv", table(50)), "-o", dir.file("fitted")});
  ASSERT_EQ(tested.exitCode, 0) << tested.err;
  // The two fits differ only in --test and in their directory, so their partitions and rules must
  // match to the byte.
  for (const char* name : {"a.partition.txt", "b.partition.txt", "y.rules.txt"})
    EXPECT_EQ(ReadFileText(dir.file("plain/") + name), ReadFileText(dir.file("fitted/") + name)) << name;
  EXPECT_EQ(printed(plain.out, "rmse train"), printed(tested.out, "rmse train"));
  EXPECT_EQ(printed(tested.out, "rmse test"),
            FormatNumber(RootMeanSquareError(evaluated(dir, table(50, true)), outputColumn(table(50)))));
  /* --validate holds out the rows SplitRows chooses for the seed */
  HostResult validated = RunHost({"fit", dir.file("data.csv"), "--inputs", "a,b", "--output", "y", "--validate", "0.2",
                                  "--seed", "9", "-o", dir.file("fitted")});
  // This fit went into "fitted" again, so evaluated now runs the controller made from the kept
  // rows alone.
  ASSERT_EQ(validated.exitCode, 0) << validated.err;
  std::vector<size_t> kept, held;
  // The row count, share and seed must repeat those of the command, or the rows split here would
  // not be the ones it held out. The training error is then expected over the kept rows only, not
  // all 200.
  SplitRows(200, 0.2, 9, kept, held);
  EXPECT_EQ(printed(validated.out, "rmse test"),
            FormatNumber(RootMeanSquareError(evaluated(dir, rowsOf(inputs, held)), outputColumn(rowsOf(data, held)))));
  EXPECT_EQ(printed(validated.out, "rmse train"),
            FormatNumber(RootMeanSquareError(evaluated(dir, rowsOf(inputs, kept)), outputColumn(rowsOf(data, kept)))));
}

TEST(FitCommand, TuningEndsNoWorseThanItStartsAndSaysWhereItStarted) {
  TempDir dir;
  HostResult tuned = RunHost({"fit", dir.write("data.csv", table(120)), "--inputs", "a,b", "--output", "y", "--shape",
                              "trapezoid", "--tune", "--trials", "60", "-o", dir.file("fitted")});
  ASSERT_EQ(tuned.exitCode, 0) << tuned.err;
  std::string tune = printed(tuned.out, "tune");
  ASSERT_NE(tune.find(" trials, rmse train "), std::string::npos) << tuned.out;
  // 11 is the length of "rmse train ", so the conversion starts at the number and stops where it
  // ends. This is the error before tuning; the separate "rmse train" line gives the one after it.
  double before = std::strtod(tune.substr(tune.find("rmse train ") + 11).c_str(), nullptr);
  double after = std::strtod(printed(tuned.out, "rmse train").c_str(), nullptr);
  // Equality is allowed, since the trials may find nothing better than the start.
  EXPECT_LE(after, before);
  EXPECT_EQ(printed(tuned.out, "rmse train"),
            FormatNumber(RootMeanSquareError(evaluated(dir, table(120, true)), outputColumn(table(120)))));
}

TEST(FitCommand, WhatItCannotFitIsRefusedWithTheReasonAndNothingWritten) {
  TempDir dir;
  std::string data = dir.write("data.csv", table(10));
  // The loop brings this to 21 names, x0 to x20, one more than the limit of 20.
  std::string wide = "x0";
  for (int j = 1; j < 21; ++j) wide += ",x" + std::to_string(j);
  // Each case is a set of options added to the same fit, with the first line of the error it must
  // give. In the ridge case, 4 terms for each of two inputs make 16 rules, more than the table's
  // 10 rows.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--inputs", "a,c", "--output", "y"}, "trapeze: fit: " + data + ": no column \"c\""},
      {{"--inputs", "a,b", "--output", "y", "--terms", "4", "--ridge", "0"},
       "trapeze: fit: " + data + ": 10 rows for 16 rules: without a ridge, a fit needs a row a rule at least"},
      {{"--inputs", "a,b", "--output", "y", "--shape", "round"}, "trapeze: fit: --shape: 'round' is not triangle or trapezoid"},
      {{"--inputs", "a,b", "--output", "y", "--validate", "0.5", "--test", data}, "trapeze: fit: takes --test or --validate, not both"},
      {{"--inputs", "a,b", "--output", "y", "--terms", "a=3,z=2"},
       "trapeze: fit: --terms takes N, or INPUT=N,... for inputs of --inputs, not 'z=2'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"fit", data, "-o", dir.file("fitted")};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    HostResult fit = RunHost(arguments);
    EXPECT_EQ(fit.exitCode, 2) << c.message;
    // Only the first line is compared, so more text may follow the reason.
    EXPECT_EQ(fit.err.substr(0, fit.err.find('\n')), c.message);
    // All the cases name the same directory, so it must still be absent after each of them.
    EXPECT_FALSE(std::filesystem::exists(dir.file("fitted")));
  }
  std::string inf = dir.write("inf.csv", "a,y\n1,2\n2,inf\n3,4\n");
  HostResult nonFinite = RunHost({"fit", inf, "--inputs", "a", "--output", "y", "-o", dir.file("fitted")});
  EXPECT_EQ(nonFinite.exitCode, 2);
  EXPECT_NE(nonFinite.err.find("line 3"), std::string::npos) << nonFinite.err;
  std::string many = wide + ",y\n";
  // Every row has 22 fields: twenty fixed digits and r for the 21 inputs, then r again for y. The
  // table is well formed, so the number of inputs is what gets refused.
  for (int r = 0; r < 3; ++r) many += "0,1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8,9," + std::to_string(r) + "," + std::to_string(r) + "\n";
  HostResult tooMany = RunHost({"fit", dir.write("many.csv", many), "--inputs", wide, "--output", "y", "--terms", "2", "-o", dir.file("fitted")});
  EXPECT_EQ(tooMany.err, "trapeze: fit: " + dir.file("many.csv") + ": a controller takes 1 to 20 inputs, 21 given\n");
  /* the model it would write is the table it reads */
  std::string own = dir.write("y.json", table(10));
  // Despite its name, y.json holds the CSV table, and fitting output y into this directory would
  // put the model in its place.
  HostResult onto = RunHost({"fit", own, "--inputs", "a,b", "--output", "y", "-o", dir.path});
  EXPECT_EQ(onto.exitCode, 2);
  EXPECT_NE(onto.err.find("nothing written"), std::string::npos) << onto.err;
  // The table must survive unchanged, and no partition may appear either, although its name
  // clashes with nothing. The conflict therefore has to be found before the first file is written.
  EXPECT_EQ(ReadFileText(own), table(10));
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.partition.txt")));
}
} // namespace
