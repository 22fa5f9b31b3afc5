/* trapeze host: pictures of a run. */
#include "Plot.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Signals.h"

extern char** environ;

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}


std::string script(const Recording& recording, const std::string& title, const std::string& data,
                   const std::string& path) {
  size_t panels = recording.panels.size();
  std::string text = PictureTerminal(path, 900, int(200 + 220 * panels)) + "set datafile missing 'nan'\n" +
                     "set key outside right top\nset grid\n" +
                     "set autoscale xfix\nset offsets 0, 0, graph 0.05, graph 0.05\n" +
                     "set lmargin at screen 0.08\nset rmargin at screen 0.78\nset multiplot layout " + std::to_string(panels) +
                     ",1 title " + QuoteForGnuplot(title) + "\n";
  for (size_t p = 0; p < panels; ++p) {
    const Recording::Panel& panel = recording.panels[p];
    text += "set title " + QuoteForGnuplot(panel.title) + "\n";
    text += p + 1 == panels ? "set xlabel 'time'\n" : "unset xlabel\n";
    text += "plot ";
    for (size_t i = 0; i < panel.columns.size(); ++i)
      text += std::string(i ? ", " : "") + QuoteForGnuplot(data) + " using 1:" + std::to_string(panel.dataColumns[i]) +
              " with lines lw 2 title " + QuoteForGnuplot(panel.columns[i]);
    text += "\n";
  }
  return text + "unset multiplot\n";
}

/* Starts gnuplot without a shell, SIGPIPE back at its usual action (the host ignores it). */
bool startGnuplot(char* argv[], pid_t& pid) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  bool started = posix_spawnp(&pid, "gnuplot", nullptr, &attributes, argv, environ) == 0;
  posix_spawnattr_destroy(&attributes);
  return started;
}

/* True once the child has ended within about `milliseconds`, its status then in `status`. */
bool awaitChild(pid_t pid, int& status, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 10) {
    if (waitpid(pid, &status, WNOHANG) != 0) return true;
    usleep(10000);
  }
  return false;
}

/* Ends a child that is still drawing: SIGTERM, then SIGKILL when it lingers. */
void stopChild(pid_t pid) {
  int status = 0;
  kill(pid, SIGTERM);
  if (awaitChild(pid, status, 2000)) return;
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

/* Waits for the child to end; a stop signal caught meanwhile stops it, and false then says so. */
bool awaitUnlessStopped(pid_t pid, int& status, std::string& error) {
  while (!awaitChild(pid, status, 100))
    if (int signal = CaughtStopSignal(); signal != 0) {
      stopChild(pid);
      error = DescribeStop(signal);
      return false;
    }
  return true;
}

/* Runs gnuplot on a script file. */
bool runGnuplot(const std::string& scriptPath, std::string& error) {
  std::string program = "gnuplot", argument = scriptPath;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid;
  if (!startGnuplot(argv, pid)) {
    error = "gnuplot cannot be started (install the gnuplot package)";
    return false;
  }
  int status = 0;
  if (!awaitUnlessStopped(pid, status, error)) return false;
  if (int signal = CaughtStopSignal(); signal != 0) { /* Ctrl-C at a terminal stops gnuplot too */
    error = DescribeStop(signal);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = "gnuplot could not draw the picture";
  return false;
}

/* The picture copied to a new file beside `path`, which then takes its name, keeping the
 * permissions of a picture it replaces; false with `error` set, `path` as it was. */
bool placePicture(const std::string& picture, const std::string& path, std::string& error) {
  std::ifstream drawn(picture, std::ios::binary);
  std::stringstream bytes;
  bytes << drawn.rdbuf();
  if (bytes.str().empty()) { /* gnuplot may leave an empty picture where it could not write */
    error = "gnuplot could not draw the picture";
    return false;
  }
  std::filesystem::path target(path);
  std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  OutputFile copy;
  copy.name = path;
  copy.descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  copy.owned = true;
  copy.pending = bytes.str();
  if (copy.descriptor < 0) {
    error = path + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  struct stat status;
  mode_t created = umask(0);
  umask(created);
  fchmod(copy.descriptor, stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0666 & ~created);
  bool placed = CloseOutputFile(copy) && rename(temporary.c_str(), path.c_str()) == 0;
  if (!placed) error = copy.error.empty() ? path + ": cannot be renamed: " + std::strerror(errno) : copy.error;
  if (!placed) unlink(temporary.c_str());
  return placed;
}

} // namespace

/* In single quotes a quote is written twice, nothing else is special. A line break would end
 * the command inside the literal and start another (a name could then run a shell command),
 * so every control character becomes a blank. */
std::string QuoteForGnuplot(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    if (c == '\'') literal += "''";
    else literal += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  }
  return literal + "'";
}

bool MakePictureFolder(std::string& folder, std::string& error) {
  CatchStopSignals(); /* a stop signal then ends the drawing, and the folder is removed */
  const char* tmp = std::getenv("TMPDIR");
  std::string made = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/trapeze-plot-XXXXXX";
  if (mkdtemp(made.data()) == nullptr) {
    error = made.substr(0, made.size() - 20) + ": no temporary folder for the plot: " + std::strerror(errno);
    return false;
  }
  folder = made;
  return true;
}

void RemovePictureFolder(std::string& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  folder.clear();
}

std::string PictureTerminal(const std::string& path, int width, int height) {
  std::string terminal = endsWith(path, ".svg") ? "svg" : "pngcairo";
  /* noenhanced: names are drawn as written, an underscore is not a subscript */
  return "set terminal " + terminal + " noenhanced size " + std::to_string(width) + "," + std::to_string(height) +
         " font 'sans,10'\n";
}

bool DrawPicture(const std::string& folder, const std::string& commands, const std::string& path, std::string& error) {
  std::string picture = folder + "/picture" + (endsWith(path, ".svg") ? ".svg" : ".png");
  OutputFile script;
  if (!OpenOutputFile(script, folder + "/picture.gp")) {
    error = script.error;
    return false;
  }
  script.pending = "set output " + QuoteForGnuplot(picture) + "\n" + commands;
  if (!CloseOutputFile(script)) {
    error = script.error;
    return false;
  }
  return runGnuplot(folder + "/picture.gp", error) && placePicture(picture, path, error);
}

bool IsPlotFile(const std::string& path) { return endsWith(path, ".png") || endsWith(path, ".svg"); }

bool OpenRecording(Recording& recording, std::string& error) {
  if (!MakePictureFolder(recording.folder, error)) return false;
  if (OpenOutputFile(recording.rows, recording.folder + "/run.dat")) return true;
  error = recording.rows.error;
  return false;
}

void RemoveRecording(Recording& recording) {
  CloseOutputFile(recording.rows);
  RemovePictureFolder(recording.folder);
}

bool PlotRecording(Recording& recording, const std::string& title, const std::string& path, std::string& error) {
  if (!CloseOutputFile(recording.rows)) {
    error = recording.rows.error;
    return false;
  }
  if (recording.panels.empty() || recording.rowCount == 0) {
    error = "nothing was recorded to plot";
    return false;
  }
  return DrawPicture(recording.folder, script(recording, title, recording.folder + "/run.dat", path), path, error);
}
