/* Trapeze fuzzy core: formatted reading of the data files. */
#include "TextReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

// The character that ends the run is pushed back, so the next read starts on it; at the end of the
// file nothing is pushed.
void SkipWhiteSpace(FILE* file) {
  int c;
  while ((c = std::fgetc(file)) != EOF && std::isspace(c)) {
  }
  if (c != EOF) std::ungetc(c, file);
}

bool ScanInteger(FILE* file, int* value) {
  bool converted = std::fscanf(file, "%d", value) == 1;
  // Leaves the stream on the first character after the line break, ready for the next record.
  if (converted) SkipWhiteSpace(file);
  return converted;
}

bool ScanNumber(FILE* file, double* value) { return std::fscanf(file, "%lf", value) == 1; }

bool ScanName(FILE* file, NameToken* token) {
  SkipWhiteSpace(file);
  token->length = 0;
  token->text[0] = '\0';
  int c;
  while ((c = std::fgetc(file)) != EOF && !std::isspace(c)) {
    // Characters past the 32nd are counted but not stored: a 40-character token leaves 32 in text
    // and 40 in length, which shows that it was cut.
    if (token->length < size_t(MaxNameLength)) token->text[token->length] = char(c);
    ++token->length;
  }
  if (c != EOF) std::ungetc(c, file);
  token->text[token->length < size_t(MaxNameLength) ? token->length : MaxNameLength] = '\0';
  return token->length > 0;
}

int ScanNamedRecord(FILE* file, NameToken* name, double* numbers, int count) {
  if (!ScanName(file, name)) return 0;
  int converted = 1;
  while (converted <= count && ScanNumber(file, &numbers[converted - 1])) ++converted;
  // Only a full record consumes the white space after it; with count 3 and two readable numbers
  // the result is 3 instead of 4.
  if (converted == count + 1) SkipWhiteSpace(file);
  return converted;
}

bool AtEndOfFile(FILE* file) {
  SkipWhiteSpace(file);
  int c = std::fgetc(file);
  if (c == EOF) return true;
  std::ungetc(c, file);
  return false;
}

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
