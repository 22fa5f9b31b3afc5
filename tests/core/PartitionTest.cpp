// Partitions, the trapezoid grade and the reference table, without any platform.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Allocation.h"
#include "Partition.h"
#include "TestSupport.h"

namespace {

// The count of terms, then a name and the four corners a, b, c, d for each. Neighbours overlap:
// between 2 and 4 "low" falls while "medium" rises.
const char* const ThreeTerms = "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n";

/* A partition read from `text`, its header read. */
struct LoadedPartition {
  RecordingReporter errors{"Gradex"};
  TabReference* table = nullptr;
  Partition partition;
  explicit LoadedPartition(const std::string& text) : partition(OpenedPartition(OpenText(text))) {}
  // The header has to be read first, and && keeps InitPartition from running without a size.
  // `table` starts as null and InitPartition creates it.
  bool load() { return ReadPartitionSize(partition, errors.reporter) && InitPartition(table, partition, errors.reporter); }
  ~LoadedPartition() {
    // ReleasePartition sets `table` to null when it frees it with its last entry, so the check
    // below prevents a second release and frees a table that is still there, as can happen after a
    // failed load.
    ReleasePartition(table, partition);
    if (table != nullptr) ReleaseMemory(table);
  }
};

TEST(TrapezoidGrade, FollowsTheEdgesIncludingVerticalOnes) {
  struct Row { double x, a, b, c, d, grade; };
  // On (0,2,4,6), x=1 lies on the rising edge and gives (1-0)/(2-0) = 0.5, and x=5 on the falling
  // edge gives (6-5)/(6-4) = 0.5. Where a equals b, or c equals d, the edge is vertical and the
  // corner itself has grade 1. With all four corners at 3, only x=3 has a grade above 0.
  const Row rows[] = {
      {0, 0, 2, 4, 6, 0},      {2, 0, 2, 4, 6, 1},   {4, 0, 2, 4, 6, 1},    {6, 0, 2, 4, 6, 0},
      {0, 0, 0, 4, 6, 1},      {6, 0, 2, 6, 6, 1},   {1, 0, 2, 4, 6, 0.5},  {5, 0, 2, 4, 6, 0.5},
      {-1, 0, 2, 4, 6, 0},     {7, 0, 2, 4, 6, 0},   {3, 3, 3, 3, 3, 1},    {3.5, 3, 3, 3, 3, 0},
      {10, 6, 8, 10, 10, 1},   {3, 0, 0, 2, 4, 0.5}, {3, 2, 4, 6, 8, 0.5},  {1e9, 0, 1, 2, 3, 0},
  };
  for (const Row& row : rows) {
    LinguisticTerm term{"t", row.a, row.b, row.c, row.d};
    // Exact equality is fine here, because 0, 0.5 and 1 have exact double values.
    EXPECT_EQ(TrapezoidGrade(row.x, term), row.grade)
        << "x=" << row.x << " on (" << row.a << "," << row.b << "," << row.c << "," << row.d << ")";
  }
  LinguisticTerm term{"t", 0, 2, 4, 6};
  EXPECT_EQ(TrapezoidGrade(std::nan(""), term), 0.0) << "NaN fails every test but the last";
}

TEST(InitPartition, ReadsRegistersAndFuzzifies) {
  LoadedPartition loaded(ThreeTerms);
  ASSERT_TRUE(loaded.load());
  EXPECT_EQ(loaded.partition.file, nullptr) << "the file is closed once read";
  EXPECT_EQ(loaded.partition.referenceIndex, 0);
  ASSERT_NE(loaded.table, nullptr);
  EXPECT_EQ(loaded.table->entryCount, 1);
  const TabReferenceEntry& entry = loaded.table->entries[0];
  ASSERT_EQ(entry.symbolCount, 3);
  EXPECT_STREQ(ReferenceName(entry, 0), "low");
  EXPECT_STREQ(ReferenceName(entry, 2), "high");
  // At 3.0 "low" is falling, (4-3)/(4-2) = 0.5, "medium" is rising, (3-2)/(4-2) = 0.5, and "high"
  // does not start before 6.
  const double* grades = Fuzzify(3.0, loaded.partition);
  EXPECT_EQ(grades[0], 0.5);
  EXPECT_EQ(grades[1], 0.5);
  EXPECT_EQ(grades[2], 0.0);
  EXPECT_TRUE(loaded.errors.messages.empty());
}

TEST(InitPartition, RefusesWhatCannotBeRead) {
  struct Row { const char* text; const char* message; };
  const std::string longName(33, 'n'), fullName(32, 'n');
  // The first three texts give no usable count of terms. The others have a good count but break in
  // the records: one record of two, a corner that is no number, and three corners where four are
  // due.
  const Row rows[] = {
      {"", "[Gradex] : The file cannot be read\n"},
      {"three\n", "[Gradex] : The file cannot be read\n"},
      {"-1\n", "[Gradex] : The file cannot be read\n"},
      {"2\nlow 0 0 2 4\n", "[Gradex] : The file cannot be read\n"},
      {"1\nlow 0 0 x 4\n", "[Gradex] : The file cannot be read\n"},
      {"1\nlow 0 0 2\n", "[Gradex] : The file cannot be read\n"},
  };
  for (const Row& row : rows) {
    LoadedPartition loaded(row.text);
    EXPECT_FALSE(loaded.load()) << row.text;
    EXPECT_EQ(loaded.errors.last(), row.message) << row.text;
    EXPECT_EQ(loaded.partition.file, nullptr) << "closed after the failure: " << row.text;
    // The table can still be null, since reading the header does not involve it and a failure
    // there ends the load.
    if (loaded.table != nullptr) {
      EXPECT_EQ(loaded.table->entryCount, 0) << "nothing registered: " << row.text;
    }
  }
}

TEST(InitPartition, AcceptsThirtyTwoCharacterNamesAndRefusesThirtyThree) {
  LoadedPartition accepted("1\n" + std::string(32, 'n') + " 0 1 2 3\n");
  ASSERT_TRUE(accepted.load());
  EXPECT_EQ(std::strlen(ReferenceName(accepted.table->entries[0], 0)), 32u);

  // A good term comes before the long name, so the null `names` below shows that the entry is
  // dropped whole and does not keep the terms already read.
  LoadedPartition refused("2\nlow 0 0 2 4\n" + std::string(33, 'n') + " 0 1 2 3\n");
  EXPECT_FALSE(refused.load());
  EXPECT_EQ(refused.errors.last(), "[Gradex] : Linguistic terms are limited to_X caracters\n");
  EXPECT_EQ(refused.table->entryCount, 0);
  EXPECT_EQ(refused.table->entries[0].names, nullptr);

  LoadedPartition huge("1\n" + std::string(100000, 'n') + " 0 1 2 3\n");
  EXPECT_FALSE(huge.load()) << "a token of any length is read whole, then refused";
  EXPECT_EQ(huge.errors.last(), "[Gradex] : Linguistic terms are limited to_X caracters\n");
}

TEST(InitPartition, ReadsOnlyThePromisedRecords) {
  // The header promises one term, so the second record is left alone and is not an error.
  LoadedPartition loaded("1\nlow 0 0 2 4\nextra 1 2 3 4\n");
  ASSERT_TRUE(loaded.load());
  EXPECT_EQ(loaded.table->entries[0].symbolCount, 1);
}

TEST(InitPartition, EmptyHeaderRegistersAnEmptyEntry) {
  LoadedPartition loaded("0\n");
  ASSERT_TRUE(loaded.load());
  EXPECT_EQ(loaded.table->entries[0].symbolCount, 0);
  // Non-null `names` is what marks an entry as filled, so it must be set even when there are no
  // names to store.
  EXPECT_NE(loaded.table->entries[0].names, nullptr) << "an empty entry still counts as filled";
}

TEST(InitPartition, ReportsEveryAllocationFailure) {
  struct Row { long granted; const char* message; bool fileOpen; bool entryFilled; };
  // `granted` walks the failure through InitPartition's allocations in order: 0 fails on the
  // table, 3 on the memory for the grades. Only the first failure comes before the file is read
  // and closed. By the last one the names are already stored, although the entry is not yet
  // counted.
  const Row rows[] = {
      {0, "[Gradex] : Incorrect memory allocation in InitPartition - table reference\n", true, false},
      {1, "[Gradex] : Incorrect memory allocation in InitPartition\n", false, false},
      {2, "[Gradex] : Incorrect memory allocation in InitPartition - reference\n", false, false},
      {3, "[Gradex] : Incorrect memory allocation in fuzzification\n", false, true},
  };
  for (const Row& row : rows) {
    LoadedPartition loaded(ThreeTerms);
    // The header is read before the limit is set, so the counts in the rows cover InitPartition
    // alone.
    ASSERT_TRUE(ReadPartitionSize(loaded.partition, loaded.errors.reporter));
    FailAllocationAfter(row.granted);
    EXPECT_FALSE(InitPartition(loaded.table, loaded.partition, loaded.errors.reporter));
    FailAllocationAfter(-1);
    EXPECT_EQ(loaded.errors.last(), row.message);
    EXPECT_EQ(loaded.partition.file != nullptr, row.fileOpen) << row.message;
    // Without a table there is no entry to inspect, so the checks further down, which dereference
    // the table, have to be skipped.
    if (row.granted == 0) {
      EXPECT_EQ(loaded.partition.referenceIndex, -1);
      continue;
    }
    EXPECT_EQ(loaded.partition.referenceIndex, 0) << "the index is assigned before reading";
    EXPECT_EQ(loaded.table->entryCount, 0) << "a failure leaves the entry uncounted";
    EXPECT_EQ(loaded.table->entries[0].names != nullptr, row.entryFilled) << row.message;
  }
}

TEST(TabReference, HandsOutIndexesInOrderAndIsFreedWithItsLastEntry) {
  RecordingReporter errors;
  TabReference* table = nullptr;
  Partition first = OpenedPartition(OpenText(ThreeTerms)), second = OpenedPartition(OpenText(ThreeTerms));
  ASSERT_TRUE(ReadPartitionSize(first, errors.reporter) && InitPartition(table, first, errors.reporter));
  ASSERT_TRUE(ReadPartitionSize(second, errors.reporter) && InitPartition(table, second, errors.reporter));
  EXPECT_EQ(first.referenceIndex, 0);
  EXPECT_EQ(second.referenceIndex, 1);
  // Index 1 still belongs to `second`, so releasing `first` must neither free the table nor lower
  // the count.
  ReleasePartition(table, first);
  ASSERT_NE(table, nullptr) << "one entry still holds names";
  EXPECT_EQ(table->entryCount, 2) << "an emptied entry is not handed out again";
  ReleasePartition(table, second);
  EXPECT_EQ(table, nullptr);
}

TEST(TabReference, RefusesARegistrationPastItsLastEntry) {
  RecordingReporter errors("Gradex");
  TabReference* table = nullptr;
  std::vector<Partition> partitions;
  // The bound is inclusive to make one registration too many: with 200 entries, 0 to 199 succeed
  // and number 200 is refused.
  for (int i = 0; i <= ReferenceCapacity; ++i) {
    partitions.push_back(OpenedPartition(OpenText("1\nt 0 1 2 3\n")));
    ASSERT_TRUE(ReadPartitionSize(partitions.back(), errors.reporter));
    bool registered = InitPartition(table, partitions.back(), errors.reporter);
    EXPECT_EQ(registered, i < ReferenceCapacity) << "registration " << i;
  }
  EXPECT_EQ(errors.last(), "[Gradex] : The reference table is full: 200 entries are registered in this run\n");
  EXPECT_EQ(table->entryCount, ReferenceCapacity);
  EXPECT_EQ(partitions.back().referenceIndex, -1);
  // The refused partition, with index -1, is released last, after the registered ones have freed
  // the table. ReleasePartition therefore has to accept both an unregistered partition and a null
  // table.
  for (Partition& partition : partitions) ReleasePartition(table, partition);
  EXPECT_EQ(table, nullptr);
}

} // namespace
