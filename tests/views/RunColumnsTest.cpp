// The columns of a run: the grades of a symbolic signal are named after their terms, its
// registry index is named `index` and left out of the picture; other ports keep positions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestSupport.h"

namespace {

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// comparison.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Without a newline the whole text is returned.
std::string headerOf(const std::string& csv) { return csv.substr(0, csv.find('\n')); }

const char* const Level = "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n";

} // namespace

// The blocks read different kinds of files, yet their columns follow one rule: the names in order
// of first appearance, then index. duo has three points but two names, so far gets one column. r
// is named after its conclusions shut and open, not after the terms it receives. k repeats n, a
// plain vector of four, and keeps positions; the scalar x has no brackets.
TEST(RunColumns, EachProducerOfASymbolicSignalNamesItsGradesAfterItsTerms) {
  TempDir dir;
  dir.write("level.txt", Level);
  dir.write("plane.txt", "2\nnear 0 0\nfar 1 0\nfar 0 1\n");
  dir.write("rules.txt", "1 2\nlow shut\nmedium shut\nhigh open\n");
  HostResult result = RunModel(dir, R"({"steps": 1, "blocks": [
      {"name": "x", "source": [3]}, {"name": "n", "constant": [3, 3, 3, 3]},
      {"name": "g", "sfunction": "Gradex", "parameters": ["level.txt"]},
      {"name": "hi", "sfunction": "GradexHi", "parameters": ["level.txt"]},
      {"name": "lo", "sfunction": "GradexLo", "parameters": ["level.txt"]},
      {"name": "duo", "sfunction": "GradexDuo", "parameters": ["plane.txt"]},
      {"name": "r", "sfunction": "EntailSet", "parameters": ["rules.txt", -1, 1, 1]},
      {"name": "y", "constant": 0.25}, {"name": "k", "gain": 2}],
    "lines": [["x", "g"], ["n", "hi"], ["n", "lo"], ["y", "duo:1"], ["y", "duo:2"], ["g", "r"], ["n", "k"]],
    "record": ["x", "g", "hi", "lo", "duo", "r", "k"]})");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(headerOf(result.out),
            "step,time,x,g[low],g[medium],g[high],g[index],hi[low],hi[medium],hi[high],hi[index],"
            "lo[low],lo[medium],lo[high],lo[index],duo[near],duo[far],duo[index],r[shut],r[open],r[index],"
            "k[0],k[1],k[2],k[3]");
  // Row 0 is the header. Cell 6 follows step, time, x and the three grades of g.
  EXPECT_EQ(ParseCsv(result.out)[1][6], "0") << "the index column holds the registry index: " << result.out;
}

TEST(RunColumns, ATermNameThatIsNoPlainCsvFieldIsQuoted) {
  TempDir dir;
  // Names end at white space, so a comma or a quote can be part of one.
  dir.write("odd.txt", "3\na,b 0 0 1 2\n\"q\" 1 2 3 4\nplain 3 4 5 5\n");
  HostResult result = RunModel(dir, R"({"steps": 1, "blocks": [{"name": "x", "source": [1]},
      {"name": "g", "sfunction": "Gradex", "parameters": ["odd.txt"]}],
    "lines": [["x", "g"]], "record": ["g"]})");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // A field with a comma or a quote is put in quotes, and quotes inside it are doubled: g["q"]
  // becomes "g[""q""]". g[plain] needs none and must stay bare.
  EXPECT_EQ(headerOf(result.out), "step,time,\"g[a,b]\",\"g[\"\"q\"\"]\",g[plain],g[index]");
}

TEST(RunColumns, ThePictureDrawsTheGradesButNotTheRegistryIndex) {
  TempDir dir;
  dir.write("level.txt", Level);
  std::string model = dir.write("model.json", R"({"steps": 3, "blocks": [{"name": "x", "source": [1, 3, 5]},
      {"name": "g", "sfunction": "Gradex", "parameters": ["level.txt"]}],
    "lines": [["x", "g"]], "record": [["x", "g"]]})");
  // Writes the table and the picture in one run, so both can be checked against the same data.
  HostResult result = RunHost({"run", model, "-o", dir.file("out.csv"), "--plot", dir.file("out.svg")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string picture = slurp(dir.file("out.svg"));
  for (const char* drawn : {">x<", ">g[low]<", ">g[medium]<", ">g[high]<"})
    EXPECT_NE(picture.find(drawn), std::string::npos) << drawn;
  // Searched without the > and < of a whole label, so the index may not appear inside a longer
  // text either.
  EXPECT_EQ(picture.find("g[index]"), std::string::npos);
  // The column is missing from the picture alone; the CSV still has it.
  EXPECT_EQ(headerOf(slurp(dir.file("out.csv"))), "step,time,x,g[low],g[medium],g[high],g[index]");
}
