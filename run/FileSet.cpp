/* trapeze host: several files replaced together, or none of them.
 *
 * The set goes through four stages, and a failure in one undoes the stages before it:
 * every target checked (nothing touched yet); every missing folder made; every file written
 * under its temporary name; every target that exists given a second, hard-linked name (its
 * backup), then every temporary renamed over its target. Should a rename fail, the targets
 * already replaced get their backups back (a new one is removed). The backups go at the end.
 * A file system without hard links keeps no backup: those targets are renamed last. */
#include "FileSet.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

/* One file on its way to its target. */
struct Placement {
  const SetFile* file = nullptr;
  std::string folder;    /* the target's folder, "." for a bare name */
  std::string leaf;      /* the target's name in it */
  bool exists = false;   /* the target exists (a regular file) */
  struct stat status {}; /* the existing target's */
  std::string temporary; /* the new text under its unique name; empty until made */
  std::string backup;    /* the old target's second name; empty when none */
  bool placed = false;   /* renamed over the target */
};

struct Attempt {
  std::vector<Placement> placements;
  std::vector<std::string> madeFolders; /* outermost first */
  std::string& error;
};

FileSetOutcome say(Attempt& attempt, FileSetOutcome outcome, const std::string& path, const std::string& why) {
  attempt.error = path + ": " + why;
  return outcome;
}

std::string reason(const char* what, int code) { return std::string(what) + ": " + std::strerror(code); }

bool isSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

/* The file an input names, every link followed; false when there is none. */
bool inputStatus(const std::string& input, struct stat& status) { return stat(input.c_str(), &status) == 0; }

/* Why an existing target is no file to replace; empty when it is one. */
std::string unusableTarget(const Placement& placement, const std::string& path) {
  const struct stat& status = placement.status;
  if (S_ISLNK(status.st_mode)) return "is a symbolic link; an output is never written through a link";
  if (S_ISDIR(status.st_mode)) return "is a folder";
  if (!S_ISREG(status.st_mode)) return "is not a regular file";
  if (access(path.c_str(), W_OK) != 0) return reason("cannot be written", errno);
  return "";
}

/* The first input that is the target, for a message; empty when none. */
std::string inputAt(const FileSet& set, const Placement& placement) {
  struct stat status;
  for (const std::string& input : set.inputs)
    if (placement.exists && inputStatus(input, status) && isSameFile(status, placement.status)) return input;
  return "";
}

/* The same target twice: the same existing file, or the same name in the same folder. */
bool isSameTarget(const Placement& a, const Placement& b) {
  if (a.exists || b.exists) return a.exists && b.exists && isSameFile(a.status, b.status);
  struct stat folderA, folderB;
  if (stat(a.folder.c_str(), &folderA) != 0 || stat(b.folder.c_str(), &folderB) != 0) return a.folder == b.folder && a.leaf == b.leaf;
  return isSameFile(folderA, folderB) && a.leaf == b.leaf;
}

FileSetOutcome checkTargets(const FileSet& set, Attempt& attempt) {
  for (const SetFile& file : set.files) {
    std::filesystem::path path(file.path);
    Placement placement;
    placement.file = &file;
    placement.folder = path.has_parent_path() ? path.parent_path().string() : ".";
    placement.leaf = path.filename().string();
    if (placement.leaf.empty() || placement.leaf == "." || placement.leaf == "..")
      return say(attempt, FileSetOutcome::Refused, file.path, "is a folder");
    placement.exists = lstat(file.path.c_str(), &placement.status) == 0;
    std::string why = placement.exists ? unusableTarget(placement, file.path) : "";
    std::string input = why.empty() ? inputAt(set, placement) : "";
    if (!input.empty()) why = "is the input " + input + "; an output never overwrites an input";
    for (const Placement& earlier : attempt.placements)
      if (why.empty() && isSameTarget(earlier, placement)) why = "is named twice among the files to write";
    if (!why.empty()) return say(attempt, FileSetOutcome::Refused, file.path, why);
    attempt.placements.push_back(placement);
  }
  return FileSetOutcome::Written;
}

/* Makes the folder and those above it that are missing, noting each one made. */
FileSetOutcome makeFolder(const std::string& folder, bool allowed, Attempt& attempt) {
  struct stat status;
  if (stat(folder.c_str(), &status) == 0)
    return S_ISDIR(status.st_mode) ? FileSetOutcome::Written : say(attempt, FileSetOutcome::Refused, folder, "is not a folder");
  if (errno != ENOENT) return say(attempt, FileSetOutcome::Refused, folder, reason("cannot be used as a folder", errno));
  if (!allowed) return say(attempt, FileSetOutcome::Refused, folder, "no such folder");
  std::filesystem::path above = std::filesystem::path(folder).parent_path();
  FileSetOutcome outcome = above.empty() ? FileSetOutcome::Written : makeFolder(above.string(), allowed, attempt);
  if (outcome != FileSetOutcome::Written) return outcome;
  if (mkdir(folder.c_str(), 0777) == 0) attempt.madeFolders.push_back(folder);
  else if (errno != EEXIST) return say(attempt, FileSetOutcome::Failed, folder, reason("cannot make the folder", errno));
  return FileSetOutcome::Written;
}

/* A name beside the target that no other writer takes: the process and a count of its own. */
std::string uniqueName(const Placement& placement, const char* kind) {
  static std::atomic<unsigned long> count{0};
  return placement.folder + "/." + placement.leaf + "." + kind + "-" + std::to_string(getpid()) + "-" +
         std::to_string(++count);
}

/* Creates the temporary file, the kernel giving it 0666 less the umask; a replaced file's
 * permissions (and, where allowed, its owners) are taken over. -1 with errno when it cannot. */
int createTemporary(Placement& placement) {
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = uniqueName(placement, "new");
    int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno == EEXIST) continue; /* left by an earlier process of that number */
    if (descriptor < 0) return -1;
    placement.temporary = name;
    if (!placement.exists) return descriptor;
    if (fchown(descriptor, placement.status.st_uid, placement.status.st_gid) != 0) {
      /* only root gives a file away; it then stays the writer's, with the target's mode */
    }
    fchmod(descriptor, placement.status.st_mode & 07777);
    return descriptor;
  }
  errno = EEXIST;
  return -1;
}

/* The whole text written, flushed to the disk and the file closed; errno set when not. */
bool writeWhole(int descriptor, const std::string& text, const char*& stage) {
  stage = "cannot write";
  for (size_t done = 0; done < text.size();) {
    ssize_t written = write(descriptor, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    done += size_t(written);
  }
  stage = "cannot be flushed to the disk";
  return fsync(descriptor) == 0 || errno == EINVAL; /* a file system that keeps nothing to flush */
}

FileSetOutcome writeTemporaries(Attempt& attempt) {
  for (Placement& placement : attempt.placements) {
    int descriptor = createTemporary(placement);
    if (descriptor < 0) return say(attempt, FileSetOutcome::Failed, placement.file->path, reason("cannot write", errno));
    const char* stage = "";
    bool written = writeWhole(descriptor, placement.file->text, stage);
    int code = errno;
    if (close(descriptor) != 0 && written) written = false, code = errno, stage = "cannot be closed";
    if (!written) return say(attempt, FileSetOutcome::Failed, placement.file->path, reason(stage, code));
  }
  return FileSetOutcome::Written;
}

/* A second name for every existing target, so that it can be put back. */
void linkBackups(Attempt& attempt) {
  for (Placement& placement : attempt.placements) {
    if (!placement.exists) continue;
    for (int tries = 0; tries < 100 && placement.backup.empty(); ++tries) {
      std::string name = uniqueName(placement, "old");
      if (link(placement.file->path.c_str(), name.c_str()) == 0) placement.backup = name;
      else if (errno != EEXIST) break; /* no hard links here: no backup */
    }
  }
  /* what cannot be put back is replaced last */
  std::stable_partition(attempt.placements.begin(), attempt.placements.end(),
                        [](const Placement& placement) { return !placement.exists || !placement.backup.empty(); });
}

/* The targets already replaced get their old files back, a new one is removed; a backup that
 * cannot take its name back stays beside it, the old text kept under it. */
void putBack(Attempt& attempt) {
  for (Placement& placement : attempt.placements) {
    if (!placement.placed) continue;
    if (placement.backup.empty()) {
      unlink(placement.file->path.c_str());
      continue;
    }
    if (rename(placement.backup.c_str(), placement.file->path.c_str()) != 0) {
      /* the old text stays under the backup's name */
    }
    placement.backup.clear(); /* never removed after this */
  }
}

FileSetOutcome renameAll(Attempt& attempt) {
  linkBackups(attempt);
  for (Placement& placement : attempt.placements) {
    if (rename(placement.temporary.c_str(), placement.file->path.c_str()) != 0) {
      int code = errno;
      putBack(attempt);
      return say(attempt, FileSetOutcome::Failed, placement.file->path, reason("cannot be put in place", code));
    }
    placement.placed = true;
    placement.temporary.clear();
  }
  return FileSetOutcome::Written;
}

/* The renames made lasting: each folder flushed once (a folder that cannot be is left so). */
void flushFolders(const Attempt& attempt) {
  std::vector<std::string> flushed;
  for (const Placement& placement : attempt.placements) {
    if (std::find(flushed.begin(), flushed.end(), placement.folder) != flushed.end()) continue;
    flushed.push_back(placement.folder);
    int descriptor = open(placement.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) continue;
    if (fsync(descriptor) != 0) {
      /* every file is in place and was flushed itself */
    }
    close(descriptor);
  }
}

/* Removes what the attempt left: temporaries, backups, and after a failure the folders made. */
void clearAway(Attempt& attempt, bool failed) {
  for (const Placement& placement : attempt.placements) {
    if (!placement.temporary.empty()) unlink(placement.temporary.c_str());
    if (!placement.backup.empty()) unlink(placement.backup.c_str());
  }
  if (failed)
    for (auto folder = attempt.madeFolders.rbegin(); folder != attempt.madeFolders.rend(); ++folder) rmdir(folder->c_str());
}

FileSetOutcome writeSet(const FileSet& set, Attempt& attempt) {
  FileSetOutcome outcome = checkTargets(set, attempt);
  for (size_t k = 0; k < attempt.placements.size() && outcome == FileSetOutcome::Written; ++k)
    outcome = makeFolder(attempt.placements[k].folder, set.makeFolders, attempt);
  if (outcome == FileSetOutcome::Written) outcome = writeTemporaries(attempt);
  if (outcome == FileSetOutcome::Written) outcome = renameAll(attempt);
  if (outcome == FileSetOutcome::Written) flushFolders(attempt);
  clearAway(attempt, outcome != FileSetOutcome::Written);
  return outcome;
}

} // namespace

FileSetOutcome WriteFileSet(const FileSet& set, std::string& error) {
  sigset_t stops, before;
  sigemptyset(&stops);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
  pthread_sigmask(SIG_BLOCK, &stops, &before); /* a stop now would leave temporaries behind */
  Attempt attempt{{}, {}, error};
  FileSetOutcome outcome = writeSet(set, attempt);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return outcome;
}
