// The host's line before a block's message: the block of the model, its S-function, the
// phase it failed in, and the file that failed or the files it reads; the block's own
// message follows as the block set it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "TestSupport.h"

namespace {

const char* const Level = "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n";

/* A folder holding the tank's controller files, each of `replaced` with the contents given
 * (an empty text leaves the file out). */
void writeTankFiles(const TempDir& dir, const std::map<std::string, std::string>& replaced) {
  for (const char* name : {"error.txt", "change.txt", "rules.txt", "move.txt"}) {
    auto found = replaced.find(name);
    if (found == replaced.end()) std::filesystem::copy(SourcePath(std::string("examples/tank/") + name), dir.file(name));
    else if (!found->second.empty()) dir.write(name, found->second);
  }
}

const char* const TankController = R"({"steps": 2, "blocks": [{"name": "e", "constant": 0}, {"name": "de", "constant": 0},
    {"name": "controller", "sfunction": "ChainSet",
     "parameters": ["error.txt change.txt", "rules.txt", -1, 1, 1, "move.txt", 5, 241]}],
  "lines": [["e", "controller"], ["de", "controller:2"]], "record": ["controller"]})";

TEST(BlockFailure, NamesTheFileThatCannotBeOpened) {
  TempDir dir;
  writeTankFiles(dir, {{"rules.txt", ""}});
  HostResult result = RunModel(dir, TankController);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.where, "trapeze: " + dir.file("model.json") + ": blocks[2] \"controller\": ChainSet failed in sizing; "
                          "the file \"rules.txt\" cannot be opened: No such file or directory\n");
  EXPECT_EQ(result.err, "[ChainSet] : The file cannot be opened\n");
}

TEST(BlockFailure, NamesEveryFileOfTheBlockWhenEachOpens) {
  TempDir dir;
  writeTankFiles(dir, {{"move.txt", "1\nhold -2 0 0 2\n"}});
  HostResult result = RunModel(dir, TankController);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.where, "trapeze: " + dir.file("model.json") + ": blocks[2] \"controller\": ChainSet failed at start; "
                          "its files: error.txt, change.txt, rules.txt, move.txt\n");
  EXPECT_EQ(result.err,
            "[ChainSet] : The number of symbols for the defuzzification file is not coherent with the inference result\n");
}

TEST(BlockFailure, NamesAFolderGivenForAFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("level.txt"));
  HostResult result = RunModel(dir, R"({"steps": 1, "blocks": [{"name": "x", "constant": 1},
      {"name": "grades", "sfunction": "Gradex", "parameters": ["level.txt"]}], "lines": [["x", "grades"]]})");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.where, "trapeze: " + dir.file("model.json") + ": blocks[1] \"grades\": Gradex failed in sizing; "
                          "the file \"level.txt\" cannot be read: a folder, not a regular file\n");
  EXPECT_EQ(result.err.rfind("[Gradex] : The file cannot be ", 0), 0u) << result.err;
}

TEST(BlockFailure, NamesTheStepOfAFailureInTheSteps) {
  TempDir dir;
  dir.write("level.txt", Level);
  dir.write("rules.txt", "1\nlow 1\nmedium 2\nhigh 3\n");
  /* 11 lies in no term of the partition: no rule is active at step 2 */
  HostResult result = RunModel(dir, R"({"steps": 4, "blocks": [{"name": "x", "source": [1, 5, 11, 3]},
      {"name": "grades", "sfunction": "Gradex", "parameters": ["level.txt"]},
      {"name": "rules", "sfunction": "EntailVal", "parameters": ["rules.txt"]}],
    "lines": [["x", "grades"], ["grades", "rules"]], "record": ["rules"]})");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.where, "trapeze: " + dir.file("model.json") + ": blocks[2] \"rules\": EntailVal failed at step 2\n");
  EXPECT_EQ(result.err, "[EntailVal] : The output cannot be computed - No rule is active.\n");
  EXPECT_EQ(ParseCsv(result.out).size(), 4u) << "the rows of steps 0 to 2 stay:\n" << result.out;
}

} // namespace
