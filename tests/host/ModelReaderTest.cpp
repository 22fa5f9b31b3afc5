// The model file's one reader: what nlohmann's parser makes of a text, value for value, each
// value in the bytes it spans (sources, cut out by the scan or read flat, in theirs); the JSON
// only the old second reader took (a byte-order mark, integers past 64 bits); what it refuses.
#include <gtest/gtest.h>

#include "DocumentOracle.h"
#include "ModelDocument.h"

namespace {

TEST(ModelReader, ReadsWhatNlohmannsParserReadsInThePlacesOfTheText) {
  const std::string texts[] = {
      R"({"steps": 3, "blocks": [{"name": "s", "source": [1, 2.5, -3]}, {"name": "k", "gain": -0}], "record": ["k"]})",
      "{\n  \"steps\" : 1 ,\r\n\t\"blocks\": [ {\"name\":\"s\",\"source\":[[1,2] , [3,4]] } ]  }\n",
      R"({"a": [18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809, 1e2, 1.0, -0, -0.0]})",
      R"({"b": [true, false, null, "", "t\u00e9\n\"x\"", {}, [], [[]], {"x": {"y": [1]}}]})",
      R"({"k": 1, "k": 2, "a": {"z": 1, "a": 2, "z": 3}, "blocks": [{"name": "x", "source": [1], "source": [[2]]}]})",
      R"({"blocks": [{"name": "s", "source": [1, "x", [2, 01.5e]]}]})", /* not JSON inside a refused source */
      R"({"blocks": [{"name": "s", "source": [[1, 2], [3], {"q": [4, nul]}]}]})",
      R"({"blocks": [{"name": "s", "source": [[1, "x", 3], [1e400]]}]})",
      R"({"blocks": [{"name": "s", "source": {"a": 1}}, {"name": "t", "source": []}, {"name": "u", "source": [[]]}]})",
      R"({"blocks": [{"name": "s", "source": 3}, {"name": "t", "source": "x"}, {"name": "u", "source": -0.5e1 }]})",
      R"({"description": {"source": [1, 2]}, "blocks": [7, [{"source": [1]}]], "source": [3]})",
      "\xEF\xBB\xBF{\"steps\": 2, \"blocks\": [{\"name\": \"s\", \"source\": [[5, 6]]}]}",
      R"([{"source": [1]}, 2, "three"])",
      "  42  ",
      R"("text")",
      R"({"x": [1e-400, 4.9406564584124654e-324, 1.7976931348623157e308, 123456789012345678901234567890]})",
      /* numbers the parser's own readings give otherwise: a long mantissa, a long exponent, a long negative integer */
      R"({"x": [0.88888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888888])",
      R"({"x": [77777777000000000000E-00000000080000000000000, 0E0000000001876088842300, -77777777777777777777]})",
      R"({"blocks": [{"name": "s", "source": [0.888888888888888888888888888888888888888888888888888888888888888888888888888]}]})",
      "-77777777777777738888",
      "1 2",
      R"({"blocks": [{"name": "s", "source": [01]}]})",
      R"({"x": 1e400})",
      R"({"x": [1,]})",
      R"({"x": "\ud800"})",
      "{\"x\": \"\x01\"}",
      R"({"x": 1} {"y": 2})",
      R"({"x": tru})",
      "",
      "[" + std::string(1023, '[') + std::string(1023, ']') + "]",
      "[" + std::string(1024, '[') + std::string(1024, ']') + "]",
      R"({"blocks": [{"name": "s", "source": [)" + std::string(1020, '[') + std::string(1020, ']') + "]}]}",
  };
  for (const std::string& text : texts) EXPECT_EQ(oracle::DocumentDifference(text), "") << text.substr(0, 200);
}

/* Every byte of the document's places is where the file has it: a message or a writer of one
 * value finds it there, when a scan cut the sources before it as when it did not. */
TEST(ModelReader, KeepsEachValuesPlaceWhenTheScanCutsTheSourcesBeforeIt) {
  const std::string text = "{\"blocks\": [{\"name\": \"s\", \"source\": [1, 2, 3]},\n {\"name\": \"t\", \"source\": [[4, 5]]},\n"
                           " {\"name\": \"g\", \"sfunction\": \"ChainSet\", \"parameters\": {\"method\": \"centre-of-gravity\"}}]}";
  ModelDocument document;
  std::string error;
  ASSERT_TRUE(ReadModelDocument(text, document, error)) << error;
  const JsonValue& blocks = *document.root.find("blocks");
  const JsonValue& method = *blocks.items[2].find("parameters")->find("method");
  EXPECT_EQ(text.substr(method.begin, method.end - method.begin), "\"centre-of-gravity\"");
  EXPECT_EQ(TextPlace(text, method.begin), "3:66");
  const JsonValue& source = *blocks.items[1].find("source");
  EXPECT_EQ(text.substr(source.begin, source.end - source.begin), "[[4, 5]]");
  EXPECT_EQ(document.sources[source.steps].width, 2);
}

TEST(ModelReader, RefusesWhatIsNotJsonSayingWhereAndWhy) {
  struct Row { std::string text, message; } rows[] = {
      {R"({"x": 1e400})", "1:11: not valid JSON: number overflow parsing '1e400'"},
      {R"({"blocks": [{"name": "s", "source": [1, 1e400]}]})", "1:45: not valid JSON: number overflow parsing '1e400'"},
      {R"({"blocks": [{"name": "s", "source": [1, "x", 01]}]})", "1:47: not valid JSON: syntax error while parsing array - unexpected number literal; expected ']'"},
      {"[" + std::string(1024, '[') + std::string(1024, ']') + "]", "1:1025: not valid JSON: nested deeper than 1024 arrays and objects"},
      {std::string("{\"x\": 1}\0{\"y\": 2}", 17), "1:9: not valid JSON: a NUL character outside a string"},
  };
  for (const Row& row : rows) {
    ModelDocument document;
    std::string error;
    EXPECT_FALSE(ReadModelDocument(row.text, document, error)) << row.text.substr(0, 100);
    EXPECT_EQ(error, row.message) << row.text.substr(0, 100);
  }
}

} // namespace
