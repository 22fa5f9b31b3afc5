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

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "TestSupport.h"

namespace {

// A partition as the blocks read it: the number of terms, then a line per term with its name and
// four breakpoints that do not decrease. Several tests compare a file with this text afterwards to
// prove that the host left an input alone.
const char* const Level = "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n";

/* How the host is started: its folder, where its standard output goes, a limit on the size
 * of the files it writes (SIGXFSZ ignored, so a write past it fails with EFBIG), and its
 * environment additions. */
struct Launch {
  std::string folder;             /* the current folder; the test's when empty */
  std::string out;                /* standard output's file; captured when empty */
  // Takes precedence over `out`, which startChild then does not open. waitHost reads no standard
  // output back in that case, so Finished::out stays empty.
  bool closedPipe = false;        /* standard output a pipe whose reader has gone */
  // Set as soft and hard limit alike, and it counts for the captured standard error too, since
  // that is a regular file. A limit smaller than the expected message would cut the message short.
  long fileSizeLimit = -1;        /* bytes, none when negative */
  std::vector<std::string> environment; /* NAME=VALUE */
  // When false, no --path is added, so a test can see where the host looks by itself or through a
  // --path of its own.
  bool testDeliverables = true;   /* --path to the build's deliverables first */
  bool ownProcessGroup = false;   /* a group of its own, as a terminal's foreground job is */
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

// What is left of a host after waitHost. `signal` stays 0 after a normal exit, which tells a host
// killed by a signal from one that exits with 128 + signal by itself. `out` is empty whenever
// standard output was sent elsewhere.
struct Finished {
  int exitCode = -1; /* 128 + signal when a signal ended it */
  int signal = 0;
  std::string out, err;
};

// A file that is missing or cannot be opened gives an empty string, the same as an empty file.
// Tests that care about the difference ask std::filesystem::exists as well.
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
  // A pipe has a reader as long as any process holds its read end. If the child kept this copy,
  // the host would be its own reader and its writes would fill the pipe and block instead of
  // raising SIGPIPE.
  if (launch.closedPipe) close(pipeEnds[0]);
  // Both files are opened before the chdir below, so a relative path here would still be taken
  // from the test's folder, not from launch.folder.
  int outFile = launch.closedPipe ? pipeEnds[1] : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(outFile, 1);
  dup2(errFile, 2);
  // _exit and not exit: the child is a copy of the test program, and a normal exit would flush the
  // copied stream buffers and run the test program's exit handlers a second time.
  if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) _exit(127);
  // Makes the child leader of a new group whose number is its own process id, so the test can
  // signal host and children together with kill(-pid). It is done before the exec, hence before
  // the host can start anything.
  if (launch.ownProcessGroup) setpgid(0, 0);
  if (launch.fileSizeLimit >= 0) {
    // An ignored signal stays ignored across execv. With the default action the host would be
    // killed at the limit and could not report the failed write.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{rlim_t(launch.fileSizeLimit), rlim_t(launch.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // putenv keeps the pointer and not a copy, so the strings have to live until execv has copied
  // the environment. They do, since `launch` belongs to a caller that this function does not
  // return to.
  for (const std::string& variable : launch.environment) putenv(const_cast<char*>(variable.c_str()));
  // A pending alarm survives execv and so runs on in the host. Its 30 seconds are longer than the
  // twenty or so that waitForBytes may take, so a slow start is reported by the test before the
  // watchdog ends the host.
  alarm(30);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  // Reached only when execv fails, as it does not return otherwise. 127 is the shell's code for a
  // command that cannot be run, and no test here expects it.
  _exit(127);
}

// Starts the host and returns at once, so a test can signal it or run others beside it. Each call
// needs a later waitHost with the same launch and capture folder. Hosts that run at the same time
// need different capture folders, because the files in them have fixed names.
pid_t startHost(const std::vector<std::string>& arguments, const Launch& launch, const TempDir& capture) {
  std::vector<std::string> words = {TRAPEZE_HOST};
  // The build's folder goes before the test's own arguments, so a --path given by a test comes
  // second, and the words that follow can start with either an option or a verb.
  if (launch.testDeliverables) words.insert(words.end(), {"--path", TRAPEZE_DELIVERABLES});
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::string out = launch.out.empty() ? capture.file("out") : launch.out;
  int ends[2] = {-1, -1};
  if (launch.closedPipe && pipe(ends) != 0) return -1;
  pid_t pid = fork();
  // The child does not come back from startChild, so everything below runs in the test program
  // alone.
  if (pid == 0) startChild(words, launch, out, capture.file("err"), ends);
  // The parent gives up its copies of both ends. The child has closed its own read end, so no
  // reader is left once this one is closed.
  if (launch.closedPipe) {
    close(ends[0]); /* the reader goes before the host writes */
    close(ends[1]);
  }
  return pid;
}

// Blocks until the host ends, then reads what it left in the capture folder. A host ended by
// SIGPIPE, signal 13, gives signal 13 and exit code 141; one that returns 2 gives signal 0 and
// exit code 2.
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

// Runs a host from start to end. The capture folder is separate from the test's own, so the files
// `out` and `err` do not turn up when a test lists its folder for leftovers.
Finished runHost(const std::vector<std::string>& arguments, const Launch& launch = {}) {
  TempDir capture;
  return waitHost(startHost(arguments, launch, capture), launch, capture);
}

// A model with one constant block of `width` elements, recorded at each step. std::to_string keeps
// six decimals, so width 3 gives 0.123457, 1.123457, 2.123457. The CSV has a row per step after
// its header, so `steps` sets how long the output gets.
std::string constantModel(long steps, int width = 3) {
  std::string values;
  for (int i = 0; i < width; ++i) values += (i ? ", " : "") + std::to_string(0.1234567 + i);
  return "{\"steps\": " + std::to_string(steps) + R"(, "blocks": [{"name": "x", "constant": [)" + values +
         R"(]}], "record": ["x"]})";
}

// The data file has a relative name, which the host looks up beside the model and not in the
// current folder. A test that uses this model therefore has to write level.txt next to it before
// the run.
const std::string GradexModel = R"({"steps": 2, "blocks": [{"name": "x", "source": [1, 3]},
    {"name": "g", "sfunction": "Gradex", "parameters": ["level.txt"]}], "lines": [["x", "g"]], "record": ["g"]})";

/* Every line of a CSV is whole: it ends with a line break and has the header's fields. */
void expectWholeRows(const std::string& csv, const std::string& label) {
  // ASSERT returns from this helper alone. It keeps back() away from an empty string, while the
  // calling test goes on with its remaining checks.
  ASSERT_FALSE(csv.empty()) << label;
  EXPECT_EQ(csv.back(), '\n') << label;
  auto rows = ParseCsv(csv);
  // Row 0 is the header and sets the number of fields. A row cut off in the middle shows up here
  // with fewer fields, even if a line break follows it.
  for (size_t r = 1; r < rows.size(); ++r) ASSERT_EQ(rows[r].size(), rows[0].size()) << label << " row " << r;
}

// The effective user is asked because file permissions are checked against it and not against the
// real one.
bool isRoot() { return geteuid() == 0; }

// /dev/full opens without trouble and fails at the write with ENOSPC, so this covers errors that
// appear after a successful open. Such errors may not surface until buffered text is flushed, as
// for the short --help text, so the host has to check its last flush as well.
TEST(HostIo, AFailedWriteIsAMessageNamingTheFileAndExit1) {
  TempDir dir;
  std::string model = dir.write("model.json", constantModel(2000));
  // The rows are built in order, and one depends on that: the Viewlane row writes level.txt, and
  // the sizes row after it just names the file.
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
  // The 2000 rows take far more than 4096 bytes, so the limit is hit in the middle of the run. The
  // header was written well before that point, and its first 19 characters are compared to show
  // that a failed run keeps its partial CSV.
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
    // The signal is compared and not the exit code, since a host that noticed the failed write and
    // exited with 141 by itself would give the same exit code but signal 0.
    EXPECT_EQ(result.signal, SIGPIPE) << arguments[0];
    EXPECT_EQ(result.err, "") << "no message for a reader that went away";
  }
}

// The same file is named in several ways: by its path, by a detour through a subfolder, by a
// symbolic link and by a hard link. Resolving paths does not reveal the hard link, because both
// names are equally real; that takes a comparison of the files' identity.
TEST(HostIo, OutputsNeverOverwriteInputs) {
  TempDir dir;
  dir.write("level.txt", Level);
  std::string model = dir.write("model.json", GradexModel);
  std::filesystem::create_symlink(dir.file("level.txt"), dir.file("link.csv"));
  std::filesystem::create_hard_link(dir.file("level.txt"), dir.file("hard.csv"));
  // The link ends in .svg because --plot accepts .png and .svg names. With another ending the run
  // would be refused for the picture's type and the check for inputs would not be tested.
  std::filesystem::create_symlink(dir.file("model.json"), dir.file("model.svg"));
  // One parameter lists two files with two spaces between them. The run further down writes to
  // other.txt, the second name, so the check has to split the list and tolerate repeated blanks.
  std::string chain = dir.write("chain.json", R"({"steps": 1, "blocks": [{"name": "x", "constant": 1},
      {"name": "c", "sfunction": "ChainVal", "parameters": ["level.txt  other.txt", "rules.txt"]}],
      "lines": [["x", "c"]]})");
  dir.write("other.txt", Level);
  dir.write("rules.txt", "2\n");
  // The folder has to exist, because the system resolves sub/../model.json by going through sub.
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
    // Exit code 2 marks a request refused up front, where the failed writes of the first test give
    // 1. Standard output is empty for the same reason: no row is produced before the refusal.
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
  // The two outputs of the last row name one file that does not exist yet, so there is no file
  // identity to compare and the paths themselves have to be resolved. The refusal also has to come
  // before either output is created.
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.svg")));
}

// The same protection for files read by from_csv blocks and through each verb that writes: run,
// eval, surface, explain and export. A verb added with an output of its own needs a row here.
TEST(HostIo, NoVerbWritesOntoAFileABuiltInBlockReads) {
  TempDir dir;
  for (const char* name : {"error.txt", "rate.txt", "rules.txt"}) dir.write(name, slurp(SourcePath("examples/sugeno/") + name));
  const std::string flow = "time,e\n0,1\n1,2\n", rate = "time,r\n0,0.5\n";
  dir.write("flow.csv", flow);
  // The .svg ending lets --plot accept the name, so the refusal can come from the file being an
  // input and not from its ending.
  dir.write("rate.svg", rate); /* a CSV, whatever its name says */
  dir.write("in.csv", "1,0\n");
  std::filesystem::create_symlink(dir.file("flow.csv"), dir.file("link.csv"));
  std::string model = dir.write("model.json", R"({"steps": 2, "blocks": [
      {"name": "f", "from_csv": {"file": "flow.csv", "column": "e"}},
      {"name": "r", "from_csv": {"file": "rate.svg", "column": "r"}},
      {"name": "chain", "sfunction": "ChainVal", "parameters": ["error.txt rate.txt", "rules.txt"]}],
      "lines": [["f", "chain:1"], ["r", "chain:2"]], "record": ["chain"]})");
  const std::string flowInput = "is the data file flow.csv of blocks[0] \"f\"; an output never overwrites an input";
  const std::string rateInput = "is the data file rate.svg of blocks[1] \"r\"";
  struct Row {
    std::vector<std::string> arguments;
    std::string message;
  } rows[] = {
      {{"run", model, "-o", dir.file("flow.csv")}, flowInput},
      {{"run", model, "-o", dir.file("link.csv")}, flowInput},
      {{"run", model, "--plot", dir.file("rate.svg")}, rateInput},
      {{"eval", model, "chain", "-i", dir.file("in.csv"), "-o", dir.file("flow.csv")}, flowInput},
      {{"surface", model, "chain", "-o", dir.file("flow.csv")}, flowInput},
      {{"surface", model, "chain", "-o", dir.file("out.csv"), "--plot", dir.file("rate.svg")}, rateInput},
      {{"explain", model, "chain", "0", "0", "--plot", dir.file("rate.svg")}, rateInput},
      {{"export", model, "chain", "-o", dir.file("flow.csv")}, flowInput},
  };
  for (const Row& row : rows) {
    Finished result = runHost(row.arguments);
    SCOPED_TRACE(row.arguments[0] + " " + row.arguments[row.arguments.size() - 1]);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
  }
  // Compared once after all the rows, so a write by any of the verbs would show here, even if its
  // message and exit code were right.
  EXPECT_EQ(slurp(dir.file("flow.csv")), flow);
  EXPECT_EQ(slurp(dir.file("rate.svg")), rate);
  // Shows that the refusals above came from the output names. If the model were broken, exit code
  // 2 could have had another cause.
  Finished run = runHost({"run", model, "-o", dir.file("out.csv")});
  EXPECT_EQ(run.exitCode, 0) << run.err << "the model itself runs";
}

// Three ways for a model to fail before its first step: an unknown block, a data file that is
// missing, and one that announces three terms but holds one. Opening the output with truncation
// before the blocks are set up would already destroy the old CSV.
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
    // Written anew for each model, so a run that damages the file cannot make the following models
    // fail too.
    std::string kept = dir.write("kept.csv", "step,time,x\n0,0,1\n");
    Finished result = runHost({"run", dir.write("model.json", text), "-o", kept, "--plot", dir.file("kept.png")});
    // Any code but 0 will do, since the subject here is the state of the output files; the exact
    // codes are checked in other tests.
    EXPECT_NE(result.exitCode, 0) << text;
    EXPECT_EQ(slurp(kept), "step,time,x\n0,0,1\n") << text;
    EXPECT_FALSE(std::filesystem::exists(dir.file("kept.png"))) << text;
  }
}

// Opening a FIFO for reading normally blocks until a writer appears, and none does here. A host
// that waited would be ended by the watchdog's SIGALRM, signal 14, and the exit code would be 142
// instead of 2.
TEST(HostIo, ReadsOnlyRegularFilesAndNeverWaitsOnOne) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder"));
  for (const auto& [model, kind] : {std::pair{dir.file("fifo"), "a FIFO"}, {dir.file("folder"), "a folder"},
                                     {std::string("/dev/null"), "a character device"}}) {
    Finished result = runHost({"run", model});
    EXPECT_EQ(result.exitCode, 2) << model;
    EXPECT_EQ(result.err, "trapeze: " + model + ": cannot be read: " + kind + ", not a regular file\n");
  }
  // This one passes for a regular file, yet a read from its start fails because nothing is mapped
  // at address 0. It covers a read error after the check of the file's kind has succeeded.
  Finished memory = runHost({"run", "/proc/self/mem"});
  EXPECT_EQ(memory.exitCode, 2);
  EXPECT_EQ(memory.err, "trapeze: /proc/self/mem: cannot be read: Input/output error\n");
  dir.write("level.txt", Level);
  dir.write("rules.txt", "1\nlow 1\n");
  /* the host's line before the block's message names the file that cannot be read */
  const std::string fifo = "the file \"fifo\" cannot be read: a FIFO, not a regular file";
  // `message` is the block's own text and `files` the host's line before it. In the rows with
  // several files, those named before the unreadable one are good, so that the block gets as far
  // as the one under test.
  struct Row { std::string block, parameters, message, files; } rows[] = {
      {"Gradex", R"(["fifo"])", "The file cannot be opened", fifo},
      {"Gradex", R"(["folder"])", "The file cannot be opened", "the file \"folder\" cannot be read: a folder, not a regular file"},
      {"Gradex", R"(["/dev/zero"])", "The file cannot be opened", "the file \"/dev/zero\" cannot be read: a character device, not a regular file"},
      {"Gradex", R"(["/proc/self/mem"])", "The file cannot be read",
       "the file \"/proc/self/mem\" cannot be read: Input/output error"},
      {"Crispex", R"(["fifo", 0, 1])", "The file cannot be opened", fifo},
      {"GradexDuo", R"(["fifo"])", "The file cannot be opened", fifo},
      {"ChainVal", R"(["fifo", "rules.txt"])", "The file cannot be opened", fifo},
      {"ChainVal", R"(["level.txt", "fifo"])", "The file cannot be opened", fifo},
      {"ChainSet", R"(["level.txt", "fifo", -1, 1, 1, "level.txt", 5, 101])", "The file cannot be opened", fifo},
  };
  for (const Row& row : rows) {
    std::string text = R"({"steps": 1, "blocks": [{"name": "x", "constant": 1}, {"name": "b", "sfunction": ")" +
                       row.block + R"(", "parameters": )" + row.parameters + R"(}], "lines": [["x", "b"]]})";
    std::string model = dir.write("model.json", text);
    Finished result = runHost({"run", model});
    // A model that cannot be read gave 2 above; a block that fails while it is being sized gives
    // 1, even though no step has run yet.
    EXPECT_EQ(result.exitCode, 1) << row.block << " " << row.parameters;
    EXPECT_EQ(result.err, "trapeze: " + model + ": blocks[1] \"b\": " + row.block + " failed in sizing; " + row.files +
                              "\n[" + row.block + "] : " + row.message + "\n")
        << row.parameters;
  }
  TempDir work;
  // A command called directly gives just its own message. The host's line with the file's name
  // belongs to blocks in a model, and the exact comparison would fail if it appeared here.
  Finished lawsmith = runHost({"call", "Lawsmith", "[\"" + dir.file("fifo") + "\", \"" + work.file("r.txt") + "\", \"u(1)\"]"});
  EXPECT_EQ(lawsmith.err, "[Lawsmith] : The file cannot be opened\n");
  Finished viewlane = runHost({"call", "Viewlane", "[\"" + dir.file("folder") + "\"]"});
  EXPECT_EQ(viewlane.err, "[Viewlane] : The file cannot be opened\n");
}

// The files are small but announce much. A Gradex output is one element wider than its number of
// terms: 16777215 terms declare width 16777216. The 600000 of wide.txt declare 600001, which is
// within the cap of 1048576, but recording the port twice adds up to 1200002, so the sum needs a
// check of its own.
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

// The same relative --path is used from two current folders. From the empty one it leads nowhere,
// and Gradex still has to be found without the build's --path; picking up the lib beside the model
// would fail on the text file. From the model's folder that text file is what was asked for, so
// the load must fail.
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
  // The messages are searched for and not compared whole, because usage text may follow them.
  // Among the --fail-allocation rows, 99999999999999999999 is more than 64 bits hold, so a count
  // that overflows is refused like a negative or a missing one.
  struct Row { std::vector<std::string> arguments; std::string message; } rows[] = {
      {{"run", wrongCount}, "trapeze: " + wrongCount + ": blocks[1] \"g\": Gradex takes 1 parameter(s), 2 given\n"},
      {{"sizes", "Crispex", R"(["x"])"}, "trapeze: Crispex takes 3 parameter(s), 1 given\n"},
      {{"--fail-allocation", "Gradex:99999999999999999999", "run", model}, "--fail-allocation takes NAME:N"},
      {{"--fail-allocation", "Gradex:-1", "run", model}, "--fail-allocation takes NAME:N"},
      {{"--fail-allocation", "Gradex", "run", model}, "--fail-allocation takes NAME:N"},
      {{"--path", "", "run", model}, "--path needs a value"},
      {{"run", model, "-o", ""}, "run: -o and --plot take a file name\nusage: trapeze run MODEL.json"},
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
  // The current folder is the test's own, so a host that took the dash for a file name would leave
  // a file called "-" where the check below finds it.
  Finished dash = runHost({"run", model, "-o", "-"}, inFolder(dir.path));
  EXPECT_EQ(dash.exitCode, 0) << dash.err;
  // Two steps give two rows, and the header makes three.
  EXPECT_EQ(ParseCsv(dash.out).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("-")));
  // The points (0,0), (1,1) and (2,2) lie on one line. Without -o the CSV goes to standard output,
  // so text printed by a block would end up among the rows; it is expected on standard error
  // instead.
  dir.write("flat.txt", "1\nA 0 0\nA 1 1\nA 2 2\n"); /* no triangle: the plane prints its first one */
  Finished flat = runHost({"run", dir.write("flat.json", R"({"steps": 1, "blocks": [{"name": "x", "constant": 1},
      {"name": "d", "sfunction": "GradexDuo", "parameters": ["flat.txt"]}], "lines": [["x", "d"], ["x", "d:2"]],
      "record": ["x"]})")});
  EXPECT_EQ(flat.exitCode, 1);
  EXPECT_EQ(flat.out, "");
  EXPECT_NE(flat.err.find(" points :"), std::string::npos) << flat.err;
}

// A folder is listed in no particular order, so the names are sorted to be comparable with another
// listing or a literal list, which has to be sorted too. Subfolders and symbolic links appear
// under their own names.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

/* A partition of `terms` terms named prefix0, prefix1, ..., cores at 0, 1, ... */
std::string countedPartition(const std::string& prefix, int terms) {
  // For prefix "a" and two terms this gives "2", "a0 0 0 0 0" and "a1 1 1 1 1" on three lines. The
  // four equal breakpoints shrink a term to a single point.
  std::string file = std::to_string(terms) + "\n";
  for (int i = 0; i < terms; ++i)
    file += prefix + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + " " +
            std::to_string(i) + " " + std::to_string(i) + "\n";
  return file;
}

// The arguments of one Lawsmith call. `partitions` may hold several files separated by semicolons.
// The strings go into the JSON array unescaped, so they must not contain quotes or backslashes.
std::vector<std::string> lawsmith(const std::string& partitions, const std::string& rules, const std::string& function) {
  return {"call", "Lawsmith", "[\"" + partitions + "\", \"" + rules + "\", \"" + function + "\"]"};
}

TEST(HostIo, LawsmithReplacesTheRuleFileWholeOrLeavesItAsItWas) {
  TempDir dir;
  // Three partitions of 20 terms have 20 * 20 * 20 = 8000 combinations, enough for the rule file
  // to exceed the 8192 bytes allowed in one of the rows. The partition files are written here by
  // the test itself, which has no limit.
  std::string big = dir.write("a.txt", countedPartition("a", 20)) + ";" + dir.write("b.txt", countedPartition("b", 20)) +
                    ";" + dir.file("a.txt");
  std::string two = dir.write("two.txt", "2\nlow 0 0 1 2\nhigh 1 2 3 3\n");
  std::string rules = dir.write("rules.txt", "1\nkept 7\n");
  // A file with a name that a temporary file might plausibly get. It must neither be overwritten
  // nor be removed in a clean-up.
  dir.write("rules.txt.partial", "someone else's\n");
  std::filesystem::create_directory(dir.file("folder"));
  // Taken after all the setup, so anything a command leaves behind shows up as an additional name.
  const std::vector<std::string> entries = entriesOf(dir.path);
  struct Row {
    std::vector<std::string> arguments;
    Launch launch;
    std::string message;
  } rows[] = {
      {lawsmith(two, rules, "nosuchfunction(u)"), {},
       "trapeze: ComputeFunction: \"nosuchfunction(u)\": column 1: `nosuchfunction` is not a function, constant or "
       "variable of the subset\n[Lawsmith] : ComputeFunction failed for u=[0.500000]\n"},
      {lawsmith(big, rules, "u(1)"), withFileSizeLimit(8192), "[Lawsmith] : The file cannot be written\n"},
      {lawsmith(two, dir.file("folder"), "u(1)"), {}, "[Lawsmith] : The file cannot be opened\n"},
      {lawsmith(two, dir.file("none/rules.txt"), "u(1)"), {}, "[Lawsmith] : The file cannot be opened\n"},
      {lawsmith(two, "/dev/null", "u(1)"), {}, "[Lawsmith] : The file cannot be opened\n"},
  };
  for (const Row& row : rows) {
    Finished result = runHost(row.arguments, row.launch);
    SCOPED_TRACE(row.message);
    EXPECT_EQ(result.exitCode, 1);
    // Other lines may come before the message, so just the end is compared. The sizes are
    // unsigned; without this check a shorter text would make the subtraction wrap around and
    // substr throw.
    ASSERT_GE(result.err.size(), row.message.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - row.message.size()), row.message) << "the command's message last";
    EXPECT_EQ(slurp(rules), "1\nkept 7\n");
    EXPECT_EQ(entriesOf(dir.path), entries) << "no temporary file is left";
  }
  EXPECT_EQ(slurp(dir.file("rules.txt.partial")), "someone else's\n");
  // A file that replaces another one gets the mode of its own creation unless the old mode is
  // carried over. 0640 differs from the usual default of 0644, so losing it would be noticed.
  std::filesystem::permissions(rules, std::filesystem::perms(0640));
  Finished written = runHost(lawsmith(two, rules, "u(1)"));
  EXPECT_EQ(written.exitCode, 0) << written.err;
  // The function gets the midpoint of a term's two middle breakpoints. For low, 0 0 1 2, that is
  // (0 + 1) / 2 = 0.5; for high, 1 2 3 3, it is (2 + 3) / 2 = 2.5. u(1) returns them unchanged.
  EXPECT_EQ(slurp(rules), "1\nlow 0.500000\nhigh 2.500000\n");
  EXPECT_EQ(std::filesystem::status(rules).permissions(), std::filesystem::perms(0640)) << "the target keeps its mode";
  EXPECT_EQ(entriesOf(dir.path), entries);
  EXPECT_EQ(slurp(dir.file("rules.txt.partial")), "someone else's\n") << "a file of that name is not the command's";
}

TEST(HostIo, LawsmithRefusesARuleFileItCannotWrite) {
  if (isRoot()) GTEST_SKIP() << "root writes any file";
  TempDir dir;
  std::string rules = dir.write("rules.txt", "1\nkept 7\n");
  // Putting a new file in place of an old one needs write permission on the folder, not on the
  // file. The folder is writable here, so the command has to check the target's own permission to
  // refuse.
  std::filesystem::permissions(rules, std::filesystem::perms(0444));
  Finished result = runHost(lawsmith(dir.write("two.txt", "2\nlow 0 0 1 2\nhigh 1 2 3 3\n"), rules, "u(1)"));
  EXPECT_EQ(result.err, "[Lawsmith] : The file cannot be opened\n");
  EXPECT_EQ(slurp(rules), "1\nkept 7\n");
}

// Three links: one to a file, one to another link, and one to a file that does not exist yet. The
// targets are relative and so count from the folder that holds the link, not from the current one.
TEST(HostIo, LawsmithWritesThroughLinksBesideTheFileTheyName) {
  TempDir dir;
  std::string two = dir.write("two.txt", "2\nlow 0 0 1 2\nhigh 1 2 3 3\n");
  std::filesystem::create_directory(dir.file("real"));
  dir.write("real/rules.txt", "1\nkept 7\n");
  std::filesystem::create_symlink("real/rules.txt", dir.file("link.txt"));
  std::filesystem::create_symlink("link.txt", dir.file("chain.txt"));
  std::filesystem::create_symlink("real/new.txt", dir.file("dangling.txt"));
  for (const char* link : {"link.txt", "chain.txt", "dangling.txt"}) {
    Finished result = runHost(lawsmith(two, dir.file(link), "u(1)"));
    EXPECT_EQ(result.exitCode, 0) << link << result.err;
    // Renaming a finished file onto the link's own name would replace the link by a regular file
    // and leave the file it points to with its old content.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link))) << link << " stays a link";
  }
  EXPECT_EQ(slurp(dir.file("real/rules.txt")), "1\nlow 0.500000\nhigh 2.500000\n");
  EXPECT_EQ(slurp(dir.file("real/new.txt")), "1\nlow 0.500000\nhigh 2.500000\n");
  // Shows that new.txt was created where the dangling link points, and that no temporary file was
  // left beside the targets.
  EXPECT_EQ(entriesOf(dir.file("real")), (std::vector<std::string>{"new.txt", "rules.txt"}));
  // A link to itself does not lead to any file. Following links step by step without a bound would
  // not end here, so the command has to give up and report it.
  std::filesystem::create_symlink("loop.txt", dir.file("loop.txt"));
  EXPECT_EQ(runHost(lawsmith(two, dir.file("loop.txt"), "u(1)")).err, "[Lawsmith] : The file cannot be opened\n");
}

TEST(HostIo, TwoLawsmithCallsOnOneTargetLeaveOneWholeResult) {
  TempDir dir;
  std::string names = dir.write("a.txt", countedPartition("a", 20)) + ";" + dir.write("b.txt", countedPartition("b", 20)) +
                      ";" + dir.file("a.txt");
  std::string expected[2];
  // The second function adds 1000 so that the two rule files differ clearly, and a file mixed from
  // both could not be taken for either one.
  const char* functions[2] = {"u(1)", "u(2)+1000"};
  // Each call first runs without a rival, which gives the two whole results that the contested
  // file is compared with.
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(runHost(lawsmith(names, dir.file("alone.txt"), functions[k])).exitCode, 0);
    expected[k] = slurp(dir.file("alone.txt"));
  }
  // Whether the two hosts really overlap depends on the scheduler, so the race is run three times.
  // Either one may finish last, and both results are accepted.
  for (int round = 0; round < 3; ++round) {
    TempDir first, second;
    pid_t a = startHost(lawsmith(names, dir.file("rules.txt"), functions[0]), {}, first);
    pid_t b = startHost(lawsmith(names, dir.file("rules.txt"), functions[1]), {}, second);
    EXPECT_EQ(waitHost(a, {}, first).exitCode, 0);
    EXPECT_EQ(waitHost(b, {}, second).exitCode, 0);
    std::string result = slurp(dir.file("rules.txt"));
    EXPECT_TRUE(result == expected[0] || result == expected[1]) << "round " << round << ": a mixture";
  }
  EXPECT_EQ(entriesOf(dir.path), (std::vector<std::string>{"a.txt", "alone.txt", "b.txt", "rules.txt"}));
}

// Sends the host's temporary files to a folder of the test's own, where leftovers can be seen
// without confusion with files of other programs.
Launch withTemporaryFolder(const std::string& folder) {
  Launch launch;
  launch.environment = {"TMPDIR=" + folder};
  return launch;
}

// A row has more than 1000 fields, so it takes at least 2000 bytes and is likely to be spread over
// several writes. That gives a stop signal a real chance to arrive with a row half written. Like
// GradexModel, it needs level.txt beside the model.
std::string wideModel(long steps) {
  std::string values;
  for (int i = 0; i < 1000; ++i) values += (i ? ", " : "") + std::to_string(0.123456789 + i);
  return "{\"steps\": " + std::to_string(steps) + R"(, "blocks": [{"name": "x", "constant": [)" + values +
         R"(]}, {"name": "s", "constant": 1}, {"name": "g", "sfunction": "Gradex", "parameters": ["level.txt"]}],
         "lines": [["s", "g"]], "record": ["x", "g"]})";
}

/* Waits until `path` holds at least `bytes`; false after about twenty seconds. */
bool waitForBytes(const std::string& path, uintmax_t bytes) {
  for (int tries = 0; tries < 2000; ++tries) {
    std::error_code missing;
    // On an error file_size returns the largest uintmax_t, which is at least `bytes` whatever that
    // is. Without the check of `missing`, a file that does not exist yet would count as full.
    if (std::filesystem::file_size(path, missing) >= bytes && !missing) return true;
    usleep(10000);
  }
  return false;
}

// The three signals have to end the run in the same orderly way. With ten million steps of wide
// rows the run cannot be over before the signal arrives, so what is seen is the stop and not a
// normal end.
TEST(HostIo, AStopSignalEndsTheRunAtARowBoundaryAndRemovesItsTemporaryFiles) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    dir.write("level.txt", Level);
    std::filesystem::create_directory(dir.file("tmp"));
    std::string model = dir.write("model.json", wideModel(10000000));
    TempDir capture;
    Launch launch = withTemporaryFolder(dir.file("tmp"));
    pid_t pid = startHost({"run", model, "-o", dir.file("out.csv"), "--plot", dir.file("out.png")}, launch, capture);
    // Signalling before the host has set itself up would test the default action of the signal.
    // Rows in the file prove that the run has begun.
    ASSERT_TRUE(waitForBytes(dir.file("out.csv"), 200000)) << "the run writes rows";
    kill(pid, signal);
    Finished result = waitHost(pid, launch, capture);
    SCOPED_TRACE(strsignal(signal));
    // The host has to clean up and then still die of the signal, as a shell or a script that
    // started it can tell this from an ordinary exit.
    EXPECT_EQ(result.signal, signal) << "ends with the signal's own status";
    std::string name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    EXPECT_EQ(result.err, "trapeze: " + model + ": stopped by " + name + "\n")
        << "one line, and every block terminated (nothing left behind)";
    expectWholeRows(slurp(dir.file("out.csv")), name);
    EXPECT_TRUE(entriesOf(dir.file("tmp")).empty()) << "the plot's rows are removed";
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
  }
}

TEST(HostIo, ThePlotStreamsItsRowsToTheTemporaryFolder) {
  TempDir dir;
  dir.write("level.txt", Level);
  std::filesystem::create_directory(dir.file("tmp"));
  std::string model = dir.write("model.json", GradexModel);
  Finished drawn = runHost({"run", model, "-o", dir.file("out.csv"), "--plot", dir.file("out.svg")},
                           withTemporaryFolder(dir.file("tmp")));
  EXPECT_EQ(drawn.exitCode, 0) << drawn.err;
  // The label joins the block's name with the name of a term from level.txt, so finding it shows
  // that the picture was drawn from the recorded block.
  EXPECT_NE(slurp(dir.file("out.svg")).find("g[low]"), std::string::npos);
  EXPECT_TRUE(entriesOf(dir.file("tmp")).empty());
  EXPECT_EQ(entriesOf(dir.path), (std::vector<std::string>{"level.txt", "model.json", "out.csv", "out.svg", "tmp"}));
  // A TMPDIR that does not exist. Without -o the CSV would go to standard output, so the empty
  // output shows that the folder is checked before the first row.
  Finished nowhere = runHost({"run", model, "--plot", dir.file("out.svg")}, withTemporaryFolder(dir.file("none")));
  EXPECT_EQ(nowhere.exitCode, 2);
  EXPECT_NE(nowhere.err.find("no temporary folder for the plot"), std::string::npos) << nowhere.err;
  EXPECT_EQ(nowhere.out, "") << "refused before the run";
}


const std::string Heater = SourcePath("tests/fis/controllers/heater.fis");
// In sorted order, because the list is compared directly with what entriesOf returns. A further
// file has to be inserted at its alphabetical place.
const std::vector<std::string> HeaterFiles = {"fan.defuzz.txt",        "fan.rules.txt",   "heater.json",
                                              "humidity.partition.txt", "power.defuzz.txt", "power.rules.txt",
                                              "temperature.partition.txt"};

/* A folder that holds an older import of the heater: each of its files says "old NAME". */
void writeOldImport(const TempDir& dir, const std::string& folder) {
  std::filesystem::create_directory(dir.file(folder));
  for (const std::string& name : HeaterFiles) dir.write(folder + "/" + name, "old " + name + "\n");
}

TEST(HostIo, ImportWritesEveryFileOrLeavesTheFolderAsItWas) {
  TempDir outside;
  std::string elsewhere = outside.write("elsewhere.txt", "not ours\n");
  // Each row spoils an old import in its own way and expects the command to change nothing.
  // `message` follows the folder's path, and a % in it stands for the input's path, which is not
  // known until the row gets its folder.
  struct Row {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything. The folder
    // and the outside file are handed in as parameters for that reason.
    void (*prepare)(const TempDir& dir, const std::string& elsewhere);
    std::string input; /* in the folder; heater.fis when empty */
    Launch launch;
    int exitCode;
    std::string message; /* after the folder's path */
  } rows[] = {
      /* the model, written last, is the one file past the limit (the messages stay below it) */
      {"full disk", [](const TempDir&, const std::string&) {}, "", withFileSizeLimit(600), 1,
       "/heater.json: cannot write: File too large; nothing written\n"},
      {"a folder in the way", [](const TempDir& dir, const std::string&) {
         std::filesystem::remove(dir.file("out/power.rules.txt"));
         std::filesystem::create_directory(dir.file("out/power.rules.txt"));
       }, "", {}, 2, "/power.rules.txt: is a folder; nothing written\n"},
      {"a link out of the folder", [](const TempDir& dir, const std::string& elsewhere) {
         std::filesystem::remove(dir.file("out/humidity.partition.txt"));
         std::filesystem::create_symlink(elsewhere, dir.file("out/humidity.partition.txt"));
       }, "", {}, 2, "/humidity.partition.txt: is a symbolic link; an output is never written through a link; nothing written\n"},
      {"the input named like the model", [](const TempDir& dir, const std::string&) {
         std::filesystem::copy_file(Heater, dir.file("out/heater.json"), std::filesystem::copy_options::overwrite_existing);
       }, "heater.json", {}, 2, "/heater.json: is the input %; an output never overwrites an input; nothing written\n"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    writeOldImport(dir, "out");
    row.prepare(dir, elsewhere);
    // Taken after prepare, so the comparison is with the folder as the host found it, including
    // the link or folder put in its way.
    const auto before = FolderContents(dir.path);
    std::string input = row.input.empty() ? Heater : dir.file("out/" + row.input);
    Finished result = runHost({"import", input, "-o", dir.file("out")}, row.launch);
    SCOPED_TRACE(row.what);
    EXPECT_EQ(result.exitCode, row.exitCode);
    std::string message = row.message;
    if (message.find('%') != std::string::npos) message.replace(message.find('%'), 1, input);
    ASSERT_GE(result.err.size(), message.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - message.size()), message);
    EXPECT_NE(result.err.find("trapeze: import: " + dir.file("out")), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(FolderContents(dir.path), before) << "every old file kept, no temporary file left";
    // The file behind the link lies outside the compared folder, so it needs a check of its own.
    EXPECT_EQ(slurp(elsewhere), "not ours\n");
  }
  TempDir dir;
  writeOldImport(dir, "out");
  Finished replaced = runHost({"import", Heater, "-o", dir.file("out")});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(entriesOf(dir.file("out")), HeaterFiles) << "every file replaced, no temporary file left";
  // The old file began with "old ", so these four characters show that the content is new and not
  // just the name still there.
  EXPECT_EQ(slurp(dir.file("out/power.rules.txt")).substr(0, 4), "2 3\n");
  dir.write("plain", "a file\n");
  Finished notFolder = runHost({"import", Heater, "-o", dir.file("plain")});
  EXPECT_EQ(notFolder.exitCode, 2);
  EXPECT_NE(notFolder.err.find("\ntrapeze: import: " + dir.file("plain") + ": is not a folder; nothing written\n"),
            std::string::npos)
      << notFolder.err;
}

TEST(HostIo, ImportReadsOnlyARegularFileWithinItsCap) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo.fis").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.fis"));
  // 16 << 20 is 16777216, the cap itself, so the file is one byte too large. resize_file extends
  // it without writing data, which on common file systems takes hardly any disk space.
  std::filesystem::resize_file(dir.write("huge.fis", ""), (16 << 20) + 1);
  struct Row {
    std::string input, why;
  } rows[] = {
      {dir.file("fifo.fis"), "cannot be read: a FIFO, not a regular file"},
      {dir.file("folder.fis"), "cannot be read: a folder, not a regular file"},
      {"/dev/zero", "cannot be read: a character device, not a regular file"},
      {dir.file("huge.fis"), "cannot be read: larger than 16777216 bytes"},
  };
  for (const Row& row : rows) {
    Finished result = runHost({"import", row.input, "-o", dir.file("out")});
    EXPECT_EQ(result.exitCode, 2) << row.input;
    EXPECT_EQ(result.err, "trapeze: import: " + row.input + ": " + row.why + "\n");
    // The input is refused before the output folder is created. The folder does not exist at the
    // start and is shared by the rows, so one that created it would make the later ones fail too.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  }
}

TEST(HostIo, ExportAndExportCKeepTheOldFilesOnAnyFailure) {
  TempDir dir, outside;
  ASSERT_EQ(runHost({"import", Heater, "-o", dir.file("heater")}).exitCode, 0);
  std::string model = dir.file("heater/heater.json"), elsewhere = outside.write("elsewhere.txt", "not ours\n");
  std::filesystem::create_directory(dir.file("out"));
  std::filesystem::create_directory(dir.file("out/folder.fis"));
  std::filesystem::create_symlink(elsewhere, dir.file("out/link.fis"));
  dir.write("out/old.fis", "old\n");
  dir.write("out/ctl.h", "old header\n");
  dir.write("out/ctl.c", "old source\n");
  // The old files, the folder and the link are all in place by now, and the rows share them. Since
  // no row may change anything, one snapshot serves for all.
  const auto before = FolderContents(dir.file("out"));
  std::string out = dir.file("out");
  // The limit of 100 bytes also holds for the captured message, whose fixed text takes 48 of them.
  // The path of old.fis therefore has to fit into the other 52, which matters if the temporary
  // folders ever get longer names. The export-c row produces two files, and a failure in either
  // must leave both old ones.
  struct Row {
    std::vector<std::string> arguments;
    Launch launch;
    int exitCode;
    std::string message;
  } rows[] = {
      {{"export", model, "power", "-o", out + "/old.fis"}, withFileSizeLimit(100), 1,
       "trapeze: export: " + out + "/old.fis: cannot write: File too large\n"},
      {{"export", model, "power", "-o", out + "/folder.fis"}, {}, 2, "trapeze: export: " + out + "/folder.fis: is a folder\n"},
      {{"export", model, "power", "-o", out + "/link.fis"}, {}, 2,
       "trapeze: export: " + out + "/link.fis: is a symbolic link; an output is never written through a link\n"},
      {{"export-c", model, "power", "--name", "ctl", "-o", out}, withFileSizeLimit(1000), 1, "cannot write: File too large\n"},
  };
  for (const Row& row : rows) {
    Finished result = runHost(row.arguments, row.launch);
    SCOPED_TRACE(row.arguments[0] + " " + row.arguments.back());
    EXPECT_EQ(result.exitCode, row.exitCode);
    ASSERT_GE(result.err.size(), row.message.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - row.message.size()), row.message);
    EXPECT_EQ(FolderContents(out), before) << "both old files kept, no temporary file left";
    EXPECT_EQ(slurp(elsewhere), "not ours\n");
  }
}

// One run into a folder of its own gives the reference. The shared folder does not exist yet, so
// the twenty hosts also compete to create it. Their arguments are equal, so the result has to
// match the reference whichever host finishes last.
TEST(HostIo, TwentyExportCAtOnceIntoOneFolderAllSucceed) {
  TempDir dir;
  ASSERT_EQ(runHost({"import", Heater, "-o", dir.file("heater")}).exitCode, 0);
  std::vector<std::string> arguments = {"export-c", dir.file("heater/heater.json"), "power", "--name", "ctl", "-o"};
  arguments.push_back(dir.file("alone"));
  ASSERT_EQ(runHost(arguments).exitCode, 0);
  arguments.back() = dir.file("shared");
  // Holds a capture folder for each host until that host has been waited for. All are started
  // before the first wait, otherwise they would run one after another and nothing would compete.
  std::vector<std::pair<pid_t, std::unique_ptr<TempDir>>> hosts;
  for (int k = 0; k < 20; ++k) {
    auto capture = std::make_unique<TempDir>();
    pid_t pid = startHost(arguments, {}, *capture);
    hosts.emplace_back(pid, std::move(capture));
  }
  for (auto& [pid, capture] : hosts) {
    Finished result = waitHost(pid, {}, *capture);
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
  EXPECT_EQ(FolderContents(dir.file("shared")), FolderContents(dir.file("alone"))) << "whole files, nothing left beside them";
}

/* A gnuplot that never ends, first on PATH: it notes its process id in `pidFile`. */
Launch withEndlessGnuplot(const TempDir& dir, const std::string& pidFile) {
  // create_directory accepts a folder that is already there, so a test can call this repeatedly
  // with the same `dir`, as the loop over the verbs does.
  std::filesystem::create_directory(dir.file("bin"));
  // $$ is the shell's process id, and exec puts sleep into that same process, so the noted id
  // stays valid for what is running. The 60 seconds outlast the host's 30-second watchdog, so this
  // gnuplot does not end by itself in time to hide a host that forgot to stop it.
  std::string fake = dir.write("bin/gnuplot", "#!/bin/sh\necho $$ > " + pidFile + "\nexec sleep 60\n");
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  std::filesystem::create_directory(dir.file("tmp"));
  Launch launch;
  // The old PATH is kept behind the new folder, because the script still has to find sleep there.
  launch.environment = {"PATH=" + dir.file("bin") + ":" + std::getenv("PATH"), "TMPDIR=" + dir.file("tmp")};
  return launch;
}

TEST(HostIo, AStopSignalWhileGnuplotDrawsStopsItAndRemovesTheTemporaryFolder) {
  TempDir dir;
  for (const char* name : {"error.txt", "rate.txt", "rules.txt"}) dir.write(name, slurp(SourcePath("examples/sugeno/") + name));
  std::string model = dir.write("model.json", R"({"steps": 3, "blocks": [{"name": "e", "constant": 1},
      {"name": "r", "constant": 0}, {"name": "chain", "sfunction": "ChainVal", "parameters": ["error.txt rate.txt", "rules.txt"]}],
      "lines": [["e", "chain:1"], ["r", "chain:2"]], "record": ["chain"]})");
  struct Row {
    std::vector<std::string> arguments;
    int signal;
    std::string message;
  } rows[] = {
      {{"plot", dir.file("error.txt"), "-o", dir.file("out.png")}, SIGINT, "trapeze: plot: stopped by SIGINT\n"},
      {{"surface", model, "chain", "-o", dir.file("out.csv"), "--plot", dir.file("out.png")}, SIGTERM,
       "trapeze: surface: stopped by SIGTERM\n"},
      {{"explain", model, "chain", "1", "0", "--plot", dir.file("out.png")}, SIGHUP, "trapeze: explain: stopped by SIGHUP\n"},
      {{"run", model, "-o", dir.file("out.csv"), "--plot", dir.file("out.png")}, SIGTERM,
       "trapeze: " + model + ": stopped by SIGTERM\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments[0]);
    std::string pidFile = dir.file("gnuplot.pid");
    // The id of the previous row would otherwise satisfy the wait below at once, and the signal
    // could come before the new gnuplot is running.
    std::filesystem::remove(pidFile);
    Launch launch = withEndlessGnuplot(dir, pidFile);
    TempDir capture;
    pid_t host = startHost(row.arguments, launch, capture);
    // Two bytes are at least one digit and the line break that echo adds after the number, so the
    // id is complete when it is read. stoi stops at the line break.
    ASSERT_TRUE(waitForBytes(pidFile, 2)) << "gnuplot is started";
    pid_t gnuplot = std::stoi(slurp(pidFile));
    // Goes to the host alone. gnuplot does not receive it, so it ends early only if the host stops
    // it.
    kill(host, row.signal);
    Finished result = waitHost(host, launch, capture);
    EXPECT_EQ(result.signal, row.signal) << "ends with the signal's own status";
    EXPECT_EQ(result.err, row.message);
    // Signal 0 delivers nothing and just asks whether the process exists. A process that has ended
    // but has not been waited for still counts, so the host should also collect its gnuplot before
    // it ends itself.
    EXPECT_NE(kill(gnuplot, 0), 0) << "gnuplot is stopped";
    // Removes the sleeping process when the expectation above has failed, so that it does not
    // outlive the test.
    if (kill(gnuplot, 0) == 0) kill(gnuplot, SIGKILL);
    EXPECT_TRUE(entriesOf(dir.file("tmp")).empty()) << "the temporary folder is removed";
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
  }
}

TEST(HostIo, CtrlCAtATerminalStopsTheDrawingWithTheSignalsOwnMessage) {
  TempDir dir;
  dir.write("level.txt", Level);
  std::string pidFile = dir.file("gnuplot.pid");
  Launch launch = withEndlessGnuplot(dir, pidFile);
  launch.ownProcessGroup = true; /* SIGINT goes to trapeze and gnuplot alike */
  TempDir capture;
  pid_t host = startHost({"plot", dir.file("level.txt"), "-o", dir.file("out.png")}, launch, capture);
  ASSERT_TRUE(waitForBytes(pidFile, 2)) << "gnuplot is started";
  // A negative number addresses the whole process group, which carries the host's process id
  // because of ownProcessGroup. gnuplot dies of the same SIGINT, so the host may notice a failed
  // drawing first and still has to report the stop as the cause.
  kill(-host, SIGINT);
  Finished result = waitHost(host, launch, capture);
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(result.err, "trapeze: plot: stopped by SIGINT\n") << "not that gnuplot could not draw";
  EXPECT_TRUE(entriesOf(dir.file("tmp")).empty());
}

} // namespace
