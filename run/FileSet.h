/* trapeze host: several files replaced together, or none of them. Each file is written whole
 * under a unique temporary name beside its target (write, flush to the disk and close each
 * checked); only once every one is complete are they renamed over their targets. A failure
 * leaves every target as it was and no temporary file behind, and writers at the same time
 * into one folder never take each other's names nor leave a mixture of one file. */
#pragma once
#include <string>
#include <vector>

/* One file of the set: where it goes and all it holds. */
struct SetFile {
  std::string path;
  std::string text;
};

struct FileSet {
  std::vector<SetFile> files;      /* each target at most once */
  std::vector<std::string> inputs; /* files no target may be, compared as files (links, other spellings) */
  bool makeFolders = false;        /* make the targets' missing folders, removed again on a failure */
};

enum class FileSetOutcome {
  Written, /* every target replaced */
  Refused, /* nothing written: a target is a symbolic link, a folder, not a regular file, not
              writable, one of the inputs or named twice, or a folder is missing */
  Failed,  /* a folder, write, flush, close or rename failed: every target as it was */
};

/* Writes every file of the set, or none: Written, or the outcome with `error` set to
 * "PATH: why", the system's reason included. A replaced file keeps its permissions; a new
 * one gets 0666 less the umask. SIGINT, SIGTERM and SIGHUP wait until the set is written or
 * cleared away. */
FileSetOutcome WriteFileSet(const FileSet& set, std::string& error);
