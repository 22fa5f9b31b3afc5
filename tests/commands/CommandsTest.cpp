// The commands through the host: the texts Viewlane and Viewmesh hand to MATLAB, the
// arguments every command refuses, the messages raised and what is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CommandsSupport.h"
#include "TestSupport.h"

namespace {

// The leading number is how many symbols the file uses, not how many points: 2 here, for A and B
// over four points. The first three points form a right triangle, and B at (3, 3) lies outside it
// beyond the side from (2, 0) to (0, 2).
const char* const DuoPlane = "2\nA 0 0\nA 2 0\nA 0 2\nB 3 3\n";

// The arguments are raw JSON because jsonStrings can only produce strings, while some rows need a
// number or an array. In the rows with a wrong class the count is right, so the two refusals are
// tested apart.
TEST(Commands, RefuseWrongArgumentCountsAndClasses) {
  struct Row {
    const char* command;
    const char* arguments;
    const char* message;
  } rows[] = {
      {"Viewlane", "[]", "[Viewlane] : Function must be called with one parameter\n"},
      {"Viewlane", R"(["a", "b"])", "[Viewlane] : Function must be called with one parameter\n"},
      {"Viewlane", "[1]", "[Viewlane] : Parameter must be a string\n"},
      {"Viewmesh", R"(["a"])", "[Viewmesh] : Function must be called with two parameters\n"},
      {"Viewmesh", R"(["a", "b", "c"])", "[Viewmesh] : Function must be called with two parameters\n"},
      {"Viewmesh", R"(["a", 1])", "[Viewmesh] : Parameter must be a string\n"},
      {"Lawsmith", R"(["a", "b"])", "[Lawsmith] : Function must be called with three parameters\n"},
      {"Lawsmith", R"(["a", "b", "c", "d"])", "[Lawsmith] : Function must be called with three parameters\n"},
      {"Lawsmith", R"(["a", [1, 2], "c"])", "[Lawsmith] : Parameter must be a string\n"},
  };
  for (const Row& row : rows) {
    HostResult result = RunHost({"call", row.command, row.arguments});
    // Set before the check so that a failure inside expectRaised names the command and arguments
    // of its row.
    SCOPED_TRACE(std::string(row.command) + " " + row.arguments);
    expectRaised(result, row.message);
  }
}

// An empty name is a quiet success, unlike the name of a missing file, which raises. Viewmesh gets
// a symbol as well, to show that the symbol is not looked up when there is no file name.
TEST(Commands, AnEmptyFileNameDrawsNothingAndSaysNothing) {
  for (const HostResult& result : {call("Viewlane", {""}), call("Viewmesh", {"", "A"})}) {
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

// Nothing writes none.txt, so the path is well formed but opening it fails. The message carries
// the name of the command that was called.
TEST(Commands, AMissingFileCannotBeOpened) {
  TempDir dir;
  expectRaised(call("Viewlane", {dir.file("none.txt")}), "[Viewlane] : The file cannot be opened\n");
  expectRaised(call("Viewmesh", {dir.file("none.txt"), "A"}), "[Viewmesh] : The file cannot be opened\n");
}

// Each term is one row of both matrices, and the closing quote transposes them, since MATLAB draws
// one line per column. The four abscissas of low, 0 0 1 2, pair with the heights 0 1 1 0 to form
// its trapezoid. In the legend each name is followed by a space, the last one included.
TEST(Viewlane, DrawsTheTermsAsLinesWithTheirNamesInTheLegend) {
  TempDir dir;
  HostResult result = call("Viewlane", {dir.write("two.txt", TwoTerms)});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "figure;h=line([0.000000 0.000000 1.000000 2.000000;1.000000 2.000000 3.000000 3.000000]',"
            "[0 1 1 0;0 1 1 0]');legend(h,[{'low' 'high' }]);set(gca,'YLim',[-0 1.1])\n");
  EXPECT_EQ(result.err, "");
}

// With 0 terms both matrices and the legend stay empty, yet the figure is still drawn. A quote in
// a name is doubled, as a MATLAB string in single quotes needs. The last row holds a name of 32
// characters, the longest accepted, and shows that any blank separates fields, that 1e3 is read as
// 1000, and that text after the announced terms is ignored.
TEST(Viewlane, BuildsTheTextsOfSmallAndOddPartitions) {
  struct Row {
    const char* file;
    const char* command;
  } rows[] = {
      {"0\n", "figure;h=line([]',[]');legend(h,[{}]);set(gca,'YLim',[-0 1.1])\n"},
      {"1\nit's 0 1 1 2\n",
       "figure;h=line([0.000000 1.000000 1.000000 2.000000]',[0 1 1 0]');legend(h,[{'it''s' }]);"
       "set(gca,'YLim',[-0 1.1])\n"},
      {"1 abcdefghijklmnopqrstuvwxyz012345 -1.5 0 1e3 2000 ignored after the last term",
       "figure;h=line([-1.500000 0.000000 1000.000000 2000.000000]',[0 1 1 0]');"
       "legend(h,[{'abcdefghijklmnopqrstuvwxyz012345' }]);set(gca,'YLim',[-0 1.1])\n"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    HostResult result = call("Viewlane", {dir.write("p.txt", row.file)});
    SCOPED_TRACE(row.file);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, row.command);
  }
}

// The rows cover no count, a count that is no number, a negative count, fewer terms than
// announced, and a coordinate that is no number. The last name has 33 characters, one more than
// the longest name accepted above, and gets a message of its own.
TEST(Viewlane, RefusesFilesItCannotRead) {
  struct Row {
    const char* file;
    const char* message;
  } rows[] = {
      {"", "The file cannot be read"},
      {"two\nlow 0 0 1 2\n", "The file cannot be read"},
      {"-1\n", "The file cannot be read"},
      {"3\nlow 0 0 1 2\nhigh 1 2 3 3\n", "The file cannot be read"},
      {"1\nlow 0 0 x 2\n", "The file cannot be read"},
      {"1\nabcdefghijklmnopqrstuvwxyz0123456 0 0 1 2\n", "Linguistic terms are limited to_X caracters"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    SCOPED_TRACE(row.file);
    expectRaised(call("Viewlane", {dir.write("p.txt", row.file)}),
                 std::string("[Viewlane] : ") + row.message + "\n");
  }
}

// Each term adds 48 characters of abscissas, 8 of heights and 8 or 9 of legend, so 100 terms make
// about 6500 characters, well past the 5000 checked below.
TEST(Viewlane, GrowsItsTextsForPartitionsOfManyTerms) {
  TempDir dir;
  std::string file = "100\n", legend;
  for (int i = 0; i < 100; ++i) {
    file += "term" + std::to_string(i) + " 1000 2000 3000 4000\n";
    legend += "'term" + std::to_string(i) + "' ";
  }
  HostResult result = call("Viewlane", {dir.write("many.txt", file)});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_GT(result.out.size(), 5000u);
  // This looks at the seam between the two matrices: the last row must be complete, the bracket
  // closed and the heights started right after it. A text cut or overwritten while growing would
  // break the match.
  EXPECT_NE(result.out.find(";1000.000000 2000.000000 3000.000000 4000.000000]',[0 1 1 0;"),
            std::string::npos);
  EXPECT_NE(result.out.find("legend(h,[{" + legend + "}]);set(gca,'YLim',[-0 1.1])\n"), std::string::npos);
}

// The third coordinate is 1 for points of the requested symbol and 0 for the others, and their
// colour is 0 0 0 against 1 1 1. Faces number the points from 1: the first triangle is 1 2 3, and
// B, the fourth point, joins the side it faces as 4 2 3. The runs of blanks are part of the text
// compared.
TEST(Viewmesh, DrawsTheSymbolRaisedAndBlackOverTheTriangulation) {
  TempDir dir;
  HostResult result = call("Viewmesh", {dir.write("duo.txt", DuoPlane), "B"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "figure;warning off;           h=patch('Faces',[1 2 3;4 2 3],'Vertices',[0.000000 0.000000 0;"
            "2.000000 0.000000 0;0.000000 2.000000 0;3.000000 3.000000 1],'FaceVertexCData',"
            "[1 1 1 ;1 1 1 ;1 1 1 ;0 0 0 ],'FaceColor','Interp');           view(3);legend(h,'B');"
            "warning on\n");
  EXPECT_EQ(result.err, "");
}

// Two points give no triangle, so the faces are empty while both vertices are still listed. In the
// last row the symbol is matched as written in the file, it's, and its quote is doubled only in
// the legend.
TEST(Viewmesh, BuildsTheTextsOfSmallAndOddPlanes) {
  struct Row {
    const char* file;
    const char* symbol;
    const char* faces;
    const char* vertices;
    const char* colours;
    const char* legend;
  } rows[] = {
      {"1\nA 0 0\nA 1 0\n", "A", "[]", "[0.000000 0.000000 1;1.000000 0.000000 1]", "[0 0 0 ;0 0 0 ]", "'A'"},
      {"1\nA 0 0\nA 1 0\nA 0 1\n", "A", "[1 2 3]",
       "[0.000000 0.000000 1;1.000000 0.000000 1;0.000000 1.000000 1]", "[0 0 0 ;0 0 0 ;0 0 0 ]", "'A'"},
      {"2\nA 0 0\nit's 1 0\nA 0 1\n", "it's", "[1 2 3]",
       "[0.000000 0.000000 0;1.000000 0.000000 1;0.000000 1.000000 0]", "[1 1 1 ;0 0 0 ;1 1 1 ]", "'it''s'"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    HostResult result = call("Viewmesh", {dir.write("p.txt", row.file), row.symbol});
    SCOPED_TRACE(row.file);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::string("figure;warning off;           h=patch('Faces',") + row.faces +
                              ",'Vertices'," + row.vertices + ",'FaceVertexCData'," + row.colours +
                              ",'FaceColor','Interp');           view(3);legend(h," + row.legend +
                              ");warning on\n");
  }
}

// DuoPlane holds B but no b. Since expectRaised also requires that no figure was printed, the
// symbol has to be checked before any drawing text goes out.
TEST(Viewmesh, ASymbolThatDiffersOnlyInCaseIsUnknown) {
  TempDir dir;
  expectRaised(call("Viewmesh", {dir.write("duo.txt", DuoPlane), "b"}), "[Viewmesh] : Unknown Symbol\n");
}

// The points 0, 1 and 2 lie on the line y = x. The fourth, at (5, 0), would make a triangle with
// two of them, but it is not tried in their place. The dump numbers points from 0, unlike the
// faces handed to MATLAB.
TEST(Viewmesh, DumpsCollinearFirstPointsAndStops) {
  TempDir dir;
  HostResult result = call("Viewmesh", {dir.write("line.txt", "1\nA 0 0\nA 1 1\nA 2 2\nA 5 0\n"), "A"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, " points :   0,    1,    2,  \n    centre : 0.000000 0.000000     radius : 0.000000\n\n");
  EXPECT_EQ(result.err, "[Viewmesh] : The three poids do not define a triangle\n");
}

// The file gives no number of points, so a file that ends after its first line is readable and
// fails only when A is looked up. A point cut after its first coordinate is a read error and is
// not dropped quietly.
TEST(Viewmesh, RefusesFilesItCannotLoad) {
  struct Row {
    const char* file;
    const char* message;
  } rows[] = {
      {"", "The file cannot be read"},
      {"1\n", "Unknown Symbol"},
      {"1\nA 0 0\nA 1\n", "The file cannot be read"},
      {"1\nabcdefghijklmnopqrstuvwxyz0123456 0 0\n", "Linguistic terms are limited to_X caracters"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    SCOPED_TRACE(row.file);
    expectRaised(call("Viewmesh", {dir.write("p.txt", row.file), "A"}),
                 std::string("[Viewmesh] : ") + row.message + "\n");
  }
}

TEST(Viewmesh, GrowsItsTextsForLargePlanes) {
  TempDir dir;
  /* a first triangle around all the others, so that every point is inserted inside it */
  std::string file = "2\neven -10000 -10000\neven 10000 -10000\neven 0 10000\n";
  unsigned seed = 12345; /* scattered points, the same on every run */
  // Unsigned arithmetic wraps, so the sequence is the same on every platform with a 32-bit
  // unsigned. Each draw lies between 0.0 and 999.9 in steps of 0.1, well within the first
  // triangle.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) / 65536 % 10000 / 10.0; };
  for (int i = 3; i < 400; ++i) {
    // The initialisers of one declaration run from left to right, so x always takes the earlier
    // draw. As two arguments of a single call their order would be unspecified.
    double x = next(), y = next();
    file += std::string(i % 2 ? "odd " : "even ") + std::to_string(x) + " " + std::to_string(y) + "\n";
  }
  HostResult result = call("Viewmesh", {dir.write("grid.txt", file), "odd"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_GT(result.out.size(), 10000u);
  size_t vertices = result.out.find("'Vertices',["), colours = result.out.find("'FaceVertexCData',[");
  // Both positions must be known before the substr below, which would throw on a start of npos.
  ASSERT_NE(vertices, std::string::npos);
  ASSERT_NE(colours, std::string::npos);
  std::string rows = result.out.substr(vertices, colours - vertices);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), ';'), 399); /* 400 points, one row each */
  EXPECT_NE(result.out.find("view(3);legend(h,'odd');warning on\n"), std::string::npos);
}

// The sweep fails allocation 0, then 1, and so on, each in a fresh run, until a run succeeds
// because it no longer reaches the failing number. The bound of 50 ends the loop if no run ever
// succeeds.
TEST(Commands, AllocationFailuresRaiseTheirMessagesAndLeaveNothingOpen) {
  TempDir dir;
  std::string partition = dir.write("two.txt", TwoTerms), plane = dir.write("duo.txt", DuoPlane);
  struct Row {
    const char* command;
    std::vector<std::string> arguments;
  } rows[] = {{"Viewlane", {partition}}, {"Viewmesh", {plane, "B"}}};
  for (const Row& row : rows) {
    int failures = 0;
    for (int n = 0; n < 50; ++n) {
      HostResult result = call(row.command, row.arguments,
                               {"--fail-allocation", std::string(row.command) + ":" + std::to_string(n)});
      if (result.exitCode == 0) break;
      ++failures;
      SCOPED_TRACE(std::string(row.command) + " failing allocation " + std::to_string(n));
      EXPECT_EQ(result.exitCode, 1);
      // With a start position of 0, rfind can match only at the beginning, so this tests a prefix
      // and lets more text follow the message.
      EXPECT_EQ(result.err.rfind("[" + std::string(row.command) + "] : Incorrect memory allocation", 0), 0u)
          << result.err;
      EXPECT_EQ(result.err.find("left"), std::string::npos) << result.err;
    }
    // Without this minimum the test would pass unnoticed if the option had no effect and the very
    // first run succeeded.
    EXPECT_GE(failures, 4) << row.command; /* project, name, table, texts */
  }
}

TEST(Lawsmith, RefusesBadArgumentsBeforeTouchingAnyFile) {
  TempDir dir;
  std::string rules = dir.file("rules.txt");
  std::string partition = dir.write("two.txt", TwoTerms);
  expectRaised(call("Lawsmith", {partition, rules}),
               "[Lawsmith] : Function must be called with three parameters\n");
  std::string strings = jsonStrings({partition, rules}); /* ["partition","rules"] */
  // Dropping the outer brackets leaves the two quoted paths, so that a 5 can be put before or
  // after them. The number is then the first or the third argument; the table at the top of the
  // file covers the second.
  std::string inner = strings.substr(1, strings.size() - 2);
  for (const std::string& arguments : {"[5," + inner + "]", "[" + inner + ",5]"})
    expectRaised(RunHost({"call", "Lawsmith", arguments}), "[Lawsmith] : Parameter must be a string\n");
  // The rule file was never created, so its absence shows that each refusal came before any output
  // was opened.
  EXPECT_FALSE(std::filesystem::exists(rules));
}

}  // namespace
