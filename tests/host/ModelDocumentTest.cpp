// The model file's sources, read flat while the document is parsed: every form of step, the
// JSON that only the slower reader takes (integers past 64 bits, a byte-order mark), and each
// refusal at its block, in the order of the blocks.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Builds a four-step model with one source block, recorded. `source` goes in as raw JSON text, so
// a row can also close the value and add a further key, as `[1], "source": [7]` does. `before`
// lands ahead of the opening brace, where a byte-order mark has to stand.
std::string sourceModel(const std::string& source, const std::string& before = "") {
  return before + R"({"steps": 4, "blocks": [{"name": "s", "source": )" + source + R"(}], "record": ["s"]})";
}

// Each expected list has one cell per step, with commas inside a cell joining the elements of a
// vector. A source shorter than the four steps holds its last one: `[1, 2.5, -3]` records -3
// twice. 18446744073709551615 is 2^64 - 1, which no double holds, so it comes back as 2^64. With a
// repeated `source` key the later one wins.
TEST(ModelDocument, ReadsEveryFormOfSourceStepByStep) {
  struct Row { std::string model; std::vector<std::string> expected; };
  const Row rows[] = {
      {sourceModel("[1, 2.5, -3]"), {"1", "2.5", "-3", "-3"}},
      {sourceModel("[[1, 2], [3, 4]]"), {"1,2", "3,4", "3,4", "3,4"}},
      {sourceModel("[1, [2], 3e0, -0.0]"), {"1", "2", "3", "-0"}},
      {sourceModel("[0.1, 18446744073709551615, -9223372036854775808]"),
       {"0.1", "18446744073709551616", "-9223372036854775808", "-9223372036854775808"}},
      {sourceModel("[123456789012345678901234567890, -1e-320]"),
       {"1.2345678901234568e+29", "-1e-320", "-1e-320", "-1e-320"}},
      {sourceModel("[[5, 6]]", "\xEF\xBB\xBF"), {"5,6", "5,6", "5,6", "5,6"}},
      {sourceModel(R"([1], "source": [7])"), {"7", "7", "7", "7"}},
  };
  for (const Row& row : rows) {
    TempDir dir;
    HostResult result = RunModel(dir, row.model);
    EXPECT_EQ(result.exitCode, 0) << row.model << "\n" << result.err;
    EXPECT_EQ(RecordedCells(result.out), row.expected) << row.model;
  }
}

// Several rows hold two faults to fix which one is reported. An empty source beside `gain` gets
// the message about the block's keys, and a bad name in blocks[0] comes before a bad source in
// blocks[1].
TEST(ModelDocument, RefusesABadSourceAtItsBlockInTheOrderOfTheBlocks) {
  struct Row { std::string blocks; std::string message; };
  const Row rows[] = {
      {R"({"name": "s", "source": []})", R"(blocks[0] "s": a source is a non-empty list of values or of vectors)"},
      {R"({"name": "s", "source": 3})", R"(blocks[0] "s": a source is a non-empty list of values or of vectors)"},
      {R"({"name": "s", "source": [[]]})", R"(blocks[0] "s": a source step is a number or a list of numbers)"},
      {R"({"name": "s", "source": [1, "x"]})", R"(blocks[0] "s": a source step is a number or a list of numbers)"},
      {R"({"name": "s", "source": [[1, null]]})", R"(blocks[0] "s": a source step is a number or a list of numbers)"},
      {R"({"name": "s", "source": [[1, 2], [3]]})", R"(blocks[0] "s": every step of a source has the same width)"},
      {R"({"name": "s", "source": [1, [2, 3]]})", R"(blocks[0] "s": every step of a source has the same width)"},
      {R"({"name": "s", "source": [], "gain": 2})", R"(blocks[0] "s": a block has exactly one of sfunction, source)"},
      {R"({"name": "s", "source": [], "parameters": []})", R"(blocks[0] "s": only an sfunction block has parameters)"},
      {R"({"name": "a:b", "source": [1]}, {"name": "s", "source": []})", R"(blocks[0] "a:b": a name holds no ':')"},
      {R"({"name": "r", "source": [1]}, {"name": "s", "source": [[1], "x"]})",
       R"(blocks[1] "s": a source step is a number or a list of numbers)"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    HostResult result = RunModel(dir, R"({"steps": 1, "blocks": [)" + row.blocks + "]}");
    EXPECT_EQ(result.exitCode, 2) << row.blocks;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << row.blocks << "\n" << result.err;
    // Exit code 2 with an empty output shows that the model is refused before even a CSV header is
    // written.
    EXPECT_EQ(result.out, "") << row.blocks;
  }
}

TEST(ModelDocument, RefusesTextThatIsNotJsonAsBefore) {
  // The texts are a list left open, a number beyond the range of a double, text after a complete
  // value, and no text.
  for (const std::string text : {"{\"steps\": 1, \"blocks\": [}", "{\"steps\": 1e400, \"blocks\": []}", "[1] x", ""}) {
    TempDir dir;
    HostResult result = RunModel(dir, text);
    EXPECT_EQ(result.exitCode, 2) << text;
    // The whole error text is compared here, not searched, so nothing may be printed beside this
    // one line.
    EXPECT_EQ(result.err, "trapeze: " + dir.file("model.json") + ": not valid JSON\n") << text;
  }
}

} // namespace
