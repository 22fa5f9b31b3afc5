/* Trapeze platform stand-in: MATLAB arrays. */
#include <cstring>

#include "standin.h"

// A depth rather than a flag because guarded calls nest: mxCreateDoubleScalar reaches 2 while
// mxCreateDoubleMatrix runs inside it, and the count must stay above 0 until the outer call ends.
thread_local int PlatformCallDepth = 0;

bool mxIsChar(const mxArray* array) { return array != nullptr && array->kind == mxArray::Char; }

bool mxIsNumeric(const mxArray* array) { return array != nullptr && array->kind == mxArray::Double; }

bool mxIsDouble(const mxArray* array) { return mxIsNumeric(array); }

// Unlike the kind tests above, this and the two getters below need a non-null array.
size_t mxGetNumberOfElements(const mxArray* array) { return array->rows * array->columns; }

size_t mxGetM(const mxArray* array) { return array->rows; }

size_t mxGetN(const mxArray* array) { return array->columns; }

// A text that does not fit is cut but still terminated: "pwd" with size 3 leaves "pw" and returns
// 1, with size 4 it returns 0. Size 0 leaves first, since size - 1 would wrap around.
int mxGetString(const mxArray* array, char* buffer, mwSize size) {
  if (size == 0) return 1;
  if (!mxIsChar(array)) {
    buffer[0] = '\0';
    return 1;
  }
  size_t count = std::min(array->text.size(), size - 1);
  std::memcpy(buffer, array->text.data(), count);
  buffer[count] = '\0';
  return count == array->text.size() ? 0 : 1;
}

double mxGetScalar(const mxArray* array) {
  if (array->kind == mxArray::Char) return array->text.empty() ? 0.0 : double(array->text[0]);
  return array->values.empty() ? 0.0 : array->values[0];
}

double* mxGetPr(const mxArray* array) {
  return array->kind == mxArray::Double ? const_cast<double*>(array->values.data()) : nullptr;
}

mxArray* mxCreateDoubleMatrix(mwSize rows, mwSize columns, mxComplexity) {
  PlatformCall platform;
  auto* array = new mxArray;
  array->rows = rows;
  array->columns = columns;
  array->values.assign(rows * columns, 0.0);
  return array;
}

mxArray* mxCreateDoubleScalar(double value) {
  PlatformCall platform;
  mxArray* array = mxCreateDoubleMatrix(1, 1, mxREAL);
  array->values[0] = value;
  return array;
}

// Empty text becomes 0 x 0, while "pwd" becomes 1 x 3. The text must not be null.
mxArray* mxCreateString(const char* text) {
  PlatformCall platform;
  auto* array = new mxArray;
  array->kind = mxArray::Char;
  array->text = text;
  array->rows = array->text.empty() ? 0 : 1;
  array->columns = array->text.size();
  return array;
}

// Null is allowed, which mexCallMATLAB relies on when a failed function left some results unset.
void mxDestroyArray(mxArray* array) { delete array; }

// The array only borrows the table: destroying the request leaves the methods in place.
mxArray* mxCreateRegistrationRequest(SFunctionMethods* methods) {
  PlatformCall platform;
  auto* array = new mxArray;
  array->kind = mxArray::Registration;
  array->rows = array->columns = 1;
  array->methods = methods;
  return array;
}

SFunctionMethods* mxGetRegistrationRequest(const mxArray* array) {
  return array != nullptr && array->kind == mxArray::Registration ? array->methods : nullptr;
}
