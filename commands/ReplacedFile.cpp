/* Trapeze command frame: a file replaced whole. */
#include "ReplacedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "Allocation.h"

/* Links a name may pass through before it is taken for a loop, as the system counts them. */
constexpr int MaxLinkHops = 40;

static char* joined(const char* folder, size_t folderLength, const char* prefix, const char* name,
                    const char* suffix) {
  size_t size = folderLength + std::strlen(prefix) + std::strlen(name) + std::strlen(suffix) + 1;
  char* text = AllocateArray<char>(size);
  if (text != nullptr) std::snprintf(text, size, "%.*s%s%s%s", int(folderLength), folder, prefix, name, suffix);
  return text;
}

/* Length of the folder part of `path`, its last "/" included; 0 for a bare name. */
static size_t folderLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : size_t(slash - path) + 1;
}

/* The link's text, read relative to the folder of the link itself; none when memory is short. */
static char* followedLink(const char* link, const struct stat& status) {
  size_t size = status.st_size > 0 ? size_t(status.st_size) + 1 : 4096; /* some links tell no size */
  char* text = AllocateArray<char>(size);
  if (text == nullptr) return nullptr;
  ssize_t length = readlink(link, text, size - 1);
  text[length < 0 ? 0 : length] = '\0';
  if (text[0] == '/') return text;
  char* next = joined(link, folderLength(link), "", text, "");
  ReleaseMemory(text);
  return next;
}

/* `name` with every link followed, also to a file still to be made; none when links loop,
 * or when memory is short, with `memoryShort` set. */
static char* resolvedTarget(const char* name, bool& memoryShort) {
  char* path = joined("", 0, "", name, "");
  memoryShort = path == nullptr;
  struct stat status;
  for (int hop = 0; path != nullptr && lstat(path, &status) == 0 && S_ISLNK(status.st_mode); ++hop) {
    char* next = nullptr;
    if (hop < MaxLinkHops) {
      next = followedLink(path, status);
      memoryShort = next == nullptr;
    }
    ReleaseMemory(path);
    path = next;
  }
  return path;
}

/* An existing target must be a regular file that can be written; it is not changed here. */
static bool isReplaceable(const char* target, struct stat& status, bool& exists) {
  exists = stat(target, &status) == 0;
  if (!exists) return true;
  int descriptor = S_ISREG(status.st_mode) ? open(target, O_WRONLY | O_CLOEXEC) : -1;
  if (descriptor >= 0) close(descriptor);
  return descriptor >= 0;
}

/* The permissions (and, where allowed, the owners) of the target, or those of a new file. */
static void takePermissions(int descriptor, const struct stat& status, bool exists) {
  if (exists) {
    if (fchown(descriptor, status.st_uid, status.st_gid) != 0) {
      /* only root gives a file away; it then stays the writer's, with the target's mode */
    }
    fchmod(descriptor, status.st_mode & 07777);
    return;
  }
  mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
}

static bool openTemporary(ReplacedFile& replaced, const struct stat& status, bool exists) {
  int descriptor = mkostemp(replaced.temporary, O_CLOEXEC);
  if (descriptor < 0) return false;
  replaced.created = true;
  takePermissions(descriptor, status, exists);
  replaced.file = fdopen(descriptor, "w");
  if (replaced.file == nullptr) close(descriptor);
  return replaced.file != nullptr;
}

bool OpenReplacedFile(ReplacedFile& replaced, const char* name, const Reporter& reporter,
                      const char* allocationText) {
  replaced = ReplacedFile{nullptr, nullptr, nullptr, false};
  bool memoryShort = false;
  replaced.target = name[0] == '\0' ? nullptr : resolvedTarget(name, memoryShort);
  const char* target = replaced.target;
  if (target != nullptr) {
    size_t folder = folderLength(target);
    replaced.temporary = joined(target, folder, ".", target + folder, ".XXXXXX");
    memoryShort = replaced.temporary == nullptr;
  }
  struct stat status;
  bool exists = false;
  bool opened = replaced.temporary != nullptr && isReplaceable(target, status, exists) &&
                openTemporary(replaced, status, exists);
  if (opened) return true;
  if (memoryShort) ReportNoMemory(reporter, allocationText);
  else ReportCannotOpen(reporter);
  AbandonReplacedFile(replaced);
  return false;
}

bool CommitReplacedFile(ReplacedFile& replaced, const Reporter& reporter) {
  bool written = std::fflush(replaced.file) == 0 && !std::ferror(replaced.file) && fsync(fileno(replaced.file)) == 0;
  written = std::fclose(replaced.file) == 0 && written;
  replaced.file = nullptr;
  written = written && std::rename(replaced.temporary, replaced.target) == 0;
  replaced.created = !written;
  if (!written) ReportError(reporter, "The file cannot be written");
  AbandonReplacedFile(replaced);
  return written;
}

void AbandonReplacedFile(ReplacedFile& replaced) {
  if (replaced.file != nullptr) std::fclose(replaced.file);
  if (replaced.created) unlink(replaced.temporary);
  ReleaseMemory(replaced.temporary);
  ReleaseMemory(replaced.target);
  replaced = ReplacedFile{nullptr, nullptr, nullptr, false};
}
