/* Trapeze fuzzing: what the harnesses share: a fuzzer's input as open files, split into the
 * files it holds, a reporter that swallows its messages, and partitions registered as the
 * fuzzification blocks register them. */
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Allocation.h"
#include "Partition.h"
#include "Reporter.h"

/* The input as a read-only file at its first byte; none when it cannot be opened. */
inline FILE* OpenInput(const uint8_t* data, size_t size) {
  FILE* file = std::tmpfile();
  if (file == nullptr) return nullptr;
  std::fwrite(data, 1, size, file);
  std::rewind(file);
  return file;
}

inline FILE* OpenInput(const std::string& text) {
  return OpenInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

/* Messages are dropped, or printed on stderr when TRAPEZE_FUZZ_VERBOSE is set (to see how
 * far an input gets). */
inline void ignoreMessage(void*, const char* message) {
  static const bool verbose = std::getenv("TRAPEZE_FUZZ_VERBOSE") != nullptr;
  if (verbose) std::fputs(message, stderr);
}

inline Reporter SilentReporter() { return Reporter{"Fuzz", ignoreMessage, nullptr}; }

/* The line that separates the files of one input (the seeds join example files with it). */
inline const std::string FileSeparator = "\n==\n";

/* The files of one input, in order; at most `most`, the last one taking the rest. */
inline std::vector<std::string> SplitInput(const uint8_t* data, size_t size, size_t most) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> files;
  size_t at = 0;
  for (size_t next; files.size() + 1 < most && (next = text.find(FileSeparator, at)) != std::string::npos;
       at = next + FileSeparator.size())
    files.push_back(text.substr(at, next - at));
  files.push_back(text.substr(at));
  return files;
}

/* The files of one input before its last, at most `most` - 1, the last one in `last`. */
inline std::vector<std::string> SplitLastFile(const uint8_t* data, size_t size, size_t most, std::string& last) {
  std::vector<std::string> files = SplitInput(data, size, most);
  last = files.back();
  files.pop_back();
  return files;
}

/* Partitions read and registered in one table, in file order, as Gradex blocks leave them;
 * the first file that cannot be loaded stops the registration, as its message would stop
 * the run. Everything is released with the object (a rule base's entry by its owner first). */
struct RegisteredPartitions {
  TabReference* table = nullptr;
  std::vector<Partition> partitions;
  bool loaded = true; /* every file read and registered */

  explicit RegisteredPartitions(const std::vector<std::string>& files) {
    Reporter reporter = SilentReporter();
    for (size_t k = 0; loaded && k < files.size(); ++k) {
      partitions.push_back(OpenedPartition(OpenInput(files[k])));
      Partition& partition = partitions.back();
      loaded = partition.file != nullptr && ReadPartitionSize(partition, reporter) &&
               InitPartition(table, partition, reporter);
    }
  }
  ~RegisteredPartitions() {
    for (Partition& partition : partitions) ReleasePartition(table, partition);
  }
  RegisteredPartitions(const RegisteredPartitions&) = delete;

  /* The ReferenceIndex that premise j reads: partition j's, or for premises beyond the
   * partitions an index that names no partition or another one, as a wrong signal would. */
  int referenceOf(int premise) const {
    if (premise >= 0 && size_t(premise) < partitions.size()) return partitions[size_t(premise)].referenceIndex;
    return premise % 3 == 0 ? -1 : premise % 3 == 1 ? ReferenceCapacity + premise : premise % 4;
  }
};

inline int referenceOfPremise(const void* context, int premise) {
  return static_cast<const RegisteredPartitions*>(context)->referenceOf(premise);
}

/* A grade for term t of premise j; traps when t is not a term of the entry premise j
 * reads, which would be a read past a real input's grades. */
inline double checkedGrade(const void* context, int premise, int term) {
  const auto* registered = static_cast<const RegisteredPartitions*>(context);
  int index = registered->referenceOf(premise);
  const TabReference* table = registered->table;
  bool held = table != nullptr && index >= 0 && index < ReferenceCapacity &&
              table->entries[index].names != nullptr;
  if (!held || term < 0 || term >= table->entries[index].symbolCount) std::abort();
  return double((premise + term) % 5) / 4.0;
}
