// The host's command line: version, help texts and the manual page made from them, and a
// model on standard input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "TestSupport.h"

namespace {

// Drives the host through its command line and compares its output and exit code with fixed text
// or with another run of it. RunHost passes a list of words, RunHostIn adds a working folder and
// the text for standard input, and both give a HostResult. Tests that run the level model first
// write level.txt into a TempDir, then hold other ways of asking to one reference run.
// ReadManualText turns the manual page into plain lines, in which the lines of the help texts are
// then looked up.
std::string slurp(const std::string& path) {
  // Binary, so that line breaks compare byte for byte; a file that cannot be opened reads as an
  // empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* const Level = "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n";
// Names level.txt without a folder, so a test must put the Level text where the host looks for it:
// beside the model file, or in the current folder when the model comes from standard input.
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
    // rfind from position 0 can match only at the very start: 0 means that the text begins with
    // c.start, npos that it does not.
    EXPECT_EQ(result.out.rfind(c.start, 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
  }
  // The cases above check only how the texts begin; this holds both ways of asking to the same
  // whole text.
  EXPECT_EQ(RunHost({"help", "run"}).out, RunHost({"run", "--help"}).out);
}

TEST(CommandLine, FailsWhenItsTextCannotBeWritten) {
  for (const char* words : {"--version", "--help", "help run"}) {
    // Writes to /dev/full fail as on a full disk, so the loss of the output has to show in the
    // exit code. The shell splits "help run" into two words.
    std::string command = std::string(TRAPEZE_HOST) + " " + words + " > /dev/full";
    int status = std::system(command.c_str());
    // std::system gives a wait status, not the exit code: WEXITSTATUS means something only when
    // WIFEXITED holds. The code must be exactly 1, which tells this failure from the 2 of a
    // mistaken command line.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << words;
  }
}

TEST(CommandLine, RefusesHelpOnAnUnknownCommand) {
  HostResult result = RunHost({"help", "fly"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err.rfind("trapeze: help: no command or block 'fly'\n", 0), 0u) << result.err;
  // Each of the two words is a known command, but help takes only one.
  EXPECT_EQ(RunHost({"help", "run", "sizes"}).exitCode, 2);
}

/* help model tells every field and built-in kind; help BLOCK (any case) a block's dialog,
 * whose example entry the block takes by name as it is written. */
TEST(CommandLine, HelpTellsTheModelFileAndEveryBlock) {
  HostResult model = RunHost({"help", "model"});
  ASSERT_EQ(model.exitCode, 0) << model.err;
  for (const char* word : {"sample_time", "\"transfer\": {\"numerator\"", "\"from_csv\": {\"file\"", "\"parameters\": {\"name\": value"})
    EXPECT_NE(model.out.find(word), std::string::npos) << word;
  HostResult chainSet = RunHost({"help", "chainset"});
  ASSERT_EQ(chainSet.exitCode, 0) << chainSet.err;
  EXPECT_EQ(chainSet.out.rfind("ChainSet: a whole Mamdani controller", 0), 0u) << chainSet.out;
  EXPECT_NE(chainSet.out.find("  7  method             number the defuzzification method\n       kernel-centres     0\n"),
            std::string::npos) << chainSet.out;
  for (const char* block : {"Gradex", "GradexHi", "GradexLo", "GradexDuo", "EntailSet", "EntailVal", "EntailTune", "Crispex",
                            "ChainSet", "ChainVal", "Blendor", "Blendex", "Rankora", "Tallyx", "Apexel"}) {
    // Kept in a variable because the smatch holds iterators into it, which must stay valid until
    // entry[1] is copied out below.
    std::string text = RunHost({"help", block}).out;
    std::smatch entry;
    // The dot does not match a line break, so the greedy match stays on one line, and the last
    // brace, outside the group, closes the block's entry: from "parameters": {"a": 1}} the group
    // takes {"a": 1}.
    ASSERT_TRUE(std::regex_search(text, entry, std::regex("\"parameters\": (\\{.*\\})\\}\n"))) << text;
    HostResult sized = RunHost({"sizes", block, entry[1].str()});
    // Only code 2 counts against the example, not every failure: this call is given no folder with
    // the data files that the example may name.
    EXPECT_NE(sized.exitCode, 2) << block << " takes its example's names: " << sized.err;
  }
  /* a block fed by crisp values gets a whole model, which runs beside its example's files */
  for (auto [block, folder] : {std::pair{"ChainSet", "tank"}, {"ChainVal", "tank-sugeno"}, {"Gradex", "gradex"}}) {
    std::string text = RunHost({"help", block}).out;
    size_t whole = text.find("A whole model, run beside the data files it names:\n\n");
    // Has to end the test when the heading is absent: npos + 52 wraps round to 51, and a piece of
    // the help text would be run as a model.
    ASSERT_NE(whole, std::string::npos) << text;
    // 52 is the length of the heading searched for above, its two line breaks included, so the
    // rest of the text is the model. Change the two together.
    HostResult run = RunHostIn(SourcePath(std::string("examples/") + folder), text.substr(whole + 52), {"run", "-"});
    EXPECT_EQ(run.exitCode, 0) << block << ": " << run.err;
    EXPECT_EQ(ParseCsv(run.out).size(), 2u) << run.out;
  }
  HostResult unknown = RunHost({"help", "Chainsat"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err.rfind("trapeze: help: no command or block 'Chainsat'; did you mean ChainSet?\n", 0), 0u) << unknown.err;
}

/* A mistake gives its own line, then the command's usage and where its help is, never the
 * whole overview; exit 2. */
TEST(CommandLine, AMistakePrintsTheCommandsOwnUsage) {
  // Follows the message when no command was recognised, and also when help does not know its word;
  // a mistake within a known command is followed by the text of usageOf instead.
  const std::string general = "usage: trapeze [OPTION]... COMMAND [ARGUMENTS]\nsee 'trapeze help'\n";
  auto usageOf = [](const std::string& verb, const std::string& synopsis) {
    return "usage: trapeze " + verb + " " + synopsis + "\nsee 'trapeze help " + verb + "'\n";
  };
  const std::string eval = usageOf("eval", "MODEL.json BLOCK [-i INPUTS.csv] [-o OUT.csv] [--no-header] [--no-result nan|error] [--threads N]");
  // The test makes no m.json, so the eval and explain rows also show that the words are judged
  // before the model is opened. Commands are matched with their case, 'Run' being only a near miss
  // for run, while help takes a block's name in any case.
  struct Case {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{}, "trapeze: no command\n" + general},
      {{"evl", "m.json"}, "trapeze: no command 'evl'; did you mean eval?\n" + general},
      {{"Run"}, "trapeze: no command 'Run'; did you mean run?\n" + general},
      {{"export-cc"}, "trapeze: no command 'export-cc'; did you mean export-c?\n" + general},
      {{"fly"}, "trapeze: no command 'fly'\n" + general},
      {{"help", "surfac"}, "trapeze: help: no command or block 'surfac'; did you mean surface?\n" + general},
      {{"eval"}, "trapeze: eval: missing MODEL.json\n" + eval},
      {{"eval", "m.json"}, "trapeze: eval: missing BLOCK\n" + eval},
      {{"eval", "m.json", "c", "extra"}, "trapeze: eval: unexpected argument 'extra'\n" + eval},
      {{"eval", "m.json", "c", "--in", "x.csv"}, "trapeze: eval: unknown option --in\n" + eval},
      {{"eval", "m.json", "c", "-o"}, "trapeze: eval: -o needs a value\n" + eval},
      {{"explain", "m.json", "c", "--json=yes", "1"}, "trapeze: explain: --json takes no value\n" +
                                                          usageOf("explain", "MODEL.json BLOCK X1 X2 ... [--json] [--plot RULES.png|.svg]")},
      {{"check"}, "trapeze: check: missing MODEL.json\n" + usageOf("check", "MODEL.json")},
      {{"sizes", "Gradex"}, "trapeze: sizes: missing 'PARAMS-JSON'\n" + usageOf("sizes", "NAME 'PARAMS-JSON'")},
  };
  for (const Case& c : cases) {
    HostResult result = RunHost(c.words);
    EXPECT_EQ(result.exitCode, 2) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

/* Options before or after the operands, --option=value, --output for -o, "--" before an
 * operand that starts with a dash, a negative number as an operand. */
TEST(CommandLine, TakesOptionsInEveryUsualForm) {
  TempDir dir;
  dir.write("level.txt", Level);
  std::string model = dir.write("model.json", LevelModel);
  // The reference run, whose file the other spellings must reproduce byte for byte.
  HostResult expected = RunHost({"run", model, "-o", dir.file("a.csv")});
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  const std::string rows = slurp(dir.file("a.csv"));
  for (std::vector<std::string> words : {std::vector<std::string>{"run", "-o", dir.file("b.csv"), model},
                                         {"run", "--output", dir.file("b.csv"), model},
                                         {"run", "--output=" + dir.file("b.csv"), model},
                                         {"run", model, "-o", dir.file("b.csv")}}) {
    // Without this the file of the run before would be compared again, and a form that wrote
    // nothing would pass.
    std::filesystem::remove(dir.file("b.csv"));
    HostResult result = RunHost(words);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(slurp(dir.file("b.csv")), rows) << words[1];
  }
  std::string dashed = dir.write("-model.json", LevelModel);
  // Run inside the folder so that the operand is the bare name, which begins with a dash and would
  // be taken for an option without the "--". The full path used for the comparison begins with the
  // folder and needs no such mark.
  HostResult afterDashes = RunHostIn(dir.path, "", {"run", "--", "-model.json"});
  EXPECT_EQ(afterDashes.exitCode, 0) << afterDashes.err;
  EXPECT_EQ(afterDashes.out, RunHost({"run", dashed}).out);
  HostResult withPath = RunHost({"--path=" + dir.path, "run", model});
  EXPECT_EQ(withPath.exitCode, 0) << withPath.err;
}

/* The manual page as text: the roff escapes undone, the requests left out but for the
 * bold lines' text. */
std::string ReadManualText() {
  std::ifstream in(TRAPEZE_MANUAL);
  std::ostringstream text;
  for (std::string line; std::getline(in, line);) {
    // Has to come before the test for other requests, which would drop the line and its bold text
    // with it.
    if (line.rfind(".B ", 0) == 0) line = line.substr(3);
    else if (line.rfind(".", 0) == 0) continue;
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    // Done after the test for requests, so that a text line which \& keeps from being read as a
    // request is not lost: \&.x stays, as .x.
    line = std::regex_replace(line, std::regex(R"(\\&)"), "");
    // \e comes last because it makes new backslashes: undone first, \e- would become \- and then a
    // plain dash, and the backslash would be gone.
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
    // Each help line must stand in the page unbroken and with its spacing; an empty line is found
    // in any text.
    for (; std::getline(help, line);)
      EXPECT_NE(manual.find(line), std::string::npos) << command << ": " << line;
  }
  std::istringstream overview(RunHost({"--help"}).out);
  for (std::string line; std::getline(overview, line);) {
    if (line.rfind("  --", 0) != 0) continue; /* an option's line */
    // The search starts at the dashes, so the page need not keep the overview's indent of two
    // spaces.
    EXPECT_NE(manual.find(line.substr(2)), std::string::npos) << line;
  }
}

TEST(CommandLine, ReadsAModelFromStandardInputWithFilesFromTheCurrentFolder) {
  TempDir dir;
  dir.write("level.txt", Level);
  HostResult fromFile = RunHost({"run", dir.write("model.json", LevelModel)});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  // The model has no folder of its own here, so level.txt is found through the working folder.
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
  const std::vector<Case> cases = {
      {"{\"steps\": ", "trapeze: standard input:1:10: not valid JSON: syntax error while parsing value - unexpected end of "
                      "input; expected '[', '{', or a literal\n"},
      {"{\"steps\": 1, \"wings\": 2}", "trapeze: standard input: wings: unknown key\n"},
  };
  for (const Case& c : cases) {
    HostResult result = RunHostIn(dir.path, c.input, {"run", "-"});
    EXPECT_EQ(result.exitCode, 2);
    // Compared whole: a mistake in the model brings no usage lines after it, unlike one in the
    // command's words.
    EXPECT_EQ(result.err, c.message);
  }
}

} // namespace
