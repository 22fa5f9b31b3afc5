/* trapeze host: a file the host writes, the CSV of a run above all. Whole rows gather in a
 * large buffer handed to the system in big blocks; every write and the close are checked, and
 * a reader that went away (a closed pipe) ends the writing quietly rather than as a failure. */
#pragma once
#include <string>

struct OutputFile {
  std::string name;        /* for messages: the path, or "standard output" */
  int descriptor = -1;     /* -1 until opened */
  bool owned = false;      /* opened here, so closed here */
  std::string pending;     /* text not yet written: whole rows, then the row being built */
  bool watched = false;    /* a terminal, a pipe or a device: written at least once a second */
  long writtenAt = 0;      /* when a watched file was last written, in milliseconds */
  bool readerGone = false; /* a pipe whose reader closed it: writing stopped quietly */
  std::string error;       /* the first failure, "name: cannot write: why" */
};

/* Opens `path` for writing, created or emptied; "-" is standard output. False with
 * `error` set when it cannot be opened. */
bool OpenOutputFile(OutputFile& file, const std::string& path);

/* Hands the pending text to the system whole, however long, and empties it. False once
 * writing has failed (`error` set) or the reader has gone (`readerGone`); nothing more is
 * written after that. */
bool WritePending(OutputFile& file);

/* Ends a whole row appended to the pending text: writes what is pending once it fills a block
 * and, for a watched file, once a second has passed since its last write. False as WritePending. */
bool EndOutputRow(OutputFile& file);

/* Writes what is pending and closes the file (standard output is only written); false
 * with `error` set when a write or the close failed. */
bool CloseOutputFile(OutputFile& file);

/* A file name made absolute against the current folder; "-" stays as it is. */
std::string AbsoluteOutputPath(const std::string& path);

/* A CSV field: quoted, its quotes doubled, when a comma, quote or line break is in it. */
std::string CsvField(const std::string& text);
