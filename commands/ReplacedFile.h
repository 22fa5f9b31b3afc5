/* Trapeze command frame: a file replaced whole. It is written under a unique temporary name
 * beside its target (links followed) and renamed over the target only once complete, so a
 * failure or a second writer never leaves a mixture, and the target keeps its permissions. */
#pragma once
#include <cstdio>

#include "Reporter.h"

struct ReplacedFile {
  char* target;    /* the file to replace, every link followed */
  char* temporary; /* the unique file beside it, being written */
  FILE* file;      /* open on the temporary file */
  bool created;    /* the temporary file exists and has not taken the target's name */
};

/* Opens a new temporary file beside `name`; false after reporting "The file cannot be
 * opened" when an existing `name` is no regular file or cannot be written, or when its
 * folder takes no new file, and `allocationText` when memory runs short; nothing is left. */
bool OpenReplacedFile(ReplacedFile& replaced, const char* name, const Reporter& reporter,
                      const char* allocationText);

/* Closes the temporary file and, when all that was written reached the disk, renames it
 * over the target; false after reporting "The file cannot be written", with the temporary
 * file removed and the target as it was. */
bool CommitReplacedFile(ReplacedFile& replaced, const Reporter& reporter);

/* Closes and removes the temporary file, leaving the target as it was; a replaced file
 * never opened (zeroed) or already finished is allowed. */
void AbandonReplacedFile(ReplacedFile& replaced);
