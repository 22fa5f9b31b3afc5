// Every example model replays to the output recorded beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"

namespace {

std::vector<std::string> exampleModels() {
  std::vector<std::string> models;
  for (auto& entry : std::filesystem::recursive_directory_iterator(SourcePath("examples"))) {
    std::filesystem::path path = entry.path();
    if (path.extension() != ".json") continue;
    std::filesystem::path expected = path;
    // Gives "name.expected.csv" for "name.json". A JSON file with no such recording beside it is
    // not run as an example.
    expected.replace_extension(".expected.csv");
    if (std::filesystem::exists(expected)) models.push_back(path.string());
  }
  // Directory iteration has no fixed order; sorting keeps the order of the test cases the same on
  // each run.
  std::sort(models.begin(), models.end());
  return models;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Example : public testing::TestWithParam<std::string> {};

TEST_P(Example, ReplaysToItsRecordedOutput) {
  std::filesystem::path expected = GetParam();
  expected.replace_extension(".expected.csv");
  HostResult result = RunHost({"run", GetParam()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, slurp(expected.string()));
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
  // The folder stays in the name, so models with the same file name in two folders remain
  // distinct: "a/b.json" becomes "a_b". GoogleTest accepts only letters, digits and underscores
  // here, and the names must be unique.
  std::string name = std::filesystem::relative(info.param, SourcePath("examples")).replace_extension("").string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The models are collected when the tests are registered, before any test body runs.
INSTANTIATE_TEST_SUITE_P(Examples, Example, testing::ValuesIn(exampleModels()), testName);

} // namespace
