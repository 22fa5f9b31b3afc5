/* trapeze designer: the page's own files. */
#include "DesignPage.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The name serves both as the file's name in the page's folder and as its key in the map that
// requests are looked up in.
struct PageEntry {
  const char* name;
  const char* type;
};

/* Every file the server gives; plotly.min.js is the charting library make setup installs. */
const PageEntry TabPageFiles[] = {
    {"index.html", "text/html; charset=utf-8"},
    {"design.css", "text/css; charset=utf-8"},
    {"api.js", "text/javascript; charset=utf-8"},
    {"partitions.js", "text/javascript; charset=utf-8"},
    {"rules.js", "text/javascript; charset=utf-8"},
    {"surface.js", "text/javascript; charset=utf-8"},
    {"ruleview.js", "text/javascript; charset=utf-8"},
    {"loop.js", "text/javascript; charset=utf-8"},
    {"main.js", "text/javascript; charset=utf-8"},
    {"plotly.min.js", "text/javascript; charset=utf-8"},
};

constexpr const char* TokenMark = "@TOKEN@";

// An empty file counts as unreadable, so a page with a hollow file is reported at the start.
bool readText(const std::filesystem::path& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  text = content.str();
  return bool(file) && !text.empty();
}

// Replaces each mark in the text. The search goes on behind the token just written, so the
// inserted text is never searched itself.
void writeToken(std::string& text, const std::string& token) {
  for (size_t at = text.find(TokenMark); at != std::string::npos; at = text.find(TokenMark, at + token.size()))
    text.replace(at, std::char_traits<char>::length(TokenMark), token);
}

} // namespace

std::string FindPageFolder() {
  std::error_code failed;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return ""; /* no /proc mounted? */
  // The build's folder is tried first, beside the running program; the installed one is the
  // fallback and is not tested here, so if it is missing too, LoadPageFiles reports the first file
  // it cannot read.
  std::filesystem::path built = program.parent_path() / TRAPEZE_BUILD_PAGE;
  if (std::filesystem::is_directory(built, failed)) return built.string();
  return (program.parent_path() / TRAPEZE_INSTALLED_PAGE).lexically_normal().string();
}

// Stops at the first file it cannot read; the files read before it stay in `files`, which is
// complete only on true.
bool LoadPageFiles(const std::string& folder, const std::string& token, std::map<std::string, PageFile>& files,
                   std::string& error) {
  for (const PageEntry& entry : TabPageFiles) {
    PageFile file{entry.type, ""};
    std::filesystem::path path = std::filesystem::path(folder) / entry.name;
    if (!readText(path, file.text)) {
      error = "the page's file " + path.string() + " cannot be read" +
              (std::string(entry.name) == "plotly.min.js" ? " (make setup installs the charting library)" : "");
      return false;
    }
    // Only the HTML carries the mark; the scripts and the style sheet are kept byte for byte.
    if (std::string(entry.name) == "index.html") writeToken(file.text, token);
    files[entry.name] = file;
  }
  return true;
}
