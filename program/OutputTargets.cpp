/* trapeze host: where a run writes, checked before anything is written. */
#include "OutputTargets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "Plot.h"
#include "standin.h"

namespace {

/* A file that exists, by its device and inode; one still to be made, by its folder's and
 * its own name. */
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string leaf; /* the name inside the folder, for a file still to be made */
};

FileIdentity identify(const std::filesystem::path& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0) return {true, status.st_dev, status.st_ino, ""};
  FileIdentity identity;
  if (stat(path.parent_path().c_str(), &status) == 0)
    identity = {false, status.st_dev, status.st_ino, path.filename().string()};
  return identity;
}

bool isSameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.leaf == b.leaf &&
         (a.exists || a.device != 0 || a.inode != 0);
}

/* The place of the model's first input that is `target`, or empty when it reads none. */
std::string findInput(const CheckedModel& model, const FileIdentity& target) {
  if (!target.exists) return ""; /* what the model reads exists */
  if (model.file != "-" && isSameFile(identify(model.file), target)) return "the model file";
  for (const BlockEntry& block : model.blocks)
    for (const std::string& name : BlockDataFiles(block))
      if (!name.empty() && isSameFile(identify(ModelDataPath(model, name)), target))
        return "the data file " + name + " of " + block.place;
  return "";
}

bool isWritableFolder(const std::filesystem::path& folder, std::string& why) {
  struct stat status;
  bool usable = stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && access(folder.c_str(), W_OK | X_OK) == 0;
  if (!usable) why = "its folder " + folder.string() + " cannot be written";
  return usable;
}

bool isWritableTarget(const std::filesystem::path& path, std::string& why) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return isWritableFolder(path.parent_path(), why);
  why = S_ISDIR(status.st_mode) ? "is a folder" : access(path.c_str(), W_OK) != 0 ? "cannot be written" : "";
  return why.empty();
}

bool fail(std::string& error, const std::string& path, const std::string& why) {
  error = path + ": " + why;
  return false;
}

} // namespace


bool CheckOutputTargets(const CheckedModel& model, const std::string& csv, const std::string& plot, std::string& error) {
  std::string why;
  if (csv != "-" && !isWritableTarget(csv, why)) return fail(error, csv, why);
  if (!plot.empty() && !IsPlotFile(plot)) return fail(error, plot, "a picture is a .png or .svg file");
  /* the picture is written beside itself first, then renamed */
  if (!plot.empty() && (!isWritableTarget(plot, why) || !isWritableFolder(std::filesystem::path(plot).parent_path(), why)))
    return fail(error, plot, why);
  for (const std::string& target : {csv, plot}) {
    if (target.empty() || target == "-") continue;
    std::string input = findInput(model, identify(target));
    if (!input.empty()) return fail(error, target, "is " + input + "; an output never overwrites an input");
  }
  if (csv != "-" && !plot.empty() && isSameFile(identify(csv), identify(plot)))
    return fail(error, plot, "is also the CSV file");
  return true;
}
