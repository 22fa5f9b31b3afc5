// Any bytes as a command's argument list and the files it names: the command built in as
// mexFunction is called with arguments of any count and class; its raised error is caught as
// the host catches it; no file is left open and no temporary rule file is left behind.
// File arguments always name files in the harness's own folder, written from the input,
// so that no input can make a command read or write anywhere else.
// Built once per command: TRAPEZE_FUZZ_COMMAND is Viewlane, Viewmesh or Lawsmith.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "mex.h"
#include "standin.h"

namespace {

std::string folder; /* the harness's own folder, made at start */

int countOpenFiles() {
  int count = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

std::string writeFile(const std::string& name, const std::string& contents) {
  std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
  return path;
}

std::string part(const std::vector<std::string>& parts, size_t k) { return k < parts.size() ? parts[k] : ""; }

#if defined(FUZZ_LAWSMITH)
/* The header count of a partition text, as an upper bound of its terms (0 when none). */
long headerCount(const std::string& text) {
  long count = std::strtol(text.c_str(), nullptr, 10);
  return count > 0 ? count : 0;
}

constexpr int ArgumentCount = 3;
const char* const RuleFile = "rules.txt";

/* The list of partition files from a pattern: a digit names file p<digit> (written from
 * part 2 + digit), 'x' a missing file, ';' separates; false when the rules would be too many
 * for a short run (the command's own limit is far beyond a fuzzer's time). */
bool partitionList(const std::string& pattern, const std::vector<std::string>& parts, std::string& list) {
  long rules = 1;
  int names = 1;
  for (char c : pattern) {
    if (c >= '0' && c <= '5') {
      std::string contents = part(parts, size_t(2 + c - '0'));
      list += writeFile(std::string("p") + c, contents);
      long terms = headerCount(contents);
      rules = terms > 0 && rules > 4096 / terms ? 4097 : rules * (terms > 0 ? terms : 1);
    } else if (c == 'x') list += folder + "/missing";
    else if (c == ';') list += ";", ++names;
  }
  return rules <= 4096 && names <= 22;
}

bool stringArgument(int k, int kind, const std::vector<std::string>& parts, std::string& text) {
  if (k == 0) return kind == 1 ? (text = "", true) : partitionList(part(parts, 0), parts, text);
  if (k == 1) {
    const std::string names[] = {folder + "/" + RuleFile, "", folder + "/none/" + RuleFile, folder};
    text = names[kind];
    return true;
  }
  text = part(parts, size_t(k) - 1); /* argument 3: the function text */
  return true;
}

/* The command writes under a temporary name and renames: nothing of it may stay behind. */
void checkNothingLeft() {
  std::filesystem::remove(folder + "/" + RuleFile);
  if (std::filesystem::exists(folder + "/" + RuleFile + ".partial") || std::filesystem::exists(folder + ".partial"))
    std::abort();
}
#else
#if defined(FUZZ_VIEWMESH)
constexpr int ArgumentCount = 2;
#else
constexpr int ArgumentCount = 1;
#endif

/* A file argument by kind: a file of `contents`, an empty name, a missing file, a folder. */
std::string fileArgument(int kind, const std::string& name, const std::string& contents) {
  switch (kind) {
    case 0: return writeFile(name, contents);
    case 1: return "";
    case 2: return folder + "/missing";
    default: return folder;
  }
}


bool stringArgument(int k, int kind, const std::vector<std::string>& parts, std::string& text) {
  text = k == 0 ? fileArgument(kind, "f0", part(parts, 0)) : part(parts, size_t(k));
  return true;
}

void checkNothingLeft() {}
#endif

/* The arguments the first byte shapes: bits 0-2 their count (5 and over: the command's
 * own), bits 3-4 the kind of the file arguments, bits 5-7 which of the first three are
 * numbers rather than strings. */
bool buildArguments(uint8_t shape, const std::vector<std::string>& parts, std::vector<mxArray*>& arguments) {
  int count = (shape & 7) <= 4 ? shape & 7 : ArgumentCount;
  int kind = (shape >> 3) & 3, numbers = shape >> 5;
  for (int k = 0; k < count; ++k) {
    std::string text;
    if ((numbers >> k) & 1) arguments.push_back(mxCreateDoubleScalar(k));
    else if (stringArgument(k, kind, parts, text)) arguments.push_back(mxCreateString(text.c_str()));
    else return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/trapeze-fuzz-command-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  folder = pattern;
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort(); /* the figure texts */
  RegisterComputeFunction();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<std::string> parts = SplitInput(data + 1, size - 1, 8);
  std::vector<mxArray*> arguments;
  bool usable = buildArguments(data[0], parts, arguments);
  int openFiles = countOpenFiles();
  if (usable) {
    std::vector<const mxArray*> prhs(arguments.begin(), arguments.end());
    try {
      mexFunction(0, nullptr, int(prhs.size()), prhs.data());
    } catch (const MexError&) {
      /* the command's MATLAB error: what a failed call ends with */
    }
  }
  if (countOpenFiles() != openFiles) std::abort();
  checkNothingLeft();
  for (mxArray* argument : arguments) mxDestroyArray(argument);
  return 0;
}
