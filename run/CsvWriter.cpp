/* trapeze host: the rows a run writes. */
#include "CsvWriter.h"

#include <bit>
#include <charconv>
#include <cstring>

RowFormat FormatRows(std::vector<const double*> elements) {
  // Room for the worst row: step, time and the comma between them, a separator and a number for
  // each element, and the line break. Three elements make five numbers, four separators and one
  // line break.
  size_t longest = 2 * ShortestNumberRoom + elements.size() * (ShortestNumberRoom + 1) + 2;
  std::vector<ElementText> lastTexts(elements.size());
  return RowFormat{std::move(elements), std::move(lastTexts), longest, std::vector<char>(longest)};
}

static char* appendNumber(char* at, double value) { return WriteShortest(at, value); }

static char* appendNumber(char* at, long value) { return std::to_chars(at, at + ShortestNumberRoom, value).ptr; }

/* Appends an element's text: the last row's again when its value has kept its bits. */
static char* appendElement(char* at, double value, ElementText& last) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  // Comparing bits, not values, keeps 0.0 and -0.0 apart and lets a repeated NaN reuse its text.
  // The length test is needed for the first row, as the initial zero bits are also those of 0.0.
  if (bits != last.bits || last.length == 0) {
    char* end = appendNumber(at, value);
    last.bits = bits;
    last.length = int(end - at);
    std::memcpy(last.text, at, size_t(last.length));
    return end;
  }
  // This may write past the text, but the row reserves a full ShortestNumberRoom for each number,
  // and the next separator lands right after the text.
  std::memcpy(at, last.text, sizeof last.text); /* the whole room, the bytes past the text scratch */
  return at + last.length;
}

/* Appends `head`, then every element after `separator`, then a line break, and ends the row. */
template <class Head>
static bool writeRow(OutputFile& file, RowFormat& format, Head head, char separator) {
  char* at = head(format.row.data());
  for (size_t i = 0; i < format.elements.size(); ++i) {
    *at++ = separator;
    at = appendElement(at, *format.elements[i], format.lastTexts[i]);
  }
  *at++ = '\n';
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

bool WriteNumberRow(OutputFile& file, const double* values, size_t count, bool lastEmpty, char separator) {
  std::string& pending = file.pending;
  size_t start = pending.size();
  // Grown to the worst case first, then cut back to the bytes written. The write pointer is taken
  // only after this, since growing may move the text.
  pending.resize(start + count * (ShortestNumberRoom + 1) + 1);
  char* at = pending.data() + start;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) *at++ = separator;
    // With three values and `lastEmpty` the row is "a,b," and a line break: the separator stays,
    // the number does not.
    if (i + 1 < count || !lastEmpty) at = appendNumber(at, values[i]);
  }
  *at++ = '\n';
  pending.resize(size_t(at - pending.data()));
  return EndOutputRow(file);
}

bool WritePlotRow(OutputFile& file, RowFormat& format, double time) {
  return writeRow(file, format, [=](char* at) { return appendNumber(at, time); }, ' ');
}
