/* The GradexDuo block through the host: grades of points of the plane, registration,
 * messages, sizing as its own root, and what the block leaves behind. */
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// The three A points make the first triangle, and B joins its edge from (2, 0) to (0, 2) to make a
// second one. Grades therefore stay at A = 1 up to that edge and shift towards B beyond it.
const char* const TwoSymbols = "2\nA 0 0\nA 2 0\nA 0 2\nB 3 3\n";

// The coordinates arrive as JSON array text and are pasted in unquoted, while the file name is put
// between quotes. Only duo is recorded, so the CSV columns after the time are its grades followed
// by its reference index.
std::string duoModel(const std::string& file, const std::string& xs, const std::string& ys) {
  return R"({"steps": 4, "blocks": [{"name": "x", "source": )" + xs + R"(},
    {"name": "y", "source": )" + ys + R"(},
    {"name": "duo", "sfunction": "GradexDuo", "parameters": [")" + file + R"("]}],
    "lines": [["x", "duo:1"], ["y", "duo:2"]], "record": ["duo"]})";
}

// Equal x and y values walk along the diagonal: a vertex of the first triangle, the B vertex, a
// point inside the second triangle, then a point on the shared edge.
std::string duoModel(const std::string& file) { return duoModel(file, "[0, 3, 1.5, 1]", "[0, 3, 1.5, 1]"); }

// Looks for the host's own prefix only. A message from the block starts with "[GradexDuo]" and
// would pass here, so callers check the exit code as well.
void expectClean(const HostResult& result) {
  EXPECT_EQ(result.err.find("trapeze:"), std::string::npos) << result.err;
}

}  // namespace

TEST(GradexDuo, GradesPointsOfThePlane) {
  TempDir dir;
  dir.write("plane.txt", TwoSymbols);
  HostResult result = RunModel(dir, duoModel("plane.txt"));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // At step 2 the point (1.5, 1.5) is a quarter of the way from (1, 1), the middle of the A-A
  // edge, to B at (3, 3). B gets 0.25 and the two A vertices 0.375 each, which add up to 0.75.
  EXPECT_EQ(result.out,
            "step,time,duo[A],duo[B],duo[index]\n"
            "0,0,1,0,0\n"
            "1,1,0,1,0\n"
            "2,2,0.75,0.25,0\n"
            "3,3,1,0,0\n");
  expectClean(result);
}

TEST(GradexDuo, StopsAfterAStepOutsideTheTriangles) {
  TempDir dir;
  dir.write("plane.txt", TwoSymbols);
  // The failing step still writes its row. As no earlier step has set the grades, they show as
  // zeros.
  HostResult first = RunModel(dir, duoModel("plane.txt", "[3, 0]", "[0, 0]"));
  EXPECT_EQ(first.exitCode, 1);
  EXPECT_EQ(first.err, "[GradexDuo] : The point does not belong to a triangle\n");
  EXPECT_EQ(first.out, "step,time,duo[A],duo[B],duo[index]\n0,0,0,0,0\n");
  // Here step 0 succeeds and step 1 fails at (5, 5), beyond B. The row of step 1 repeats 0.75 and
  // 0.25, and step 2 has no row although its point is a vertex.
  HostResult later = RunModel(dir, duoModel("plane.txt", "[1.5, 5, 0]", "[1.5, 5, 0]"));
  EXPECT_EQ(later.exitCode, 1);
  EXPECT_EQ(later.out, "step,time,duo[A],duo[B],duo[index]\n0,0,0.75,0.25,0\n1,1,0.75,0.25,0\n")
      << "the outputs keep the previous step's grades";
}

TEST(GradexDuo, PutsTheReferenceIndexAfterTheNamesFound) {
  TempDir dir;
  dir.write("plane.txt", TwoSymbols);
  dir.write("wide.txt", "4\nC 0 0\nC 2 0\nD 0 2\n");
  // One source feeds all four inputs, so both planes grade (0.5, 0.5). In the second plane the
  // vertices weigh 0.5, 0.25 and 0.25; the first two are both C, hence 0.75 for C and 0.25 for D.
  HostResult result = RunModel(dir, R"({"steps": 1, "blocks": [{"name": "x", "source": [0.5]},
      {"name": "first", "sfunction": "GradexDuo", "parameters": ["plane.txt"]},
      {"name": "second", "sfunction": "GradexDuo", "parameters": ["wide.txt"]}],
    "lines": [["x", "first:1"], ["x", "first:2"], ["x", "second:1"], ["x", "second:2"]],
    "record": ["first", "second"]})");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  auto rows = ParseCsv(result.out);
  // The header row and one step. This has to be an ASSERT, since rows[1] is read next.
  ASSERT_EQ(rows.size(), 2u);
  /* the second plane announces 4 symbols and uses 2: grades, its index 1, two unwritten */
  EXPECT_EQ(rows[1], (std::vector<std::string>{"0", "0", "1", "0", "0", "0.75", "0.25", "1", "0", "0"}));
  expectClean(result);
}

TEST(GradexDuo, ReportsEachFaultOfItsFile) {
  struct Row {
    std::string contents;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"", "[GradexDuo] : The file cannot be read\n"},
      {"2\nA 0 0\nA\n", "[GradexDuo] : The file cannot be read\n"},
      {"1\n" + std::string(33, 'x') + " 0 0\n", "[GradexDuo] : Linguistic terms are limited to_X caracters\n"},
      {"1\nA 0 0\nB 1 0\n", "[GradexDuo] : The points use more symbols than the header announces\n"},
      {"1\nA 0 0\nA 1 0\nA 0 1\nA -1 -1\n", "[GradexDuo] : No triangle 2D was created with the new point\n"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    dir.write("p.txt", row.contents);
    HostResult result = RunModel(dir, duoModel("p.txt"));
    EXPECT_EQ(result.exitCode, 1) << row.contents;
    EXPECT_EQ(result.err, row.message) << row.contents;
    // One row would be the CSV header alone; an empty output is accepted too.
    EXPECT_LE(ParseCsv(result.out).size(), 1u) << "no step runs";
  }
  TempDir dir;
  HostResult missing = RunModel(dir, duoModel("missing.txt"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "[GradexDuo] : The file cannot be opened\n");
}

TEST(GradexDuo, DumpsACollinearFirstTriangleOnTheConsole) {
  TempDir dir;
  dir.write("p.txt", "1\nA 0 0\nA 1 1\nA 2 2\n");
  // The record goes to a file so that standard output holds nothing but the dump. Collinear points
  // have no circumscribed circle, and the centre and radius are printed as zeros.
  HostResult result = RunModel(dir, duoModel("p.txt"), {"-o", dir.file("out.csv")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "[GradexDuo] : The three poids do not define a triangle\n");
  EXPECT_EQ(result.out, " points :   0,    1,    2,  \n    centre : 0.000000 0.000000     radius : 0.000000\n\n");
}

TEST(GradexDuo, ReportsEveryAllocationFailure) {
  const char* const messages[] = {
      "[GradexDuo] : Incorrect memory allocation when creating the project\n",
      "[GradexDuo] : Incorrect memory allocation in Initialisation\n",
      "[GradexDuo] : Incorrect memory allocation in InitPartition - table reference\n",
      "[GradexDuo] : Incorrect memory allocation in InitPartition\n",
      "[GradexDuo] : Incorrect memory allocation in InitPartition - reference\n",
      "[GradexDuo] : Incorrect memory allocation in fuzzification\n",
  };
  // The number granted is how many allocations succeed before one fails, so it is also the index
  // of the expected message: 0 fails the first, 5 the sixth. The order of the messages must follow
  // the order of the allocations. Comparing the whole error text also rules out a second line
  // about leftovers.
  for (int granted = 0; granted < 6; ++granted) {
    TempDir dir;
    dir.write("plane.txt", TwoSymbols);
    std::string model = dir.write("model.json", duoModel("plane.txt"));
    HostResult result = RunHost({"--fail-allocation", "GradexDuo:" + std::to_string(granted), "run", model});
    EXPECT_EQ(result.exitCode, 1) << granted;
    EXPECT_EQ(result.err, messages[granted]) << "and nothing left behind";
  }
}

TEST(GradexDuo, RefusesANumberForItsFile) {
  TempDir dir;
  HostResult number = RunModel(dir, R"({"steps": 1, "blocks": [{"name": "x", "constant": 1},
      {"name": "duo", "sfunction": "GradexDuo", "parameters": [4]}],
    "lines": [["x", "duo:1"], ["x", "duo:2"]]})");
  EXPECT_EQ(number.exitCode, 1);
  EXPECT_EQ(number.err, "[GradexDuo] : Parameter must be a string\n");
}

TEST(GradexDuo, SizesAsItsOwnRootReadingOnlyTheHeader) {
  TempDir dir;
  // The second record is malformed on purpose: sizing succeeds only if it stops after the header.
  // The header's 3 gives an output width of 4, one place per announced symbol and one for the
  // reference index.
  std::string plane = dir.write("plane.txt", "3\nA 0 0\nA broken\n"), empty = dir.write("empty.txt", "");
  HostResult sized = RunHost({"sizes", "GradexDuo", "[\"" + plane + "\"]"});
  EXPECT_EQ(sized.exitCode, 0) << sized.err;
  EXPECT_NE(sized.out.find(R"("inputs":[{"directFeedThrough":1,"width":1},{"directFeedThrough":1,"width":1}])"),
            std::string::npos) << sized.out;
  EXPECT_NE(sized.out.find(R"("outputs":[{"width":4}])"), std::string::npos) << sized.out;
  EXPECT_NE(sized.out.find(R"("userData":false)"), std::string::npos) << sized.out;
  expectClean(sized);
  HostResult unreadable = RunHost({"sizes", "GradexDuo", "[\"" + empty + "\"]"});
  EXPECT_EQ(unreadable.exitCode, 1);
  EXPECT_EQ(unreadable.err, "[GradexDuo] : The file cannot be read\n") << "closed once, by the header read";
}
