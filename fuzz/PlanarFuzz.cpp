// Any bytes as a two-dimensional partition file: loaded in the block's form (registered,
// with its grades) and in the command's, graded at points of the plane, released without
// a fault.
#include <memory>

#include "FuzzSupport.h"
#include "PlanarPartition.h"

namespace {

/* Grades a few points around the plane's own, as a block's steps would. */
void gradePoints(const PlanePartition& plane, double* grades, const Reporter& reporter) {
  for (int i = 0; i < plane.pointCount && i < 8; ++i) {
    const PlanePoint& point = plane.points[i];
    PlaneGrades(plane, grades, point.x, point.y, reporter);
    PlaneGrades(plane, grades, point.x * 0.9 + 0.1, point.y * 0.9 - 0.1, reporter);
  }
}

void loadAsBlock(const uint8_t* data, size_t size) {
  auto plane = std::make_unique<PlanePartition>(); /* zeroed, as the block's Project */
  Reporter reporter = SilentReporter();
  FILE* file = OpenInput(data, size);
  TabReference* table = nullptr;
  int referenceIndex = -1;
  double* grades = nullptr;
  if (file != nullptr && ReadPlaneHeader(*plane, file, reporter))
    InitPlanePartition(table, referenceIndex, grades, *plane, file, reporter);
  if (grades != nullptr) gradePoints(*plane, grades, reporter); /* the block's steps run on grades */
  if (file != nullptr) std::fclose(file);
  if (referenceIndex != -1 && table != nullptr) ReleaseReference(table, referenceIndex);
  ReleasePlanePartition(*plane, grades);
}

void loadAsCommand(const uint8_t* data, size_t size) {
  auto plane = std::make_unique<PlanePartition>();
  Reporter reporter = SilentReporter();
  FILE* file = OpenInput(data, size);
  if (file != nullptr && ReadPlaneHeader(*plane, file, reporter) && InitPlanePartition(*plane, file, reporter)) {
    std::vector<double> grades(size_t(plane->symbolCount) + 1);
    gradePoints(*plane, grades.data(), reporter);
  }
  if (file != nullptr) std::fclose(file);
  ReleasePlanePartition(*plane);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  loadAsBlock(data, size);
  loadAsCommand(data, size);
  return 0;
}
