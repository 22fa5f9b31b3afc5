// The host's output files: rows gather and go out in big blocks to a regular file, at least
// once a second to a pipe someone may be watching, whole at the close, and a reader that went
// away stops the writing quietly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>

#include "OutputFile.h"
#include "TestSupport.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/* Everything a pipe holds now, without waiting. */
std::string drain(int descriptor) {
  std::string text;
  char buffer[4096];
  for (ssize_t count; (count = read(descriptor, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(count));
  return text;
}

bool endRow(OutputFile& file, const std::string& row) {
  file.pending += row;
  return EndOutputRow(file);
}

/* A pipe open for reading without waiting, its write end named for OpenOutputFile. */
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() {
    if (pipe(ends) == 0) fcntl(ends[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    for (int end : ends)
      if (end >= 0) close(end);
  }
  std::string writer() const { return "/proc/self/fd/" + std::to_string(ends[1]); }
};

TEST(OutputFile, GathersRowsForARegularFileUntilABlockIsFull) {
  TempDir dir;
  OutputFile file;
  ASSERT_TRUE(OpenOutputFile(file, dir.file("out.csv")));
  EXPECT_FALSE(file.watched);
  const std::string row = "12,0.12,3.0000000000000004\n";
  EXPECT_TRUE(endRow(file, row));
  EXPECT_EQ(slurp(dir.file("out.csv")), "") << "one row is kept for a big write";
  long rows = 1;
  while (!file.pending.empty()) {
    ASSERT_TRUE(endRow(file, row));
    ++rows;
  }
  std::string written = slurp(dir.file("out.csv"));
  EXPECT_EQ(written.size(), rows * row.size()) << "the block went out with the row that filled it";
  EXPECT_TRUE(endRow(file, row));
  EXPECT_TRUE(CloseOutputFile(file));
  EXPECT_EQ(slurp(dir.file("out.csv")).size(), (rows + 1) * row.size()) << "the close writes the rest";
}

TEST(OutputFile, WritesAWatchedPipeOnceASecondHasPassed) {
  Pipe pipe;
  OutputFile file;
  ASSERT_TRUE(OpenOutputFile(file, pipe.writer()));
  EXPECT_TRUE(file.watched);
  EXPECT_TRUE(endRow(file, "0,0,1\n"));
  EXPECT_EQ(drain(pipe.ends[0]), "");
  usleep(1100000);
  EXPECT_TRUE(endRow(file, "1,0.5,2\n"));
  EXPECT_EQ(drain(pipe.ends[0]), "0,0,1\n1,0.5,2\n") << "someone watching sees the rows so far";
  EXPECT_TRUE(endRow(file, "2,1,3\n"));
  EXPECT_TRUE(CloseOutputFile(file));
  EXPECT_EQ(drain(pipe.ends[0]), "2,1,3\n");
}

TEST(OutputFile, StopsQuietlyWhenThePipesReaderHasGone) {
  std::signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  OutputFile file;
  ASSERT_TRUE(OpenOutputFile(file, pipe.writer()));
  close(pipe.ends[0]);
  pipe.ends[0] = -1;
  EXPECT_TRUE(endRow(file, "0,0,1\n")) << "nothing is written yet";
  EXPECT_TRUE(CloseOutputFile(file)) << "a reader gone is no failure";
  EXPECT_TRUE(file.readerGone);
  EXPECT_EQ(file.error, "");
}

} // namespace
