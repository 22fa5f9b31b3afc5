// mdlOutputs allocates nothing: every block of every example model, and a model holding all
// fifteen blocks, run through the host with --count-step-allocations, which counts the heap
// allocations each block makes in its mdlOutputs (what the platform allocates inside
// mexCallMATLAB and the mx array calls on a block's behalf is the platform's, not counted).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "TestSupport.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer through this macro, Clang through __has_feature. Sanitized is a
// constant rather than a macro, so the bodies of the skipped tests still have to compile in a
// sanitized build.
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The query needs an #if of its own: a preprocessor without __has_feature could not parse the
// call, even behind a defined() test on the same line.
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

/* The counts the host reported, per block. */
std::map<std::string, long> CountsOf(const std::string& err) {
  std::map<std::string, long> counts;
  // Static, so the pattern is compiled once for all the models. The dot matches no line break,
  // which keeps each match within one line: "trapeze: allocations in mdlOutputs of gE: 0" gives
  // counts["gE"] = 0. Two blocks of one name would share an entry, the later count replacing the
  // earlier.
  static const std::regex line("trapeze: allocations in mdlOutputs of (.+): ([0-9]+)");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator(); ++it)
    counts[(*it)[1]] = std::stol((*it)[2]);
  return counts;
}

// Searches again one character past each hit, so overlapping hits count too: "aa" is found twice
// in "aaa".
size_t CountOf(const std::string& text, const std::string& word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

/* Runs a model counting step allocations; every S-function block must report none. */
void ExpectNoStepAllocations(const std::string& model, const std::string& modelText) {
  TempDir out;
  HostResult result = RunHost({"--count-step-allocations", "run", model, "-o", out.file("out.csv")});
  EXPECT_EQ(result.exitCode, 0) << model << "\n" << result.err;
  std::map<std::string, long> counts = CountsOf(result.err);
  // The loop below passes on an empty map, so this comparison is what catches a block the host did
  // not report. It relies on block names being unique within a model, since the map keeps one
  // entry per name.
  EXPECT_EQ(counts.size(), CountOf(modelText, "\"sfunction\"")) << model << "\n" << result.err;
  for (const auto& [block, count] : counts) EXPECT_EQ(count, 0) << model << ": block " << block;
}

// A file that cannot be opened gives an empty string, in which CountOf finds no block. The
// character is held in an int so that EOF stays distinct from a byte of value 255.
std::string Slurp(const std::filesystem::path& path) {
  std::string text;
  FILE* file = std::fopen(path.c_str(), "rb");
  for (int c; file != nullptr && (c = std::fgetc(file)) != EOF;) text += char(c);
  if (file != nullptr) std::fclose(file);
  return text;
}

TEST(StepAllocations, NoBlockOfAnyExampleAllocatesInItsOutputs) {
  if (Sanitized) GTEST_SKIP() << "the sanitizers own the allocator in this build";
  int models = 0;
  // The walk goes exactly one folder deep. A plain file placed directly in examples would make the
  // inner iterator throw, because it can only be built on a directory.
  for (const auto& folder : std::filesystem::directory_iterator(SourcePath("examples")))
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      if (entry.path().extension() == ".json") {
        ExpectNoStepAllocations(entry.path().string(), Slurp(entry.path()));
        ++models;
      }
  // Without this check an empty examples folder would pass with nothing tested.
  EXPECT_GT(models, 0);
}

TEST(StepAllocations, NoneOfTheFifteenBlocksAllocatesInItsOutputs) {
  if (Sanitized) GTEST_SKIP() << "the sanitizers own the allocator in this build";
  auto file = [](const std::string& name) { return "\"" + SourcePath("examples/" + name) + "\""; };
  // Both paths go into one JSON string, separated by a space, because the chain blocks take their
  // input files as a single parameter. Paths are inserted unescaped, so they must hold no quote or
  // backslash.
  std::string mamdani = "\"" + SourcePath("examples/mamdani/error.txt") + " " + SourcePath("examples/mamdani/rate.txt") + "\"";
  std::string sugeno = "\"" + SourcePath("examples/sugeno/error.txt") + " " + SourcePath("examples/sugeno/rate.txt") + "\"";
  // Gradex appears three times and Apexel twice, so the 18 S-function blocks cover 15 distinct
  // functions. The second output of tune returns to its second input through the delay named
  // previous, which keeps the loop from depending on its own current step.
  std::string model = R"({"steps": 6, "sample_time": 1, "blocks": [
    {"name": "e", "source": [-10, -4.5, 0, 3, 8, 10]},
    {"name": "r", "source": [-2, 0.5, 0, 1, -1, 2]},
    {"name": "gE", "sfunction": "Gradex", "parameters": [)" + file("mamdani/error.txt") + R"(]},
    {"name": "gR", "sfunction": "Gradex", "parameters": [)" + file("mamdani/rate.txt") + R"(]},
    {"name": "set", "sfunction": "EntailSet", "parameters": [)" + file("mamdani/rules.txt") + R"(, -1, 1, 1]},
    {"name": "crisp", "sfunction": "Crispex", "parameters": [)" + file("mamdani/valve.txt") + R"(, 5, 101]},
    {"name": "chainSet", "sfunction": "ChainSet", "parameters": [)" + mamdani + ", " + file("mamdani/rules.txt") +
                      ", -1, 1, 1, " + file("mamdani/valve.txt") + R"(, 5, 101]},
    {"name": "val", "sfunction": "EntailVal", "parameters": [)" + file("sugeno/rules.txt") + R"(]},
    {"name": "chainVal", "sfunction": "ChainVal", "parameters": [)" + sugeno + ", " + file("sugeno/rules.txt") + R"(]},
    {"name": "level", "source": [0, 2, 4, 6, 8, 10]},
    {"name": "gL", "sfunction": "Gradex", "parameters": [)" + file("entailtune/level.txt") + R"(]},
    {"name": "previous", "delay": [0, 0]},
    {"name": "tune", "sfunction": "EntailTune", "parameters": [)" + file("entailtune/line.txt") + R"(, "+", 1, 1]},
    {"name": "forecast", "source": [[10, 12, 12, 14], [5, 15, 20, 30]]},
    {"name": "possibly", "sfunction": "GradexHi", "parameters": [)" + file("fuzzy-input/temperature.txt") + R"(]},
    {"name": "surely", "sfunction": "GradexLo", "parameters": [)" + file("fuzzy-input/temperature.txt") + R"(]},
    {"name": "temperature", "source": [10, 13.6, 17.2, 20.8, 24.4, 28]},
    {"name": "humidity", "source": [10, 24, 38, 52, 66, 80]},
    {"name": "comfort", "sfunction": "GradexDuo", "parameters": [)" + file("plane/comfort.txt") + R"(]},
    {"name": "A", "sfunction": "Apexel", "parameters": [5, 0, 0]},
    {"name": "B", "sfunction": "Apexel", "parameters": [5, 0, 0]},
    {"name": "rank", "sfunction": "Rankora", "parameters": [4]},
    {"name": "total", "sfunction": "Tallyx", "parameters": ["+ -"]},
    {"name": "either", "sfunction": "Blendor", "parameters": [2, -1]},
    {"name": "expression", "sfunction": "Blendex", "parameters": [2, )" + "\"max(u)\"" + R"(]}],
  "lines": [["e", "gE"], ["r", "gR"], ["gE", "set:1"], ["gR", "set:2"], ["set", "crisp"],
            ["e", "chainSet:1"], ["r", "chainSet:2"], ["gE", "val:1"], ["gR", "val:2"],
            ["e", "chainVal:1"], ["r", "chainVal:2"],
            ["level", "gL"], ["gL", "tune:1"], ["previous", "tune:2"], ["tune:2", "previous"],
            ["forecast", "possibly"], ["forecast", "surely"],
            ["temperature", "comfort:1"], ["humidity", "comfort:2"],
            ["e", "A"], ["r", "B"], ["A", "rank:1"], ["B", "rank:2"], ["A", "total:1"], ["B", "total:2"],
            ["crisp", "either:1"], ["chainSet", "either:2"], ["crisp", "expression:1"], ["chainSet", "expression:2"]],
  "record": ["crisp", "chainSet", "val", "chainVal", "tune", "possibly", "surely", "comfort", "rank", "total",
             "either", "expression"]})";
  TempDir dir;
  std::string path = dir.write("every-block.json", model);
  ExpectNoStepAllocations(path, model);
  std::set<std::string> deliverables;
  // The pattern wants one space after the colon, as the model is written, and a name made of
  // letters only; a block spelled otherwise would be left out. The set then reduces the 18 matches
  // to 15 names.
  static const std::regex sfunction("\"sfunction\": \"([A-Za-z]+)\"");
  for (auto it = std::sregex_iterator(model.begin(), model.end(), sfunction); it != std::sregex_iterator(); ++it)
    deliverables.insert((*it)[1]);
  EXPECT_EQ(deliverables.size(), 15u) << "the model holds every block";
}

}  // namespace
