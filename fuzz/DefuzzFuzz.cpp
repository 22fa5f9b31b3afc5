// Any bytes as partition files and a defuzzification file matched against one registered
// entry (or an index that names none): read, its attributes computed, defuzzified by its method
// and released without a fault.
#include <cmath>

#include "Defuzzification.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string defuzzText;
  std::vector<std::string> files = SplitLastFile(data, size, 4, defuzzText);
  RegisteredPartitions registered(files);
  FILE* file = registered.loaded ? OpenInput(defuzzText) : nullptr;
  if (file == nullptr) return 0;
  Reporter reporter = SilentReporter();
  /* the method and the points as a dialog gives them, the odd ones included */
  const double methods[] = {0, 1, 2, 3, 4, 5, 5.9, -1, 6, NAN};
  const double points[] = {101, 1, 2, 0, -3, 1.5, 1000, NAN, INFINITY};
  double method = methods[size % 10], numberOfPoints = points[(size / 10) % 9];
  Defuzzifier defuzzifier = OpenedDefuzzifier(file);
  int referenceIndex = registered.referenceOf(int(size % 3) == 2 ? int(files.size()) : 0);
  if (ReadDefuzzHeader(defuzzifier, method, reporter) &&
      ReadDefuzzTerms(defuzzifier, registered.table, referenceIndex, reporter) &&
      InitAttributes(defuzzifier, numberOfPoints, reporter)) {
    std::vector<double> grades(size_t(defuzzifier.termCount));
    std::vector<const double*> cells(grades.size());
    for (size_t i = 0; i < grades.size(); ++i) grades[i] = double((i * 7 + size) % 5) / 4.0, cells[i] = &grades[i];
    Defuzzify(defuzzifier, cells.data(), reporter); /* the sampling was checked for this method only */
  }
  ReleaseDefuzzifier(defuzzifier);
  return 0;
}
