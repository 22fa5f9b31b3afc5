// trapeze explain: one input vector through a controller block, every number the block's:
// the grades Gradex gives, the aggregates EntailSet gives, the output of the block itself.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

#include "ViewsFixture.h"

namespace {

using nlohmann::json;

/* An example's files copied into `dir` and its model recording `record`; the model's path. */
std::string copyExample(const TempDir& dir, const std::string& example, const json& record) {
  // Only the text files are copied; the model is parsed and written separately, under its old name
  // beside them, so that its relative file names still hold.
  for (const auto& entry : std::filesystem::directory_iterator(SourcePath("examples/" + example)))
    if (entry.path().extension() == ".txt") dir.write(entry.path().filename().string(), Slurp(entry.path().string()));
  json model = json::parse(Slurp(SourcePath("examples/" + example + "/controller.json")));
  // Replaces the example's own list of recorded blocks. The order given by the caller fixes the
  // columns of the CSV, which the tests address by number.
  model["record"] = record;
  return dir.write("controller.json", model.dump());
}

// Converts the CSV text back to a double, so that numbers can be compared for equality instead of
// as text; the JSON may write the same value differently.
double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

/* The explanation of `block` at the inputs of one row of a run. */
json explainAt(const std::string& model, const std::string& block, const std::string& x, const std::string& y) {
  // The inputs are passed on as the text the run printed, so no conversion in the test can change
  // them. An explanation that fails is reported here, before its output is parsed.
  HostResult explained = RunHost({"explain", model, block, x, y, "--json"});
  EXPECT_EQ(explained.exitCode, 0) << explained.err;
  return json::parse(explained.out);
}

} // namespace

TEST(Explain, AMamdaniBlocksGradesAggregatesAndOutputAreThoseOfARun) {
  TempDir dir;
  // Records the separate blocks beside the chained one, so that one run gives every intermediate
  // value to compare with.
  std::string model = copyExample(dir, "mamdani", {"error", "rate", "gradeError", "gradeRate", "rules", "chain"});
  std::vector<std::vector<std::string>> rows = CsvRows(RunHost({"run", model}).out);
  // A header and ten steps. Asserted because the loop starts at row 1 and would pass without
  // comparing anything if the run printed no rows.
  ASSERT_EQ(rows.size(), 11u);
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r]; /* step, time, error, rate, 4 + 3 grades, 4 aggregates, chain */
    json explained = explainAt(model, "chain", row[2], row[3]);
    // With step, time, error and rate in columns 0 to 3, the groups of 4, 3 and 4 start at columns
    // 4, 8 and 11. The loops compare 3, 2 and 3 of them and leave the last column of each group
    // alone. Equality is exact, as the explanation must show the block's own numbers and not a
    // second computation that comes close.
    for (size_t t = 0; t < 3; ++t) EXPECT_EQ(explained["inputs"][0]["grades"][t]["grade"].get<double>(), number(row[4 + t]));
    for (size_t t = 0; t < 2; ++t) EXPECT_EQ(explained["inputs"][1]["grades"][t]["grade"].get<double>(), number(row[8 + t]));
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(explained["aggregates"][c]["grade"].get<double>(), number(row[11 + c])) << r;
    EXPECT_EQ(explained["output"].get<double>(), number(row.back())) << "row " << r;
    // Each aggregate is the largest weighted activation among the rules of its conclusion, so the
    // largest over all the rules has to equal the largest aggregate.
    double largest = 0;
    for (const json& rule : explained["rules"]) largest = std::max(largest, rule["weighted"].get<double>());
    EXPECT_EQ(largest, std::max({number(row[11]), number(row[12]), number(row[13])})) << "the maximum aggregates";
  }
}

TEST(Explain, ASugenoBlocksOutputIsThatOfARunAndItsSharesAddUp) {
  TempDir dir;
  std::string model = copyExample(dir, "sugeno", {"error", "rate", "rules", "chain"});
  std::vector<std::vector<std::string>> rows = CsvRows(RunHost({"run", model}).out);
  for (size_t r = 1; r < rows.size(); ++r) {
    json explained = explainAt(model, "chain", rows[r][2], rows[r][3]);
    // Four columns come before the outputs here: step, time, error and rate. Column 4 is therefore
    // the rules block and column 5 the chained block.
    EXPECT_EQ(explained["output"].get<double>(), number(rows[r][5])) << "row " << r;
    EXPECT_EQ(explained["output"].get<double>(), number(rows[r][4])) << "EntailVal gives the same";
    // The normalised activations are parts of a whole and sum to 1, and each one times its rule's
    // conclusion is a contribution to the output. Both sums are formed here in floating point, so
    // they get a tolerance, unlike the output itself.
    double shares = 0, contributions = 0;
    for (const json& rule : explained["rules"]) {
      shares += rule["normalised"].get<double>();
      contributions += rule["contribution"].get<double>();
    }
    EXPECT_NEAR(shares, 1.0, 1e-12);
    EXPECT_NEAR(contributions, explained["output"].get<double>(), 1e-9);
  }
}

TEST(Explain, PrintsAnAlignedTableByDefault) {
  TempDir dir;
  WriteGappedController(dir);
  // The point 0, 0 only completes the model; the values explained are those of the command line.
  std::string model = dir.write("model.json", PointsModel("ChainVal", R"(["x.txt y.txt", "gapped.txt"])", {"x", "y"}, {{"0", "0"}}));
  HostResult explained = RunHost({"explain", model, "c", "0.5", "5"});
  ASSERT_EQ(explained.exitCode, 0) << explained.err;
  // Traced by hand: x = 0.5 is fully low, and y = 5 is half small and half large. Rules 1 and 2
  // are active at 0.5 each and rule 3 at 0, a sum of 1, so the shares are 0.5, 0.5 and 0. The
  // output is 0.5 x 1 + 0.5 x 2 + 0 x 4 = 1.5. A * premise is printed without a grade.
  EXPECT_EQ(explained.out,
            "input  value  term   grade\n"
            "x      0.5    low    1\n"
            "              high   0\n"
            "y      5      small  0.5\n"
            "              large  0.5\n"
            "\n"
            "rule  x       y          activation  conclusion  normalised  contribution\n"
            "1     low 1   small 0.5  0.5         1           0.5         0.5\n"
            "2     low 1   large 0.5  0.5         2           0.5         1\n"
            "3     high 0  *          0           4           0           0\n"
            "\n"
            "output  1.5\n");
  EXPECT_EQ(explained.err, "");
}

/* The table is for reading: six significant digits where the exact text is 17 long. */
TEST(Explain, TheTableRoundsWhereTheJsonIsExact) {
  const std::string model = SourcePath("examples/tank/tank.json");
  HostResult table = RunHost({"explain", model, "controller", "0.03", "-0.01"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_NE(table.out.find("               zero      0.7\n"), std::string::npos) << table.out;
  // The long text must be absent from the whole table, not just from the line found above, since
  // the same grade may appear again among the rules.
  EXPECT_EQ(table.out.find("0.7000000000000001"), std::string::npos) << table.out;
  json exact = json::parse(RunHost({"explain", model, "controller", "0.03", "-0.01", "--json"}).out);
  // The literal is the double next to 0.7, so this fails if the JSON were written with fewer
  // digits than it takes to read the same double back.
  EXPECT_EQ(exact["inputs"][0]["grades"][1]["grade"].get<double>(), 0.7000000000000001);
}

TEST(Explain, WhereNoRuleFiresEverythingIsShownAndTheBlocksMessageFollows) {
  TempDir dir;
  WriteGappedController(dir);
  std::string model = dir.write("model.json", PointsModel("ChainVal", R"(["x.txt y.txt", "gapped.txt"])", {"x", "y"}, {{"0", "0"}}));
  // The value 2.5 lies in the gap between the two terms of x, where no rule is active.
  HostResult explained = RunHost({"explain", model, "c", "2.5", "5", "--json"});
  EXPECT_EQ(explained.exitCode, 1);
  EXPECT_EQ(explained.err, "[ChainVal] : The output cannot be computed - No rule is active.\n"
                           "trapeze: explain: c gives no output at this input\n");
  // Standard output must still be complete JSON although the exit code is 1: a reader gets the
  // grades and rules that show why nothing fired, while the messages go to standard error.
  json result = json::parse(explained.out);
  EXPECT_TRUE(result["output"].is_null());
  EXPECT_EQ(result["rules"].size(), 3u);
  // The third rule has * as its second premise. The term is kept as written and its grade is null,
  // which sets it apart from a term graded 0.
  EXPECT_EQ(result["rules"][2]["premises"][1]["term"], "*");
  EXPECT_TRUE(result["rules"][2]["premises"][1]["grade"].is_null());
}

TEST(Explain, DrawsTheRuleViewOfEitherKind) {
  TempDir dir;
  std::string mamdani = copyExample(dir, "mamdani", {"chain"});
  HostResult drawn = RunHost({"explain", mamdani, "chain", "-2", "0.5", "--plot", dir.file("rules.svg")});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  std::string picture = Slurp(dir.file("rules.svg"));
  // The angle brackets pin a whole text element of the SVG, so error does not match inside a
  // longer label. "output " is left open because the value follows it.
  for (const char* text : {">error<", ">rate<", ">chain<", ">rule 1<", ">all rules<", "output "})
    EXPECT_NE(picture.find(text), std::string::npos) << text;
  TempDir other;
  std::string sugeno = copyExample(other, "sugeno", {"chain"});
  drawn = RunHost({"explain", sugeno, "chain", "-2", "0.5", "--plot", other.file("rules.png")});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  // The signature of a PNG file starts with a byte that is not text, followed by the letters PNG,
  // hence the three characters from position 1.
  EXPECT_EQ(Slurp(other.file("rules.png")).substr(1, 3), "PNG");
}

TEST(Explain, RefusesWhatItCannotExplain) {
  TempDir dir;
  WriteGappedController(dir);
  // Nine terms for each of two inputs make 81 combinations, enough room for the 65 rules below;
  // the two terms of the gapped controller's inputs would be too few.
  std::string nine = "9\n";
  for (int t = 0; t < 9; ++t) nine += "t" + std::to_string(t) + " 0 0 1 1\n";
  dir.write("nine.txt", nine);
  std::string many = "2\n";
  // 65 is one more than the picture takes. With * in both places the rules need no term, so they
  // fire at any input, also at 1, 2, where the second value lies outside every trapezoid of
  // nine.txt.
  for (int r = 0; r < 65; ++r) many += "* * " + std::to_string(r) + "\n";
  dir.write("many.txt", many);
  std::string model = dir.write("model.json", PointsModel("ChainVal", R"(["x.txt y.txt", "gapped.txt"])", {"x", "y"}, {{"0", "0"}}));
  std::string wide = dir.write("wide.json", PointsModel("ChainVal", R"(["nine.txt nine.txt", "many.txt"])", {"x", "y"}, {{"0", "0"}}));
  // Mistakes in the command line are followed by the usage and a pointer to the help; mistakes
  // that show only against the model or the picture's name are a single line. The cases below keep
  // the two apart by using this helper or not.
  auto usage = [](const std::string& problem) {
    return "trapeze: explain: " + problem + "\nusage: trapeze explain MODEL.json BLOCK X1 X2 ... [--json] [--plot RULES.png|.svg]\n"
           "see 'trapeze help explain'\n";
  };
  // Shared by "two", which is no number, and "nan", which reads as a number but is not finite.
  const std::string badValue = usage("takes input values X1 X2 ..., each a finite number, and a file for --plot");
  struct Case {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"explain", model, "c", "1"}, "trapeze: explain: c takes 2 input values, 1 given\n"},
      {{"explain", model, "c", "1", "2", "3"}, "trapeze: explain: c takes 2 input values, 3 given\n"},
      {{"explain", model, "c", "1", "two"}, badValue},
      {{"explain", model, "c", "1", "nan"}, badValue},
      {{"explain", model, "c", "1", "2", "--plot"}, usage("--plot needs a value")},
      {{"explain", model, "c"}, usage("missing X1")},
      {{"explain", model, "c", "1", "2", "--plot", dir.file("r.pdf")}, "trapeze: explain: " + dir.file("r.pdf") + ": a picture is a .png or .svg file\n"},
      {{"explain", model, "x", "1", "2"}, "trapeze: explain: blocks[0] \"x\": explain evaluates a ChainSet or ChainVal block\n"},
      {{"explain", wide, "c", "1", "2", "--plot", dir.file("r.png")}, "trapeze: explain: c: the rule view draws 1 to 64 rules, the block has 65\n"},
  };
  for (const Case& c : cases) {
    HostResult result = RunHost(c.words);
    EXPECT_EQ(result.exitCode, 2) << c.message;
    EXPECT_EQ(result.err, c.message);
    // A refusal prints nothing on standard output, so a script reading it does not take a partial
    // explanation for an answer.
    EXPECT_EQ(result.out, "");
  }
  // Shows that the limit belongs to the drawing: the same model and inputs were refused above only
  // because of --plot.
  EXPECT_EQ(RunHost({"explain", wide, "c", "1", "2"}).exitCode, 0) << "without a picture, any number of rules";
}
