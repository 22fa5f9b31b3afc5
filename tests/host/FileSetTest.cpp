// Several files replaced together or not at all: targets checked before anything is written,
// a full disk that leaves every old file and no temporary one, writers at the same time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "FileSet.h"
#include "TestSupport.h"

namespace {

// Writes sets of files through WriteFileSet and compares the whole folder before and after. The
// outcome is Written, Refused when a target is found unusable before any writing, or Failed when a
// write or a rename goes wrong and everything is put back. Tests that need a file size limit or
// another user run the write in a child process through writeInChild, since neither could be
// undone in the test process.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // An empty file puts no characters in and sets the stream's failbit, but str() still gives the
  // empty text.
  text << in.rdbuf();
  return text.str();
}

// Clears the message first, so that what a test sees comes from this call alone.
FileSetOutcome writeSet(const FileSet& set, std::string& error) {
  error.clear();
  return WriteFileSet(set, error);
}

TEST(FileSet, ReplacesEveryFileAndKeepsTheirPermissions) {
  TempDir dir;
  std::string old = dir.write("old.txt", "old\n");
  std::filesystem::permissions(old, std::filesystem::perms(0640));
  // The mask belongs to the whole process, so it is fixed here to make the result known and
  // restored right after the write.
  mode_t mask = umask(022);
  std::string error;
  // The last member lets missing folders be made, as sub/deeper is here; with false a missing
  // folder is refused.
  FileSet set{{{old, "new\n"}, {dir.file("made.txt"), ""}, {dir.file("sub/deeper/file.txt"), "deep\n"}}, {}, true};
  EXPECT_EQ(writeSet(set, error), FileSetOutcome::Written) << error;
  umask(mask);
  EXPECT_EQ(FolderContents(dir.path), (std::map<std::string, std::string>{{"old.txt", "new\n"},
                                                                      {"made.txt", ""},
                                                                      {"sub", "<folder>"},
                                                                      {"sub/deeper", "<folder>"},
                                                                      {"sub/deeper/file.txt", "deep\n"}}))
      << "no temporary file or backup is left";
  // 0640 is not what the mask would give a new file, so it can only have come from the old one;
  // the new file gets 0666 without 022, which is 0644.
  EXPECT_EQ(std::filesystem::status(old).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(std::filesystem::status(dir.file("made.txt")).permissions(), std::filesystem::perms(0644));
}

TEST(FileSet, RefusesAnUnusableTargetBeforeWritingAnything) {
  TempDir dir, outside;
  // Lies outside the folder that is compared, so the loop reads it separately to see that nothing
  // was written through the link.
  std::string elsewhere = outside.write("elsewhere.txt", "not ours\n");
  dir.write("kept.txt", "kept\n");
  dir.write("input.txt", "input\n");
  std::filesystem::create_symlink(elsewhere, dir.file("link.txt"));
  std::filesystem::create_symlink(dir.file("none.txt"), dir.file("dangling.txt"));
  // One file under two names: an input has to be recognised by the file itself, as comparing paths
  // would not find it.
  std::filesystem::create_hard_link(dir.file("input.txt"), dir.file("hard.txt"));
  std::filesystem::create_directory(dir.file("folder"));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  dir.write("plain", "a file, not a folder\n");
  const auto before = FolderContents(dir.path);
  struct Row {
    std::string target;
    std::vector<std::string> inputs;
    std::string message;
  } rows[] = {
      {dir.file("link.txt"), {}, dir.file("link.txt") + ": is a symbolic link; an output is never written through a link"},
      {dir.file("dangling.txt"), {}, dir.file("dangling.txt") + ": is a symbolic link; an output is never written through a link"},
      {dir.file("folder"), {}, dir.file("folder") + ": is a folder"},
      {dir.path + "/", {}, dir.path + "/: is a folder"},
      {dir.file("fifo"), {}, dir.file("fifo") + ": is not a regular file"},
      {"/dev/null", {}, "/dev/null: is not a regular file"},
      {dir.file("input.txt"), {dir.file("input.txt")},
       dir.file("input.txt") + ": is the input " + dir.file("input.txt") + "; an output never overwrites an input"},
      {dir.file("hard.txt"), {dir.path + "/folder/../input.txt"}, dir.file("hard.txt") + ": is the input " + dir.path +
                                                                      "/folder/../input.txt; an output never overwrites an input"},
      {dir.file("kept.txt"), {}, dir.file("kept.txt") + ": is named twice among the files to write"},
      {dir.file("none/x.txt"), {}, dir.file("none") + ": no such folder"},
      {dir.file("plain/x.txt"), {}, dir.file("plain") + ": is not a folder"},
  };
  for (const Row& row : rows) {
    // The usable target comes first: if targets were checked one by one while writing, first.txt
    // would already be there when the second is refused.
    FileSet set{{{dir.file("first.txt"), "first\n"}, {row.target, "second\n"}}, row.inputs, false};
    // The same file as the row's target, spelled another way, so that comparing the two paths as
    // text would miss it.
    if (row.message.find("named twice") != std::string::npos) set.files[0].path = dir.path + "/folder/../kept.txt";
    std::string error;
    EXPECT_EQ(writeSet(set, error), FileSetOutcome::Refused) << row.target;
    EXPECT_EQ(error, row.message);
    EXPECT_EQ(FolderContents(dir.path), before) << row.target;
    EXPECT_EQ(slurp(elsewhere), "not ours\n");
  }
}

TEST(FileSet, RefusesAFileItMayNotWrite) {
  // Permission bits do not hold root back, so the refusal could not be seen.
  if (geteuid() == 0) GTEST_SKIP() << "root writes any file";
  TempDir dir;
  std::string locked = dir.write("locked.txt", "locked\n");
  // The folder stays writable, so a rename over the file would succeed; the refusal has to come
  // from looking at the file's own permissions.
  std::filesystem::permissions(locked, std::filesystem::perms(0444));
  std::string error;
  EXPECT_EQ(writeSet(FileSet{{{locked, "new\n"}}, {}, false}, error), FileSetOutcome::Refused);
  EXPECT_EQ(error, locked + ": cannot be written: Permission denied");
  EXPECT_EQ(slurp(locked), "locked\n");
}

/* Writes the set in a child set up by `prepare` (false when it cannot be); the outcome and
 * the message come back through a pipe. */
FileSetOutcome writeInChild(const FileSet& set, bool (*prepare)(long), long argument, std::string& error) {
  int ends[2];
  // Both callers expect Failed, so Written makes the test fail when the set could not be tried at
  // all; an empty reply below is treated in the same way.
  if (pipe(ends) != 0) return FileSetOutcome::Written;
  pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    if (!prepare(argument)) _exit(1);
    std::string message;
    // One digit for the outcome, then the message; the reader takes exactly one character off, so
    // the outcomes must stay below 10.
    std::string reply = std::to_string(int(WriteFileSet(set, message))) + message;
    ssize_t written = write(ends[1], reply.data(), reply.size());
    _exit(written == ssize_t(reply.size()) ? 0 : 1);
  }
  // The parent's own writing end has to be closed, or the read loop would never come to the end of
  // the pipe.
  close(ends[1]);
  std::string reply;
  char buffer[4096];
  for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) > 0;) reply.append(buffer, size_t(count));
  close(ends[0]);
  waitpid(pid, nullptr, 0);
  // substr(1) throws on an empty string, and the reply is empty when the child ended before
  // answering.
  error = reply.substr(std::min<size_t>(1, reply.size()));
  return reply.empty() ? FileSetOutcome::Written : FileSetOutcome(reply[0] - '0');
}

/* Files may not grow past `limit` bytes, as on a full disk (SIGXFSZ ignored: a write fails). */
bool limitFileSize(long limit) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit size{rlim_t(limit), rlim_t(limit)};
  return setrlimit(RLIMIT_FSIZE, &size) == 0;
}

// The group goes first: once the user is no longer root, the process may not change its group.
bool becomeUser(long user) { return setgid(gid_t(user)) == 0 && setuid(uid_t(user)) == 0; }

TEST(FileSet, AFullDiskLeavesEveryOldFileAndNoTemporaryOne) {
  TempDir dir;
  dir.write("a.txt", "old a\n");
  dir.write("b.txt", "old b\n");
  const auto before = FolderContents(dir.path);
  const std::string big(100000, 'x');
  // The big text comes last, first and in a folder still to be made, so the failure falls at
  // different points of the set. With the limit of 4096 bytes the short texts fit and the 100000
  // bytes do not.
  struct Row {
    std::vector<SetFile> files;
    std::string failing;
  } rows[] = {
      {{{dir.file("a.txt"), "new a\n"}, {dir.file("b.txt"), big}}, dir.file("b.txt")},
      {{{dir.file("a.txt"), big}, {dir.file("b.txt"), "new b\n"}}, dir.file("a.txt")},
      {{{dir.file("a.txt"), "new a\n"}, {dir.file("new/deeper/c.txt"), big}}, dir.file("new/deeper/c.txt")},
  };
  for (const Row& row : rows) {
    std::string error;
    EXPECT_EQ(writeInChild(FileSet{row.files, {}, true}, limitFileSize, 4096, error), FileSetOutcome::Failed);
    EXPECT_EQ(error, row.failing + ": cannot write: File too large");
    EXPECT_EQ(FolderContents(dir.path), before) << "the folders made are removed again";
  }
}

/* In a sticky folder another user's file can be written but not replaced: its rename fails
 * after the files before it are in place, and they are put back. */
TEST(FileSet, ARenameThatFailsPutsBackTheFilesAlreadyReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t nobody = 65534;
  TempDir dir;
  // Lets the other user pass through to the shared folder.
  std::filesystem::permissions(dir.path, std::filesystem::perms(0755));
  std::string shared = dir.file("shared");
  std::filesystem::create_directory(shared);
  std::filesystem::permissions(shared, std::filesystem::perms(01777));
  std::string mine = dir.write("shared/mine.txt", "mine\n"), theirs = dir.write("shared/theirs.txt", "theirs\n");
  // In a sticky folder a file may be replaced only by its owner, the folder's owner or root. The
  // child can therefore replace mine.txt, but not theirs.txt, which stays root's.
  ASSERT_EQ(chown(mine.c_str(), nobody, nobody), 0);
  /* writable, not readable: no hard link to it either, so no backup is made for it */
  std::filesystem::permissions(theirs, std::filesystem::perms(0622));
  const auto before = FolderContents(dir.path);
  std::string error;
  // The order matters: mine.txt is put in place before the rename of theirs.txt fails, so there is
  // something to put back.
  FileSet set{{{mine, "new mine\n"}, {theirs, "new theirs\n"}, {shared + "/new.txt", "new\n"}}, {}, false};
  EXPECT_EQ(writeInChild(set, becomeUser, nobody, error), FileSetOutcome::Failed);
  EXPECT_EQ(error, theirs + ": cannot be put in place: Operation not permitted");
  EXPECT_EQ(FolderContents(dir.path), before) << "mine.txt has its old text back, new.txt is gone, nothing is left";
}

TEST(FileSet, WritersAtTheSameTimeEachPutWholeFilesInPlace) {
  TempDir dir;
  constexpr int writers = 20;
  std::vector<std::thread> threads;
  // Each thread writes only its own element, so no lock is needed; the arrays are read after all
  // threads are joined.
  FileSetOutcome outcomes[writers];
  std::string errors[writers];
  for (int k = 0; k < writers; ++k)
    threads.emplace_back([&, k] {
      // Each writer has a letter of its own, from a to t, so a mixture of two texts can be
      // recognised.
      std::string text = std::string(50000, char('a' + k)) + "\n";
      outcomes[k] = WriteFileSet(FileSet{{{dir.file("one.h"), text}, {dir.file("one.c"), text}}, {}, false}, errors[k]);
    });
  for (std::thread& thread : threads) thread.join();
  for (int k = 0; k < writers; ++k) EXPECT_EQ(outcomes[k], FileSetOutcome::Written) << errors[k];
  auto contents = FolderContents(dir.path);
  ASSERT_EQ(contents.size(), 2u) << "no temporary file or backup is left";
  for (const auto& [name, text] : contents) {
    ASSERT_EQ(text.size(), 50001u) << name;
    // The first character unlike the first letter must be the line break at 50000; a piece from
    // another writer would give an earlier position.
    EXPECT_EQ(text.find_first_not_of(text[0]), 50000u) << name << " is one writer's whole text";
  }
}

} // namespace
