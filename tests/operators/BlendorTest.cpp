// The Blendor block through the host: its input count, its folds and its messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

/* A one-step model: a source per input feeding Blendor with the given dialog values. */
std::string BlendorModel(const std::string& count, const std::string& code,
                         const std::vector<std::string>& inputs) {
  // Each source block ends with a comma because the blend block always follows it, while a line
  // entry puts its comma in front from the second one on. Two inputs give lines `["x1",
  // "blend:1"], ["x2", "blend:2"]`, so port numbers start at 1.
  std::string blocks, lines;
  for (size_t k = 0; k < inputs.size(); ++k) {
    std::string name = "x" + std::to_string(k + 1);
    blocks += R"({"name": ")" + name + R"(", "source": [)" + inputs[k] + "]}, ";
    lines += std::string(k ? ", " : "") + R"([")" + name + R"(", "blend:)" + std::to_string(k + 1) + "\"]";
  }
  // The count and code are pasted without quotes, so they reach the block as JSON numbers and
  // "3.7" arrives as 3.7.
  return R"({"steps": 1, "blocks": [)" + blocks + R"({"name": "blend", "sfunction": "Blendor",
    "parameters": [)" + count + ", " + code + R"(]}], "lines": [)" + lines + R"(], "record": ["blend"]})";
}

// Counts the ports whose direct feedthrough is 1, resuming one character past each match, so a
// port without the flag would lower the count and fail the test too.
int CountInputPorts(const std::string& sizes) {
  int count = 0;
  for (size_t at = sizes.find("directFeedThrough\":1"); at != std::string::npos;
       at = sizes.find("directFeedThrough\":1", at + 1))
    ++count;
  return count;
}

TEST(Blendor, TruncatesItsInputCountAndNeverGoesBelowTwo) {
  struct Row { const char* count; int ports; };
  // 3.7 giving 3 tells truncation from rounding. 1.9 truncates to 1 and is then raised to 2 like
  // the other small counts.
  const Row rows[] = {{"0", 2}, {"1", 2}, {"-5", 2}, {"1.9", 2}, {"2", 2}, {"3.7", 3}, {"7", 7}};
  for (const Row& row : rows) {
    HostResult sized = RunHost({"sizes", "Blendor", std::string("[") + row.count + ", 1]"});
    ASSERT_EQ(sized.exitCode, 0) << row.count << ": " << sized.err;
    EXPECT_EQ(CountInputPorts(sized.out), row.ports) << row.count << ": " << sized.out;
    EXPECT_NE(sized.out.find(R"("outputs":[{"width":1}])"), std::string::npos) << sized.out;
    EXPECT_NE(sized.out.find(R"("sampleTimes":[[-1.0,0.0]])"), std::string::npos) << sized.out;
  }
}

TEST(Blendor, FoldsTheChosenOperatorOverItsInputsInPortOrder) {
  // The number of inputs must equal the port count that the truncated count yields, since the
  // model wires one line per input.
  struct Row { const char* count; const char* code; std::vector<std::string> inputs; double output; };
  const Row rows[] = {
      {"3.7", "1", {"0.2", "0.7", "0.5"}, 0.2},
      {"3.7", "-2", {"0.5", "0.5", "0.5"}, 0.875},  // 0.75 after the first fold
      {"2", "3", {"0.5", "0.75"}, 0.25},
      {"3", "3", {"0.5", "0.75", "0.5"}, 0},        // max(0.25 + 0.5 - 1, 0)
      {"2", "2.9", {"0.5", "0.75"}, 0.375},         // the product
      {"2", "-1.5", {"0.5", "0.75"}, 0.75},         // the maximum
      {"2", "2", {"2", "3"}, 6},                    // no clamping
      {"3", "-3", {"0.25", "0.5", "0.5"}, 1},       // 0.75, then bounded at 1
      {"4", "-1", {"0.1", "0.9", "0.3", "0.4"}, 0.9},
      {"0", "2", {"0.5", "0.5"}, 0.25},             // a count below 2 still gives 2 inputs
  };
  for (const Row& row : rows) {
    TempDir dir;
    HostResult result = RunModel(dir, BlendorModel(row.count, row.code, row.inputs));
    std::string where = std::string("count ") + row.count + ", code " + row.code;
    ASSERT_EQ(result.exitCode, 0) << where << ": " << result.err;
    auto csv = ParseCsv(result.out);
    // A heading and one step make two rows. This is an ASSERT because the next check indexes
    // csv[1].
    ASSERT_EQ(csv.size(), 2u) << where;
    // Exact comparison works because the folds are exact in binary (0.5 * 0.75 is 0.375) or return
    // an input untouched, like 0.2 and 0.9.
    EXPECT_EQ(std::stod(csv[1].back()), row.output) << where;
    EXPECT_EQ(result.err, "") << where;
  }
}

TEST(Blendor, StopsAtTheFirstStepWithAnUnknownCodeLeavingItsOutputUnwritten) {
  // Truncation toward zero turns 0.5 and -0.9 into code 0, which names no operator, just as it
  // turns 2.9 into 2 above. 1e12 lies beyond the range of a 32-bit int.
  for (const char* code : {"0", "4", "-4", "0.5", "-0.9", "1e12"}) {
    TempDir dir;
    HostResult result = RunModel(dir, BlendorModel("2", code, {"0.25", "0.75"}));
    EXPECT_EQ(result.exitCode, 1) << code;
    EXPECT_EQ(result.err, "[Blendor] : Unknown fuzzy operator\n") << code;
    EXPECT_EQ(result.out, "step,time,blend\n0,0,0\n") << code << ": the failing step is the last, its output the initial 0";
  }
}

TEST(Blendor, RefusesParametersThatAreNotNumbers) {
  // A numeral in quotes is still a string, so "3" is refused like "min".
  for (const char* parameters : {R"(["3", 1])", R"([3, "min"])", R"(["a", "b"])"}) {
    HostResult sized = RunHost({"sizes", "Blendor", parameters});
    EXPECT_EQ(sized.exitCode, 1) << parameters;
    // The whole error text is compared, so two bad parameters must still produce a single message.
    EXPECT_EQ(sized.err, "[Blendor] : Parameter must be a number\n") << parameters;
    EXPECT_NE(sized.out.find(R"("inputs":null)"), std::string::npos) << sized.out;
  }
  HostResult count = RunHost({"sizes", "Blendor", "[2]"});
  EXPECT_EQ(count.exitCode, 2) << "another parameter count is the platform's to report";
  EXPECT_NE(count.out.find(R"("inputs":null)"), std::string::npos) << count.out;
}

}  // namespace
