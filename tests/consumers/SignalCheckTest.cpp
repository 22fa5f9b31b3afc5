// The check a consumer makes of a signal given as a SymbolicSignal, on the core alone: the
// fault of each (last element, width, table), the text of each fault, and the lookups that
// find entries through it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RulePremises.h"
#include "SymbolicSignal.h"
#include "TestSupport.h"

namespace {

/* Entries 0 "low high", 1 released, 2 filled with no name; entry 3 filled but never counted,
 * as a registration that failed after filling it leaves it. */
struct FourEntries {
  // Starts null and is set by AcquireReferenceTable. The tests read entries through it, and it
  // must be null again after the last release.
  TabReference* table = nullptr;
  FourEntries() {
    RecordingReporter errors;
    const char names[2][NameSlotSize] = {"low", "high"};
    EXPECT_TRUE(AcquireReferenceTable(table, errors.reporter));
    // The numbers are how many names each entry takes from the front of the array: "low high",
    // "low", none, "low".
    for (int count : {2, 1, 0, 1}) {
      EXPECT_TRUE(FillReferenceEntry(*table, names[0], NameSlotSize, count, errors.reporter));
      // Entries 0, 1 and 2 are counted, which brings entryCount to 3. Entry 3 is then filled while
      // the count stays at 3, so lookups must treat it as not registered.
      if (table->entryCount < 3) CountReferenceEntry(*table);
    }
    // Released only after the later entries exist, which leaves a gap in the middle of the table
    // while the indices around it stay valid.
    ReleaseReference(table, 1);
  }
  ~FourEntries() {
    // Entry 1 is left out because the constructor has already released it. Entry 3 was never
    // counted but still has to be released before the table goes.
    for (int index : {0, 2, 3}) ReleaseReference(table, index);
    EXPECT_EQ(table, nullptr) << "the last release frees the table";
  }
};

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Infinity = std::numeric_limits<double>::infinity();

// A sound width is the number of names plus one for the index: 3 for entry 0 and 1 for entry 2.
// Rows with two possible faults fix the order of the checks: the value comes before the table. The
// rows for entries 1 and 3 use width 2, which fits their one name, so the width cannot be what
// refuses them.
TEST(CheckSymbolicSignal, TellsTheFaultOfEachSignal) {
  FourEntries entries;
  struct Row { const char* what; double last; int width; bool withTable; SignalFault fault; int index; };
  const Row rows[] = {
      {"a filled entry, one element more than its names", 0, 3, true, SignalSound, 0},
      {"-0 is index 0", -0.0, 3, true, SignalSound, 0},
      {"a filled entry of no name, one element", 2, 1, true, SignalSound, 2},
      {"no element at all", 0, 0, true, NoReferenceIndex, -7},
      {"NaN", NaN, 3, true, NoReferenceIndex, -7},
      {"an infinity", Infinity, 3, true, NoReferenceIndex, -7},
      {"minus an infinity", -Infinity, 3, true, NoReferenceIndex, -7},
      {"a crisp value", 0.5, 3, true, NoReferenceIndex, -7},
      {"a value that truncates to 0", -0.5, 3, true, NoReferenceIndex, -7},
      {"the value is looked at before the table", NaN, 3, false, NoReferenceIndex, -7},
      {"no table", 0, 3, false, NoReferenceTable, -7},
      {"a negative index", -1, 3, true, UnregisteredIndex, -7},
      {"the index of an entry filled but not counted", 3, 2, true, UnregisteredIndex, -7},
      {"the last index of the table", 199, 3, true, UnregisteredIndex, -7},
      {"one past the table", 200, 3, true, UnregisteredIndex, -7},
      {"an integer beyond int", 1e300, 3, true, UnregisteredIndex, -7},
      {"a released entry", 1, 2, true, ReleasedEntry, 1},
      {"one element short", 0, 2, true, WidthNotEntry, 0},
      {"one element too many", 0, 4, true, WidthNotEntry, 0},
      {"an entry of no name with grades", 2, 3, true, WidthNotEntry, 2},
  };
  for (const Row& row : rows) {
    // The marker -7 shows whether the index was written. It is left alone when the value names no
    // counted entry, but a released entry or a wrong width still gives the index back, so an index
    // that was set does not mean a sound signal.
    int index = -7;
    EXPECT_EQ(CheckSymbolicSignal(row.last, row.width, row.withTable ? entries.table : nullptr, &index),
              row.fault)
        << row.what;
    EXPECT_EQ(index, row.index) << row.what;
  }
}

// The input is passed counted from 0 and reported counted from 1, so input 1 appears as "Input 2".
// The width message gives both the width received and the one needed, which is 1 for the entry of
// no name.
TEST(AcceptSymbolicSignal, ReportsEachFaultWithItsTextAndTheInputsNumber) {
  FourEntries entries;
  struct Row { double last; int width; int input; const char* message; };
  const Row rows[] = {
      {NaN, 3, 0, "Input 1 is not a symbolic signal: its last element is not a reference index"},
      {5000, 1, 1, "Input 2 is not a symbolic signal: its reference index names no registered partition"},
      {1, 2, 2, "Input 3 is not a symbolic signal: its reference index names a released partition"},
      {0, 2, 0, "Input 1 is not a symbolic signal: its width is 2 where its partition needs 3"},
      {2, 4, 0, "Input 1 is not a symbolic signal: its width is 4 where its partition needs 1"},
  };
  for (const Row& row : rows) {
    // A new reporter for each row, so that last() cannot return the message of an earlier one.
    RecordingReporter errors{"EntailSet"};
    int index = -1;
    EXPECT_FALSE(AcceptSymbolicSignal(entries.table, row.last, row.width, row.input, &index, errors.reporter));
    EXPECT_EQ(errors.last(), std::string("[EntailSet] : ") + row.message + "\n");
  }
  RecordingReporter errors{"Crispex"};
  int index = -1;
  EXPECT_FALSE(AcceptSymbolicSignal(nullptr, 0, 3, 0, &index, errors.reporter));
  EXPECT_EQ(errors.last(), "[Crispex] : Input 1 is not a symbolic signal: no partition is registered in this run\n");
  // Uses the same reporter as the refusal above, so that a count still at 1 proves the accepted
  // signal added no message.
  EXPECT_TRUE(AcceptSymbolicSignal(entries.table, 0, 3, 0, &index, errors.reporter));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(errors.messages.size(), 1u) << "a sound signal reports nothing";
}

// Two outcomes are kept apart. A value that is not a finite whole number returns false and leaves
// the index at -7; a whole number outside 0 to 199 returns true with -1. The range has to be
// settled on the double, since converting 1e300 to int is undefined in C++.
TEST(DecodeReferenceIndex, TakesOnlyFiniteWholeNumbersAndMarksThoseBeyondTheTable) {
  struct Row { const char* what; double last; bool decoded; int index; };
  const Row rows[] = {
      {"the first entry", 0, true, 0},
      {"-0 is index 0", -0.0, true, 0},
      {"the last entry a table can hold", 199, true, 199},
      {"one past any table", 200, true, -1},
      {"a negative whole number", -1, true, -1},
      {"a whole number beyond int", 1e300, true, -1},
      {"a whole number below int", -1e300, true, -1},
      {"a crisp value", 2.5, false, -7},
      {"a value that truncates to 0", -0.5, false, -7},
      {"NaN", NaN, false, -7},
      {"an infinity", Infinity, false, -7},
      {"minus an infinity", -Infinity, false, -7},
  };
  for (const Row& row : rows) {
    int index = -7;
    EXPECT_EQ(DecodeReferenceIndex(row.last, &index), row.decoded) << row.what;
    EXPECT_EQ(index, row.index) << row.what;
  }
}

// Entry 3 holds a name but was not counted, so it gets the same answer as -1 and 200, which lie
// outside the table. Entry 2 counts as filled although it has no name.
TEST(LookUpReferenceEntry, TellsWhyAnIndexNamesNoFilledEntry) {
  FourEntries entries;
  struct Row { int index; EntryLookup lookup; };
  const Row rows[] = {{0, EntryFilled}, {2, EntryFilled}, {1, EntryReleased}, {3, EntryNotHandedOut},
                      {-1, EntryNotHandedOut}, {200, EntryNotHandedOut}};
  for (const Row& row : rows) {
    const TabReferenceEntry* entry = nullptr;
    EXPECT_EQ(LookUpReferenceEntry(entries.table, row.index, &entry), row.lookup) << row.index;
    // The pointer must lead into the table itself for a filled entry, and stay null for the other
    // results.
    EXPECT_EQ(entry, row.lookup == EntryFilled ? &entries.table->entries[row.index] : nullptr) << row.index;
  }
  const TabReferenceEntry* entry = nullptr;
  EXPECT_EQ(LookUpReferenceEntry(nullptr, 0, &entry), NoTable);
}

// Stricter than LookUpReferenceEntry: entry 2 is filled there but not found here, because it has
// no names for a premise to match. The caller gets only null, without the reason.
TEST(PremiseEntry, FindsOnlyCountedEntriesThatHoldNames) {
  FourEntries entries;
  struct Row { int index; bool found; };
  const Row rows[] = {{0, true}, {1, false}, {2, false}, {3, false}, {-1, false}, {200, false}};
  for (const Row& row : rows)
    EXPECT_EQ(PremiseEntry(entries.table, row.index) != nullptr, row.found) << row.index;
  // A null table is accepted as input and gives null, like an index that finds nothing.
  EXPECT_EQ(PremiseEntry(nullptr, 0), nullptr);
}

}  // namespace
