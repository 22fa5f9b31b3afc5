/* trapeze host: where a run writes, checked before anything is written. The CSV and the
 * picture must be writable, and neither may be the other, the model file or a data file
 * the model's blocks read (named in an S-function's text parameters, or a built-in's);
 * files are compared by identity (device and inode), not spelling. */
#pragma once
#include <string>
#include <vector>

#include "ModelFile.h"

/* True when the run may write its CSV to `csv` ("-" for standard output) and its picture to
 * `plot` (none when empty), both absolute; false with `error` naming the file and the why. */
bool CheckOutputTargets(const CheckedModel& model, const std::string& csv, const std::string& plot, std::string& error);
