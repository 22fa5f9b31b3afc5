/* Trapeze platform stand-in: MATLAB arrays (real double matrices and char rows).
 * The arrays are opaque; every operation is a function of the platform library. */
#pragma once
#include "tmwtypes.h"

struct mxArray_tag;
typedef struct mxArray_tag mxArray;

enum mxComplexity { mxREAL = 0, mxCOMPLEX = 1 };

bool mxIsChar(const mxArray* array);
bool mxIsNumeric(const mxArray* array);
bool mxIsDouble(const mxArray* array);
size_t mxGetNumberOfElements(const mxArray* array);
size_t mxGetM(const mxArray* array);
size_t mxGetN(const mxArray* array);
/* Copies at most size - 1 characters and a zero byte; 0 when the whole text fitted. */
int mxGetString(const mxArray* array, char* buffer, mwSize size);
double mxGetScalar(const mxArray* array);
double* mxGetPr(const mxArray* array);

mxArray* mxCreateDoubleMatrix(mwSize rows, mwSize columns, mxComplexity complexity);
mxArray* mxCreateDoubleScalar(double value);
mxArray* mxCreateString(const char* text);
void mxDestroyArray(mxArray* array);
