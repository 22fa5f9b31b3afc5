// The model file's sources, read flat while the document is parsed: every form of step, the
// JSON that only the slower reader takes (integers past 64 bits, a byte-order mark), and each
// refusal at its block, in the order of the blocks; nesting past its bound refused by every
// reader, and nesting up to it read.
#include <gtest/gtest.h>

#include "ModelDocument.h"
#include "TestSupport.h"

namespace {

// Builds a four-step model around raw JSON text. Since the source is not checked or quoted here, a
// caller can also close it and add another key, and `before` puts bytes ahead of the opening
// brace.
std::string sourceModel(const std::string& source, const std::string& before = "") {
  return before + R"({"steps": 4, "blocks": [{"name": "s", "source": )" + source + R"(}], "record": ["s"]})";
}

// The model runs four steps, so each row expects four entries, with a shorter source holding its
// last step. Values are compared as the CSV prints them, elements of a vector joined by commas.
TEST(ModelDocument, ReadsEveryFormOfSourceStepByStep) {
  struct Row { std::string model; std::vector<std::string> expected; };
  // A one-element list has the same width as a bare number, so the two can be mixed.
  // 18446744073709551615 is 2^64 - 1, which a double cannot hold, so it reads as 2^64 and prints
  // ending in 616; -2^63 is exact. The 30-digit integer is rounded to a double too, and -1e-320
  // must survive although it is below the normal range. When a key is repeated, the last one wins.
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

// Some rows hold two mistakes to fix which is reported. An empty source beside a gain, or beside
// parameters, is refused for the extra key, not the empty list. A bad name in blocks[0] comes
// before the bad source in blocks[1], even though sources are read while the text is still being
// parsed.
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
    // The row is placed inside the list brackets, so it can hold one block or several.
    HostResult result = RunModel(dir, R"({"steps": 1, "blocks": [)" + row.blocks + "]}");
    EXPECT_EQ(result.exitCode, 2) << row.blocks;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << row.blocks << "\n" << result.err;
    EXPECT_EQ(result.out, "") << row.blocks;
  }
}

/* Text that is not JSON is refused saying where, FILE:LINE:COLUMN, and why. */
TEST(ModelDocument, RefusesTextThatIsNotJsonSayingWhere) {
  // The column is that of the last character read, so it marks the end of the offending token:
  // 1e400 starts at column 11 and is reported at 15, and "constant" on the third line runs from 16
  // to 25. Empty text is reported at 1:1.
  struct Row { std::string text, where; } rows[] = {
      {"{\"steps\": 1, \"blocks\": [}", ":1:25: not valid JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
      {"{\"steps\": 1e400, \"blocks\": []}", ":1:15: not valid JSON: number overflow parsing '1e400'"},
      {"{\"steps\": 1,\n \"blocks\": [\n  {\"name\": \"x\" \"constant\": 1}]}",
       ":3:25: not valid JSON: syntax error while parsing object - unexpected string literal; expected '}'"},
      {"", ":1:1: not valid JSON: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    HostResult result = RunModel(dir, row.text);
    EXPECT_EQ(result.exitCode, 2) << row.text;
    EXPECT_EQ(result.err, "trapeze: " + dir.file("model.json") + row.where + "\n") << row.text;
    // The same text through standard input must give the same place and reason, with only the file
    // name replaced.
    HostResult piped = RunHostIn(dir.path, row.text, {"run", "-"});
    EXPECT_EQ(piped.err, "trapeze: standard input" + row.where + "\n") << row.text;
  }
}

// Wraps `inside` in `depth` lists: depth 2 around 1 gives [[1]].
std::string nested(size_t depth, const std::string& inside = "") {
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

/* A model whose description holds `value`, the top object one level above it. */
std::string describedModel(const std::string& value) {
  // Everything outside the description is valid and records a single 1, so a refusal can come only
  // from the description.
  return R"({"description": )" + value + R"(, "steps": 1, "blocks": [{"name": "s", "source": [1]}], "record": ["s"]})";
}

// The top object counts as a level, so nested(MaxJsonDepth) inside it is one too deep. In the last
// text the outer list adds another level, hence MaxJsonDepth - 1. These two sit just past the
// bound, while 50000 levels would strain a reader that recursed before checking.
TEST(ModelDocument, RefusesNestingDeeperThanItsBoundInEveryReaderAndVerb) {
  const std::string tooDeep[] = {
      describedModel(nested(50000)),
      describedModel("[123456789012345678901234567890, " + nested(50000) + "]"), /* only the slower reader takes the number */
      "\xEF\xBB\xBF" + describedModel(nested(50000)),
      R"({"steps": 1, "blocks": [{"name": "s", "source": )" + nested(50000, "1") + "}]}",
      describedModel(nested(MaxJsonDepth)),
      describedModel("[123456789012345678901234567890, " + nested(MaxJsonDepth - 1) + "]"),
  };
  for (const std::string& text : tooDeep)
    for (const std::vector<std::string>& verb : std::vector<std::vector<std::string>>{{"run"}, {"check"}}) {
      TempDir dir;
      std::string model = dir.write("model.json", text);
      HostResult result = RunHost({verb[0], model});
      EXPECT_EQ(result.exitCode, 2) << verb[0] << " " << text.substr(0, 80);
      const std::string why = ": not valid JSON: nested deeper than 1024 arrays and objects\n";
      // rfind from position 0 tests for a prefix. The line is fixed at 1, but the column is left
      // open because it differs between the texts.
      EXPECT_EQ(result.err.rfind("trapeze: " + model + ":1:", 0), 0u) << verb[0] << " " << result.err;
      EXPECT_TRUE(result.err.ends_with(why)) << verb[0] << " " << result.err;
      HostResult piped = RunHostIn(dir.path, text, {verb[0], "-"});
      EXPECT_EQ(piped.exitCode, 2) << verb[0] << " - " << text.substr(0, 80);
      EXPECT_EQ(piped.err.rfind("trapeze: standard input:1:", 0), 0u) << verb[0] << " - " << piped.err;
      EXPECT_TRUE(piped.err.ends_with(why)) << verb[0] << " - " << piped.err;
    }
}

// The first text reaches the bound exactly: one top object plus MaxJsonDepth - 1 lists. The second
// reaches one level less, but its innermost string holds an escaped quote and two brackets. A
// depth count that took the escaped quote for the string's end would add those two, pass the bound
// and refuse a valid model.
TEST(ModelDocument, ReadsNestingUpToItsBoundAsBefore) {
  for (const std::string& text : {describedModel(nested(MaxJsonDepth - 1)),
                                  describedModel("[123456789012345678901234567890, " + nested(MaxJsonDepth - 3, R"("\"[[")") + "]")}) {
    TempDir dir;
    HostResult result = RunModel(dir, text);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(RecordedCells(result.out), std::vector<std::string>{"1"});
  }
}

// Arguments on the command line go through a depth limit too, but are reported without a file,
// line or column.
TEST(ModelDocument, RefusesDeeplyNestedArgumentsAsNotJson) {
  HostResult result = RunHost({"sizes", "Gradex", nested(50000)});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("the arguments are not valid JSON"), std::string::npos) << result.err;
}

} // namespace
