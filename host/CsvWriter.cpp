/* trapeze host: the rows a run writes. */
#include "CsvWriter.h"

#include <charconv>

#include "ShortestNumber.h"

RowFormat FormatRows(std::vector<const double*> elements) {
  // The widest row is a CSV one: step and time take a room each, each element a room and its
  // separator, and the 2 are the comma after the step and the line break. Three elements make five
  // rooms plus 5 characters. A longer head needs a larger sum.
  size_t longest = 2 * ShortestNumberRoom + elements.size() * (ShortestNumberRoom + 1) + 2;
  // The size is computed first because this move takes the elements away.
  return RowFormat{std::move(elements), longest, std::vector<char>(longest)};
}

static char* appendNumber(char* at, double value) { return WriteShortest(at, value); }

static char* appendNumber(char* at, long value) { return std::to_chars(at, at + ShortestNumberRoom, value).ptr; }

/* Appends `head`, then every element after `separator`, then a line break, and ends the row. */
template <class Head>
static bool writeRow(OutputFile& file, RowFormat& format, Head head, char separator) {
  char* at = head(format.row.data());
  // Values are read through the pointers at each row, so they must outlive the format.
  for (const double* element : format.elements) {
    *at++ = separator;
    at = appendNumber(at, *element);
  }
  *at++ = '\n';
  // Only the part written is appended; the rest of the buffer may hold an earlier, longer row.
  file.pending.append(format.row.data(), size_t(at - format.row.data()));
  return EndOutputRow(file);
}

bool WriteCsvRow(OutputFile& file, RowFormat& format, long step, double time) {
  return writeRow(file, format, [=](char* at) {
    at = appendNumber(at, step);
    *at++ = ',';
    return appendNumber(at, time);
  }, ',');
}

bool WritePlotRow(OutputFile& file, RowFormat& format, double time) {
  return writeRow(file, format, [=](char* at) { return appendNumber(at, time); }, ' ');
}
