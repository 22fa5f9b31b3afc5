/* Trapeze fuzzy core: formatted reading of the data files. */
#include "TextReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

bool SkipWhiteSpace(FILE* file, TextPosition* position) {
  int c;
  while ((c = std::fgetc(file)) != EOF && std::isspace(c)) {
    if (c == '\n' && position != nullptr) ++position->line;
  }
  if (c == EOF) return false;
  std::ungetc(c, file);
  return true;
}

/* Skips to the next token and notes the line it begins on, if there is one. */
static void skipToToken(FILE* file, TextPosition* position) {
  if (SkipWhiteSpace(file, position) && position != nullptr) position->tokenLine = position->line;
}

bool ScanInteger(FILE* file, int* value, TextPosition* position) {
  skipToToken(file, position);
  bool converted = std::fscanf(file, "%d", value) == 1;
  if (converted) SkipWhiteSpace(file, position);
  return converted;
}

bool ScanNumber(FILE* file, double* value, TextPosition* position) {
  skipToToken(file, position);
  return std::fscanf(file, "%lf", value) == 1;
}

bool ScanName(FILE* file, NameToken* token, TextPosition* position) {
  skipToToken(file, position);
  token->length = 0;
  token->text[0] = '\0';
  int c;
  while ((c = std::fgetc(file)) != EOF && !std::isspace(c)) {
    if (token->length < size_t(MaxNameLength)) token->text[token->length] = char(c);
    ++token->length;
  }
  if (c != EOF) std::ungetc(c, file);
  token->text[token->length < size_t(MaxNameLength) ? token->length : MaxNameLength] = '\0';
  return token->length > 0;
}

int ScanNamedRecord(FILE* file, NameToken* name, double* numbers, int count, TextPosition* position) {
  bool named = ScanName(file, name, position);
  if (position != nullptr) position->recordLine = position->tokenLine;
  if (!named) return 0;
  int converted = 1;
  while (converted <= count && ScanNumber(file, &numbers[converted - 1], position)) ++converted;
  if (converted == count + 1) SkipWhiteSpace(file, position);
  return converted;
}

bool AtEndOfFile(FILE* file, TextPosition* position) { return !SkipWhiteSpace(file, position); }

FILE* OpenDataFile(const char* name) {
  /* without O_NONBLOCK, opening a FIFO would wait for a writer before fstat could look */
  int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status;
  FILE* file = nullptr;
  // Blocking mode returns once the descriptor proves to be a regular file; until fdopen succeeds
  // no stream owns it, so failure closes it directly.
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0)
    file = fdopen(descriptor, "r");
  if (file == nullptr) close(descriptor);
  return file;
}

FILE* OpenDataFileIn(const char* folder, const char* name) {
  if (folder == nullptr || folder[0] == '\0' || name[0] == '/') return OpenDataFile(name);
  char path[4096]; /* the longest path a folder and a relative name may make */
  int length = std::snprintf(path, sizeof path, "%s/%s", folder, name);
  /* a path too long for the buffer could not be opened either */
  if (length < 0 || size_t(length) >= sizeof path) return nullptr;
  return OpenDataFile(path);
}
