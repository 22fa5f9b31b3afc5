/* Viewmesh: draws one symbol of a two-dimensional partition file in a new figure, as one
 * patch over the file's triangulation: the symbol's points raised to 1 and black, all
 * others at 0 and white, the faces shaded in between. MATLAB draws; the command builds the text. */
#include "Allocation.h"
#include "CommandFrame.h"
#include "PlanarPartition.h"
#include "Plane.h"
#include "mex.h"

static const char* const CommandName = "Viewmesh";

/* Capacities the texts start with; each grows when a plane needs more. */
constexpr size_t FacesCapacity = 2000;
constexpr size_t VerticesCapacity = 5000;
constexpr size_t ColoursCapacity = 2000;
constexpr size_t CommandCapacity = 10000;

struct Project {
  FILE* file;           /* open until the load closes it */
  PlanePartition plane; /* the loaded, triangulated points */
};

struct PatchTexts {
  CommandText faces;    /* one row of three point numbers per triangle */
  CommandText vertices; /* one row x, y, height per point */
  CommandText colours;  /* one RGB row per point */
};

static void releasePatchTexts(PatchTexts& texts) {
  ReleaseCommandText(texts.faces);
  ReleaseCommandText(texts.vertices);
  ReleaseCommandText(texts.colours);
}

/* Appends the triangles' rows, numbering the points from 1 as MATLAB does. */
static bool appendFaces(CommandText& faces, const PlanePartition& plane, const Reporter& reporter) {
  for (int t = 0; t < plane.triangleCount; ++t) {
    const int* vertices = plane.triangles[t].vertices;
    if (!AppendText(faces, reporter, "%d %d %d%s", vertices[0] + 1, vertices[1] + 1, vertices[2] + 1,
                    t == plane.triangleCount - 1 ? "" : ";"))
      return false;
  }
  return true;
}

/* Appends the points' vertex and colour rows: the symbol's points high and black. */
static bool appendPoints(PatchTexts& texts, const PlanePartition& plane, int symbol,
                         const Reporter& reporter) {
  for (int i = 0; i < plane.pointCount; ++i) {
    const PlanePoint& point = plane.points[i];
    bool chosen = point.symbol == symbol;
    const char* separator = i == plane.pointCount - 1 ? "" : ";";
    if (!AppendText(texts.vertices, reporter, "%f %f %d%s", point.x, point.y, chosen ? 1 : 0, separator) ||
        !AppendText(texts.colours, reporter, "%s%s", chosen ? "0 0 0 " : "1 1 1 ", separator))
      return false;
  }
  return true;
}

/* Builds the faces, vertices and colours texts; false after reporting. */
static bool buildPatchTexts(PatchTexts& texts, const PlanePartition& plane, int symbol,
                            const Reporter& reporter) {
  return OpenCommandText(texts.faces, FacesCapacity, reporter) &&
         OpenCommandText(texts.vertices, VerticesCapacity, reporter) &&
         OpenCommandText(texts.colours, ColoursCapacity, reporter) &&
         AppendText(texts.faces, reporter, "[") && AppendText(texts.vertices, reporter, "[") &&
         AppendText(texts.colours, reporter, "[") && appendFaces(texts.faces, plane, reporter) &&
         appendPoints(texts, plane, symbol, reporter) && AppendText(texts.faces, reporter, "]") &&
         AppendText(texts.vertices, reporter, "]") && AppendText(texts.colours, reporter, "]");
}

/* Builds the whole command text for `symbolName` into `command`; false after reporting. */
static bool buildCommand(CommandText& command, const PlanePartition& plane, int symbol,
                         const char* symbolName, const Reporter& reporter) {
  PatchTexts texts{};
  /* each of the two runs of blanks is eleven long */
  bool built = buildPatchTexts(texts, plane, symbol, reporter) &&
               OpenCommandText(command, CommandCapacity, reporter) &&
               AppendText(command, reporter,
                          "figure;warning off;           h=patch('Faces',%s,'Vertices',%s,"
                          "'FaceVertexCData',%s,'FaceColor','Interp');           view(3);legend(h,'",
                          texts.faces.text, texts.vertices.text, texts.colours.text) &&
               AppendQuotedName(command, reporter, symbolName) &&
               AppendText(command, reporter, "');warning on");
  releasePatchTexts(texts);
  return built;
}

/* Finds the symbol of argument 2 in the loaded plane and builds the command; false after reporting. */
static bool drawSymbol(const Project& project, const mxArray* symbolArgument, CommandText& command,
                       const Reporter& reporter) {
  char* symbolName = CopyArrayText(symbolArgument, reporter, "Incorrect memory allocation");
  if (symbolName == nullptr) return false;
  int symbol = FindPlaneSymbol(project.plane, symbolName); /* exact, case-sensitive */
  if (symbol == -1) ReportError(reporter, "Unknown Symbol");
  bool built = symbol != -1 && buildCommand(command, project.plane, symbol, symbolName, reporter);
  ReleaseMemory(symbolName);
  return built;
}

/* Loads the file of argument 1 and builds the command into `command`; false after
 * reporting, or for an empty file name (nothing to draw, no message). */
static bool prepareDrawing(const mxArray* prhs[], CommandText& command, const Reporter& reporter) {
  auto* project = AllocateArray<Project>(1);
  if (project == nullptr) {
    ReportNoMemory(reporter, "Incorrect memory allocation when creating the project");
    return false;
  }
  project->plane.console = mexPrintf; /* where a degenerate first triangle is dumped */
  project->file = OpenNamedFile(prhs[0], reporter);
  bool prepared = project->file != nullptr && ReadPlaneHeader(project->plane, project->file, reporter) &&
                  InitPlanePartition(project->plane, project->file, reporter) &&
                  drawSymbol(*project, prhs[1], command, reporter);
  if (project->file != nullptr) std::fclose(project->file); /* the load closes it on its paths */
  ReleasePlanePartition(project->plane);
  ReleaseMemory(project);
  return prepared;
}

extern "C" void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) return RaiseCommandError(CommandName, "Function must be called with two parameters");
  if (!AreAllStrings(nrhs, prhs)) return RaiseCommandError(CommandName, "Parameter must be a string");
  CommandFailure failure{};
  CommandText command{};
  if (prepareDrawing(prhs, command, CommandReporter(CommandName, failure)))
    mexEvalString(command.text);
  ReleaseCommandText(command);
  RaiseCommandFailure(failure);
}
