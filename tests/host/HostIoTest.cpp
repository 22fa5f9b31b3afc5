// The trapeze host as a Unix tool under faults: checked writes, outputs that never overwrite
// inputs, only regular files read, sizes capped before anything is allocated for them,
// deliverables found only where asked, and exit codes for unusable command lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"

namespace {

const char* const Level = "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n";

/* How the host is started: its folder, where its standard output goes, a limit on the size
 * of the files it writes (SIGXFSZ ignored, so a write past it fails with EFBIG), and its
 * environment additions. */
struct Launch {
  std::string folder;             /* the current folder; the test's when empty */
  std::string out;                /* standard output's file; captured when empty */
  bool closedPipe = false;        /* standard output a pipe whose reader has gone */
  long fileSizeLimit = -1;        /* bytes, none when negative */
  std::vector<std::string> environment; /* NAME=VALUE */
  bool testDeliverables = true;   /* --path to the build's deliverables first */
};

Launch toFile(const std::string& out) {
  Launch launch;
  launch.out = out;
  return launch;
}

Launch withFileSizeLimit(long bytes) {
  Launch launch;
  launch.fileSizeLimit = bytes;
  return launch;
}

Launch intoClosedPipe() {
  Launch launch;
  launch.closedPipe = true;
  return launch;
}

Launch inFolder(const std::string& folder, bool testDeliverables = true) {
  Launch launch;
  launch.folder = folder;
  launch.testDeliverables = testDeliverables;
  return launch;
}

struct Finished {
  int exitCode = -1; /* 128 + signal when a signal ended it */
  int signal = 0;
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/* In the child: its descriptors, folder, limits, then the host; a watchdog ends a host that
 * waits forever, so that a hang shows as SIGALRM rather than as a test that never ends. */
[[noreturn]] void startChild(const std::vector<std::string>& words, const Launch& launch, const std::string& out,
                             const std::string& err, const int pipeEnds[2]) {
  if (launch.closedPipe) close(pipeEnds[0]);
  int outFile = launch.closedPipe ? pipeEnds[1] : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(outFile, 1);
  dup2(errFile, 2);
  if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) _exit(127);
  if (launch.fileSizeLimit >= 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{rlim_t(launch.fileSizeLimit), rlim_t(launch.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  for (const std::string& variable : launch.environment) putenv(const_cast<char*>(variable.c_str()));
  alarm(30);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

pid_t startHost(const std::vector<std::string>& arguments, const Launch& launch, const TempDir& capture) {
  std::vector<std::string> words = {TRAPEZE_HOST};
  if (launch.testDeliverables) words.insert(words.end(), {"--path", TRAPEZE_DELIVERABLES});
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::string out = launch.out.empty() ? capture.file("out") : launch.out;
  int ends[2] = {-1, -1};
  if (launch.closedPipe && pipe(ends) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) startChild(words, launch, out, capture.file("err"), ends);
  if (launch.closedPipe) {
    close(ends[0]); /* the reader goes before the host writes */
    close(ends[1]);
  }
  return pid;
}

Finished waitHost(pid_t pid, const Launch& launch, const TempDir& capture) {
  int status = 0;
  waitpid(pid, &status, 0);
  Finished finished;
  finished.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + finished.signal;
  if (launch.out.empty() && !launch.closedPipe) finished.out = slurp(capture.file("out"));
  finished.err = slurp(capture.file("err"));
  return finished;
}

Finished runHost(const std::vector<std::string>& arguments, const Launch& launch = {}) {
  TempDir capture;
  return waitHost(startHost(arguments, launch, capture), launch, capture);
}

std::string constantModel(long steps, int width = 3) {
  std::string values;
  for (int i = 0; i < width; ++i) values += (i ? ", " : "") + std::to_string(0.1234567 + i);
  return "{\"steps\": " + std::to_string(steps) + R"(, "blocks": [{"name": "x", "constant": [)" + values +
         R"(]}], "record": ["x"]})";
}

const std::string GradexModel = R"({"steps": 2, "blocks": [{"name": "x", "source": [1, 3]},
    {"name": "g", "sfunction": "Gradex", "parameters": ["level.txt"]}], "lines": [["x", "g"]], "record": ["g"]})";

TEST(HostIo, AFailedWriteIsAMessageNamingTheFileAndExit1) {
  TempDir dir;
  std::string model = dir.write("model.json", constantModel(2000));
  struct Row {
    std::vector<std::string> arguments;
    Launch launch;
    std::string message;
  } rows[] = {
      {{"run", model, "-o", "/dev/full"}, {}, "trapeze: /dev/full: cannot write: No space left on device\n"},
      {{"run", model}, toFile("/dev/full"), "trapeze: standard output: cannot write: No space left on device\n"},
      {{"run", model, "-o", dir.file("big.csv")}, withFileSizeLimit(4096),
       "trapeze: " + dir.file("big.csv") + ": cannot write: File too large\n"},
      {{"call", "Viewlane", "[\"" + dir.write("level.txt", Level) + "\"]"}, toFile("/dev/full"),
       "trapeze: standard output: cannot write: No space left on device\n"},
      {{"sizes", "Gradex", "[\"" + dir.file("level.txt") + "\"]"}, toFile("/dev/full"),
       "trapeze: standard output: cannot write: No space left on device\n"},
      {{"--help"}, toFile("/dev/full"), "trapeze: standard output: cannot write: No space left on device\n"},
  };
  for (const Row& row : rows) {
    Finished result = runHost(row.arguments, row.launch);
    SCOPED_TRACE(row.arguments[0] + " " + row.message);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, row.message);
  }
  std::string kept = slurp(dir.file("big.csv"));
  EXPECT_LE(kept.size(), 4096u);
  EXPECT_EQ(kept.substr(0, 19), "step,time,x[0],x[1]") << "what was written before stays";
}

TEST(HostIo, AClosedPipeEndsTheRunQuietlyAsSIGPIPEDoes) {
  TempDir dir;
  dir.write("level.txt", Level);
  std::string wide = dir.write("model.json", constantModel(100000));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"run", wide}, {"run", dir.write("g.json", GradexModel)}, {"--help"}}) {
    Finished result = runHost(arguments, intoClosedPipe());
    EXPECT_EQ(result.signal, SIGPIPE) << arguments[0];
    EXPECT_EQ(result.err, "") << "no message for a reader that went away";
  }
}

TEST(HostIo, OutputsNeverOverwriteInputs) {
  TempDir dir;
  dir.write("level.txt", Level);
  std::string model = dir.write("model.json", GradexModel);
  std::filesystem::create_symlink(dir.file("level.txt"), dir.file("link.csv"));
  std::filesystem::create_hard_link(dir.file("level.txt"), dir.file("hard.csv"));
  std::filesystem::create_symlink(dir.file("model.json"), dir.file("model.svg"));
  std::string chain = dir.write("chain.json", R"({"steps": 1, "blocks": [{"name": "x", "constant": 1},
      {"name": "c", "sfunction": "ChainVal", "parameters": ["level.txt  other.txt", "rules.txt"]}],
      "lines": [["x", "c"]]})");
  dir.write("other.txt", Level);
  dir.write("rules.txt", "2\n");
  std::filesystem::create_directory(dir.file("sub"));
  struct Row {
    std::vector<std::string> arguments;
    std::string message;
  } rows[] = {
      {{"-o", model}, model + ": is the model file"},
      {{"-o", dir.path + "/sub/../model.json"}, "is the model file"},
      {{"-o", dir.file("level.txt")}, "is the data file level.txt of blocks[1] \"g\"; an output never overwrites an input"},
      {{"-o", dir.file("link.csv")}, "is the data file level.txt"},
      {{"-o", dir.file("hard.csv")}, "is the data file level.txt"},
      {{"--plot", dir.file("model.svg")}, "is the model file"},
      {{"-o", dir.file("a.svg"), "--plot", dir.path + "/sub/../a.svg"}, "is also the CSV file"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> arguments = {"run", model};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    Finished result = runHost(arguments);
    SCOPED_TRACE(row.message);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  Finished listed = runHost({"run", chain, "-o", dir.file("other.txt")});
  EXPECT_EQ(listed.exitCode, 2);
  EXPECT_NE(listed.err.find("is the data file other.txt of blocks[1] \"c\""), std::string::npos) << listed.err;
  EXPECT_EQ(slurp(dir.file("level.txt")), Level);
  EXPECT_EQ(slurp(dir.file("other.txt")), Level);
  EXPECT_EQ(slurp(model), GradexModel);
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.svg")));
}

TEST(HostIo, AnUnusableModelLeavesAnExistingOutputAsItWas) {
  TempDir dir;
  dir.write("level.txt", Level);
  const std::string models[] = {
      R"({"steps": 1, "blocks": [{"name": "x", "sfunction": "Nowhere"}]})",
      R"({"steps": 1, "blocks": [{"name": "x", "constant": 1}, {"name": "g", "sfunction": "Gradex",
          "parameters": ["missing.txt"]}], "lines": [["x", "g"]]})",
      R"({"steps": 1, "blocks": [{"name": "x", "constant": 1}, {"name": "g", "sfunction": "Gradex",
          "parameters": ["short.txt"]}], "lines": [["x", "g"]]})",
  };
  dir.write("short.txt", "3\nlow 0 0 2 4\n");
  for (const std::string& text : models) {
    std::string kept = dir.write("kept.csv", "step,time,x\n0,0,1\n");
    Finished result = runHost({"run", dir.write("model.json", text), "-o", kept, "--plot", dir.file("kept.png")});
    EXPECT_NE(result.exitCode, 0) << text;
    EXPECT_EQ(slurp(kept), "step,time,x\n0,0,1\n") << text;
    EXPECT_FALSE(std::filesystem::exists(dir.file("kept.png"))) << text;
  }
}

TEST(HostIo, ReadsOnlyRegularFilesAndNeverWaitsOnOne) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder"));
  for (const std::string& model : {dir.file("fifo"), dir.file("folder"), std::string("/dev/null")}) {
    Finished result = runHost({"run", model});
    EXPECT_EQ(result.exitCode, 2) << model;
    EXPECT_EQ(result.err, "trapeze: " + model + ": cannot be read: not a regular file\n");
  }
  Finished memory = runHost({"run", "/proc/self/mem"});
  EXPECT_EQ(memory.exitCode, 2);
  EXPECT_EQ(memory.err, "trapeze: /proc/self/mem: cannot be read: Input/output error\n");
  struct Row { std::string block, file, message; } rows[] = {
      {"Gradex", "fifo", "The file cannot be opened"},
      {"Gradex", "folder", "The file cannot be opened"},
      {"Gradex", "/dev/zero", "The file cannot be opened"},
      {"Gradex", "/proc/self/mem", "The file cannot be read"},
      {"Crispex", "fifo", "The file cannot be opened"},
      {"GradexDuo", "fifo", "The file cannot be opened"},
  };
  for (const Row& row : rows) {
    std::string parameters = row.block == "Crispex" ? "[\"" + row.file + "\", 0, 1]" : "[\"" + row.file + "\"]";
    std::string text = R"({"steps": 1, "blocks": [{"name": "b", "sfunction": ")" + row.block +
                       R"(", "parameters": )" + parameters + "}]}";
    Finished result = runHost({"run", dir.write("model.json", text)});
    EXPECT_EQ(result.exitCode, 1) << row.block << " " << row.file;
    EXPECT_EQ(result.err, "[" + row.block + "] : " + row.message + "\n") << row.file;
  }
  TempDir work;
  Finished lawsmith = runHost({"call", "Lawsmith", "[\"" + dir.file("fifo") + "\", \"" + work.file("r.txt") + "\", \"u(1)\"]"});
  EXPECT_EQ(lawsmith.err, "[Lawsmith] : The file cannot be opened\n");
  Finished viewlane = runHost({"call", "Viewlane", "[\"" + dir.file("folder") + "\"]"});
  EXPECT_EQ(viewlane.err, "[Viewlane] : The file cannot be opened\n");
}

TEST(HostIo, CapsWhatAFileAnnouncesBeforeAllocatingForIt) {
  TempDir dir;
  dir.write("huge.txt", "16777215\nlow 0 0 1 2\nhigh 1 2 3 3\n");
  dir.write("wide.txt", "600000\n");
  std::string inputs;
  for (int i = 0; i < 70000; ++i) inputs += "1 ";
  struct Row { std::string blocks, record, message; } rows[] = {
      {R"({"name": "g", "sfunction": "Gradex", "parameters": ["huge.txt"]})", "",
       "blocks[1] \"g\": output 1 declares width 16777216, at most 1048576"},
      {R"({"name": "g", "sfunction": "Gradex", "parameters": ["wide.txt"]})", R"("g", "g")",
       "record: the recorded ports hold 1200002 elements, at most 1048576"},
      {R"({"name": "b", "sfunction": "Blendor", "parameters": [70000, 1]})", "",
       "blocks[1] \"b\": declares 70000 input ports, at most 65536"},
  };
  for (const Row& row : rows) {
    std::string text = R"({"steps": 1, "blocks": [{"name": "x", "constant": 1}, )" + row.blocks +
                       R"(], "lines": [["x", ")" + row.blocks.substr(10, 1) + R"("]], "record": [)" + row.record + "]}";
    Finished result = runHost({"run", dir.write("model.json", text)});
    EXPECT_EQ(result.exitCode, 2) << row.message;
    EXPECT_EQ(result.err, "trapeze: " + dir.file("model.json") + ": " + row.message + "\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST(HostIo, FindsDeliverablesOnlyWhereAsked) {
  TempDir model, elsewhere;
  model.write("level.txt", Level);
  std::filesystem::create_directory(model.file("lib"));
  model.write("lib/Gradex.so", "not a library the host should ever load\n");
  std::string path = model.write("model.json", GradexModel);
  Finished relative = runHost({"--path", "lib", "run", path}, inFolder(elsewhere.path, false));
  EXPECT_EQ(relative.exitCode, 0) << "lib is looked for in the current folder:\n" << relative.err;
  Finished here = runHost({"--path", "lib", "run", path}, inFolder(model.path, false));
  EXPECT_EQ(here.exitCode, 2) << "the current folder's lib is asked for";
  EXPECT_NE(here.err.find("cannot load " + model.path + "/lib/Gradex.so"), std::string::npos) << here.err;
}

TEST(HostIo, RefusesUnusableCommandLinesWithExit2) {
  TempDir dir;
  dir.write("level.txt", Level);
  std::string model = dir.write("model.json", GradexModel);
  std::string wrongCount = dir.write("count.json", R"({"steps": 1, "blocks": [{"name": "x", "constant": 1},
      {"name": "g", "sfunction": "Gradex", "parameters": ["level.txt", 2]}], "lines": [["x", "g"]]})");
  struct Row { std::vector<std::string> arguments; std::string message; } rows[] = {
      {{"run", wrongCount}, "trapeze: " + wrongCount + ": blocks[1] \"g\": Gradex takes 1 parameter(s), 2 given\n"},
      {{"sizes", "Crispex", R"(["x"])"}, "trapeze: Crispex takes 3 parameter(s), 1 given\n"},
      {{"--fail-allocation", "Gradex:99999999999999999999", "run", model}, "--fail-allocation takes NAME:N"},
      {{"--fail-allocation", "Gradex:-1", "run", model}, "--fail-allocation takes NAME:N"},
      {{"--fail-allocation", "Gradex", "run", model}, "--fail-allocation takes NAME:N"},
      {{"--path", "", "run", model}, "--path needs a value"},
      {{"run", model, "-o", ""}, "run takes MODEL.json"},
      {{"run", model, "--plot", dir.file("run.gif")}, "run.gif: a picture is a .png or .svg file"},
      {{"run", model, "--plot", dir.file("none/run.png")}, "its folder " + dir.file("none") + " cannot be written"},
      {{"run", model, "-o", dir.path}, dir.path + ": is a folder"},
  };
  for (const Row& row : rows) {
    Finished result = runHost(row.arguments);
    SCOPED_TRACE(row.message);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
  }
}

TEST(HostIo, DashIsStandardOutputAndConsoleTextStaysOutOfTheCsv) {
  TempDir dir;
  std::string model = dir.write("model.json", constantModel(2));
  Finished dash = runHost({"run", model, "-o", "-"}, inFolder(dir.path));
  EXPECT_EQ(dash.exitCode, 0) << dash.err;
  EXPECT_EQ(ParseCsv(dash.out).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("-")));
  dir.write("flat.txt", "1\nA 0 0\nA 1 1\nA 2 2\n"); /* no triangle: the plane prints its first one */
  Finished flat = runHost({"run", dir.write("flat.json", R"({"steps": 1, "blocks": [{"name": "x", "constant": 1},
      {"name": "d", "sfunction": "GradexDuo", "parameters": ["flat.txt"]}], "lines": [["x", "d"], ["x", "d:2"]],
      "record": ["x"]})")});
  EXPECT_EQ(flat.exitCode, 1);
  EXPECT_EQ(flat.out, "");
  EXPECT_NE(flat.err.find(" points :"), std::string::npos) << flat.err;
}

} // namespace
