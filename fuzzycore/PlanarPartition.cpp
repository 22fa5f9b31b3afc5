/* Trapeze fuzzy core: planar partitions. */
#include "PlanarPartition.h"

#include <cmath>

#include "Allocation.h"
#include "TextReader.h"

namespace {

/* How far a load got: every point read without a message, every point read after a message
 * the block goes on after, or ended early (file closed, message reported). */
enum class LoadEnd { clean, withMessages, ended };

void closeFile(FILE*& file) {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
}

LoadEnd endLoad(FILE*& file, const Reporter& reporter, const char* text, ReportKind kind = FaultReport) {
  closeFile(file);
  ReportFault(reporter, kind, text);
  return LoadEnd::ended;
}

/* Reads one point record; false after closing the file and reporting a bad one. */
bool readPointRecord(FILE*& file, NameToken& name, double coordinates[2], const Reporter& reporter) {
  const char* failure = nullptr;
  if (ScanNamedRecord(file, &name, coordinates, 2) < 3)
    failure = "The file cannot be read";
  else if (name.length > size_t(MaxNameLength))
    failure = "Linguistic terms are limited to_X caracters";
  else if (!std::isfinite(coordinates[0]) || !std::isfinite(coordinates[1]))
    failure = "Point coordinates must be finite numbers";
  if (failure == nullptr) return true;
  endLoad(file, reporter, failure);
  return false;
}

/* The first three points are stored and make the first triangle; later ones are inserted. */
PlaneStatus placePoint(PlanePartition& plane, double x, double y, const char* name,
                       const Reporter& reporter) {
  if (plane.pointCount >= 3) return InsertPlanePoint(plane, x, y, name, reporter);
  PlaneStatus status = AddPlanePoint(plane, x, y, name, reporter);
  if (status == PlaneStatus::done && plane.pointCount == 3)
    status = AddPlaneTriangle(plane, 0, 1, 2, reporter);
  return status;
}

/* Allocates the symbol table for the header's count, reads every point and closes the file.
 * A capacity message always ends the load, a shape message only when `goOn` is false. */
LoadEnd loadPoints(PlanePartition& plane, FILE*& file, const Reporter& reporter, bool goOn) {
  plane.symbolNames = AllocateArray<char>(size_t(plane.symbolCount) * NameSlotSize);
  if (plane.symbolNames == nullptr)
    return endLoad(file, reporter, "Incorrect memory allocation in InitPartition", NoMemoryReport);
  plane.symbolCapacity = plane.symbolCount;
  plane.pointCount = plane.triangleCount = plane.symbolCount = 0;
  LoadEnd end = LoadEnd::clean;
  while (!AtEndOfFile(file)) {
    NameToken name;
    double coordinates[2];
    if (!readPointRecord(file, name, coordinates, reporter)) return LoadEnd::ended;
    PlaneStatus status = placePoint(plane, coordinates[0], coordinates[1], name.text, reporter);
    if (status == PlaneStatus::done) continue;
    end = LoadEnd::withMessages;
    if (status == PlaneStatus::capacityReported || !goOn) {
      closeFile(file);
      return LoadEnd::ended;
    }
  }
  closeFile(file);
  return end;
}

}  // namespace

bool ReadPlaneHeader(PlanePartition& plane, FILE*& file, const Reporter& reporter) {
  /* a negative count would size no output at all: refused as unreadable */
  if (ScanInteger(file, &plane.symbolCount) && plane.symbolCount >= 0 &&
      plane.symbolCount < MaxHeaderCount)
    return true;
  plane.symbolCount = 0;
  endLoad(file, reporter, "The file cannot be read");
  return false;
}

bool InitPlanePartition(PlanePartition& plane, FILE*& file, const Reporter& reporter) {
  return loadPoints(plane, file, reporter, false) == LoadEnd::clean;
}

bool InitPlanePartition(TabReference*& table, int& referenceIndex, double*& grades,
                        PlanePartition& plane, FILE*& file, const Reporter& reporter) {
  if (!AcquireReferenceTable(table, reporter)) return false; /* the file stays open */
  referenceIndex = table->entryCount;
  LoadEnd end = loadPoints(plane, file, reporter, true);
  if (end == LoadEnd::ended) return false;
  if (!FillReferenceEntry(*table, plane.symbolNames, NameSlotSize, plane.symbolCount, reporter))
    return false;
  grades = AllocateArray<double>(size_t(plane.symbolCount));
  if (grades == nullptr) {
    /* the entry stays filled but uncounted; the block's release frees it */
    ReportNoMemory(reporter, "Incorrect memory allocation in fuzzification");
    return false;
  }
  CountReferenceEntry(*table);
  return end == LoadEnd::clean;
}

bool Barycentric(const PlanePartition& plane, const PlaneTriangle& triangle, double x, double y,
                 double weights[3]) {
  const PlanePoint& a = plane.points[triangle.vertices[0]];
  const PlanePoint& b = plane.points[triangle.vertices[1]];
  const PlanePoint& c = plane.points[triangle.vertices[2]];
  double det = (a.x - c.x) * (b.y - c.y) - (b.x - c.x) * (a.y - c.y);
  if (det == 0.0 || std::isnan(det)) {
    weights[0] = weights[1] = weights[2] = -1.0;
    return false;
  }
  weights[0] = ((b.y - c.y) * (x - c.x) - (b.x - c.x) * (y - c.y)) / det;
  weights[1] = ((a.x - c.x) * (y - c.y) - (x - c.x) * (a.y - c.y)) / det;
  weights[2] = 1.0 - weights[0] - weights[1];
  for (int i = 0; i < 3; ++i)
    if (!(0.0 <= weights[i] && weights[i] <= 1.0)) return false; /* NaN fails too */
  return true;
}

const double* PlaneGrades(const PlanePartition& plane, double* grades, double x, double y,
                          const Reporter& reporter) {
  for (int i = 0; i < plane.symbolCount; ++i) grades[i] = 0.0;
  for (int t = 0; t < plane.triangleCount; ++t) {
    const PlaneTriangle& triangle = plane.triangles[t];
    double weights[3];
    if (!Barycentric(plane, triangle, x, y, weights)) continue;
    for (int i = 0; i < 3; ++i) grades[plane.points[triangle.vertices[i]].symbol] += weights[i];
    return grades;
  }
  ReportError(reporter, "The point does not belong to a triangle");
  return nullptr;
}

void ReleasePlanePartition(PlanePartition& plane) {
  ReleaseMemory(plane.symbolNames);
  plane.symbolNames = nullptr;
  plane.symbolCapacity = 0;
}

void ReleasePlanePartition(PlanePartition& plane, double*& grades) {
  ReleasePlanePartition(plane);
  ReleaseMemory(grades);
  grades = nullptr;
}
