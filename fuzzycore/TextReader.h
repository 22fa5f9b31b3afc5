/* Trapeze fuzzy core: formatted reading of the data files, token by token.
 * Numbers are read as the C formats "%d" and "%lf" read them; names are read whole, however
 * long, and stored only up to their slot, so no token can overrun a buffer. White space is
 * skipped here before every token, never by the formats, so that a reader that asks for
 * them gets the lines of its tokens and records. */
#pragma once
#include <cstddef>
#include <cstdio>

/* Longest name a slot holds, and the slot with its terminating zero. */
constexpr int MaxNameLength = 32;
constexpr int NameSlotSize = 33;

/* Largest count a file header may announce: its port widths must still fit an int. */
constexpr int MaxHeaderCount = 1 << 24;

/* Where reading stands in a file, for a reader that names lines: each routine below given
 * one counts the line breaks it passes. The blocks' own reading gives none. */
struct TextPosition {
  int line = 1;       /* of the next character, from 1 */
  int tokenLine = 1;  /* where the last token read began; kept at the end of the file */
  int recordLine = 1; /* where the last record read (ScanNamedRecord) began */
};

/* Skips blanks, tabs and line breaks, as a blank or "\n" in a format does; true when a
 * token follows, false at the end of the file. */
bool SkipWhiteSpace(FILE* file, TextPosition* position = nullptr);

/* Reads one integer as "%d\n"; true when one value was converted. */
bool ScanInteger(FILE* file, int* value, TextPosition* position = nullptr);

/* Reads one number as "%lf"; true when one value was converted. */
bool ScanNumber(FILE* file, double* value, TextPosition* position = nullptr);

/* A name token as "%s" reads it: its first characters, zero-terminated, and its full length. */
struct NameToken {
  char text[NameSlotSize];
  size_t length;
};

/* Reads one token of non-white-space characters; false at the end of the file. */
bool ScanName(FILE* file, NameToken* token, TextPosition* position = nullptr);

/* Reads a record as "%s%lf%lf...\n" with `count` numbers; returns the number of fields
 * converted, the name counting as the first. */
int ScanNamedRecord(FILE* file, NameToken* name, double* numbers, int count, TextPosition* position = nullptr);

/* True when nothing but white space is left in the file. */
bool AtEndOfFile(FILE* file, TextPosition* position = nullptr);

/* Opens a data file for reading as fopen(name, "r") does, but only a regular file: a
 * folder, a FIFO or a device gives none, as a file that cannot be opened does, and opening
 * one never waits for a writer. */
FILE* OpenDataFile(const char* name);

/* OpenDataFile of a name relative to `folder` when it is relative and a folder is given (none
 * or empty: the current folder); none when the joined path is too long to be opened. */
FILE* OpenDataFileIn(const char* folder, const char* name);
