/* Trapeze fuzzy core: triangulated planes. A set of labelled points in the plane, triangulated
 * while the points arrive one at a time: the first three make the first triangle, each later
 * one is inserted by cavity retriangulation or by extending the triangulation outward. */
#pragma once

#include "Reporter.h"
#include "TextReader.h"

constexpr int PlanePointCapacity = 500;     /* points of one plane */
constexpr int PlaneTriangleCapacity = 1500; /* triangles of one plane */

/* Where a triangle dump is printed: the platform's console printer (mexPrintf) or a test's. */
using PrintChannel = int (*)(const char* format, ...);

struct PlanePoint {
  double x;
  double y;
  int symbol; /* index into symbolNames */
};

struct PlaneTriangle {
  int vertices[3];      /* point indices, in the order given when the triangle was made */
  double centreX;       /* the circumcentre */
  double centreY;
  double radiusSquared; /* from the first vertex; exactly 0 while an insertion removes it */
};

struct PlanePartition {
  PlanePoint points[PlanePointCapacity];          /* in arrival order */
  PlaneTriangle triangles[PlaneTriangleCapacity]; /* in the order the insertions leave */
  char* symbolNames;  /* symbolCapacity slots of NameSlotSize characters; none until loaded */
  int pointCount;
  int triangleCount;
  int symbolCount;    /* the header's count until the points are read, then the names stored */
  int symbolCapacity; /* slots in symbolNames; a name beyond them is refused */
  PrintChannel console; /* where a degenerate triangle is dumped; none prints nothing */
};

/* Working storage of one insertion: a triangle whose circumcircle holds the new point. */
struct ConflictRecord {
  int triangle;
  int edges[3][2]; /* first-second, second-third, third-first of the triangle's vertices */
  bool open[3];    /* the edge is shared with no other conflicting triangle */
};

/* What a plane operation left. A shape message (degenerate triangle, point left without a
 * triangle) leaves a usable plane; a capacity message means the plane is full. */
enum class PlaneStatus { done, shapeReported, capacityReported };

/* The slot of a symbol name, for slot i of the table. */
inline const char* PlaneSymbolName(const PlanePartition& plane, int slot) {
  return plane.symbolNames + slot * NameSlotSize;
}

/* The index of `name` among the stored symbol names (exact comparison), or -1. */
int FindPlaneSymbol(const PlanePartition& plane, const char* name);

/* Appends one point, registering its name when new; capacityReported when the points or the
 * symbol table are full, and then nothing is stored. */
PlaneStatus AddPlanePoint(PlanePartition& plane, double x, double y, const char* name,
                          const Reporter& reporter);

/* Appends the triangle (a, b, c) with a zero circle and computes its circumcircle; the
 * triangle stays even when degenerate (shapeReported). capacityReported when full. */
PlaneStatus AddPlaneTriangle(PlanePartition& plane, int a, int b, int c, const Reporter& reporter);

/* Appends one point and retriangulates around it, keeping the triangle list's order. On a
 * capacity message the triangle list is as before the call. */
PlaneStatus InsertPlanePoint(PlanePartition& plane, double x, double y, const char* name,
                             const Reporter& reporter);

/* True when the three points are not collinear (a cross product that is not a number is). */
bool IsProperTriangle(const PlanePartition& plane, int a, int b, int c);

/* Fills the record's circumcentre and squared radius; false after dumping the record and
 * reporting when its points are collinear, the record then unchanged. */
bool Circumcircle(const PlanePartition& plane, PlaneTriangle& triangle, const Reporter& reporter);

/* True when every vertex of the first triangle is a vertex of the second. */
bool SameVertexSet(const PlaneTriangle& first, const PlaneTriangle& second);

/* True when the segment p1-p2 crosses the segment p3-p4. */
bool SegmentsCross(const PlanePartition& plane, int p1, int p2, int p3, int p4);

/* True when some edge of the first triangle crosses some edge of the second. */
bool TrianglesCross(const PlanePartition& plane, const PlaneTriangle& first,
                    const PlaneTriangle& second);

/* Prints the record's vertices, centre and squared radius on the console. */
void DumpTriangle(const PlaneTriangle& triangle, PrintChannel print);
