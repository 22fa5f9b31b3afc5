// Any bytes as a model file's text: the document the scan and the parser make of it, from memory
// and from a file read in small chunks, is the document the parser alone makes, bit for bit and
// place for place, and the scan never takes a text the parser refuses; and the parser's document
// is what nlohmann's parser makes of the text, each value in its bytes. The first byte sets the
// chunk size.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "DocumentOracle.h"
#include "ModelDocument.h"
#include "SourceScan.h"

/* The document of a file holding `text`, scanned `chunkBytes` at a time; false when the parser
 * refuses what the scan left, or the scan left the text to the parser and the parser refuses it. */
static bool parseThroughFile(const std::string& text, size_t chunkBytes, ModelDocument& document) {
  int descriptor = memfd_create("model", 0);
  if (descriptor < 0 || write(descriptor, text.data(), text.size()) != ssize_t(text.size()) || lseek(descriptor, 0, SEEK_SET) != 0)
    std::abort();
  ScannedText scanned;
  ScanOutcome outcome = ScanModelFile(descriptor, text.size(), scanned, chunkBytes);
  close(descriptor);
  if (outcome == ScanOutcome::ReadFailed) std::abort();
  std::string error;
  return (outcome == ScanOutcome::Cut && ReadScannedDocument(scanned, document)) || ReadModelDocument(text, document, error);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t chunkBytes = 128 + data[0];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  ModelDocument whole, scanned, throughFile;
  std::string error;
  bool wholeParsed = ReadWholeModelDocument(text, whole, error);
  if (!oracle::DocumentDifference(text).empty()) std::abort();
  if (ReadModelDocument(text, scanned, error) != wholeParsed || parseThroughFile(text, chunkBytes, throughFile) != wholeParsed) std::abort();
  if (wholeParsed && (!IsSameModelDocument(whole, scanned) || !IsSameModelDocument(whole, throughFile))) std::abort();
  return 0;
}
