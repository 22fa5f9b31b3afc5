/* Trapeze platform stand-in: the scalar types of the MATLAB and Simulink C interfaces.
 * Our own small rendering of what the blocks and commands expect to find. */
#pragma once
#include <cstddef>

typedef double real_T;
typedef int int_T;
typedef unsigned int uint_T;
typedef bool boolean_T;
typedef char char_T;
typedef size_t mwSize;
typedef ptrdiff_t mwIndex;
