/* Trapeze tests: a reference table holding the partitions a rule file's premises name, as
 * the fuzzification blocks would have registered them, for the rule-base tests. */
#pragma once
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Partition.h"
#include "TestSupport.h"

/* The term names of each premise's input, in premise order. */
using Partitions = std::vector<std::vector<std::string>>;

struct PremiseTable {
  TabReference* table = nullptr;
  std::vector<int> references; /* one ReferenceIndex per premise, in premise order */

  /* Registers one partition per list of term names; premise j names the j-th of them. */
  explicit PremiseTable(const std::vector<std::vector<std::string>>& partitions = {}) {
    for (const auto& terms : partitions) references.push_back(add(terms));
  }
  ~PremiseTable() {
    while (table != nullptr) ReleaseReference(table, firstHeld());
  }
  PremiseTable(const PremiseTable&) = delete;

  int add(const std::vector<std::string>& terms) {
    RecordingReporter recorder;
    EXPECT_TRUE(AcquireReferenceTable(table, recorder.reporter));
    std::vector<std::array<char, NameSlotSize>> slots(terms.size() + 1);
    for (size_t i = 0; i < terms.size(); ++i)
      terms[i].copy(slots[i].data(), MaxNameLength), slots[i][std::min<size_t>(terms[i].size(), MaxNameLength)] = '\0';
    EXPECT_TRUE(FillReferenceEntry(*table, slots[0].data(), NameSlotSize, int(terms.size()),
                                   recorder.reporter));
    CountReferenceEntry(*table);
    return table->entryCount - 1;
  }

  /* The names of an entry, in slot order. */
  std::vector<std::string> names(int index) const {
    std::vector<std::string> result;
    const TabReferenceEntry& entry = table->entries[index];
    for (int slot = 0; slot < entry.symbolCount; ++slot) result.push_back(ReferenceName(entry, slot));
    return result;
  }

 private:
  int firstHeld() const {
    for (int i = 0; i < ReferenceCapacity; ++i)
      if (table->entries[i].names != nullptr) return i;
    return 0;
  }
};

/* The rows of a table of rule rows as vectors of `width` values. */
inline std::vector<std::vector<double>> RowsOf(double* const* rows, int count, int width) {
  std::vector<std::vector<double>> result;
  for (int i = 0; i < count; ++i) result.emplace_back(rows[i], rows[i] + width);
  return result;
}

/* A rule file of `count` rules "name" + i for a rule base of no premises. */
inline std::string NumberedConclusions(const char* header, const char* stem, int count) {
  std::string text = header;
  for (int i = 0; i < count; ++i) text += std::string(stem) + std::to_string(i) + "\n";
  return text;
}
