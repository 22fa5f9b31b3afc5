/* Trapeze tests: shared support. */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

// Runs the host as a child process with its output captured in files, and turns text, folders and
// descriptors into values that tests can compare. RunHost, RunHostIn and RunModel differ in how
// they prepare arguments, folder and input; each ends in spawnHost, which waits for the child,
// reads both captures, splits the error text and then checks it for leftovers. The folder and file
// helpers serve both these runs and the tests directly.
extern char** environ;

static void record(void* context, const char* message) {
  static_cast<RecordingReporter*>(context)->messages.push_back(message);
}

// The reporter carries this object's own address as its context, and record casts it back, so the
// object must outlive every use of its reporter.
RecordingReporter::RecordingReporter(const char* deliverable) : reporter{deliverable, record, this} {}

std::string ReadFileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TempDir::TempDir() {
  // mkdtemp writes the unique name over the X's, so this has to be a writable array, not a pointer
  // to a literal.
  char pattern[] = "/tmp/trapeze-test-XXXXXX";
  path = mkdtemp(pattern);
}

TempDir::~TempDir() { std::filesystem::remove_all(path); }

std::string TempDir::write(const std::string& name, const std::string& contents) const {
  std::string full = file(name);
  // The unnamed stream is flushed and closed at the end of this statement, so the file is complete
  // before its path is returned.
  std::ofstream(full, std::ios::binary) << contents;
  return full;
}

// The caller closes the stream, which also deletes the file.
FILE* OpenText(const std::string& contents) {
  FILE* file = std::tmpfile();
  std::fwrite(contents.data(), 1, contents.size(), file);
  std::rewind(file);
  return file;
}

static std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/* The host warns when a run, a sizing or a call left the root's user data set or files
 * open; every test that runs the host fails on that warning. */
static void expectNothingLeft(const HostResult& result) {
  for (const char* warning : {"trapeze: the blocks left", "trapeze: the block left", "trapeze: the command left"})
    if (result.err.find(warning) != std::string::npos) ADD_FAILURE() << "resources left behind:\n" << result.err;
}

/* Moves each line of the host's that names where a block failed, a line that a block's
 * message ("[Name] : ...") follows, out of `err` into `where`. */
static void separateWhereLines(HostResult& result) {
  static const std::regex whereLine(
      "trapeze: .*: blocks\\[[0-9]+\\] \".*\": [^ ]+ failed (in sizing|at start|at step [0-9]+|at termination)(; .*)?");
  std::string kept;
  const std::string& err = result.err;
  for (size_t from = 0; from < err.size();) {
    // A last line without a newline ends at the text's end: in "ab\ncd" the ends are 3, then
    // min(npos, 4) + 1 = 5.
    size_t end = std::min(err.find('\n', from), err.size() - 1) + 1; /* past the line's newline */
    std::string line = err.substr(from, end - from);
    // A matching line with no block message right after it stays in `err`.
    bool beforeMessage = end < err.size() && err[end] == '[';
    bool matched = beforeMessage && std::regex_match(line.substr(0, line.size() - 1), whereLine);
    (matched ? result.where : kept) += line;
    from = end;
  }
  // `err` refers to this same string, so it is replaced only once the loop is done.
  result.err = kept;
}

/* Runs the host in `folder` (the current one when empty), with the file `input` on its
 * standard input when given. */
static HostResult spawnHost(const std::vector<std::string>& arguments, const std::string& folder,
                            const std::string& input) {
  TempDir capture;
  std::string outPath = capture.file("out"), errPath = capture.file("err");
  std::vector<std::string> words = {TRAPEZE_HOST, "--path", TRAPEZE_DELIVERABLES};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of `words`, which must not change from here until the
  // spawn.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  // The folder changes in the child alone; the test process keeps its own.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid;
  HostResult result;
  // posix_spawn returns an error number rather than setting a status; when it is not 0, exitCode
  // keeps its initial -1.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is told as a shell does: signal 11 gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  separateWhereLines(result);
  expectNothingLeft(result);
  return result;
}

HostResult RunHost(const std::vector<std::string>& arguments) { return spawnHost(arguments, "", ""); }

HostResult RunHostIn(const std::string& folder, const std::string& input, const std::vector<std::string>& arguments) {
  TempDir feed;
  // Even an empty `input` becomes a file, so the child meets end of file instead of inheriting the
  // test's standard input. `feed` outlives the run because spawnHost waits for the child.
  return spawnHost(arguments, folder, feed.write("input", input));
}

HostResult RunModel(const TempDir& dir, const std::string& model,
                    const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = {"run", dir.write("model.json", model)};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return RunHost(arguments);
}

std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    // Splits at every comma, quoted or not: "1,,2" gives three cells, while "1,2," gives two, as
    // getline yields nothing after a final comma.
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

std::map<std::string, std::string> FolderContents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string name = std::filesystem::relative(entry.path(), folder).string();
    // Links are tested first because is_directory and is_regular_file follow them and would report
    // the target instead.
    if (entry.is_symlink()) contents[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_directory()) contents[name] = "<folder>";
    else if (entry.is_regular_file()) contents[name] = slurp(entry.path().string());
    else contents[name] = "<special>";
  }
  return contents;
}

int CountOpenFiles() {
  int count = 0;
  // The iteration's own descriptor is counted too, so a result is meaningful against another
  // call's, not as an absolute number.
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

std::string SourcePath(const std::string& relative) { return std::string(TRAPEZE_SOURCE) + "/" + relative; }

std::vector<std::string> RecordedCells(const std::string& csv) {
  std::vector<std::string> cells;
  std::vector<std::vector<std::string>> rows = ParseCsv(csv);
  // Row 0 is the header; a row "0,0,1.5,2" becomes "1.5,2".
  for (size_t r = 1; r < rows.size(); ++r) {
    std::string joined;
    for (size_t c = 2; c < rows[r].size(); ++c) joined += (c > 2 ? "," : "") + rows[r][c];
    cells.push_back(joined);
  }
  return cells;
}
