// The host's command line: version, help texts and the manual page made from them, and a
// model on standard input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "TestSupport.h"

namespace {

// The first line is the number of terms; each line after it is a name and the four corners of its
// trapezoid, so 3 is half "low" and half "medium".
const char* const Level = "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n";
// "level.txt" is relative on purpose: it is looked up beside the model when that is a file, and in
// the current folder when the model comes from standard input.
const char* const LevelModel = R"({"steps": 2, "blocks": [{"name": "x", "source": [3, 7]},
  {"name": "fuzz", "sfunction": "Gradex", "parameters": ["level.txt"]}],
  "lines": [["x", "fuzz"]], "record": ["fuzz"]})";

TEST(CommandLine, PrintsItsVersion) {
  HostResult result = RunHost({"--version"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, std::string("trapeze ") + TRAPEZE_PROGRAM_VERSION + "\n");
}

TEST(CommandLine, AnswersHelpInEveryUsualForm) {
  struct Case {
    std::vector<std::string> words;
    std::string start; /* what the text starts with */
  };
  const std::vector<Case> cases = {
      {{"-h"}, "usage: trapeze [--path DIR]"},
      {{"--help"}, "usage: trapeze [--path DIR]"},
      {{"help"}, "usage: trapeze [--path DIR]"},
      {{"help", "run"}, "usage: trapeze [OPTION]... run MODEL.json"},
      {{"run", "--help"}, "usage: trapeze [OPTION]... run MODEL.json"},
      {{"sizes", "-h"}, "usage: trapeze [OPTION]... sizes NAME"},
      {{"help", "call"}, "usage: trapeze [OPTION]... call NAME"},
  };
  for (const Case& c : cases) {
    HostResult result = RunHost(c.words);
    EXPECT_EQ(result.exitCode, 0) << c.words[0];
    // rfind from position 0 can match only at the start, so this tests the beginning of the text
    // without searching the rest.
    EXPECT_EQ(result.out.rfind(c.start, 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(RunHost({"help", "run"}).out, RunHost({"run", "--help"}).out);
}

TEST(CommandLine, FailsWhenItsTextCannotBeWritten) {
  for (const char* words : {"--version", "--help", "help run"}) {
    // Writing to /dev/full fails as on a full disk. Output is usually buffered, so the error may
    // show only on the final flush, and the host has to check that too before it answers 0. The
    // redirection needs a shell, hence std::system.
    std::string command = std::string(TRAPEZE_HOST) + " " + words + " > /dev/full";
    int status = std::system(command.c_str());
    // The exit code can be read from the status only if the process ended by itself, so WIFEXITED
    // has to come first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << words;
  }
}

TEST(CommandLine, RefusesHelpOnAnUnknownCommand) {
  HostResult result = RunHost({"help", "fly"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err.rfind("trapeze: help: no command 'fly'\n", 0), 0u) << result.err;
  // Both words are known commands, but help takes only one.
  EXPECT_EQ(RunHost({"help", "run", "sizes"}).exitCode, 2);
}

/* The manual page as text: the roff escapes undone, the requests left out but for the
 * bold lines' text. */
std::string ReadManualText() {
  // A page that cannot be opened gives an empty text, which the test checks first.
  std::ifstream in(TRAPEZE_MANUAL);
  std::ostringstream text;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".B ", 0) == 0) line = line.substr(3);
    else if (line.rfind(".", 0) == 0) continue;
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"(\\&)"), "");
    // "\e" is undone last: the backslash it leaves could otherwise join a following "-" and be
    // taken for another escape.
    text << std::regex_replace(line, std::regex(R"(\\e)"), "\\") << "\n";
  }
  return text.str();
}

TEST(CommandLine, ManualPageSaysWhatTheHelpSays) {
  std::string manual = ReadManualText();
  ASSERT_FALSE(manual.empty()) << TRAPEZE_MANUAL;
  for (const char* command : {"run", "sizes", "call", "help"}) {
    std::istringstream help(RunHost({"help", command}).out);
    std::string line;
    std::getline(help, line); /* the usage line, which the page splits */
    // The check goes one way: each line of the help has to be in the page, which may say more. An
    // empty line is found in any text.
    for (; std::getline(help, line);)
      EXPECT_NE(manual.find(line), std::string::npos) << command << ": " << line;
  }
  std::istringstream overview(RunHost({"--help"}).out);
  for (std::string line; std::getline(overview, line);) {
    if (line.rfind("  --", 0) != 0) continue; /* an option's line */
    // The two blanks of indentation are dropped, since the page need not indent its options.
    EXPECT_NE(manual.find(line.substr(2)), std::string::npos) << line;
  }
}

TEST(CommandLine, ReadsAModelFromStandardInputWithFilesFromTheCurrentFolder) {
  TempDir dir;
  dir.write("level.txt", Level);
  HostResult fromFile = RunHost({"run", dir.write("model.json", LevelModel)});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  // Standard input has no folder of its own, so "level.txt" is found only because the host runs in
  // `dir`.
  HostResult fromInput = RunHostIn(dir.path, LevelModel, {"run", "-"});
  EXPECT_EQ(fromInput.exitCode, 0) << fromInput.err;
  EXPECT_EQ(fromInput.out, fromFile.out);
  EXPECT_EQ(RunHostIn(dir.path, LevelModel, {"run", "-", "-o", "-"}).out, fromFile.out);
}

TEST(CommandLine, NamesStandardInputWhenItsModelIsUnusable) {
  TempDir dir;
  struct Case {
    std::string input;
    std::string message;
  };
  // The first input breaks off inside the JSON, the second parses but has a key the model does not
  // know. Both messages say "standard input" where a path would stand.
  const std::vector<Case> cases = {
      {"{\"steps\": ", "trapeze: standard input: not valid JSON\n"},
      {"{\"steps\": 1, \"wings\": 2}", "trapeze: standard input: wings: unknown key\n"},
  };
  for (const Case& c : cases) {
    HostResult result = RunHostIn(dir.path, c.input, {"run", "-"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, c.message);
  }
}

} // namespace
