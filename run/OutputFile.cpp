/* trapeze host: a file the host writes. */
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

/* Pending text is written once it holds this much: few system calls, little memory. */
constexpr size_t BlockBytes = 1 << 18;
/* A watched file is written at least this often, so that someone watching sees progress. */
constexpr long WatchedMilliseconds = 1000;

static bool isStandardOutput(const std::string& path) { return path == "-"; }

static bool fail(OutputFile& file, const char* what, int code) {
  if (file.error.empty()) file.error = file.name + ": " + what + ": " + std::strerror(code);
  return false;
}

/* A coarse clock: a few nanoseconds a read, good to some milliseconds. */
static long nowMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

/* Anything but a regular file may have someone (or something) reading as it comes. */
static bool isWatched(int descriptor) {
  struct stat status;
  return fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode);
}

bool OpenOutputFile(OutputFile& file, const std::string& path) {
  file.pending.clear();
  file.name = isStandardOutput(path) ? "standard output" : path;
  file.descriptor = isStandardOutput(path) ? STDOUT_FILENO : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  file.owned = file.descriptor >= 0 && !isStandardOutput(path);
  if (file.descriptor < 0) return fail(file, "cannot be opened", errno);
  file.pending.reserve(2 * BlockBytes); /* rows gathered then need no more room as they come */
  file.watched = isWatched(file.descriptor);
  file.writtenAt = nowMilliseconds();
  return true;
}

bool WritePending(OutputFile& file) {
  if (file.readerGone || !file.error.empty()) return false;
  const char* text = file.pending.data();
  size_t left = file.pending.size();
  while (left > 0) {
    ssize_t written = write(file.descriptor, text, left);
    if (written < 0 && errno == EINTR) continue; /* a signal came: the rows are still whole */
    if (written < 0 && errno == EPIPE) {
      file.readerGone = true;
      return false;
    }
    if (written <= 0) return fail(file, "cannot write", written < 0 ? errno : ENOSPC);
    text += written;
    left -= size_t(written);
  }
  file.pending.clear();
  if (file.watched) file.writtenAt = nowMilliseconds();
  return true;
}

bool EndOutputRow(OutputFile& file) {
  if (file.pending.size() >= BlockBytes) return WritePending(file);
  if (!file.watched || nowMilliseconds() - file.writtenAt < WatchedMilliseconds) return true;
  return WritePending(file);
}

bool CloseOutputFile(OutputFile& file) {
  bool written = file.pending.empty() || WritePending(file) || file.readerGone;
  if (file.owned && close(file.descriptor) != 0 && written) written = fail(file, "cannot be closed", errno);
  file.owned = false;
  file.descriptor = -1;
  return written && file.error.empty();
}

std::string AbsoluteOutputPath(const std::string& path) {
  return isStandardOutput(path) ? path : std::filesystem::absolute(path).string();
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string field = "\"";
  for (char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}
