// trapeze plot: a partition, defuzzification or planar partition file drawn by gnuplot with
// its names as labels, read with the blocks' own checks, never over the file itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "ViewsFixture.h"

// Draws one file of each kind through the host and searches the SVG for its names, which works
// because labels are stored there as text between angle brackets. The valve file has all its terms
// on one line, so line breaks do not matter, and words after the counted terms are skipped. In the
// plane file the count 2 goes with the two names A and B, not with the four points. Without -o the
// picture lands beside the file drawn, which is checked by running from a second, empty folder
// that must stay empty.
TEST(PlotFile, DrawsTheTermsOrThePointsWithTheirNames) {
  TempDir dir;
  struct Case {
    std::string name, text;
    std::vector<std::string> labels;
  } cases[] = {
      {"level.txt", "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n", {"low", "medium", "high"}},
      {"valve.txt", "2 close -4 -2 -2 0 open 0 2 2 4 trailing words are not read\n", {"close", "open"}},
      {"plane.txt", "2\nA 0 0\nA 2 0\nA 0 2\nB 3 3\n", {"A", "B"}},
  };
  for (const Case& c : cases) {
    std::string file = dir.write(c.name, c.text), picture = dir.file(c.name + ".svg");
    HostResult drawn = RunHost({"plot", file, "-o", picture});
    ASSERT_EQ(drawn.exitCode, 0) << c.name << ": " << drawn.err;
    EXPECT_EQ(drawn.out, picture + "\n");
    std::string svg = Slurp(picture);
    for (const std::string& label : c.labels) EXPECT_NE(svg.find(">" + label + "<"), std::string::npos) << c.name << " " << label;
    EXPECT_NE(svg.find(">" + c.name + "<"), std::string::npos) << "titled after the file";
  }
  TempDir elsewhere;
  HostResult beside = RunHostIn(elsewhere.path, "", {"plot", dir.file("level.txt")});
  ASSERT_EQ(beside.exitCode, 0) << beside.err;
  EXPECT_EQ(beside.out, dir.file("level.png") + "\n") << "the stem with .png beside the file, not in the current folder";
  EXPECT_EQ(Slurp(dir.file("level.png")).substr(1, 3), "PNG");
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path));
}

// Checks each refusal by its full message and exit code 2: a name of 33 letters, a text of neither
// kind, a missing file, a folder, a picture of another type and an unknown option. The last part
// asks for a picture on top of its own source. That file is called level.svg although it holds a
// partition, because a .txt name would already be refused as a picture and the comparison of input
// with output would not be reached. Its text is read back at the end, since a message alone would
// not show that the file was left as it was.
TEST(PlotFile, RefusesAFileItCannotDrawAndNeverWritesOverIt) {
  TempDir dir;
  std::string level = dir.write("level.txt", "1\nlow 0 0 2 4\n");
  std::string longName = dir.write("long.txt", "1\n" + std::string(33, 'n') + " 0 0 2 4\n");
  std::string words = dir.write("words.txt", "hello world\n");
  struct Case {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"plot", longName, "-o", dir.file("p.png")}, "trapeze: plot: " + longName + ": Linguistic terms are limited to_X caracters\n"},
      {{"plot", words, "-o", dir.file("p.png")}, "trapeze: plot: " + words + ": neither a partition or defuzzification file (a count, "
                                                  "then a name and four numbers per term) nor a planar partition file (a count, then "
                                                  "a name and two numbers per point)\n"},
      {{"plot", dir.file("none.txt"), "-o", dir.file("p.png")}, "trapeze: plot: " + dir.file("none.txt") + ": cannot be read (a regular file is drawn)\n"},
      {{"plot", dir.path, "-o", dir.file("p.png")}, "trapeze: plot: " + dir.path + ": cannot be read (a regular file is drawn)\n"},
      {{"plot", level, "-o", dir.file("p.gif")}, "trapeze: plot: " + dir.file("p.gif") + ": a picture is a .png or .svg file\n"},
      {{"plot", level, "-x", dir.file("p.png")}, "trapeze: plot: unknown option -x\nusage: trapeze plot FILE [-o FILE.png|.svg]\n"
                                                 "see 'trapeze help plot'\n"},
  };
  for (const Case& c : cases) {
    HostResult result = RunHost(c.words);
    EXPECT_EQ(result.exitCode, 2) << c.message;
    EXPECT_EQ(result.err, c.message);
  }
  std::string svgNamedTxt = dir.write("level.svg", "1\nlow 0 0 2 4\n");
  HostResult over = RunHost({"plot", svgNamedTxt, "-o", svgNamedTxt});
  EXPECT_EQ(over.exitCode, 2);
  EXPECT_EQ(over.err, "trapeze: plot: " + svgNamedTxt + ": is the file drawn; an output never overwrites an input\n");
  EXPECT_EQ(Slurp(svgNamedTxt), "1\nlow 0 0 2 4\n");
}
