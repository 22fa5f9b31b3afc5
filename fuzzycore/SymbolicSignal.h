/* Trapeze fuzzy core: the check a consumer makes, once at start, of a signal it is given as
 * a SymbolicSignal: its last element is the ReferenceIndex of a filled TabReference entry
 * and its width is that entry's symbol count plus one. */
#pragma once
#include "Partition.h"
#include "Reporter.h"

/* What is wrong with a signal given as a SymbolicSignal, or SignalSound. */
enum SignalFault {
  SignalSound = 0,
  NoReferenceIndex,  /* no last element, or one that is not a finite integer */
  NoReferenceTable,  /* no partition is registered in this run */
  UnregisteredIndex, /* an integer outside the entries handed out so far */
  ReleasedEntry,     /* an entry handed out that holds nothing any more */
  WidthNotEntry,     /* a width other than the entry's symbol count plus one */
};

/* The text of each fault, indexed by it. Each takes the input's number (from 1), then the
 * width found and the width the entry needs; a text uses only those it names. */
inline constexpr const char* TabSignalFault[] = {
    nullptr,
    "Input %d is not a symbolic signal: its last element is not a reference index",
    "Input %d is not a symbolic signal: no partition is registered in this run",
    "Input %d is not a symbolic signal: its reference index names no registered partition",
    "Input %d is not a symbolic signal: its reference index names a released partition",
    "Input %d is not a symbolic signal: its width is %d where its partition needs %d",
};

/* The fault of each outcome of a table lookup, indexed by it. */
inline constexpr SignalFault TabLookupFault[] = {SignalSound, NoReferenceTable, UnregisteredIndex, ReleasedEntry};

/* The fault of the entry at `index` (SignalSound, NoReferenceTable, UnregisteredIndex or
 * ReleasedEntry); on SignalSound `*entry` is that entry. A filled entry may hold no name. */
inline SignalFault FindReferenceEntry(const TabReference* table, int index,
                                      const TabReferenceEntry** entry) {
  return TabLookupFault[LookUpReferenceEntry(table, index, entry)];
}

/* The fault of a signal of `width` elements whose last is `lastElement`; `*index` is the
 * ReferenceIndex it carries whenever that names an entry handed out (SignalSound,
 * ReleasedEntry, WidthNotEntry). */
inline SignalFault CheckSymbolicSignal(double lastElement, int width, const TabReference* table,
                                       int* index) {
  int carried;
  if (width < 1 || !DecodeReferenceIndex(lastElement, &carried)) return NoReferenceIndex;
  const TabReferenceEntry* entry = nullptr;
  SignalFault fault = FindReferenceEntry(table, carried, &entry);
  if (fault == NoReferenceTable || fault == UnregisteredIndex) return fault;
  *index = carried;
  if (fault != SignalSound) return fault;
  return width == entry->symbolCount + 1 ? SignalSound : WidthNotEntry;
}

/* Reports `fault` of input `input` (from 0) in the message form; false, for the caller. */
inline bool ReportSignalFault(const Reporter& reporter, SignalFault fault, int input, int width,
                              int neededWidth) {
  ReportFormatted(reporter, TabSignalFault[fault], input + 1, width, neededWidth);
  return false;
}

/* Takes input `input` (from 0) of `width` elements, the last `lastElement`, as a
 * SymbolicSignal: true with its ReferenceIndex in `*index`, false after reporting its fault. */
inline bool AcceptSymbolicSignal(const TabReference* table, double lastElement, int width,
                                 int input, int* index, const Reporter& reporter) {
  SignalFault fault = CheckSymbolicSignal(lastElement, width, table, index);
  if (fault == SignalSound) return true;
  int needed = fault == WidthNotEntry ? table->entries[*index].symbolCount + 1 : 0;
  return ReportSignalFault(reporter, fault, input, width, needed);
}
