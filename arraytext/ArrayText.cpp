/* Trapeze array text. */
#include "ArrayText.h"

#include "Allocation.h"
#include "TextReader.h"

// Takes text out of MATLAB char arrays and turns a name into an open file. OpenNamedFile copies
// the name, opens it against the folder that `pwd` answers, then releases the copy. The caller
// owns the returned text or file.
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

void CopyCurrentFolder(char* folder) {
  folder[0] = '\0';
  mxArray* answer = nullptr;
  if (mexCallMATLAB(1, &answer, 0, nullptr, "pwd") != 0 || answer == nullptr) return;
  // Strictly less, to leave room for the terminating zero: 4095 characters fit, while 4096 leave
  // `folder` as the empty string set above.
  if (mxIsChar(answer) && mxGetNumberOfElements(answer) < CurrentFolderCapacity)
    mxGetString(answer, folder, CurrentFolderCapacity);
  mxDestroyArray(answer);
}

/* Opens a data file, a relative name taken in MATLAB's current folder. */
static FILE* openInCurrentFolder(const char* name) {
  // An absolute name needs no folder, so MATLAB is not called.
  if (name[0] == '/') return OpenDataFile(name);
  char folder[CurrentFolderCapacity];
  CopyCurrentFolder(folder);
  return OpenDataFileIn(folder, name);
}

FILE* OpenNamedFile(const mxArray* name, const Reporter& reporter) {
  if (mxGetNumberOfElements(name) == 0) return nullptr;
  char* text = CopyArrayText(name, reporter, "Incorrect memory allocation in Initialisation");
  if (text == nullptr) return nullptr;
  FILE* file = openInCurrentFolder(text);
  ReleaseMemory(text);
  if (file == nullptr) ReportCannotOpen(reporter);
  return file;
}
