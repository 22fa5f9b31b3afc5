/* Trapeze fuzzy core: partitions and TabReference. */
#include "Partition.h"

#include <cmath>
#include <cstring>

#include "Allocation.h"
#include "Arithmetic.h"

// Index -1 marks a partition that holds no table entry yet, so ReleasePartition leaves the table
// alone if it runs before InitPartition.
Partition OpenedPartition(FILE* file) { return Partition{file, -1, 0, nullptr, nullptr}; }

// Clearing the pointer lets ReleasePartition call this again after a reader has already closed the
// file.
static void closePartitionFile(Partition& partition) {
  if (partition.file != nullptr) std::fclose(partition.file);
  partition.file = nullptr;
}

// On success the file stays open, placed at the first term for ReadPartitionTerms.
bool ReadPartitionSize(Partition& partition, const Reporter& reporter) {
  /* a negative count would size no output at all: refused as unreadable */
  if (ScanInteger(partition.file, &partition.termCount) && partition.termCount >= 0 &&
      partition.termCount < MaxHeaderCount)
    return true;
  closePartitionFile(partition);
  ReportError(reporter, "The file cannot be read");
  return false;
}

bool AcquireReferenceTable(TabReference*& table, const Reporter& reporter) {
  if (table == nullptr) {
    table = AllocateArray<TabReference>(1); /* zeroed: entryCount 0, no entry holds names */
    if (table == nullptr) {
      ReportNoMemory(reporter, "Incorrect memory allocation in InitPartition - table reference");
      return false;
    }
  }
  /* all entries handed out? a further one would lie past the table */
  if (table->entryCount >= ReferenceCapacity) {
    ReportError(reporter, "The reference table is full: 200 entries are registered in this run");
    return false;
  }
  return true;
}

// Writes into the slot at entryCount without advancing it, so the entry stays unregistered until
// CountReferenceEntry runs.
bool FillReferenceEntry(TabReference& table, const char* firstName, size_t stride, int count,
                        const Reporter& reporter) {
  char* names = AllocateArray<char>(size_t(count > 0 ? count : 0) * NameSlotSize);
  if (names == nullptr) {
    ReportNoMemory(reporter, "Incorrect memory allocation in InitPartition - reference");
    return false;
  }
  // The source stride varies, the whole LinguisticTerm for a partition or one name slot for a
  // plain list, while the copy is always packed slot after slot.
  for (int i = 0; i < count; ++i)
    std::memcpy(names + i * NameSlotSize, firstName + i * stride, NameSlotSize);
  TabReferenceEntry& entry = table.entries[table.entryCount];
  entry.symbolCount = count;
  entry.names = names;
  return true;
}

// From here on LookUpReferenceEntry accepts the index.
void CountReferenceEntry(TabReference& table) { ++table.entryCount; }

bool ReadPartitionTerms(Partition& partition, const Reporter& reporter) {
  for (int i = 0; i < partition.termCount; ++i) {
    NameToken name;
    double abscissae[4];
    const char* failure = nullptr;
    // A complete record gives five items, the name and four abscissae; the name's length is judged
    // only once all five were read.
    if (ScanNamedRecord(partition.file, &name, abscissae, 4) < 5)
      failure = "The file cannot be read";
    else if (name.length > size_t(MaxNameLength))
      failure = "Linguistic terms are limited to_X caracters";
    if (failure != nullptr) {
      closePartitionFile(partition);
      ReportError(reporter, failure);
      return false;
    }
    LinguisticTerm& term = partition.terms[i];
    std::memcpy(term.name, name.text, NameSlotSize);
    term.a = abscissae[0], term.b = abscissae[1], term.c = abscissae[2], term.d = abscissae[3];
  }
  return true;
}

// The entry is counted last, when nothing can fail any more. After a failure, whatever was already
// allocated stays in the partition for ReleasePartition to free.
bool InitPartition(TabReference*& table, Partition& partition, const Reporter& reporter) {
  if (!AcquireReferenceTable(table, reporter)) return false;
  partition.referenceIndex = table->entryCount;
  size_t termCount = size_t(partition.termCount > 0 ? partition.termCount : 0);
  partition.terms = AllocateArray<LinguisticTerm>(termCount);
  if (partition.terms == nullptr) {
    closePartitionFile(partition);
    ReportNoMemory(reporter, "Incorrect memory allocation in InitPartition");
    return false;
  }
  if (!ReadPartitionTerms(partition, reporter)) return false;
  closePartitionFile(partition);
  if (!FillReferenceEntry(*table, partition.terms[0].name, sizeof(LinguisticTerm),
                          partition.termCount, reporter))
    return false;
  partition.grades = AllocateArray<double>(termCount);
  if (partition.grades == nullptr) {
    ReportNoMemory(reporter, "Incorrect memory allocation in fuzzification");
    return false;
  }
  CountReferenceEntry(*table);
  return true;
}

double TrapezoidGrade(double x, const LinguisticTerm& term) {
  return GradeInTrapezoid(x, term);
}

// The returned buffer belongs to the partition: the next call overwrites it and ReleasePartition
// frees it.
const double* Fuzzify(double x, Partition& partition) {
  for (int i = 0; i < partition.termCount; ++i)
    partition.grades[i] = TrapezoidGrade(x, partition.terms[i]);
  return partition.grades;
}

// Writes *entry only when it returns EntryFilled; for the other results the caller's pointer is
// left as it was.
EntryLookup LookUpReferenceEntry(const TabReference* table, int index, const TabReferenceEntry** entry) {
  if (table == nullptr) return NoTable;
  if (index < 0 || index >= table->entryCount) return EntryNotHandedOut;
  // ReleaseReference clears the names but not the count, which is how a released entry differs
  // from one never handed out.
  if (table->entries[index].names == nullptr) return EntryReleased;
  *entry = &table->entries[index];
  return EntryFilled;
}

// False, with *index untouched, for NaN, an infinity or a fraction such as 2.5. A whole number
// outside the table, such as -4.0, returns true with index -1, which LookUpReferenceEntry answers
// with EntryNotHandedOut.
bool DecodeReferenceIndex(double lastElement, int* index) {
  if (!std::isfinite(lastElement) || lastElement != std::trunc(lastElement)) return false;
  /* compared as a double first: a value beyond int has no int to become */
  *index = lastElement >= 0.0 && lastElement < double(ReferenceCapacity) ? int(lastElement) : -1;
  return true;
}

void ReleaseReference(TabReference*& table, int index) {
  if (table == nullptr) return;
  // Bounded by the capacity, not by entryCount, so that an entry filled but never counted is freed
  // too.
  if (index >= 0 && index < ReferenceCapacity) {
    ReleaseMemory(table->entries[index].names);
    table->entries[index].names = nullptr;
  }
  // The table goes with its last names; the null pointer makes the next AcquireReferenceTable
  // start a new one, with indices from 0.
  for (const TabReferenceEntry& entry : table->entries)
    if (entry.names != nullptr) return;
  ReleaseMemory(table);
  table = nullptr;
}

void ReleasePartition(TabReference*& table, Partition& partition) {
  if (partition.referenceIndex != -1 && table != nullptr)
    ReleaseReference(table, partition.referenceIndex);
  closePartitionFile(partition);
  ReleaseMemory(partition.terms);
  ReleaseMemory(partition.grades);
  partition.terms = nullptr;
  partition.grades = nullptr;
}
