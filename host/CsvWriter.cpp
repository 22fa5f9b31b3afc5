/* trapeze host: the rows a run writes. */
#include "CsvWriter.h"

#include <charconv>

/* Room for a number: a double's shortest round-trip text takes at most 24 characters, a long 20. */
constexpr size_t NumberBytes = 32;

RowFormat FormatRows(std::vector<const double*> elements) {
  size_t longest = 2 * NumberBytes + elements.size() * (NumberBytes + 1) + 2;
  return RowFormat{std::move(elements), longest};
}

template <class Number>
static char* appendNumber(char* at, Number value) {
  return std::to_chars(at, at + NumberBytes, value).ptr;
}

/* Appends `head`, then every element after `separator`, then a line break, and ends the row. */
template <class Head>
static bool writeRow(OutputFile& file, const RowFormat& format, Head head, char separator) {
  size_t start = file.pending.size();
  file.pending.resize(start + format.longest);
  char* at = head(file.pending.data() + start);
  for (const double* element : format.elements) {
    *at++ = separator;
    at = appendNumber(at, *element);
  }
  *at++ = '\n';
  file.pending.resize(size_t(at - file.pending.data()));
  return EndOutputRow(file);
}

bool WriteCsvRow(OutputFile& file, const RowFormat& format, long step, double time) {
  return writeRow(file, format, [=](char* at) {
    at = appendNumber(at, step);
    *at++ = ',';
    return appendNumber(at, time);
  }, ',');
}

bool WritePlotRow(OutputFile& file, const RowFormat& format, double time) {
  return writeRow(file, format, [=](char* at) { return appendNumber(at, time); }, ' ');
}
