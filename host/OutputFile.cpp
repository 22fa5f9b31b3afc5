/* trapeze host: a file the host writes. */
#include "OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

// Moves a caller's pending text to a descriptor and keeps the outcome in the OutputFile itself. A
// first error, or a reader gone, stays set and stops later writes, so a caller may test after each
// row or at the end. Standard output is borrowed: `owned` is set for opened files only, and
// closing honours it.
static bool isStandardOutput(const std::string& path) { return path == "-"; }

// Keeps the first error, the cause of those after it. `code` is passed in, since building the
// message could change errno.
static bool fail(OutputFile& file, const char* what, int code) {
  if (file.error.empty()) file.error = file.name + ": " + what + ": " + std::strerror(code);
  return false;
}

bool OpenOutputFile(OutputFile& file, const std::string& path) {
  file.pending.clear();
  if (isStandardOutput(path)) {
    file.name = "standard output";
    file.descriptor = STDOUT_FILENO;
    return true;
  }
  file.name = path;
  file.descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  file.owned = file.descriptor >= 0;
  return file.owned || fail(file, "cannot be opened", errno);
}

bool WritePending(OutputFile& file) {
  if (file.readerGone || !file.error.empty()) return false;
  const char* text = file.pending.data();
  size_t left = file.pending.size();
  while (left > 0) {
    ssize_t written = write(file.descriptor, text, left);
    if (written < 0 && errno == EINTR) continue; /* a signal came: the row is still finished */
    // Seen only where SIGPIPE does not end the process first.
    if (written < 0 && errno == EPIPE) {
      file.readerGone = true;
      return false;
    }
    // A write of 0 bytes is reported as a full disk; retrying it could loop forever.
    if (written <= 0) return fail(file, "cannot write", written < 0 ? errno : ENOSPC);
    text += written;
    left -= size_t(written);
  }
  file.pending.clear();
  return true;
}

bool CloseOutputFile(OutputFile& file) {
  // A reader gone is no failure here.
  bool written = file.pending.empty() || WritePending(file) || file.readerGone;
  if (file.owned && close(file.descriptor) != 0 && written) written = fail(file, "cannot be closed", errno);
  file.owned = false;
  file.descriptor = -1;
  return written && file.error.empty();
}

// Must be called before the current folder changes.
std::string AbsoluteOutputPath(const std::string& path) {
  return isStandardOutput(path) ? path : std::filesystem::absolute(path).string();
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string field = "\"";
  // For example, a"b,c becomes "a""b,c".
  for (char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}
