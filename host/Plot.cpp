/* trapeze host: pictures of a run. */
#include "Plot.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

// Turns recorded rows, or the commands of another view, into a picture by running gnuplot as a
// child process. A recording goes through OpenRecording, PlotRecording and RemoveRecording in that
// order, because the folder made by the first holds the rows, the command file and the raw picture
// until the last deletes it. Other views make their own folder and enter at DrawPicture. There
// gnuplot draws inside the folder, and placePicture brings the result to its final path only after
// gnuplot has succeeded.
extern char** environ;

namespace {

// The text must be longer than the ending, so a bare ".png" does not match; the size test also
// keeps the subtraction from wrapping below zero.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/* A gnuplot string literal: in single quotes a quote is written twice, nothing else is
 * special. A line break would end the command inside the literal and start another (a
 * name could then run a shell command), so every control character becomes a blank. */
std::string quoted(const std::string& text) {
  std::string literal = "'";
  for (char c : text) {
    if (c == '\'') literal += "''";
    else literal += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  }
  return literal + "'";
}

void writeData(const Recording& recording, const std::string& path) {
  std::ofstream data(path);
  data.precision(17);
  for (const std::vector<double>& row : recording.rows) {
    for (size_t i = 0; i < row.size(); ++i) data << (i ? " " : "") << row[i];
    data << "\n";
  }
}

std::string script(const Recording& recording, const std::string& title, const std::string& data,
                   const std::string& path) {
  size_t panels = recording.panels.size();
  std::string terminal = endsWith(path, ".svg") ? "svg" : "pngcairo";
  /* noenhanced: names are drawn as written, an underscore is not a subscript */
  std::string text = "set terminal " + terminal + " noenhanced size 900," + std::to_string(200 + 220 * panels) +
                     " font 'sans,10'\nset output " + quoted(path) + "\nset datafile missing 'nan'\n" +
                     "set key outside right top\nset grid\n" +
                     "set autoscale xfix\nset offsets 0, 0, graph 0.05, graph 0.05\n" +
                     "set lmargin at screen 0.08\nset rmargin at screen 0.78\nset multiplot layout " + std::to_string(panels) +
                     ",1 title " + quoted(title) + "\n";
  size_t column = 2; /* column 1 is the time */
  for (size_t p = 0; p < panels; ++p) {
    const Recording::Panel& panel = recording.panels[p];
    text += "set title " + quoted(panel.title) + "\n";
    text += p + 1 == panels ? "set xlabel 'time'\n" : "unset xlabel\n";
    text += "plot ";
    for (size_t i = 0; i < panel.columns.size(); ++i, ++column)
      text += std::string(i ? ", " : "") + quoted(data) + " using 1:" + std::to_string(column) +
              " with lines lw 2 title " + quoted(panel.columns[i]);
    text += "\n";
  }
  return text + "unset multiplot\n";
}

/* Runs gnuplot on a script file, without a shell. */
bool runGnuplot(const std::string& scriptPath, std::string& error) {
  std::string program = "gnuplot", argument = scriptPath;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "gnuplot", nullptr, nullptr, argv, environ) != 0) {
    error = "gnuplot cannot be started (install the gnuplot package)";
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = "gnuplot could not draw the picture";
  return false;
}

} // namespace

bool IsPlotFile(const std::string& path) { return endsWith(path, ".png") || endsWith(path, ".svg"); }

bool PlotRecording(const Recording& recording, const std::string& title, const std::string& path,
                   std::string& error) {
  if (recording.panels.empty() || recording.rows.empty()) {
    error = "nothing was recorded to plot";
    return false;
  }
  char folder[] = "/tmp/trapeze-plot-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    error = "no temporary folder for the plot";
    return false;
  }
  std::string data = std::string(folder) + "/run.dat", scriptPath = std::string(folder) + "/run.gp";
  writeData(recording, data);
  std::ofstream(scriptPath) << script(recording, title, data, path);
  bool drawn = runGnuplot(scriptPath, error);
  std::filesystem::remove_all(folder);
  return drawn;
}
