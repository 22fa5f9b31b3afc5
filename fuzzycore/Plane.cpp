/* Trapeze fuzzy core: triangulated planes. The triangle list holds every triangle with its
 * circumcircle (a degenerate one keeps a zero circle, which no later point conflicts with);
 * points are only appended and never move. An insertion either replaces the triangles whose
 * circles hold the new point, within a tolerance, by the fan from the cavity's open edges to
 * it, the new triangles first and the others after them in their former order, or, when no
 * circle holds it, extends the triangulation outward. While a replacement runs, and only
 * then, a squared radius of exactly 0 marks the triangles going. The list is checked for
 * room before it changes, so that a capacity message leaves it as it was. The working lists
 * of an insertion are each thread's own; a plane is one caller's at a time. */
#include "Plane.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double ConflictTolerance = 0.001; /* a point this close outside a circle conflicts */

/* The working lists of one cavity retriangulation, kept off the heap. */
struct CavityWork {
  ConflictRecord conflicts[PlaneTriangleCapacity];
  PlaneTriangle created[PlaneTriangleCapacity];
  int conflictCount;
  int createdCount;
};

const PlanePoint& pointOf(const PlanePartition& plane, int index) { return plane.points[index]; }

PlaneTriangle makeTriangle(int a, int b, int c) { return PlaneTriangle{{a, b, c}, 0.0, 0.0, 0.0}; }

bool isProperRecord(const PlanePartition& plane, const PlaneTriangle& triangle) {
  return IsProperTriangle(plane, triangle.vertices[0], triangle.vertices[1], triangle.vertices[2]);
}

bool sameEdge(const int* first, const int* second) {
  return (first[0] == second[0] && first[1] == second[1]) ||
         (first[0] == second[1] && first[1] == second[0]);
}

/* Reports the triangles message: the plane has no room for the triangles asked. */
PlaneStatus reportTrianglesFull(const Reporter& reporter) {
  ReportError(reporter, "The maximum number of triangles has been reached");
  return PlaneStatus::capacityReported;
}

}  // namespace

int FindPlaneSymbol(const PlanePartition& plane, const char* name) {
  for (int slot = 0; slot < plane.symbolCount; ++slot)
    if (std::strcmp(PlaneSymbolName(plane, slot), name) == 0) return slot;
  return -1;
}

PlaneStatus AddPlanePoint(PlanePartition& plane, double x, double y, const char* name,
                          const Reporter& reporter) {
  if (plane.pointCount >= PlanePointCapacity) {
    ReportError(reporter, "The maximum number of points has been reached.");
    return PlaneStatus::capacityReported;
  }
  int symbol = FindPlaneSymbol(plane, name);
  /* a new name with every slot taken would be written past the table: refused */
  if (symbol == -1 && plane.symbolCount >= plane.symbolCapacity) {
    ReportError(reporter, "The points use more symbols than the header announces");
    return PlaneStatus::capacityReported;
  }
  if (symbol == -1) {
    symbol = plane.symbolCount++;
    char* slot = plane.symbolNames + symbol * NameSlotSize;
    std::strncpy(slot, name, MaxNameLength);
    slot[MaxNameLength] = '\0';
  }
  plane.points[plane.pointCount++] = PlanePoint{x, y, symbol};
  return PlaneStatus::done;
}

PlaneStatus AddPlaneTriangle(PlanePartition& plane, int a, int b, int c, const Reporter& reporter) {
  if (plane.triangleCount >= PlaneTriangleCapacity) return reportTrianglesFull(reporter);
  PlaneTriangle& triangle = plane.triangles[plane.triangleCount++];
  /* a degenerate triangle keeps this zero circle, which no later point conflicts with */
  triangle = makeTriangle(a, b, c);
  return Circumcircle(plane, triangle, reporter) ? PlaneStatus::done : PlaneStatus::shapeReported;
}

bool IsProperTriangle(const PlanePartition& plane, int a, int b, int c) {
  const PlanePoint &pa = pointOf(plane, a), &pb = pointOf(plane, b), &pc = pointOf(plane, c);
  double cross = (pa.x - pc.x) * (pb.y - pc.y) - (pb.x - pc.x) * (pa.y - pc.y);
  return cross != 0.0 && !std::isnan(cross);
}

bool Circumcircle(const PlanePartition& plane, PlaneTriangle& triangle, const Reporter& reporter) {
  if (!isProperRecord(plane, triangle)) {
    if (plane.console != nullptr) DumpTriangle(triangle, plane.console);
    ReportError(reporter, "The three poids do not define a triangle");
    return false;
  }
  const PlanePoint& a = pointOf(plane, triangle.vertices[0]);
  const PlanePoint& b = pointOf(plane, triangle.vertices[1]);
  const PlanePoint& c = pointOf(plane, triangle.vertices[2]);
  double d = -c.x * a.y + b.x * a.y - a.x * b.y + c.x * b.y + a.x * c.y - b.x * c.y;
  /* the centre is computed in single precision: borderline conflicts depend on it */
  float xa = float(a.x), ya = float(a.y), xb = float(b.x), yb = float(b.y);
  float xc = float(c.x), yc = float(c.y);
  float h = float((xa * xa + ya * ya - xb * xb - yb * yb) / (2.0 * d));
  float k = float((xa * xa + ya * ya - xc * xc - yc * yc) / (2.0 * d));
  triangle.centreX = (yc - ya) * h + (ya - yb) * k;
  triangle.centreY = (xa - xc) * h + (xb - xa) * k;
  double dx = xa - triangle.centreX, dy = ya - triangle.centreY;
  triangle.radiusSquared = dx * dx + dy * dy;
  return true;
}

bool SameVertexSet(const PlaneTriangle& first, const PlaneTriangle& second) {
  for (int vertex : first.vertices) {
    const int* end = second.vertices + 3;
    if (std::find(second.vertices, end, vertex) == end) return false;
  }
  return true;
}

/* Segments on one line: they cross unless the second starts beyond the first's end. */
static bool collinearSegmentsCross(const PlanePoint& p1, const PlanePoint& p2,
                                   const PlanePoint& p3, const PlanePoint& p4) {
  if (p3.x >= p2.x && p3.y >= p2.y) return false;
  return p4.x > p1.x || p4.y > p1.y;
}

static bool strictlyBetween(double value, double low, double high) { return low < value && value < high; }

bool SegmentsCross(const PlanePartition& plane, int i1, int i2, int i3, int i4) {
  const PlanePoint &p1 = pointOf(plane, i1), &p2 = pointOf(plane, i2);
  const PlanePoint &p3 = pointOf(plane, i3), &p4 = pointOf(plane, i4);
  if (p3.x == p1.x && p4.x == p2.x && p3.y == p1.y && p4.y == p2.y) return false;
  if (p4.x == p1.x && p3.x == p2.x && p4.y == p1.y && p3.y == p2.y) return false;
  double den = (p4.x - p3.x) * (p2.y - p1.y) - (p2.x - p1.x) * (p4.y - p3.y);
  if (den == 0.0) {
    if (IsProperTriangle(plane, i1, i2, i3)) return false; /* parallel, apart */
    return collinearSegmentsCross(p1, p2, p3, p4);
  }
  double meet = ((p3.y * p4.x - p4.y * p3.x) * (p2.x - p1.x) -
                 (p1.y * p2.x - p2.y * p1.x) * (p4.x - p3.x)) / den;
  /* inside the abscissa range of either segment suffices */
  return strictlyBetween(meet, p1.x, p2.x) || strictlyBetween(meet, p2.x, p1.x) ||
         strictlyBetween(meet, p3.x, p4.x) || strictlyBetween(meet, p4.x, p3.x);
}

bool TrianglesCross(const PlanePartition& plane, const PlaneTriangle& first,
                    const PlaneTriangle& second) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (SegmentsCross(plane, first.vertices[i], first.vertices[(i + 1) % 3],
                        second.vertices[j], second.vertices[(j + 1) % 3]))
        return true;
  return false;
}

void DumpTriangle(const PlaneTriangle& triangle, PrintChannel print) {
  print(" points : ");
  for (int vertex : triangle.vertices) print("%3d,  ", vertex);
  print("\n");
  print("    centre : ");
  print("%f ", triangle.centreX);
  print("%f ", triangle.centreY);
  print("    radius : %f\n\n", triangle.radiusSquared);
}

/* True when the point lies inside the triangle's circle or within the tolerance outside. */
static bool conflicts(const PlaneTriangle& triangle, double x, double y) {
  double dx = x - triangle.centreX, dy = y - triangle.centreY;
  double excess = (dx * dx + dy * dy - triangle.radiusSquared) / triangle.radiusSquared;
  return ConflictTolerance > excess; /* false for NaN */
}

/* True when no triangle of the plane shares the candidate's vertices or crosses it. */
static bool fitsBeside(const PlanePartition& plane, const PlaneTriangle& candidate) {
  for (int u = 0; u < plane.triangleCount; ++u)
    if (SameVertexSet(candidate, plane.triangles[u]) ||
        TrianglesCross(plane, candidate, plane.triangles[u]))
      return false;
  return true;
}

/* Adds at most one triangle from triangle t towards point p; `added` tells whether it did. */
static PlaneStatus extendFrom(PlanePartition& plane, int t, int p, bool& added,
                              const Reporter& reporter) {
  for (int k = 0; k < 3; ++k) {
    PlaneTriangle candidate = plane.triangles[t];
    candidate.vertices[k] = p;
    if (!isProperRecord(plane, candidate)) break; /* no other position is tried */
    if (!fitsBeside(plane, candidate)) continue;
    added = true;
    return AddPlaneTriangle(plane, candidate.vertices[0], candidate.vertices[1],
                            candidate.vertices[2], reporter);
  }
  return PlaneStatus::done;
}

/* Outward extension: the point lies outside every circle. The triangle count is read anew
 * at each pass, so the triangles made here are extended from as well. */
static PlaneStatus extendOutward(PlanePartition& plane, int p, const Reporter& reporter) {
  bool created = false;
  for (int t = 0; t < plane.triangleCount; ++t) {
    PlaneStatus status = extendFrom(plane, t, p, created, reporter);
    if (status != PlaneStatus::done) return status;
  }
  if (created) return PlaneStatus::done;
  ReportError(reporter, "No triangle 2D was created with the new point");
  return PlaneStatus::shapeReported;
}

static void recordConflict(CavityWork& work, const PlaneTriangle& triangle, int t) {
  ConflictRecord& record = work.conflicts[work.conflictCount++];
  record.triangle = t;
  for (int e = 0; e < 3; ++e) {
    record.edges[e][0] = triangle.vertices[e];
    record.edges[e][1] = triangle.vertices[(e + 1) % 3];
    record.open[e] = true;
  }
}

/* Closes the first edge that two conflicting triangles share. */
static void closeSharedEdge(ConflictRecord& first, ConflictRecord& second) {
  for (int e = 0; e < 3; ++e)
    for (int f = 0; f < 3; ++f)
      if (sameEdge(first.edges[e], second.edges[f])) {
        first.open[e] = false;
        second.open[f] = false;
        return;
      }
}

/* The triangles joining each open edge of the cavity to p, in record and edge order. */
static PlaneStatus buildCavityTriangles(const PlanePartition& plane, CavityWork& work, int p,
                                        const Reporter& reporter) {
  for (int i = 0; i < work.conflictCount; ++i)
    for (int j = i + 1; j < work.conflictCount; ++j)
      closeSharedEdge(work.conflicts[i], work.conflicts[j]);
  work.createdCount = 0;
  for (int i = 0; i < work.conflictCount; ++i)
    for (int e = 0; e < 3; ++e) {
      const ConflictRecord& record = work.conflicts[i];
      PlaneTriangle candidate = makeTriangle(record.edges[e][0], record.edges[e][1], p);
      if (!record.open[e] || !isProperRecord(plane, candidate)) continue;
      if (work.createdCount >= PlaneTriangleCapacity) return reportTrianglesFull(reporter);
      Circumcircle(plane, candidate, reporter); /* proper: cannot report */
      work.created[work.createdCount++] = candidate;
    }
  return PlaneStatus::done;
}

/* The new triangles first, then the triangles left from before in their former order. */
static void replaceTriangles(PlanePartition& plane, CavityWork& work) {
  for (int i = 0; i < work.conflictCount; ++i)
    plane.triangles[work.conflicts[i].triangle].radiusSquared = 0.0;
  int kept = 0;
  for (int t = 0; t < plane.triangleCount; ++t)
    if (plane.triangles[t].radiusSquared != 0.0) plane.triangles[kept++] = plane.triangles[t];
  std::memmove(plane.triangles + work.createdCount, plane.triangles, sizeof(PlaneTriangle) * kept);
  std::memcpy(plane.triangles, work.created, sizeof(PlaneTriangle) * work.createdCount);
  plane.triangleCount = work.createdCount + kept;
}

/* Cavity retriangulation around p; the list is checked for room before anything changes. */
static PlaneStatus retriangulateCavity(PlanePartition& plane, CavityWork& work, int p,
                                       const Reporter& reporter) {
  PlaneStatus status = buildCavityTriangles(plane, work, p, reporter);
  if (status != PlaneStatus::done) return status;
  if (work.createdCount + plane.triangleCount - work.conflictCount > PlaneTriangleCapacity)
    return reportTrianglesFull(reporter);
  replaceTriangles(plane, work);
  return PlaneStatus::done;
}

PlaneStatus InsertPlanePoint(PlanePartition& plane, double x, double y, const char* name,
                             const Reporter& reporter) {
  PlaneStatus status = AddPlanePoint(plane, x, y, name, reporter);
  if (status != PlaneStatus::done) return status;
  int p = plane.pointCount - 1;
  /* 100 kB, too large for a platform thread's stack: one per thread, so that planes are
   * triangulated on several threads at once */
  static thread_local CavityWork work;
  work.conflictCount = 0;
  for (int t = 0; t < plane.triangleCount; ++t)
    if (conflicts(plane.triangles[t], x, y)) recordConflict(work, plane.triangles[t], t);
  if (work.conflictCount == 0) return extendOutward(plane, p, reporter);
  return retriangulateCavity(plane, work, p, reporter);
}
