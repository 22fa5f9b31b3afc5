/* Trapeze fuzzing: what the harnesses share: a fuzzer's input as an open file, and a
 * reporter that swallows its messages. */
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Reporter.h"

/* The input as a read-only file at its first byte; none when it cannot be opened. */
inline FILE* OpenInput(const uint8_t* data, size_t size) {
  FILE* file = std::tmpfile();
  if (file == nullptr) return nullptr;
  std::fwrite(data, 1, size, file);
  std::rewind(file);
  return file;
}

inline void ignoreMessage(void*, const char*) {}

inline Reporter SilentReporter() { return Reporter{"Fuzz", ignoreMessage, nullptr}; }
