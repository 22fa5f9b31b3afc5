/* Trapeze fuzzy core: planar partitions. Loading a file of labelled points into a triangulated
 * plane, registering its symbols like a partition's terms, and grading a point of the plane
 * by barycentric interpolation over the triangle that holds it. */
#pragma once
#include <cstdio>

#include "Partition.h"
#include "Plane.h"
#include "Reporter.h"

/* Reads the header's symbol count into symbolCount; false after closing the file and
 * reporting when it is not a count. */
bool ReadPlaneHeader(PlanePartition& plane, FILE*& file, const Reporter& reporter);

/* The command's load: reads every point, triangulating as it goes, and closes the file;
 * the first message ends it, and false then tells so (the plane is left releasable). */
bool InitPlanePartition(PlanePartition& plane, FILE*& file, const Reporter& reporter);

/* The block's load: as the command's, except that it goes on after a degenerate triangle
 * or a point left without a triangle, then registers the symbols in the table (created
 * when there is none) and allocates the grades. True when nothing was reported; the table
 * and the index are set as far as the load got, for the block's release. */
bool InitPlanePartition(TabReference*& table, int& referenceIndex, double*& grades,
                        PlanePartition& plane, FILE*& file, const Reporter& reporter);

/* The barycentric weights of (x, y) in the triangle; true when all three lie in [0, 1].
 * A flat triangle gives the weights -1 and false. */
bool Barycentric(const PlanePartition& plane, const PlaneTriangle& triangle, double x, double y,
                 double weights[3]);

/* Fills `grades` (symbolCount of them) with the grades of (x, y) from the first triangle that
 * holds it and returns them; none after reporting when no triangle holds the point. */
const double* PlaneGrades(const PlanePartition& plane, double* grades, double x, double y,
                          const Reporter& reporter);

/* Frees the symbol table, and the grades in the block's form; each may be absent. */
void ReleasePlanePartition(PlanePartition& plane);
void ReleasePlanePartition(PlanePartition& plane, double*& grades);
