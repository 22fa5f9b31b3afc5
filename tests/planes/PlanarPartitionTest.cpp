/* Planar partitions: loading a file of labelled points, which messages end the load, the
 * registration of the symbols, and the grades interpolated over the triangles. */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Allocation.h"
#include "PlanarPartition.h"
#include "TestSupport.h"

namespace {

// Shared by the whole file because the console hook is a plain function pointer with no room for a
// context. Each new Load clears it, so it holds what was printed since the latest one was built.
std::string console;

// Stands in for printf and, like it, returns the full formatted length. A single call keeps at
// most 255 characters of text.
int captureConsole(const char* format, ...) {
  char text[256];
  va_list values;
  va_start(values, format);
  int length = std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  console += text;
  return length;
}

/* One load of a file's text, as the block or the command does it, released at the end. */
struct Load {
  std::unique_ptr<PlanePartition> plane = std::make_unique<PlanePartition>();
  // The loading functions take this pointer by reference and null it when they close the file. A
  // non-null value therefore means that the file is still open and that the destructor has to
  // close it.
  FILE* file;
  RecordingReporter recorder{"GradexDuo"};
  TabReference* table = nullptr;
  int referenceIndex = -1;
  double* grades = nullptr;

  // Passing the table of another load registers this plane beside the other one; by default the
  // load starts with no table. The console hook is set before any reading, so a dump made during
  // the load is captured.
  explicit Load(const std::string& text, TabReference* shared = nullptr) : file(OpenText(text)), table(shared) {
    plane->console = captureConsole;
    console.clear();
  }
  ~Load() {
    // The reference is released only while table is set. A test that releases it by hand must null
    // table, or the same entry would be released twice.
    if (table != nullptr) ReleaseReference(table, referenceIndex);
    ReleasePlanePartition(*plane, grades);
    if (file != nullptr) std::fclose(file);
  }
  // The header comes first because the second call reads on from where it leaves the file. If the
  // header is refused, the short circuit leaves its message as the only one.
  bool block() {
    return ReadPlaneHeader(*plane, file, recorder.reporter) &&
           InitPlanePartition(table, referenceIndex, grades, *plane, file, recorder.reporter);
  }
  // The shorter overload takes neither table nor grades, so nothing is registered and both members
  // keep their initial null values.
  bool command() {
    return ReadPlaneHeader(*plane, file, recorder.reporter) &&
           InitPlanePartition(*plane, file, recorder.reporter);
  }
  /* The grades of (x, y), empty when the point is in no triangle. */
  std::vector<double> gradesAt(double x, double y) {
    // Each miss also adds a message to the recorder, which matters to tests that compare the whole
    // list afterwards.
    const double* result = PlaneGrades(*plane, grades, x, y, recorder.reporter);
    if (result == nullptr) return {};
    return std::vector<double>(result, result + plane->symbolCount);
  }
  // Needs a load that has registered its plane: table and referenceIndex are used unchecked.
  std::vector<std::string> registeredNames() const {
    std::vector<std::string> names;
    const TabReferenceEntry& entry = table->entries[referenceIndex];
    for (int i = 0; i < entry.symbolCount; ++i) names.push_back(ReferenceName(entry, i));
    return names;
  }
};

std::string message(const char* text) { return std::string("[GradexDuo] : ") + text + "\n"; }

const char* const TwoSymbols = "2\nA 0 0\nA 2 0\nA 0 2\nB 3 3\n";

}  // namespace

TEST(PlaneGrades, InterpolatesOverTheFirstTriangleHoldingThePoint) {
  struct Row {
    double x, y;
    std::vector<double> grades;
  };
  // (1, 1) lies on the edge shared by both triangles. The two ends of that edge are A points, so
  // the grades are 1 and 0 whichever triangle is found first.
  const std::vector<Row> rows = {
      {0, 0, {1, 0}}, {3, 3, {0, 1}}, {1.5, 1.5, {0.75, 0.25}}, {1, 1, {1, 0}},
      {2, 0, {1, 0}}, {0.5, 0.5, {1, 0}},
  };
  Load load(TwoSymbols);
  ASSERT_TRUE(load.block());
  EXPECT_EQ(load.referenceIndex, 0);
  EXPECT_EQ(load.registeredNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(load.table->entryCount, 1);
  ASSERT_EQ(load.plane->triangleCount, 2);
  for (const Row& row : rows) {
    std::vector<double> grades = load.gradesAt(row.x, row.y);
    ASSERT_EQ(grades.size(), row.grades.size()) << row.x << ", " << row.y;
    // The tolerance absorbs the rounding in the vertex weights.
    for (size_t i = 0; i < grades.size(); ++i) EXPECT_NEAR(grades[i], row.grades[i], 1e-12);
  }
  EXPECT_TRUE(load.recorder.messages.empty());
}

TEST(PlaneGrades, ReportsAPointInNoTriangle) {
  struct Row {
    const char* behaviour;
    const char* file;
    double x, y;
  };
  // The last three files load without complaint but hold fewer than three points, so there is no
  // triangle to search. For the first three rows the triangles exist and the point itself is at
  // fault.
  const std::vector<Row> rows = {
      {"beyond the outer edges", TwoSymbols, 3, 0},
      {"not a number", TwoSymbols, NAN, 1},
      {"infinite", TwoSymbols, INFINITY, 1},
      {"a file with the header alone", "2\n", 0, 0},
      {"a file with one point", "2\nA 0 0\n", 0, 0},
      {"a file with two points", "2\nA 0 0\nB 1 0\n", 0, 0},
  };
  for (const Row& row : rows) {
    Load load(row.file);
    ASSERT_TRUE(load.block()) << row.behaviour;
    EXPECT_TRUE(load.gradesAt(row.x, row.y).empty()) << row.behaviour;
    // The list must hold exactly one message, which also shows that the load before it reported
    // nothing.
    EXPECT_EQ(load.recorder.messages, std::vector<std::string>{message("The point does not belong to a triangle")})
        << row.behaviour;
  }
}

TEST(PlaneGrades, GivesOneInsideATriangleOfOneTerm) {
  Load load("2\nA 0 0\nA 4 0\nA 0 4\nB 9 9\n");
  ASSERT_TRUE(load.block());
  // The comparison is exact, with no tolerance: inside a triangle whose vertices share one term,
  // rounding must not leave a grade slightly off 1. The largest x still lies inside, as 3.9 + 0.05
  // is below 4.
  for (double x : {0.1, 1.0, 2.0, 3.9}) EXPECT_EQ(load.gradesAt(x, 0.05), (std::vector<double>{1, 0}));
}

TEST(Barycentric, WeighsTheVerticesAndRefusesAFlatTriangle) {
  Load load("1\nA 0 0\nA 2 0\nA 0 2\nA 1 1\n");
  ASSERT_TRUE(load.command());
  double weights[3];
  // Point 3 at (1, 1) is the middle of the edge from point 1 to point 2, so the second triangle
  // has no area. The numbers after the vertices are left at zero; the weights expected below
  // follow from the vertices alone.
  PlaneTriangle first{{0, 1, 2}, 0, 0, 0}, flat{{1, 3, 2}, 0, 0, 0};
  EXPECT_TRUE(Barycentric(*load.plane, first, 0.5, 0.5, weights));
  // With vertices (0, 0), (2, 0) and (0, 2), the second and third weights are x / 2 and y / 2,
  // here 0.25 each, and the first is the remainder, 0.5.
  EXPECT_DOUBLE_EQ(weights[0], 0.5);
  EXPECT_DOUBLE_EQ(weights[1], 0.25);
  EXPECT_DOUBLE_EQ(weights[2], 0.25);
  EXPECT_TRUE(Barycentric(*load.plane, first, 2, 0, weights)); /* bounds included */
  // The same formula gives 1 - 1 - 0.05 = -0.05 for the first weight, and a negative weight puts
  // the point outside.
  EXPECT_FALSE(Barycentric(*load.plane, first, 2, 0.1, weights));
  EXPECT_FALSE(Barycentric(*load.plane, flat, 1, 1, weights));
  // A flat triangle is refused with the weights set to -1, so they do not keep the values of the
  // previous call.
  EXPECT_EQ(weights[0], -1.0);
  EXPECT_EQ(weights[2], -1.0);
}

/* ---- reading the file ---- */

TEST(InitPlanePartition, ReadsTheRecordsSafely) {
  // The longest name accepted, the shortest one refused, and one far beyond the limit.
  const std::string name32(32, 'n'), name33(33, 'n'), huge(5000, 'h');
  struct Row {
    const char* behaviour;
    std::string file;
    const char* message; /* none when the load is clean */
    // Points stored before the load ended. A faulty record is not counted: with two names
    // announced, the record that brings in a third leaves the count at 2.
    int pointCount;
  };
  // Records are separated by blanks of any kind, so a line break may fall inside one and the last
  // needs none after it. Each faulty file breaks one rule, which keeps the expected message
  // unique.
  const std::vector<Row> rows = {
      {"a name of 32 characters", "1\n" + name32 + " 0 0\n", nullptr, 1},
      {"blank lines and blanks after the last record", "1\nA 0 0\n\n   \n\t\n", nullptr, 1},
      {"records split over lines", "1\nA\n0\n0 A 1 1", nullptr, 2},
      {"a name of 33 characters", "1\nA 0 0\n" + name33 + " 0 0\n", "Linguistic terms are limited to_X caracters", 1},
      {"a name of 5000 characters", "1\n" + huge + " 0 0\n", "Linguistic terms are limited to_X caracters", 0},
      {"a last line with a name only", "1\nA 0 0\nA\n", "The file cannot be read", 1},
      {"a coordinate that is no number", "1\nA 0 zero\n", "The file cannot be read", 0},
      {"an infinite coordinate", "1\nA 0 0\nA inf 0\n", "Point coordinates must be finite numbers", 1},
      {"a coordinate that is not a number", "1\nA nan 0\n", "Point coordinates must be finite numbers", 0},
      {"more names than the header announces", "2\nA 0 0\nB 1 0\nC 0 1\n",
       "The points use more symbols than the header announces", 2},
  };
  for (const Row& row : rows) {
    // The block and the command must agree on these faults: same message, same number of points
    // kept, file closed.
    for (bool block : {true, false}) {
      Load load(row.file);
      bool clean = block ? load.block() : load.command();
      EXPECT_EQ(clean, row.message == nullptr) << row.behaviour;
      std::vector<std::string> expected;
      if (row.message != nullptr) expected.push_back(message(row.message));
      EXPECT_EQ(load.recorder.messages, expected) << row.behaviour;
      EXPECT_EQ(load.file, nullptr) << row.behaviour << ": the file is closed";
      EXPECT_EQ(load.plane->pointCount, row.pointCount) << row.behaviour;
      if (block) {
        // A fault in a record ends the load before registration, so the table exists but stays
        // empty.
        EXPECT_EQ(load.table->entryCount, clean ? 1 : 0) << row.behaviour;
      }
    }
  }
}

TEST(ReadPlaneHeader, RefusesAHeaderThatIsNoCount) {
  for (const char* text : {"", "two\nA 0 0\n", "-1\n"}) {
    Load load(text);
    EXPECT_FALSE(load.block()) << text;
    EXPECT_EQ(load.recorder.messages, std::vector<std::string>{message("The file cannot be read")}) << text;
    EXPECT_EQ(load.file, nullptr) << text;
  }
}

TEST(InitPlanePartition, RegistersOnlyTheNamesFound) {
  Load load("4\nA 0 0\nA 2 0\nB 0 2\n");
  ASSERT_TRUE(load.block());
  // The header announced 4 symbols; the load brings the count down to the 2 names it met.
  EXPECT_EQ(load.plane->symbolCount, 2);
  EXPECT_EQ(load.registeredNames(), (std::vector<std::string>{"A", "B"}));
}

TEST(InitPlanePartition, RegistersTwoPlanesAtConsecutiveIndices) {
  Load first(TwoSymbols);
  ASSERT_TRUE(first.block());
  Load second("1\nC 0 0\nC 1 0\nC 0 1\n", first.table);
  ASSERT_TRUE(second.block());
  EXPECT_EQ(second.referenceIndex, 1);
  EXPECT_EQ(second.registeredNames(), std::vector<std::string>{"C"});
  EXPECT_EQ(first.table, second.table);
  // The second load lets go of its entry while the first still holds the table both of them use.
  ReleaseReference(second.table, second.referenceIndex);
  second.table = nullptr; /* the table goes with the first load's release */
}

/* ---- which messages end the load ---- */

TEST(InitPlanePartition, TheBlockGoesOnAfterShapeMessagesAndTheCommandStops) {
  struct Row {
    const char* behaviour;
    const char* file;
    const char* message;
    // The two callers differ here. The block reads all five points despite the message, while the
    // command stops at the point that caused it: the third when the first three are collinear, the
    // fourth when (-1, -1) finds no triangle.
    int blockPoints, commandPoints;
  };
  const std::vector<Row> rows = {
      {"three collinear first points", "2\nA 0 0\nA 1 1\nA 2 2\nB 0 0.5\nB 1 0\n",
       "The three poids do not define a triangle", 5, 3},
      {"a point left without a triangle", "2\nA 0 0\nA 1 0\nA 0 1\nB -1 -1\nB 0.2 0.2\n",
       "No triangle 2D was created with the new point", 5, 4},
  };
  for (const Row& row : rows) {
    Load block(row.file);
    // False does not mean that nothing was built: after a shape message the plane is registered
    // and the grades are allocated, so both still have to be released.
    EXPECT_FALSE(block.block()) << row.behaviour;
    EXPECT_EQ(block.recorder.messages, std::vector<std::string>{message(row.message)}) << row.behaviour;
    EXPECT_EQ(block.plane->pointCount, row.blockPoints) << row.behaviour;
    EXPECT_EQ(block.table->entryCount, 1) << row.behaviour << ": registered all the same";
    EXPECT_NE(block.grades, nullptr) << row.behaviour;

    Load command(row.file);
    EXPECT_FALSE(command.command()) << row.behaviour;
    EXPECT_EQ(command.recorder.messages, std::vector<std::string>{message(row.message)}) << row.behaviour;
    EXPECT_EQ(command.plane->pointCount, row.commandPoints) << row.behaviour;
    EXPECT_EQ(command.file, nullptr) << row.behaviour;
  }
  Load dumped("1\nA 0 0\nA 1 1\nA 2 2\n");
  // Building this Load emptied the console, so the dumps of the collinear files loaded above do
  // not show in the comparison.
  dumped.command();
  EXPECT_EQ(console, " points :   0,    1,    2,  \n    centre : 0.000000 0.000000     radius : 0.000000\n\n");
}

TEST(InitPlanePartition, The501stPointEndsTheLoad) {
  /* every point after the first triangle is one that no triangle can take: the block goes on */
  std::ostringstream text;
  text << "1\nA 0 0\nA 1 0\nA 0 1\n";
  // The bound is inclusive so as to go one point too far: with a capacity of 500, the loop adds
  // 498 points to the first three, 501 in all.
  for (int i = 3; i <= PlanePointCapacity; ++i) text << "A -1 -1\n";
  text << "A 0.2 0.2\n"; /* never read */
  Load load(text.str());
  EXPECT_FALSE(load.block());
  // Only the last message is compared, because each point that no triangle could take has already
  // added its own.
  EXPECT_EQ(load.recorder.last(), message("The maximum number of points has been reached."));
  EXPECT_EQ(load.plane->pointCount, PlanePointCapacity);
  EXPECT_EQ(load.file, nullptr);
  EXPECT_EQ(load.table->entryCount, 0) << "nothing registered";
}

TEST(InitPlanePartition, ReportsEachAllocationFailure) {
  struct Row {
    long granted;
    const char* message;
    bool fileOpen;
    int entryCount;
  };
  // The rows follow the order of the allocations inside InitPlanePartition. The first one, for the
  // table, fails before the file is taken over, so the file is still open; the later failures
  // close it.
  const std::vector<Row> rows = {
      {0, "Incorrect memory allocation in InitPartition - table reference", true, 0},
      {1, "Incorrect memory allocation in InitPartition", false, 0},
      {2, "Incorrect memory allocation in InitPartition - reference", false, 0},
      {3, "Incorrect memory allocation in fuzzification", false, 0},
  };
  for (const Row& row : rows) {
    Load load(TwoSymbols);
    // The header is read before the failure is armed, so the granted count starts with the
    // allocations of InitPlanePartition.
    ASSERT_TRUE(ReadPlaneHeader(*load.plane, load.file, load.recorder.reporter));
    FailAllocationAfter(row.granted);
    EXPECT_FALSE(InitPlanePartition(load.table, load.referenceIndex, load.grades, *load.plane, load.file,
                                    load.recorder.reporter));
    // The failure is disarmed before the checks, so that it does not carry over to the next row.
    FailAllocationAfter(-1);
    EXPECT_EQ(load.recorder.messages, std::vector<std::string>{message(row.message)}) << row.granted;
    EXPECT_EQ(load.file != nullptr, row.fileOpen) << row.granted;
    // When the table's own allocation fails there is no table to look into.
    if (load.table != nullptr) {
      EXPECT_EQ(load.table->entryCount, row.entryCount) << row.granted;
    }
  }
  Load command(TwoSymbols);
  FailAllocationAfter(0);
  EXPECT_FALSE(command.command());
  FailAllocationAfter(-1);
  // The command allocates no table, so its first allocation already gives the message that the
  // block gives at its second.
  EXPECT_EQ(command.recorder.last(), message("Incorrect memory allocation in InitPartition"));
  EXPECT_EQ(command.file, nullptr);
}

/* ---- random point sets ---- */

/* A file of `count` points drawn in [-10, 10]², named in turn after four symbols. */
static std::string randomPlaneFile(std::mt19937& random, int count) {
  const char* const names[] = {"low", "mid", "high", "far"};
  std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
  std::ostringstream text;
  // Seventeen significant digits are enough for a double to come back unchanged from its decimal
  // text.
  text.precision(17);
  text << "4\n";
  for (int i = 0; i < count; ++i) text << names[i % 4] << ' ' << coordinate(random) << ' ' << coordinate(random) << '\n';
  return text.str();
}

TEST(PlaneGrades, AreWeightsThatAddUpToOneInsideAnyTriangleOfRandomSets) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    // The number of points varies with the seed: 27 for seed 1, 22 for seed 26, where 182 wraps to
    // 2. With 20 points or more, all four names occur, hence the four grades expected below.
    Load load(randomPlaneFile(random, 20 + int(seed * 7 % 180)));
    // The result is ignored on purpose: a random point may find no triangle, which makes the load
    // return false although it goes on. The grades pointer tells whether it reached its end.
    load.block();
    ASSERT_NE(load.grades, nullptr) << "seed " << seed;
    const PlanePartition& plane = *load.plane;
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (int t = 0; t < plane.triangleCount; ++t) {
      // Scaling the second share by what the first leaves keeps the three weights non-negative
      // with a sum of 1, so the point falls inside the triangle. For instance 0.4, then 0.5 * 0.6
      // = 0.3, leaves 0.3.
      double u = share(random), v = share(random) * (1 - u), w = 1 - u - v;
      const PlanePoint* p[3];
      for (int i = 0; i < 3; ++i) p[i] = &plane.points[plane.triangles[t].vertices[i]];
      std::vector<double> grades = load.gradesAt(u * p[0]->x + v * p[1]->x + w * p[2]->x,
                                                 u * p[0]->y + v * p[1]->y + w * p[2]->y);
      ASSERT_EQ(grades.size(), 4u) << "seed " << seed << ", inside triangle " << t;
      double sum = 0;
      for (double grade : grades) {
        // Rounding can put a point drawn near an edge slightly outside, so a grade may pass 0 or 1
        // by a tiny amount.
        EXPECT_GE(grade, -1e-12) << "seed " << seed << ", triangle " << t;
        EXPECT_LE(grade, 1 + 1e-12) << "seed " << seed << ", triangle " << t;
        sum += grade;
      }
      EXPECT_NEAR(sum, 1.0, 1e-9) << "seed " << seed << ", triangle " << t;
    }
  }
}

TEST(InsertPlanePoint, GivesEachRandomPointItsOwnGradeOnceInserted) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    // The outer triangle holds the whole square the points are drawn from: at y = 10 its sides are
    // at x = -10 and x = 10. The fourth point brings in the last name, so all four symbols exist
    // before the insertions start.
    Load load("4\nlow -30 -30\nmid 30 -30\nhigh 0 30\nfar 0 -29\n");
    ASSERT_TRUE(load.block());
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    const char* const names[] = {"low", "mid", "high", "far"};
    PlanePartition& plane = *load.plane;
    for (int i = 0; i < 150; ++i) {
      double x = coordinate(random), y = coordinate(random);
      // A point that could not be inserted is skipped, as no triangle need have it as a vertex.
      if (InsertPlanePoint(plane, x, y, names[i % 4], load.recorder.reporter) != PlaneStatus::done) continue;
      /* the triangles made for the point come first, so one of them grades it */
      std::vector<double> grades = load.gradesAt(x, y);
      ASSERT_EQ(grades.size(), 4u) << "seed " << seed << ", point " << i;
      // The names are used in the order the file introduced them, so i % 4 is both the name given
      // to the point and the index of its grade.
      EXPECT_NEAR(grades[i % 4], 1.0, 1e-9) << "seed " << seed << ", point " << i;
    }
  }
}

TEST(InsertPlanePoint, ConflictsWithAFarSliverWithinTheTolerance) {
  /* point 3 lies close to the edge 1-2: the sliver (1, 2, 3) has a huge circle, which point 4
   * misses by less than a thousandth of its squared radius. The sliver conflicts, and the
   * cavity takes in the whole first triangle: no triangle keeps point 3. */
  Load load("4\nlow -100 -100\nmid 100 -100\nhigh 0 100\nfar 81.862277 -63.768010\nlow 20.557241 -92.746311\n");
  ASSERT_TRUE(load.block());
  std::vector<std::array<int, 3>> triangles;
  for (int t = 0; t < load.plane->triangleCount; ++t) {
    const int* v = load.plane->triangles[t].vertices;
    triangles.push_back({v[0], v[1], v[2]});
  }
  // Point 4 is joined to the three sides of the first triangle and index 3 appears nowhere. The
  // comparison also fixes the order of the triangles and of their vertices.
  EXPECT_EQ(triangles, (std::vector<std::array<int, 3>>{{0, 1, 4}, {1, 2, 4}, {2, 0, 4}}));
  // Point 3 is the only one named far. Its position lies about 0.02 inside the edge from point 1
  // to point 2, so a triangle still grades it, but with nothing for its own name.
  EXPECT_NEAR(load.gradesAt(81.862277, -63.768010)[3], 0.0, 1e-12);
}
