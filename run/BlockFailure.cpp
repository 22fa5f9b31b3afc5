/* trapeze host: where a block failed. */
#include "BlockFailure.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "standin.h"

namespace {

/* The words of the block's text parameters that could name a file: those holding a letter
 * or a digit (an operator such as "+" names none), split at blanks and ';'. */
std::vector<std::string> fileWords(const BlockEntry& block) {
  std::vector<std::string> words;
  for (const mxArray* parameter : block.parameters) {
    if (parameter->kind != mxArray_tag::Char) continue;
    const std::string& text = parameter->text;
    for (size_t from = 0; from < text.size();) {
      size_t end = std::min(text.find_first_of(" \t\n;", from), text.size());
      std::string word = text.substr(from, end - from);
      if (std::any_of(word.begin(), word.end(), [](unsigned char c) { return std::isalnum(c) != 0; }))
        words.push_back(word);
      from = end + 1;
    }
  }
  return words;
}

/* Why `path` cannot be read as a data file; empty when it can. */
std::string whyUnreadable(const std::string& path) {
  std::string text, why;
  return ReadRegularFile(path, text, why) ? "" : why;
}

/* The files of a block that failed on a file: the first that cannot be read, else them all. */
std::string describeFiles(const std::string& folder, const BlockEntry& block) {
  std::vector<std::string> words = fileWords(block);
  for (const std::string& word : words) {
    std::string why = whyUnreadable((std::filesystem::path(folder) / word).string());
    if (!why.empty()) return "; the file \"" + word + "\" " + why;
  }
  std::string list;
  for (const std::string& word : words) list += (list.empty() ? "" : ", ") + word;
  return list.empty() ? "" : "; its files: " + list;
}

} // namespace

std::string DescribeBlockFailure(const std::string& model, const std::string& folder, const BlockEntry& block,
                                 BlockPhase phase, const std::string& message) {
  std::string when = std::strcmp(phase.name, "step") == 0 ? "at step " + std::to_string(phase.step)
                     : std::strcmp(phase.name, "sizing") == 0 ? std::string("in sizing")
                                                               : std::string("at ") + phase.name;
  std::string line = model + ": " + block.place + ": " + block.sfunction + " failed " + when;
  if (message.find("file") != std::string::npos) line += describeFiles(folder, block);
  return line;
}
