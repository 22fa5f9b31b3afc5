// trapeze eval: columns taken by the inputs' names (or in port order when asked), rows where
// no rule fires, and the table streamed: an endless input answered (its flat memory is shown
// by the benchmarks), a paused pipe answered as it gives, a reader that goes away and stop
// signals ending the evaluation on a whole row. Child processes under a watchdog, so that a
// hang fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "ViewsFixture.h"

namespace {

// Runs the eval command over tables and compares its rows with what a run of the same controller
// prints at the same points, so no output value is written by hand. The first tests feed whole
// files and compare output, messages and exit codes. The later ones join a writer process and an
// eval process by pipes, with the test reading the far end, and look at how eval ends. There each
// process must hold only the pipe ends it uses, since a stray copy would hide a closed pipe from
// the others.
const char* const Gapped = R"(["x.txt y.txt", "gapped.txt"])";

/* The gapped Sugeno controller "c" over sources x and y. */
std::string gappedModel(const TempDir& dir) {
  // The controller's files have to stand beside the model, whose parameters name them by relative
  // path.
  WriteGappedController(dir);
  return dir.write("model.json", PointsModel("ChainVal", Gapped, {"x", "y"}, {{"1", "5"}}));
}

TEST(Eval, TakesTheColumnsByTheInputsNames) {
  TempDir dir;
  std::string model = gappedModel(dir);
  std::vector<std::string> expected = RunAtPoints(dir, "ChainVal", Gapped, {"x", "y"}, {{"1", "5"}, {"4.5", "0.25"}});
  // Each case must give this same text: columns in port order under the inputs' names, then the
  // output. Swapped columns are put back, the note column is dropped, the 9s under c are replaced
  // by computed values, and "4.5e0,+0.25" comes out as 4.5,0.25. Without a header in the input,
  // the output still has one.
  std::string rows = "x,y,c\n1,5," + expected[0] + "\n4.5,0.25," + expected[1] + "\n";
  struct Row {
    std::vector<std::string> options;
    std::string table;
  };
  const Row cases[] = {
      {{}, "x,y\n1,5\n4.5,0.25\n"},
      {{}, "y,x\n5,1\n0.25,4.5\n"},
      {{}, "\"y\",note,x\r\n5,\"a, b\",1\r\n0.25,,4.5\r\n"},
      /* a run's own CSV fed back: its step, time and output columns ignored */
      {{}, "step,time,x,y,c\n0,0,1,5,9\n1,1,4.5,0.25,9\n"},
      {{"--no-header"}, "1,5\n4.5,0.25\n"},
      {{"--no-header"}, " 1 , 5\n\n4.5e0,+0.25\n"},
      {{"--threads", "1"}, "x,y\n1,5\n4.5,0.25\n"},
      {{"--threads=3"}, "x,y\n1,5\n4.5,0.25\n"},
  };
  for (const Row& row : cases) {
    std::vector<std::string> words = {"eval", model, "c", "-i", dir.write("in.csv", row.table)};
    words.insert(words.end(), row.options.begin(), row.options.end());
    HostResult result = RunHost(words);
    EXPECT_EQ(result.exitCode, 0) << row.table << result.err;
    EXPECT_EQ(result.out, rows) << row.table;
  }
}

TEST(Eval, RefusesATableItWouldReadWrongly) {
  TempDir dir;
  std::string model = gappedModel(dir);
  // The messages start with the path of the table, so this must be the same path as dir.write
  // returns in the loop.
  std::string in = dir.file("in.csv");
  struct Row {
    std::vector<std::string> options;
    std::string table;
    std::string message;
  };
  // The length 12 is needed because the text holds a zero byte, at which a plain C string would
  // end: 4 bytes of header line, 5 for 1, the zero and xyz, then 3 for the comma, 5 and line
  // break. The last two cases add a second -i, and the later one is taken. /dev/zero has to be
  // refused before it is read, as it has no end.
  const Row cases[] = {
      {{}, "temp,y\n1,5\n", in + ": the header has no column \"x\", input 1 of c"},
      {{}, "x,x,y\n1,1,5\n", in + ": the header names column \"x\" twice"},
      {{}, "1,5\n4.5,0.25\n", in + ": the header is numbers, where the inputs' names are expected; --no-header takes "
                              "the columns in port order"},
      {{}, std::string("x,y\n1\0xyz,5\n", 12), in + ": line 2: \"1\\x00xyz\" in column \"x\" is not a number"},
      {{}, "x,y\n1,5 mm\n", in + ": line 2: \"5 mm\" in column \"y\" is not a number"},
      {{"--no-header"}, "1,5,7\n", in + ": line 1: 3 fields where the table has 2"},
      {{"-i", dir.path}, "", dir.path + ": cannot be read: a folder, not a table"},
      {{"-i", "/dev/zero"}, "", "/dev/zero: cannot be read: not a regular file"},
  };
  for (const Row& row : cases) {
    std::vector<std::string> words = {"eval", model, "c", "-i", dir.write("in.csv", row.table)};
    words.insert(words.end(), row.options.begin(), row.options.end());
    HostResult result = RunHost(words);
    EXPECT_EQ(result.exitCode, 2) << row.message;
    EXPECT_EQ(result.err, "trapeze: eval: " + row.message + "\n");
  }
  const std::pair<std::vector<std::string>, std::string> usages[] = {
      {{"--no-result", "zero"}, "trapeze: eval: --no-result takes nan or error, not zero"},
      {{"--threads", "0"}, "trapeze: eval: --threads takes a whole number from 1 to 1024, not 0"},
      {{"--threads", "2.5"}, "trapeze: eval: --threads takes a whole number from 1 to 1024, not 2.5"},
  };
  for (const auto& [options, message] : usages) {
    std::vector<std::string> words = {"eval", model, "c", "-i", in};
    words.insert(words.end(), options.begin(), options.end());
    HostResult result = RunHost(words);
    EXPECT_EQ(result.exitCode, 2) << message;
    // Only the first line is compared, which leaves the rest of the error text free to change.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), message);
  }
}

TEST(Eval, ARowWhereNoRuleFiresStopsItOrIsLeftEmpty) {
  TempDir dir;
  std::string model = gappedModel(dir);
  std::vector<std::string> expected = RunAtPoints(dir, "ChainVal", Gapped, {"x", "y"}, {{"1", "5"}, {"4", "5"}});
  std::string in = dir.write("in.csv", "x,y\n1,5\n2.5,5\n\n4,5\n");
  struct Row {
    std::vector<std::string> options;
    int exitCode;
    std::string out, err;
  };
  // Stopping is the default, and the row answered before the failure stays in the output. With nan
  // the failed row keeps its inputs and an empty last field, the rows after it are computed, and
  // the block's own message is not printed.
  const Row cases[] = {
      {{}, 1, "x,y,c\n1,5," + expected[0] + "\n",
       "[ChainVal] : The output cannot be computed - No rule is active.\ntrapeze: eval: c failed on row 2 (line 3 of the input table)\n"},
      {{"--no-result", "error"}, 1, "x,y,c\n1,5," + expected[0] + "\n",
       "[ChainVal] : The output cannot be computed - No rule is active.\ntrapeze: eval: c failed on row 2 (line 3 of the input table)\n"},
      {{"--no-result=nan"}, 0, "x,y,c\n1,5," + expected[0] + "\n2.5,5,\n4,5," + expected[1] + "\n", ""},
  };
  for (const Row& row : cases) {
    std::vector<std::string> words = {"eval", model, "c", "-i", in};
    words.insert(words.end(), row.options.begin(), row.options.end());
    HostResult result = RunHost(words);
    EXPECT_EQ(result.exitCode, row.exitCode) << row.err;
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
  }
}

// ---- the table streamed, in child processes

/* A child: `in` its standard input and `out` its standard output (closed in the parent by
 * the caller), standard error to `err`, under a watchdog. */
pid_t startEval(const std::vector<std::string>& arguments, int in, int out, const std::string& err) {
  pid_t pid = fork();
  // The parent leaves here with the child's process id; everything below runs in the child.
  if (pid != 0) return pid;
  int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(in, 0);
  dup2(out, 1);
  dup2(errors, 2);
  // Runs after the three dup2 calls, which have already made the copies that are needed. Without
  // it eval would inherit both ends of both pipes: holding a read end of its own output it would
  // get no SIGPIPE, and holding a write end of its input it would see no end of file.
  for (int descriptor = 3; descriptor < 256; ++descriptor) close(descriptor);
  // An ignored signal stays ignored across exec, so the default is set here in case the test
  // runner ignores SIGPIPE.
  signal(SIGPIPE, SIG_DFL);
  // A pending alarm outlives exec. A hung eval dies of SIGALRM after 60 seconds, and the tests
  // then see the wrong signal instead of waiting for ever.
  alarm(60);
  std::vector<std::string> words = {TRAPEZE_HOST, "eval"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must be complete before this loop and stay
  // alive until execv. The null pointer after it ends the list, as execv demands.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  // Reached only if execv fails. _exit leaves without running the exit handlers or flushing the
  // buffers copied from the test process.
  _exit(127);
}

/* A child writing `header`, then `row` again and again (as `yes` does), or only `count` times
 * and then holding its pipe open until it is killed. */
pid_t startWriter(int out, const std::string& header, const std::string& row, long count) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  // Keeps out and the three standard descriptors only. A kept read end of this pipe would stop the
  // writer from noticing that eval is gone.
  for (int descriptor = 3; descriptor < 256; ++descriptor)
    if (descriptor != out) close(descriptor);
  signal(SIGPIPE, SIG_DFL);
  alarm(60);
  std::string block;
  // The endless writer sends 1000 rows per call to keep the pipe full; a counted writer sends
  // single rows, so that count is exact.
  for (int k = 0; k < 1000; ++k) block += row;
  if (write(out, header.data(), header.size()) < 0) _exit(1);
  for (long k = 0; count < 0 || k < count; ++k)
    if (write(out, count < 0 ? block.data() : row.data(), count < 0 ? block.size() : row.size()) < 0) _exit(1);
  // Keeps the write end open, so that eval meets a pause and not an end of file. A signal ends the
  // wait: the test's SIGKILL or the alarm.
  pause();
  _exit(0);
}

/* Reads from `in` until `lines` line breaks have come; what was read. */
std::string readLines(int in, int lines) {
  // One byte at a time, so that nothing after the last wanted line break is taken from the pipe;
  // readRest can then pick up exactly there. An end of file stops it early, with fewer lines in
  // the text.
  std::string text;
  char byte;
  while (std::count(text.begin(), text.end(), '\n') < lines && read(in, &byte, 1) == 1) text += byte;
  return text;
}

// Exactly one member is set by a process that ended: signal stays 0 after a normal exit, and
// status stays -1 after death by a signal.
struct Ended {
  int signal = 0, status = -1;
};

Ended waitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFSIGNALED(status) ? WTERMSIG(status) : 0, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(Eval, AnEndlessInputIsAnsweredUntilItsReaderGoes) {
  TempDir dir;
  std::string model = gappedModel(dir);
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  pid_t writer = startWriter(input[1], "x,y\n", "1,5\n", -1);
  pid_t eval = startEval({model, "c"}, input[0], output[1], dir.file("err"));
  // The parent gives up its copies once both children have theirs. While it held output[1],
  // reading the output would meet no end; its own read end output[0] is the one whose closing eval
  // must feel.
  close(input[0]);
  close(input[1]);
  close(output[1]);
  std::vector<std::string> expected = RunAtPoints(dir, "ChainVal", Gapped, {"x", "y"}, {{"1", "5"}});
  EXPECT_EQ(readLines(output[0], 3), "x,y,c\n1,5," + expected[0] + "\n1,5," + expected[0] + "\n") << "answered while it comes";
  /* some million rows more go through before the reader leaves */
  char block[1 << 16];
  for (long bytes = 0; bytes < 40000000;) {
    ssize_t count = read(output[0], block, sizeof block);
    // A count of 0 would mean that eval ended by itself while rows were still coming.
    ASSERT_GT(count, 0);
    bytes += count;
  }
  // This was the last read end, so eval's next write raises SIGPIPE. The writer is killed only
  // after eval has ended, so that a finished input cannot be the cause of that end.
  close(output[0]);
  Ended ended = waitFor(eval);
  kill(writer, SIGKILL);
  waitFor(writer);
  EXPECT_EQ(ended.signal, SIGPIPE) << "as a closed pipe ends a Unix tool";
  EXPECT_EQ(Slurp(dir.file("err")), "");
}

/* What is left to read from `in` until its end. */
std::string readRest(int in) {
  std::string text;
  char block[1 << 16];
  for (ssize_t count; (count = read(in, block, sizeof block)) > 0;) text.append(block, size_t(count));
  return text;
}

TEST(Eval, AStopSignalEndsItOnAWholeRowWhetherTheInputPausesOrFlows) {
  for (int stop : {SIGINT, SIGTERM, SIGHUP}) {
    // With two rows eval is left waiting for input when the signal comes; with endless rows it is
    // busy reading, computing and writing. The signal must end it in both states.
    for (long rows : {2L, -1L}) { /* two rows then a pause; rows without end */
      TempDir dir;
      std::string model = gappedModel(dir);
      int input[2], output[2];
      ASSERT_EQ(pipe(input), 0);
      ASSERT_EQ(pipe(output), 0);
      pid_t writer = startWriter(input[1], "x,y\n", "1,5\n", rows);
      pid_t eval = startEval({model, "c"}, input[0], output[1], dir.file("err"));
      close(input[0]);
      close(input[1]);
      close(output[1]);
      std::string name = stop == SIGINT ? "SIGINT" : stop == SIGTERM ? "SIGTERM" : "SIGHUP";
      SCOPED_TRACE(name + (rows < 0 ? ", rows without end" : ", a paused input"));
      std::vector<std::string> expected = RunAtPoints(dir, "ChainVal", Gapped, {"x", "y"}, {{"1", "5"}});
      std::string row = "1,5," + expected[0] + "\n";
      EXPECT_EQ(readLines(output[0], 3), "x,y,c\n" + row + row) << "the rows given are answered at once";
      kill(eval, stop);
      // The output is drained before waiting: with endless rows eval may be blocked on a full
      // pipe, and waiting first would leave both sides stuck until the alarm.
      std::string rest = readRest(output[0]);
      Ended ended = waitFor(eval);
      kill(writer, SIGKILL);
      waitFor(writer);
      close(output[0]);
      EXPECT_EQ(ended.signal, stop) << "ends with the signal's own status";
      EXPECT_EQ(Slurp(dir.file("err")), "trapeze: eval: " + model + ": stopped by " + name + "\n");
      // Builds the shortest run of whole rows at least as long as the rest. If the rest stopped in
      // the middle of its third row, this would hold three full rows and the comparison would
      // fail. An empty rest, as a paused input may give, is matched by an empty text.
      std::string whole;
      while (whole.size() < rest.size()) whole += row;
      EXPECT_EQ(rest, whole) << "whole rows, every one answered";
    }
  }
}

TEST(Eval, ASlowControllerWritesItsFirstRowsAndStopsWithoutFinishingAHugeBlock) {
  /* each evaluation samples four million points: the thousands of rows a pipe holds would take minutes */
  TempDir dir;
  for (const char* name : {"error.txt", "change.txt", "rules.txt", "move.txt"})
    dir.write(name, Slurp(SourcePath(std::string("examples/tank/") + name)));
  std::string model = dir.write("slow.json", PointsModel("ChainSet", R"(["error.txt change.txt", "rules.txt", -1, 1, 1, "move.txt", 5, 4000000])",
                                                        {"error", "change"}, {{"0", "0"}}));
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  pid_t writer = startWriter(input[1], "error,change\n", "0.01,0.001\n", -1);
  pid_t eval = startEval({model, "c"}, input[0], output[1], dir.file("err"));
  close(input[0]);
  close(input[1]);
  close(output[1]);
  // The first 30 characters are the header with its line break, 15, and the start of the row, 15,
  // so the output is compared to two decimals only.
  EXPECT_EQ(readLines(output[0], 2).substr(0, 30), "error,change,c\n0.01,0.001,0.35") << "the first rows come before a block is whole";
  kill(eval, SIGINT);
  readRest(output[0]);
  Ended ended = waitFor(eval);
  kill(writer, SIGKILL);
  waitFor(writer);
  close(output[0]);
  // Had eval first finished the rows it had already read, the alarm would have come sooner and the
  // signal would be SIGALRM.
  EXPECT_EQ(ended.signal, SIGINT) << "stopped within the watchdog's time";
}

} // namespace
