/* trapeze host: the rows a run writes, to its CSV and to its picture's data. The recorded
 * elements are found once before the first step; each row is formatted shortest-round-trip
 * into a buffer of the format's, sized once, then appended to the file's pending text, so that a
 * row costs its digits and little else; an element that holds its value from one row to the
 * next (a set point, an actuator at its stop) costs a copy of its text. */
#pragma once
#include <cstdint>
#include <vector>

#include "OutputFile.h"
#include "ShortestNumber.h"

/* The text an element had in the last row, and the bits of the value it spells. */
struct ElementText {
  uint64_t bits = 0;
  int length = 0; /* 0 before the first row */
  char text[ShortestNumberRoom] = {};
};

struct RowFormat {
  std::vector<const double*> elements; /* every recorded element, in the order of the columns */
  std::vector<ElementText> lastTexts;  /* by element */
  size_t longest = 0;                  /* bytes a row may take */
  std::vector<char> row;               /* the row being formatted, `longest` bytes */
};

/* A row format over `elements`, which stay where they are for the whole run. */
RowFormat FormatRows(std::vector<const double*> elements);

/* Appends "step,time,value,...\n" to the pending text and ends the row; false as EndOutputRow. */
bool WriteCsvRow(OutputFile& file, RowFormat& format, long step, double time);

/* Appends `count` numbers, shortest-round-trip, after one another with `separator` between
 * and a line break after, the last field left empty when `lastEmpty`, and ends the row;
 * false as EndOutputRow. */
bool WriteNumberRow(OutputFile& file, const double* values, size_t count, bool lastEmpty = false, char separator = ',');

/* Appends "time value ...\n", the picture's row, and ends it; false as EndOutputRow. */
bool WritePlotRow(OutputFile& file, RowFormat& format, double time);
