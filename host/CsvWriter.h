/* trapeze host: the rows a run writes, to its CSV and to its picture's data. The recorded
 * elements are found once before the first step; each row is formatted shortest-round-trip
 * into a buffer of the format's, sized once, then appended to the file's pending text, so that a
 * row costs its digits and little else. */
#pragma once
#include <vector>

#include "OutputFile.h"

struct RowFormat {
  std::vector<const double*> elements; /* every recorded element, in the order of the columns */
  size_t longest = 0;                  /* bytes a row may take */
  std::vector<char> row;               /* the row being formatted, `longest` bytes */
};

/* A row format over `elements`, which stay where they are for the whole run. */
RowFormat FormatRows(std::vector<const double*> elements);

/* Appends "step,time,value,...\n" to the pending text and ends the row; false as EndOutputRow. */
bool WriteCsvRow(OutputFile& file, RowFormat& format, long step, double time);

/* Appends "time value ...\n", the picture's row, and ends it; false as EndOutputRow. */
bool WritePlotRow(OutputFile& file, RowFormat& format, double time);
