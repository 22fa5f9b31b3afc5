/* Trapeze tests: what the test programs share: a reporter that keeps what it is told,
 * temporary data files, and runs of the trapeze host. */
#pragma once
#include <map>
#include <string>
#include <vector>

#include "Reporter.h"

/* A reporter for core tests; every message delivered lands in `messages`. */
struct RecordingReporter {
  std::vector<std::string> messages;
  Reporter reporter;
  explicit RecordingReporter(const char* deliverable = "Test");
  RecordingReporter(const RecordingReporter&) = delete;
  std::string last() const { return messages.empty() ? std::string() : messages.back(); }
};

/* A file in a fresh temporary folder, removed with the folder when the object goes. */
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  /* Writes `contents` to `name` in the folder; returns the full path. */
  std::string write(const std::string& name, const std::string& contents) const;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

/* The whole text of a file; empty when it cannot be read. */
std::string ReadFileText(const std::string& path);

/* Opens a temporary file holding `contents`, positioned at its first byte. */
FILE* OpenText(const std::string& contents);

/* Result of one run of the trapeze host. Before a block's message the host writes a line
 * of its own naming the block, the phase and its files; those lines are kept apart in
 * `where`, so that `err` holds the blocks' messages exactly as they set them. */
struct HostResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::string where;
};

/* Runs the trapeze host with the given arguments (no shell); TRAPEZE_HOST and
 * TRAPEZE_DELIVERABLES are set by the build. A run that leaves the root's user data set
 * or files open (the host's warning on stderr) is a test failure. */
HostResult RunHost(const std::vector<std::string>& arguments);

/* As RunHost, run in `folder` with `input` on its standard input. */
HostResult RunHostIn(const std::string& folder, const std::string& input, const std::vector<std::string>& arguments);

/* Writes `model` (JSON text) as model.json into `dir` and runs it; extra arguments follow. */
HostResult RunModel(const TempDir& dir, const std::string& model,
                    const std::vector<std::string>& extra = {});

/* Splits the CSV the host prints into rows of cells. */
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);

/* The recorded cells of each step of a run's CSV (the columns after step and time), the
 * elements of a vector joined by ','. */
std::vector<std::string> RecordedCells(const std::string& csv);

/* Every entry under `folder` with what it holds: a file its text, a link "-> " and its
 * target, a folder "<folder>", anything else "<special>". */
std::map<std::string, std::string> FolderContents(const std::string& folder);

/* Number of open file descriptors of this process. */
int CountOpenFiles();

/* Path of a file in the repository. */
std::string SourcePath(const std::string& relative);
