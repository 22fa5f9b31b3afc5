/* Trapeze array text. */
#include "ArrayText.h"

#include "Allocation.h"
#include "TextReader.h"

char* CopyArrayText(const mxArray* array, const Reporter& reporter, const char* allocationText) {
  size_t length = mxGetNumberOfElements(array);
  char* text = AllocateArray<char>(length + 1);
  if (text == nullptr) {
    ReportNoMemory(reporter, allocationText);
    return nullptr;
  }
  mxGetString(array, text, length + 1);
  return text;
}

FILE* OpenNamedFile(const mxArray* name, const Reporter& reporter) {
  if (mxGetNumberOfElements(name) == 0) return nullptr;
  char* text = CopyArrayText(name, reporter, "Incorrect memory allocation in Initialisation");
  if (text == nullptr) return nullptr;
  FILE* file = OpenDataFile(text);
  ReleaseMemory(text);
  if (file == nullptr) ReportCannotOpen(reporter);
  return file;
}
