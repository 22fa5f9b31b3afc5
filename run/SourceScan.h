/* trapeze host: a model's text read as it streams by, each block's source array of plain numbers
 * read straight into a flat table and cut out of the text, so that the document parser only
 * reads what is left: the bulk of a large model is its sources. */
#pragma once
#include <string>
#include <vector>

#include "ModelDocument.h"

/* What a scan made of a text. */
enum class ScanOutcome {
  Cut,      /* the sources are read; `rest` is the text with each of them written null */
  NotPlain, /* a source, a key or a number the scan leaves to the document parser */
  ReadFailed,
};

/* A source read and cut out of the text. */
struct SourceCut {
  size_t restAt = 0;         /* where its `null` stands in the rest */
  size_t begin = 0, end = 0; /* the bytes of the text it spanned */
  SourceSteps steps;
};

struct ScannedText {
  std::string rest;             /* the text, each block's source array written `null` */
  std::vector<SourceCut> cuts;  /* in the order of the text */
  int readError = 0;            /* errno of a failed read */
};

constexpr size_t ScanChunkBytes = size_t(1) << 18; /* read at a time; 128 at the least */

/* Scans an open file from its current offset to its end, `sizeHint` bytes expected, reading
 * `chunkBytes` at a time. */
ScanOutcome ScanModelFile(int descriptor, size_t sizeHint, ScannedText& scanned, size_t chunkBytes = ScanChunkBytes);

/* Scans a text in memory. */
ScanOutcome ScanModelText(const std::string& text, ScannedText& scanned);
