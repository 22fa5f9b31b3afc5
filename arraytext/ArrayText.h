/* Trapeze array text: what the block frame and the command frame both do with a char array
 * of the platform (a dialog parameter or a command argument): copy its text, and open the
 * data file it names where the platform takes relative names, in MATLAB's current folder
 * (which `pwd` gives, and which the host sets for each run). */
#pragma once
#include <cstdio>

#include "Reporter.h"
#include "mex.h"

/* Copies a char array into a new zero-terminated buffer of its element count + 1
 * characters; none after reporting `allocationText` when the buffer cannot be had. */
char* CopyArrayText(const mxArray* array, const Reporter& reporter, const char* allocationText);

/* Opens the data file a char array names for reading; none when the name is empty (no
 * message) or after reporting a failure. */
FILE* OpenNamedFile(const mxArray* name, const Reporter& reporter);

/* Room for MATLAB's current folder, with its terminating zero. */
constexpr size_t CurrentFolderCapacity = 4096;

/* Copies MATLAB's current folder into `folder` (CurrentFolderCapacity bytes); empty when the
 * platform cannot tell or it does not fit, the process's current folder then serving. */
void CopyCurrentFolder(char* folder);
