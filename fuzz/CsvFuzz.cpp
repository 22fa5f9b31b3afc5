// Fuzzes the CSV reader: any bytes as a table, its first two header names read as columns,
// in blocks of one row and of many; the two readings must agree row for row and on the error.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CsvReader.h"

namespace {

struct Reading {
  std::vector<double> values;
  std::vector<long> lines;
  std::string error;
};

Reading readAll(int descriptor, size_t most) {
  Reading reading;
  lseek(descriptor, 0, SEEK_SET);
  CsvReader reader;
  std::vector<std::string> header;
  CsvColumns columns;
  if (!OpenCsvInput(reader, "/dev/fd/" + std::to_string(descriptor), true, reading.error) ||
      !ReadCsvHeader(reader, header, reading.error))
    return reading;
  std::vector<std::string> names(header.begin(), header.begin() + std::min<size_t>(header.size(), 2));
  bool found = FindCsvColumns(header, names, columns, reading.error);
  CsvRows rows;
  for (bool more = found; more;) {
    more = ReadCsvRows(reader, columns, most, rows, reading.error) && rows.count > 0;
    if (rows.count > most) std::abort();
    for (size_t r = 0; r < rows.count; ++r) {
      if (!reading.lines.empty() && rows.lines[r] <= reading.lines.back()) std::abort();
      reading.lines.push_back(rows.lines[r]);
      for (size_t c = 0; c < names.size(); ++c) reading.values.push_back(rows.values[r * names.size() + c]);
    }
  }
  CloseCsvInput(reader);
  return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int descriptor = memfd_create("table", 0);
  if (descriptor < 0 || write(descriptor, data, size) != ssize_t(size)) std::abort();
  Reading one = readAll(descriptor, 1), many = readAll(descriptor, 1000);
  close(descriptor);
  if (one.error != many.error || one.lines != many.lines || one.values.size() != many.values.size() ||
      (!one.values.empty() && std::memcmp(one.values.data(), many.values.data(), one.values.size() * sizeof(double)) != 0))
    std::abort();
  return 0;
}
