/* Trapeze fuzzy core: partitions of linguistic terms, and TabReference, the model-wide
 * registry of term names that tells a consumer which terms a SymbolicSignal's grades
 * belong to. */
#pragma once
#include <cstdio>

#include "Reporter.h"
#include "TextReader.h"

constexpr int ReferenceCapacity = 200; /* entries of one TabReference */

struct LinguisticTerm {
  char name[NameSlotSize]; /* up to 32 characters and a zero */
  double a;                /* start of the support */
  double b;                /* start of the kernel */
  double c;                /* end of the kernel */
  double d;                /* end of the support */
};

struct Partition {
  FILE* file;             /* open until the terms are read, then none */
  int referenceIndex;     /* -1 until InitPartition assigns it */
  int termCount;          /* n, from the header */
  LinguisticTerm* terms;  /* termCount terms in file order, none until loaded */
  double* grades;         /* the fuzzification buffer, none until loaded */
};

struct TabReferenceEntry {
  int symbolCount; /* names registered in this entry */
  char* names;     /* symbolCount slots of 33 characters; none when the entry holds nothing */
};

struct TabReference {
  int entryCount; /* entries handed out; the index the next registration receives */
  TabReferenceEntry entries[ReferenceCapacity];
};

/* A partition with its file open and nothing read: the state CreateProject leaves. */
Partition OpenedPartition(FILE* file);

/* Reads the header into termCount; on failure closes the file and reports. */
bool ReadPartitionSize(Partition& partition, const Reporter& reporter);

/* Reads the termCount records into the allocated terms; on failure closes the file and
 * reports. A command reads a partition with this and registers nothing. */
bool ReadPartitionTerms(Partition& partition, const Reporter& reporter);

/* Reads the terms, closes the file, registers the names in the table (created when there
 * is none) and allocates the grade buffer; false after reporting a failure. */
bool InitPartition(TabReference*& table, Partition& partition, const Reporter& reporter);

/* The grade of the crisp value x in one term. */
double TrapezoidGrade(double x, const LinguisticTerm& term);

/* Fills the partition's grade buffer with the grade of x in each term; returns it. */
const double* Fuzzify(double x, Partition& partition);

/* Releases the partition's entry, its file if still open, its terms and its grades. */
void ReleasePartition(TabReference*& table, Partition& partition);

/* Empties one entry; frees the table, leaving none, when no entry holds names any more. */
void ReleaseReference(TabReference*& table, int index);

/* Registration in steps, shared by every producer of a SymbolicSignal.
 * AcquireReferenceTable: the existing table, or a new empty one; false after reporting
 * when it cannot be allocated or all its entries have been handed out. */
bool AcquireReferenceTable(TabReference*& table, const Reporter& reporter);

/* Fills the entry at entryCount with copies of `count` names, the first at `firstName` and
 * each next `stride` bytes further; false after reporting when the block cannot be had.
 * The entry is counted only by CountReferenceEntry, once the producer is ready. */
bool FillReferenceEntry(TabReference& table, const char* firstName, size_t stride, int count,
                        const Reporter& reporter);
void CountReferenceEntry(TabReference& table);

/* How a ReferenceIndex fares in a table: it names a filled entry, or why it does not. */
enum EntryLookup {
  EntryFilled,     /* a filled entry; it may hold no name */
  NoTable,         /* no table: nothing is registered in this run */
  EntryNotHandedOut, /* outside the entries handed out so far */
  EntryReleased,   /* an entry handed out that holds nothing any more */
};

/* The entry at `index` in `table`: EntryFilled with `*entry` that entry, or why there is none. */
EntryLookup LookUpReferenceEntry(const TabReference* table, int index, const TabReferenceEntry** entry);

/* The ReferenceIndex a SymbolicSignal carries in its last element: true for a finite whole
 * number, `*index` then that number, or -1 when it lies beyond any entry of a table; false
 * for anything else (NaN, an infinity, a crisp value), `*index` left as it was. */
bool DecodeReferenceIndex(double lastElement, int* index);

/* The name in slot `slot` of an entry. */
inline const char* ReferenceName(const TabReferenceEntry& entry, int slot) {
  return entry.names + slot * NameSlotSize;
}
