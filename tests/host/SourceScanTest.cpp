// The scan of a model's text: the sources it reads and the rest it leaves make the document the
// parser alone makes of the whole text, bit for bit and place for place, from memory and from a
// file read in chunks of every size around a number; and every form it is not sure of is left
// to the parser.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "ModelDocument.h"
#include "SourceScan.h"

namespace {

// Puts one key before the blocks and one after them, so once a source is cut out the parser still
// has text to read on both sides of it.
std::string blocksModel(const std::string& blocks) { return R"({"steps": 3, "blocks": [)" + blocks + R"(], "record": ["s"]})"; }

// The source goes in as raw text, unchecked, so a row can hand the readers a malformed value such
// as [1,] as easily as a plain one.
std::string sourceModel(const std::string& source) { return blocksModel(R"({"name": "s", "source": )" + source + "}"); }

/* The scan of `text` from a file read `chunkBytes` at a time; `parsed` when it cut the sources
 * and the parser took the rest into `document`. */
ScanOutcome scanThroughFile(const std::string& text, size_t chunkBytes, ModelDocument& document, bool& parsed) {
  // An anonymous file in memory gives the scan a real descriptor and leaves nothing on disk.
  int descriptor = memfd_create("model", 0);
  EXPECT_EQ(write(descriptor, text.data(), text.size()), ssize_t(text.size()));
  // The write left the offset at the end of the file; a read from the current position would find
  // nothing there.
  lseek(descriptor, 0, SEEK_SET);
  ScannedText scanned;
  ScanOutcome outcome = ScanModelFile(descriptor, text.size(), scanned, chunkBytes);
  close(descriptor);
  // The parser runs only after a Cut, so `parsed` is false both when the scan gave up and when the
  // parser refused the rest.
  parsed = outcome == ScanOutcome::Cut && ReadScannedDocument(scanned, document);
  return outcome;
}

struct Row {
  std::string text;
  ScanOutcome outcome;
};

// The parser's reading of the whole text is the yardstick. ReadModelDocument must match it
// whatever the scan decides, and the scan must report the row's outcome from memory and through a
// file alike. A failed ASSERT leaves only this helper, so the caller's loop still goes on to its
// next row.
void expectScannedAsParsed(const Row& row) {
  ModelDocument whole, document;
  std::string error;
  ASSERT_TRUE(ReadWholeModelDocument(row.text, whole, error)) << row.text;
  ASSERT_TRUE(ReadModelDocument(row.text, document, error)) << row.text;
  EXPECT_TRUE(IsSameModelDocument(whole, document)) << row.text;
  ScannedText scanned;
  EXPECT_EQ(ScanModelText(row.text, scanned), row.outcome) << row.text;
  // Small sizes a few bytes apart put the chunk ends at different places in the numbers; 1 << 18
  // is 262144 bytes, longer than the texts used here, so it takes the file in one piece.
  for (size_t chunk : {128, 129, 131, 150, 200, 1 << 18}) {
    ModelDocument throughFile;
    bool parsed = false;
    EXPECT_EQ(scanThroughFile(row.text, chunk, throughFile, parsed), row.outcome) << row.text << " in chunks of " << chunk;
    EXPECT_EQ(parsed, row.outcome == ScanOutcome::Cut) << row.text << " in chunks of " << chunk;
    if (parsed) {
      EXPECT_TRUE(IsSameModelDocument(whole, throughFile)) << row.text << " in chunks of " << chunk;
    }
  }
}

// A Cut does not mean that a source was found: {"blocks": 3, "steps": 1} is one too. The "source"
// under "parameters" holds [1, "x"], which as a block's own source would be NotPlain, so the Cut
// shows that the scan passed it by.
TEST(SourceScan, ReadsEveryPlainFormOfSourceAsTheParserDoes) {
  const Row rows[] = {
      {sourceModel("[1, 2.5, -3]"), ScanOutcome::Cut},
      {sourceModel("[[1, 2], [3, 4]]"), ScanOutcome::Cut},
      {sourceModel("[1, [2], 3e0, -0.0, -0, 0, 0.0]"), ScanOutcome::Cut},
      {sourceModel("[1E5, 1e+5, 2.5e-3, 12345678901234567e-20, 0.30000000000000004, 1e22, 1e23, 9007199254740993.0]"),
       ScanOutcome::Cut},
      {sourceModel("[-1e-320, 4.9406564584124654e-324, 2.2250738585072014e-308, 1.7976931348623157e308]"), ScanOutcome::Cut},
      {sourceModel("[123456789012345678, -123456789012345678, 0.1234567890123456789012345]"), ScanOutcome::Cut},
      {sourceModel("\t[\r\n 1 ,\n[2] ] "), ScanOutcome::Cut},
      {blocksModel(R"({"name": "a", "source": [1]}, 7, {"name": "s", "source": [[5, 6]], "source": [[7, 8]]})"), ScanOutcome::Cut},
      {blocksModel(R"({"name": "s", "gain": 2, "parameters": [{"source": [1, "x"]}], "note": "\"source\": [x]"})"),
       ScanOutcome::Cut},
      {R"({"description": {"blocks": [{"source": "x"}]}, "blocks": [{"name": "s", "source": [3]}], "steps": 1})", ScanOutcome::Cut},
      {R"([{"blocks": [{"source": [1, 2]}]}])", ScanOutcome::Cut},
      {R"({"blocks": 3, "steps": 1})", ScanOutcome::Cut},
  };
  for (const Row& row : rows) expectScannedAsParsed(row);
}

// NotPlain is no error. These texts are valid JSON, and ReadModelDocument must still give the
// parser's document for them. A second "blocks" key belongs here, while a second "source" inside
// one block is still a Cut.
TEST(SourceScan, LeavesToTheParserWhatItIsNotSureOf) {
  const Row rows[] = {
      {sourceModel("[18446744073709551615, 1]"), ScanOutcome::NotPlain},         /* 19 whole digits */
      {sourceModel("[123456789012345678901234567890]"), ScanOutcome::NotPlain},  /* past 64 bits */
      {sourceModel("[1e-400]"), ScanOutcome::NotPlain},                          /* below the smallest */
      {sourceModel("[[]]"), ScanOutcome::NotPlain},
      {sourceModel("[]"), ScanOutcome::NotPlain},
      {sourceModel("3"), ScanOutcome::NotPlain},
      {sourceModel(R"("x")"), ScanOutcome::NotPlain},
      {sourceModel(R"([1, "x"])"), ScanOutcome::NotPlain},
      {sourceModel("[[1, 2], [3]]"), ScanOutcome::NotPlain},
      {sourceModel("[1, [2, 3]]"), ScanOutcome::NotPlain},
      {sourceModel("[[1, null]]"), ScanOutcome::NotPlain},
      {blocksModel(R"({"name": "s", "sour\u0063e": [1]})"), ScanOutcome::NotPlain},
      {R"({"bl\u006fcks": [{"name": "s", "source": [1]}], "steps": 1})", ScanOutcome::NotPlain},
      {R"({"blocks": [{"name": "s", "source": [1]}], "blocks": [{"name": "t", "source": [2]}], "steps": 1})",
       ScanOutcome::NotPlain},
      {"\xEF\xBB\xBF" + sourceModel("[[5, 6]]"), ScanOutcome::NotPlain},
  };
  for (const Row& row : rows) expectScannedAsParsed(row);
}

TEST(SourceScan, NeverTakesATextTheParserRefuses) {
  for (const std::string source : {"[01]", "[1.]", "[.5]", "[-]", "[1e]", "[+1]", "[1,]", "[1 2]", "[1e400]", "[inf]", "[nan]",
                                   "[0x10]", "[1", "[[1]", "[1]]"}) {
    std::string text = sourceModel(source);
    ModelDocument whole, document;
    std::string error;
    EXPECT_FALSE(ReadWholeModelDocument(text, whole, error)) << text;
    EXPECT_FALSE(ReadModelDocument(text, document, error)) << text;
    ModelDocument throughFile;
    bool parsed = false;
    // The outcome is not checked: the scan may give up, or cut and leave a rest that the parser
    // refuses. Only a finished document would be wrong.
    scanThroughFile(text, 128, throughFile, parsed);
    EXPECT_FALSE(parsed) << text;
  }
}

TEST(SourceScan, LeavesANumberLongerThanItsLookAheadToTheParserAtAChunksEnd) {
  // The long number starts at byte 52 and is 102 characters long, up to byte 153, so a first chunk
  // of 128 bytes ends inside it.
  std::string text = sourceModel("[1, " + std::string(100, '1') + ".5, 2]");
  ModelDocument whole, throughFile;
  std::string error;
  ASSERT_TRUE(ReadWholeModelDocument(text, whole, error));
  bool parsed = false;
  EXPECT_EQ(scanThroughFile(text, 128, throughFile, parsed), ScanOutcome::NotPlain);
  ModelDocument document;
  ASSERT_TRUE(ReadModelDocument(text, document, error));
  EXPECT_TRUE(IsSameModelDocument(whole, document));
}

TEST(SourceScan, ReadsASourceThatSpansManyChunks) {
  std::string values;
  // The values differ in length, so chunk ends fall on digits, points, exponents and separators
  // alike; i = 100 gives "100.3e-2".
  for (int i = 0; i < 5000; ++i) values += (i ? ", " : "") + std::to_string(i) + "." + std::to_string(i % 97) + "e-" + std::to_string(i % 7);
  expectScannedAsParsed({sourceModel("[" + values + "]"), ScanOutcome::Cut});
}

} // namespace
