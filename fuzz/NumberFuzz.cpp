// Fuzzes the host's number writer: any eight bytes as a double, written by the writer and by
// std::to_chars; any difference aborts.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ShortestNumber.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size != sizeof(double)) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  char expected[ShortestNumberRoom], written[ShortestNumberRoom];
  char* expectedEnd = std::to_chars(expected, expected + sizeof expected, value).ptr;
  char* writtenEnd = WriteShortest(written, value);
  if (writtenEnd - written != expectedEnd - expected || std::memcmp(written, expected, size_t(writtenEnd - written)) != 0)
    std::abort();
  return 0;
}
