/* trapeze host: plot, a partition file, a defuzzification file (the same layout) or a planar
 * partition file drawn by gnuplot with its names as labels: the trapezoids of the terms, or
 * the triangulation of the points as the core makes it. */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "CommandLine.h"
#include "ControllerCommands.h"
#include "ModelController.h"
#include "OutputFile.h"
#include "Plot.h"
#include "PlanarPartition.h"
#include "ViewCommands.h"

namespace {

enum class FileShape { Trapezoids, Points, Unknown };

bool isNumber(const std::string& token) {
  char* end = nullptr;
  std::strtod(token.c_str(), &end);
  return !token.empty() && *end == '\0';
}

/* What a file holds, from its tokens: a count, then that many records of a name and four
 * numbers (a partition or defuzzification file), or records of a name and two numbers up to
 * the end (a planar partition file). */
FileShape findShape(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  char* end = nullptr;
  long count = tokens.empty() ? -1 : std::strtol(tokens[0].c_str(), &end, 10);
  if (count < 0 || *end != '\0') return FileShape::Unknown;
  bool trapezoids = tokens.size() >= size_t(1 + 5 * count);
  for (long r = 0; trapezoids && r < count; ++r)
    for (int k = 2; k <= 5; ++k) trapezoids = trapezoids && isNumber(tokens[size_t(5 * r + k)]);
  if (trapezoids && count > 0) return FileShape::Trapezoids;
  bool points = tokens.size() > 1 && (tokens.size() - 1) % 3 == 0;
  for (size_t at = 1; points && at < tokens.size(); at += 3) points = isNumber(tokens[at + 1]) && isNumber(tokens[at + 2]);
  return points ? FileShape::Points : FileShape::Unknown;
}

/* The core's message without its bracketed name and line break, for the host's own form. */
void keepText(void* context, const char* message) {
  std::string text = message;
  size_t colon = text.find("] : ");
  if (colon != std::string::npos) text = text.substr(colon + 4);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  *static_cast<std::string*>(context) = text;
}

std::string labelAt(double x, double y, const std::string& name, const char* where) {
  return "set label " + QuoteForGnuplot(name) + " at " + ExactNumber(x) + "," + ExactNumber(y) + " " + where + " front\n";
}

/* The terms' trapezoids, each labelled above its kernel. */
std::string trapezoidScript(const Partition& partition, const std::string& title, const std::string& path) {
  std::string text = PictureTerminal(path, 900, 420) + "set title " + QuoteForGnuplot(title) +
                     "\nset yrange [0:1.15]\nset grid\nset key off\nset ylabel 'grade'\n";
  std::string plot = "plot ";
  for (int t = 0; t < partition.termCount; ++t) {
    const LinguisticTerm& term = partition.terms[t];
    std::string name = "$t" + std::to_string(t);
    text += name + " << EOD\n" + ExactNumber(term.a) + " 0\n" + ExactNumber(term.b) + " 1\n" + ExactNumber(term.c) + " 1\n" +
            ExactNumber(term.d) + " 0\nEOD\n";
    text += labelAt(term.b / 2 + term.c / 2, 1.06, term.name, "center");
    plot += std::string(t ? ", " : "") + name + " with lines lw 2 lt " + std::to_string(t + 1);
  }
  return text + plot + "\n";
}

/* The triangles' edges and every point labelled with its symbol. */
std::string planeScript(const PlanePartition& plane, const std::string& title, const std::string& path) {
  std::string text = PictureTerminal(path, 800, 700) + "set title " + QuoteForGnuplot(title) +
                     "\nset key off\nset size ratio -1\nset offsets graph 0.05, graph 0.05, graph 0.05, graph 0.05\n$edges << EOD\n";
  for (int k = 0; k < plane.triangleCount; ++k) {
    for (int v = 0; v <= 3; ++v) {
      const PlanePoint& point = plane.points[plane.triangles[k].vertices[v % 3]];
      text += ExactNumber(point.x) + " " + ExactNumber(point.y) + "\n";
    }
    text += "\n";
  }
  text += "EOD\n$points << EOD\n";
  for (int p = 0; p < plane.pointCount; ++p) text += ExactNumber(plane.points[p].x) + " " + ExactNumber(plane.points[p].y) + "\n";
  text += "EOD\n";
  for (int p = 0; p < plane.pointCount; ++p)
    text += labelAt(plane.points[p].x, plane.points[p].y, PlaneSymbolName(plane, plane.points[p].symbol), "offset 0.6,0.6");
  return text + "plot $edges with lines lc rgb '#1f4e79', $points with points pt 7 ps 1 lc rgb '#c0392b'\n";
}

/* How a file's drawing ended: drawn, refused as the blocks refuse it, or not drawn. */
enum class Drawing { Drawn, Unreadable, Failed };

Drawing drawScript(const std::string& commands, const std::string& path, std::string& error) {
  std::string folder;
  if (!MakePictureFolder(folder, error)) return Drawing::Failed;
  bool drawn = DrawPicture(folder, commands, path, error);
  RemovePictureFolder(folder);
  return drawn ? Drawing::Drawn : Drawing::Failed;
}

/* Reads the file as a partition, with the blocks' own reading and checks, and draws it. */
Drawing drawTrapezoids(FILE* file, const std::string& title, const std::string& path, std::string& error) {
  Reporter reporter{"plot", keepText, &error};
  Partition partition = OpenedPartition(file);
  TabReference* table = nullptr;
  Drawing drawing = ReadPartitionSize(partition, reporter) && InitPartition(table, partition, reporter)
                        ? drawScript(trapezoidScript(partition, title, path), path, error)
                        : Drawing::Unreadable;
  ReleasePartition(table, partition);
  return drawing;
}

/* Reads and triangulates the file as Viewmesh does, and draws it. */
Drawing drawPoints(FILE* file, const std::string& title, const std::string& path, std::string& error) {
  Reporter reporter{"plot", keepText, &error};
  auto plane = std::make_unique<PlanePartition>();
  Drawing drawing = ReadPlaneHeader(*plane, file, reporter) && InitPlanePartition(*plane, file, reporter)
                        ? drawScript(planeScript(*plane, title, path), path, error)
                        : Drawing::Unreadable;
  if (file != nullptr) std::fclose(file); /* the load closes it on its paths */
  ReleasePlanePartition(*plane);
  return drawing;
}

/* The picture's path: -o's, else the file's stem with .png beside the file. */
std::string picturePath(const std::string& input, const std::string& option) {
  return AbsoluteOutputPath(option.empty() ? std::filesystem::path(input).replace_extension(".png").string() : option);
}

bool checkPicture(const std::string& input, const std::string& path, std::string& error) {
  std::error_code failure;
  if (!IsPlotFile(path)) error = path + ": a picture is a .png or .svg file";
  else if (std::filesystem::equivalent(input, path, failure)) error = path + ": is the file drawn; an output never overwrites an input";
  return error.empty();
}

} // namespace

ExitCode PlotCommand(const std::vector<std::string>& words) {
  std::vector<std::string> options; /* -o */
  if (words.size() < 2 || words[1].empty() || !ReadVerbOptions(words, 2, {"-o"}, options))
    return SayVerbUsage("plot", "takes a FILE to draw and -o FILE.png|.svg");
  const std::string& input = words[1];
  std::string path = picturePath(input, options[0]), error;
  if (!checkPicture(input, path, error)) return SayProblem("plot: " + error, ExitModelError);
  FILE* file = OpenDataFile(input.c_str());
  if (file == nullptr) return SayProblem("plot: " + input + ": cannot be read (a regular file is drawn)", ExitModelError);
  FileShape shape = findShape(input);
  if (shape == FileShape::Unknown) {
    std::fclose(file);
    return SayProblem("plot: " + input + ": neither a partition or defuzzification file (a count, then a name and four "
                      "numbers per term) nor a planar partition file (a count, then a name and two numbers per point)",
                      ExitModelError);
  }
  std::string title = std::filesystem::path(input).filename().string();
  Drawing drawing = shape == FileShape::Trapezoids ? drawTrapezoids(file, title, path, error) : drawPoints(file, title, path, error);
  if (drawing == Drawing::Unreadable) return SayProblem("plot: " + input + ": " + error, ExitModelError);
  if (drawing == Drawing::Failed) return SayProblem("plot: " + error, ExitBlockError);
  std::printf("%s\n", path.c_str());
  return ExitSuccess;
}
