/* Triangulated planes: the triangle lists the insertions leave, their order, the crossing
 * tests, the single-precision circles, the capacities and the dump of a flat triangle. */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Allocation.h"
#include "Plane.h"
#include "TestSupport.h"

namespace {

using Vertices = std::array<int, 3>;

// Shared by the whole file: captureConsole appends to it without a lock and each PlaneFixture
// constructor empties it. Building a second fixture in a test therefore drops what the first one
// printed.
std::string console; /* what the plane printed through captureConsole */

// Has printf's shape so that it can stand as the plane's console. A text beyond 255 characters is
// cut in the capture, while the returned length is still the full one, as vsnprintf reports it.
int captureConsole(const char* format, ...) {
  char text[256];
  va_list values;
  va_start(values, format);
  int length = std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  console += text;
  return length;
}

struct Point {
  double x, y;
  // The default lets the crossing tests write a point as {0, 0}, where the symbol plays no part.
  const char* name = "A";
};

/* A plane with room for a few symbols, fed in the loader's calling order. */
struct PlaneFixture {
  std::unique_ptr<PlanePartition> plane = std::make_unique<PlanePartition>();
  std::vector<char> names;
  RecordingReporter recorder;

  // The plane gets a bare pointer to the name table; the fixture owns the bytes, one slot of
  // NameSlotSize per symbol, so the vector must not be resized afterwards.
  explicit PlaneFixture(int symbolCapacity = 8) : names(size_t(symbolCapacity) * NameSlotSize) {
    plane->symbolNames = names.data();
    plane->symbolCapacity = symbolCapacity;
    plane->console = captureConsole;
    console.clear();
  }
  // The point count picks the path. The first two points are merely added, the third is added and
  // closes triangle 0, 1, 2, and later ones go through InsertPlanePoint. For the third point the
  // returned status is that of the triangle, unless the point itself was refused; then no triangle
  // is tried.
  PlaneStatus feed(const Point& point) {
    if (plane->pointCount >= 3) return InsertPlanePoint(*plane, point.x, point.y, point.name, recorder.reporter);
    PlaneStatus status = AddPlanePoint(*plane, point.x, point.y, point.name, recorder.reporter);
    if (status == PlaneStatus::done && plane->pointCount == 3)
      status = AddPlaneTriangle(*plane, 0, 1, 2, recorder.reporter);
    return status;
  }
  // Drops the statuses, so a test that feeds a list has to look at the recorder or the plane to
  // notice a refusal.
  void feed(const std::vector<Point>& points) {
    for (const Point& point : points) feed(point);
  }
  // Keeps both the order of the list and the order of the vertices in each triangle, so comparing
  // the result with == also pins down which vertex comes first.
  std::vector<Vertices> triangles() const {
    std::vector<Vertices> list;
    for (int t = 0; t < plane->triangleCount; ++t) {
      const int* v = plane->triangles[t].vertices;
      list.push_back({v[0], v[1], v[2]});
    }
    return list;
  }
};

std::string message(const char* text) { return std::string("[Test] : ") + text + "\n"; }

}  // namespace

/* ---- insertion: the triangle lists and their order ---- */

struct InsertionCase {
  const char* behaviour;
  std::vector<Point> points;
  std::vector<Vertices> triangles;
  std::vector<std::string> messages;
};

TEST(InsertPlanePoint, LeavesTheTrianglesInTheirOrder) {
  // The last row shows the order rule. Before point 4 at (2, 0.5) the list is {0,1,3}, {1,2,3},
  // {2,0,3}. The first two conflict with it: for {1,2,3} the centre is (3.5, 3.5), the squared
  // radius 12.5 and d² 11.25. Their shared edge 1-3 is dropped, each other edge is joined to point
  // 4 in the order of the old triangles, and the surviving {2,0,3} moves behind the new ones.
  const std::vector<InsertionCase> cases = {
      {"a point inside the first triangle conflicts with it alone",
       {{0, 0, "A"}, {4, 0, "A"}, {0, 4, "A"}, {1, 1, "B"}},
       {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}}, {}},
      {"a point on the circle but outside the triangle: three overlapping triangles",
       {{0, 0, "A"}, {1, 0, "A"}, {0, 1, "A"}, {1, 1, "B"}},
       {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}}, {}},
      {"a point outside the circle: the first candidate is added",
       {{0, 0, "A"}, {2, 0, "A"}, {0, 2, "A"}, {3, 3, "B"}},
       {{0, 1, 2}, {3, 1, 2}}, {}},
      {"a candidate that crosses the triangle is passed over for the next",
       {{0, 0, "A"}, {2, 0, "A"}, {0, 2, "A"}, {-1, 1, "B"}},
       {{0, 1, 2}, {0, 3, 2}}, {}},
      {"an improper first candidate ends the trial for that triangle",
       {{0, 0, "A"}, {2, 0, "A"}, {0, 2, "A"}, {4, -2, "B"}},
       {{0, 1, 2}}, {message("No triangle 2D was created with the new point")}},
      {"every candidate crosses: the point stays without a triangle",
       {{0, 0, "A"}, {1, 0, "A"}, {0, 1, "A"}, {-1, -1, "B"}},
       {{0, 1, 2}}, {message("No triangle 2D was created with the new point")}},
      {"two conflicting triangles sharing an edge: that edge makes no triangle",
       {{0, 0, "A"}, {4, 0, "A"}, {0, 4, "A"}, {1, 1, "B"}, {2, 0.5, "B"}},
       {{0, 1, 4}, {3, 0, 4}, {1, 2, 4}, {2, 3, 4}, {2, 0, 3}}, {}},
  };
  for (const InsertionCase& row : cases) {
    PlaneFixture fixture;
    fixture.feed(row.points);
    EXPECT_EQ(fixture.triangles(), row.triangles) << row.behaviour;
    EXPECT_EQ(fixture.recorder.messages, row.messages) << row.behaviour;
    // The point counts even in the rows where it ends up in no triangle.
    EXPECT_EQ(fixture.plane->pointCount, int(row.points.size())) << row.behaviour;
  }
}

TEST(InsertPlanePoint, ConflictsUpToATenthOfAPerMilleOutsideTheCircle) {
  /* the first triangle's circle: centre (1, 1), squared radius 2 */
  struct Row {
    double x, y;
    bool conflicts;
  };
  const std::vector<Row> rows = {
      {2, 2, true},          /* on the circle: d² equals the squared radius */
      {2.4148, 1, true},     /* d² = 2.00166 < 1.001 · 2 */
      {2.415, 1, false},     /* d² = 2.00222 ≥ 1.001 · 2 */
  };
  for (const Row& row : rows) {
    PlaneFixture fixture;
    fixture.feed({{0, 0, "A"}, {2, 0, "A"}, {0, 2, "A"}, {row.x, row.y, "B"}});
    // Tells the two outcomes apart by their traces: a conflict replaces the triangle by three, the
    // first being {0, 1, 3}, while an outward extension keeps {0, 1, 2} in front and adds at most
    // one.
    bool retriangulated = fixture.plane->triangleCount == 3 && fixture.plane->triangles[0].vertices[2] == 3;
    EXPECT_EQ(retriangulated, row.conflicts) << row.x << ", " << row.y;
  }
}

TEST(InsertPlanePoint, AllocatesNothing) {
  PlaneFixture fixture;
  long before = CountGrantedAllocations();
  // The points take both insertion paths: (1, 1) opens a cavity of one triangle, (2, 0.5) one of
  // two, and (9, 9) lies outside every circle and extends the plane outward.
  fixture.feed({{0, 0, "A"}, {4, 0, "A"}, {0, 4, "A"}, {1, 1, "B"}, {2, 0.5, "B"}, {9, 9, "C"}});
  EXPECT_EQ(CountGrantedAllocations(), before);
}

/* Each thread triangulates with work storage of its own: two threads inserting at once leave
 * the triangle list that one thread alone leaves, to the bit. */
TEST(InsertPlanePoint, TwoThreadsTriangulateAtOnceAsOneDoesAlone) {
  std::vector<Point> points;
  std::mt19937 random(29);
  std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
  for (int i = 0; i < 150; ++i) points.push_back({coordinate(random), coordinate(random), i % 2 ? "A" : "B"});
  // The points are captured by reference and only read, so both threads can share them; everything
  // written belongs to the fixture passed in.
  auto triangulate = [&points](PlaneFixture& fixture) {
    fixture.plane->console = nullptr; /* the capture is one thread's */
    for (int round = 0; round < 10; ++round) {
      *fixture.plane = PlanePartition{};
      // The assignment above wipes the whole plane, including the link to the name table, so table
      // and capacity must be set again before the first point of each round.
      fixture.plane->symbolNames = fixture.names.data();
      fixture.plane->symbolCapacity = 8;
      fixture.feed(points);
    }
  };
  PlaneFixture alone, first, second;
  triangulate(alone);
  // Guards against a comparison of nearly empty lists, which would pass without showing anything.
  ASSERT_GT(alone.plane->triangleCount, 50);
  // std::ref is needed because std::thread copies its arguments: a fixture holds a unique_ptr and
  // cannot be copied, and the results must land in first and second.
  std::thread one(triangulate, std::ref(first)), other(triangulate, std::ref(second));
  one.join();
  other.join();
  for (const PlaneFixture* fixture : {&first, &second}) {
    ASSERT_EQ(fixture->plane->triangleCount, alone.plane->triangleCount);
    // Comparing bytes covers the centres and radii as well as the vertices. The counts are
    // asserted equal first, since one of them sets the length read from both lists.
    EXPECT_EQ(std::memcmp(fixture->plane->triangles, alone.plane->triangles,
                          sizeof(PlaneTriangle) * size_t(alone.plane->triangleCount)),
              0);
  }
}

/* ---- the circle ---- */

TEST(Circumcircle, IsComputedInSinglePrecision) {
  PlaneFixture fixture;
  // Centre (1, 1) and squared radius 2 are exact in single precision too, so plain equality holds
  // here.
  fixture.feed({{0, 0, "A"}, {2, 0, "A"}, {0, 2, "A"}});
  const PlaneTriangle& exact = fixture.plane->triangles[0];
  EXPECT_EQ(exact.centreX, 1.0);
  EXPECT_EQ(exact.centreY, 1.0);
  EXPECT_EQ(exact.radiusSquared, 2.0);

  PlaneFixture tenths;
  tenths.feed({{0, 0, "A"}, {0.1, 0, "A"}, {0, 0.1, "A"}});
  // 0.05 has no exact binary form, so its nearest float and nearest double differ. Floats near
  // 0.05 lie about 3.7e-9 apart, which is why 1e-8 is close enough below.
  double centreX = tenths.plane->triangles[0].centreX;
  EXPECT_NE(centreX, 0.05);                  /* not the double-precision centre */
  EXPECT_EQ(centreX, double(float(centreX))); /* but a single-precision value */
  EXPECT_NEAR(centreX, 0.05, 1e-8);
}

TEST(Circumcircle, DumpsAndReportsACollinearFirstTriangle) {
  PlaneFixture fixture;
  EXPECT_EQ(fixture.feed({0, 0, "A"}), PlaneStatus::done);
  fixture.feed({1, 1, "A"});
  // The third point itself is accepted; the status comes from the triangle it closes, whose
  // corners all lie on y = x.
  EXPECT_EQ(fixture.feed({2, 2, "B"}), PlaneStatus::shapeReported);
  EXPECT_EQ(console,
            " points :   0,    1,    2,  \n"
            "    centre : 0.000000 0.000000     radius : 0.000000\n\n");
  EXPECT_EQ(fixture.recorder.messages,
            std::vector<std::string>{message("The three poids do not define a triangle")});
  // The report does not take the triangle back: it stays in the list with a zero circle.
  ASSERT_EQ(fixture.plane->triangleCount, 1);
  const PlaneTriangle& flat = fixture.plane->triangles[0];
  EXPECT_EQ(flat.centreX, 0.0);
  EXPECT_EQ(flat.centreY, 0.0);
  EXPECT_EQ(flat.radiusSquared, 0.0);
}

TEST(Circumcircle, AFlatFirstTriangleKeepsItsZeroCircle) {
  PlaneFixture fixture;
  // The fourth point has d² = 0.25 from the zero centre, which is not below a zero radius, so
  // there is no conflict. Candidate {3, 1, 2} crosses the flat triangle and is passed over,
  // leaving {0, 3, 2}.
  fixture.feed({{0, 0, "A"}, {1, 1, "A"}, {2, 2, "A"}, {0, 0.5, "B"}});
  /* the zero circle holds no point: the next point extends the triangulation outward */
  EXPECT_EQ(fixture.triangles(), (std::vector<Vertices>{{0, 1, 2}, {0, 3, 2}}));
  /* and, marked like a removed triangle, it goes with the first cavity */
  fixture.feed({1, 0, "B"});
  // Point 4 at (1, 0) conflicts with {0, 3, 2}, whose squared radius is 3.125 against d² = 0.625.
  // The flat triangle goes without giving its edges to the cavity; otherwise 0-2 would count as
  // shared and {2, 0, 4} would be missing.
  EXPECT_EQ(fixture.triangles(), (std::vector<Vertices>{{0, 3, 4}, {3, 2, 4}, {2, 0, 4}}));
}

TEST(Circumcircle, ReportsTheCommandsMessageWithNoConsole) {
  PlaneFixture fixture;
  fixture.plane->console = nullptr;
  fixture.feed({{0, 0, "A"}, {1, 0, "A"}, {2, 0, "A"}});
  // A null console suppresses the dump but not the report.
  EXPECT_EQ(console, "");
  EXPECT_EQ(fixture.recorder.last(), message("The three poids do not define a triangle"));
}

/* ---- crossing tests ---- */

TEST(SegmentsCross, FollowsTheAbscissaRule) {
  struct Row {
    const char* behaviour;
    Point p1, p2, p3, p4;
    bool crosses;
  };
  // The rule looks at where the two lines meet, not at whether the segments touch. In the first
  // row y = 0 and y = x - 4 meet at x = 4, inside 0 to 10 but outside 5 to 6, and that counts as
  // crossing. Identical segments and shared ends must not count, or a new triangle could not be
  // built on an edge of an existing one.
  const std::vector<Row> rows = {
      {"lines meet inside the first segment's range only", {0, 0}, {10, 0}, {5, 1}, {6, 2}, true},
      {"collinear and apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false},
      {"collinear and overlapping", {0, 0}, {1, 0}, {0.5, 0}, {3, 0}, true},
      {"the same segment", {0, 0}, {1, 1}, {0, 0}, {1, 1}, false},
      {"the same segment reversed", {0, 0}, {1, 1}, {1, 1}, {0, 0}, false},
      {"parallel and apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
      {"meeting at a shared end", {0, 0}, {1, 0}, {1, 0}, {2, 5}, false},
      {"a proper crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
      {"lines meet outside both ranges", {0, 0}, {1, 0}, {3, 1}, {4, 2}, false},
  };
  for (const Row& row : rows) {
    PlaneFixture fixture;
    // Uses AddPlanePoint rather than feed, so the four points get indices 0 to 3 and no triangle
    // is formed.
    for (const Point& p : {row.p1, row.p2, row.p3, row.p4})
      AddPlanePoint(*fixture.plane, p.x, p.y, "A", fixture.recorder.reporter);
    EXPECT_EQ(SegmentsCross(*fixture.plane, 0, 1, 2, 3), row.crosses) << row.behaviour;
  }
}

TEST(TrianglesCross, AndSameVertexSet) {
  PlaneFixture fixture;
  for (const Point& p : std::vector<Point>{{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, -1}})
    AddPlanePoint(*fixture.plane, p.x, p.y, "A", fixture.recorder.reporter);
  PlaneTriangle first{{0, 1, 2}, 0, 0, 0}, rotated{{2, 0, 1}, 0, 0, 0};
  // beside shares edge 1-2 with first and lies on its other side. across has the edge from (0, 0)
  // to (2, 2), which cuts that same edge at (1, 1).
  PlaneTriangle beside{{1, 3, 2}, 0, 0, 0}, across{{0, 3, 4}, 0, 0, 0};
  EXPECT_TRUE(SameVertexSet(first, rotated));
  EXPECT_FALSE(SameVertexSet(first, beside));
  EXPECT_FALSE(TrianglesCross(*fixture.plane, first, beside));
  EXPECT_TRUE(TrianglesCross(*fixture.plane, first, across));
}

TEST(IsProperTriangle, RefusesCollinearAndNotANumber) {
  PlaneFixture fixture;
  for (const Point& p : std::vector<Point>{{0, 0}, {1, 1}, {2, 2}, {1, 0}, {NAN, 0}})
    AddPlanePoint(*fixture.plane, p.x, p.y, "A", fixture.recorder.reporter);
  EXPECT_FALSE(IsProperTriangle(*fixture.plane, 0, 1, 2));
  EXPECT_TRUE(IsProperTriangle(*fixture.plane, 0, 1, 3));
  // Point 4 has a NaN abscissa. NaN compares unequal to everything, so a bare test for a zero
  // determinant would let this triangle pass.
  EXPECT_FALSE(IsProperTriangle(*fixture.plane, 0, 3, 4));
}

/* ---- symbols ---- */

TEST(AddPlanePoint, NumbersSymbolsInOrderOfFirstAppearance) {
  // Three slots are exactly enough: the second "low" reuses number 0, while "Low" differs in case
  // and takes number 2.
  PlaneFixture fixture(3);
  for (const char* name : {"low", "high", "low", "Low"})
    EXPECT_EQ(AddPlanePoint(*fixture.plane, 0, 0, name, fixture.recorder.reporter), PlaneStatus::done);
  EXPECT_EQ(fixture.plane->symbolCount, 3);
  EXPECT_EQ(fixture.plane->points[2].symbol, 0);
  EXPECT_EQ(FindPlaneSymbol(*fixture.plane, "Low"), 2);
  EXPECT_EQ(FindPlaneSymbol(*fixture.plane, "LOW"), -1);
}

TEST(AddPlanePoint, RefusesANameBeyondTheSymbolTable) {
  PlaneFixture fixture(2);
  for (const char* name : {"A", "B", "A"}) AddPlanePoint(*fixture.plane, 0, 0, name, fixture.recorder.reporter);
  EXPECT_EQ(AddPlanePoint(*fixture.plane, 1, 1, "C", fixture.recorder.reporter), PlaneStatus::capacityReported);
  EXPECT_EQ(fixture.recorder.last(), message("The points use more symbols than the header announces"));
  // A refusal leaves no trace: neither the point nor its symbol is counted.
  EXPECT_EQ(fixture.plane->pointCount, 3);
  EXPECT_EQ(fixture.plane->symbolCount, 2);
}

/* ---- capacities ---- */

TEST(AddPlanePoint, RefusesThe501stPoint) {
  PlaneFixture fixture;
  // The points lie on the parabola y = x², so they are distinct and no three are collinear.
  for (int i = 0; i < PlanePointCapacity; ++i)
    ASSERT_EQ(AddPlanePoint(*fixture.plane, i, i * i, "A", fixture.recorder.reporter), PlaneStatus::done);
  EXPECT_EQ(AddPlanePoint(*fixture.plane, -1, 1, "A", fixture.recorder.reporter), PlaneStatus::capacityReported);
  // Insertion meets the same limit with the same message, hence two copies in the recorder.
  EXPECT_EQ(InsertPlanePoint(*fixture.plane, -1, 1, "A", fixture.recorder.reporter), PlaneStatus::capacityReported);
  EXPECT_EQ(fixture.recorder.messages,
            std::vector<std::string>(2, message("The maximum number of points has been reached.")));
  EXPECT_EQ(fixture.plane->pointCount, PlanePointCapacity);
}

/* A plane whose triangle list is full of copies of its first triangle (0, 0), (4, 0), (0, 4). */
static void fillWithCopies(PlaneFixture& fixture, int copies) {
  fixture.feed({{0, 0, "A"}, {4, 0, "A"}, {0, 4, "A"}});
  // Repeated triangles are accepted, which makes this a cheap way to reach a given count. A failed
  // ASSERT returns from this helper alone, which also ends the loop.
  while (fixture.plane->triangleCount < copies)
    ASSERT_EQ(AddPlaneTriangle(*fixture.plane, 0, 1, 2, fixture.recorder.reporter), PlaneStatus::done);
}

TEST(AddPlaneTriangle, RefusesThe1501stTriangle) {
  PlaneFixture fixture;
  fillWithCopies(fixture, PlaneTriangleCapacity);
  EXPECT_EQ(AddPlaneTriangle(*fixture.plane, 0, 1, 2, fixture.recorder.reporter), PlaneStatus::capacityReported);
  EXPECT_EQ(fixture.recorder.messages,
            std::vector<std::string>{message("The maximum number of triangles has been reached")});
  EXPECT_EQ(fixture.plane->triangleCount, PlaneTriangleCapacity);
}

TEST(InsertPlanePoint, LeavesAFullTriangleListAsItWas) {
  struct Row {
    const char* behaviour;
    int copies;
    Point point;
  };
  const std::vector<Row> rows = {
      {"outward extension into a full list", PlaneTriangleCapacity, {5, 5, "B"}},
      {"more new triangles than the list holds", PlaneTriangleCapacity, {1, 1, "B"}},
      {"new and remaining triangles together too many", PlaneTriangleCapacity - 1, {1, 1, "B"}},
  };
  for (const Row& row : rows) {
    PlaneFixture fixture;
    fillWithCopies(fixture, 1);
    /* the copies beyond the first lie far away: only the first conflicts */
    if (row.copies < PlaneTriangleCapacity) {
      // These become points 3, 4 and 5, added directly so that no insertion rearranges the list.
      // The circle of their triangle is centred at (100.5, 100.5) with squared radius 0.5, far
      // from (1, 1). One triangle then gives way to three: capacity - 1 - 1 + 3 is one more than
      // the list holds.
      AddPlanePoint(*fixture.plane, 100, 100, "A", fixture.recorder.reporter);
      AddPlanePoint(*fixture.plane, 101, 100, "A", fixture.recorder.reporter);
      AddPlanePoint(*fixture.plane, 100, 101, "A", fixture.recorder.reporter);
      while (fixture.plane->triangleCount < row.copies)
        AddPlaneTriangle(*fixture.plane, 3, 4, 5, fixture.recorder.reporter);
    } else {
      fillWithCopies(fixture, row.copies);
    }
    // The copy must be taken before the feed; comparing it byte for byte afterwards shows that the
    // refused insertion left no half-finished change, in the circles either.
    std::vector<PlaneTriangle> before(fixture.plane->triangles, fixture.plane->triangles + row.copies);
    EXPECT_EQ(fixture.feed(row.point), PlaneStatus::capacityReported) << row.behaviour;
    EXPECT_EQ(fixture.recorder.last(), message("The maximum number of triangles has been reached"));
    ASSERT_EQ(fixture.plane->triangleCount, row.copies) << row.behaviour;
    EXPECT_EQ(std::memcmp(before.data(), fixture.plane->triangles, sizeof(PlaneTriangle) * row.copies), 0)
        << row.behaviour;
  }
}
