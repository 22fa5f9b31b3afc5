/* Viewlane: draws a partition file in a new figure, one line per term through the corners
 * of its trapezoid, the legend naming the terms. MATLAB draws; the command builds the text. */
#include "Allocation.h"
#include "CommandFrame.h"
#include "Partition.h"
#include "mex.h"

static const char* const CommandName = "Viewlane";

/* Capacities the texts start with; each grows when a partition needs more. */
constexpr size_t MatrixCapacity = 1000;
constexpr size_t LegendCapacity = 1000;
constexpr size_t CommandCapacity = 5000;

struct LineTexts {
  CommandText abscissae; /* the N x 4 matrix of corners, transposed */
  CommandText ordinates; /* the N x 4 matrix of heights, transposed */
  CommandText legend;    /* the term names */
};

static void releaseLineTexts(LineTexts& texts) {
  ReleaseCommandText(texts.abscissae);
  ReleaseCommandText(texts.ordinates);
  ReleaseCommandText(texts.legend);
}

/* Appends one term to the three texts; `last` leaves out the row separator. */
static bool appendTerm(LineTexts& texts, const LinguisticTerm& term, bool last,
                       const Reporter& reporter) {
  const char* separator = last ? "" : ";";
  return AppendText(texts.abscissae, reporter, "%f %f %f %f%s", term.a, term.b, term.c, term.d,
                    separator) &&
         AppendText(texts.ordinates, reporter, "0 1 1 0%s", separator) &&
         AppendText(texts.legend, reporter, "'") &&
         AppendQuotedName(texts.legend, reporter, term.name) &&
         AppendText(texts.legend, reporter, "' ");
}

/* Builds the abscissae, ordinates and legend texts; false after reporting. */
static bool buildLineTexts(LineTexts& texts, const Partition& partition, const Reporter& reporter) {
  if (!OpenCommandText(texts.abscissae, MatrixCapacity, reporter) ||
      !OpenCommandText(texts.ordinates, MatrixCapacity, reporter) ||
      !OpenCommandText(texts.legend, LegendCapacity, reporter))
    return false;
  if (!AppendText(texts.abscissae, reporter, "[") || !AppendText(texts.ordinates, reporter, "[") ||
      !AppendText(texts.legend, reporter, "[{"))
    return false;
  for (int i = 0; i < partition.termCount; ++i)
    if (!appendTerm(texts, partition.terms[i], i == partition.termCount - 1, reporter)) return false;
  return AppendText(texts.abscissae, reporter, "]'") && AppendText(texts.ordinates, reporter, "]'") &&
         AppendText(texts.legend, reporter, "}]");
}

/* Builds the whole command text into `command`; false after reporting. */
static bool buildCommand(CommandText& command, const Partition& partition, const Reporter& reporter) {
  LineTexts texts{};
  bool built = buildLineTexts(texts, partition, reporter) &&
               OpenCommandText(command, CommandCapacity, reporter) &&
               AppendText(command, reporter, "figure;h=line(%s,%s);legend(h,%s);set(gca,'YLim',[-0 1.1])",
                          texts.abscissae.text, texts.ordinates.text, texts.legend.text);
  releaseLineTexts(texts);
  return built;
}

/* Reads the file the argument names and builds the command into `command`; false after
 * reporting, or for an empty file name (nothing to draw, no message). */
static bool prepareDrawing(const mxArray* fileArgument, CommandText& command,
                           const Reporter& reporter) {
  auto* state = AllocateArray<Partition>(1);
  if (state == nullptr) {
    ReportNoMemory(reporter, "Incorrect memory allocation when creating the project");
    return false;
  }
  *state = OpenedPartition(OpenNamedFile(fileArgument, reporter));
  bool prepared = state->file != nullptr && ReadCommandPartition(*state, reporter) &&
                  buildCommand(command, *state, reporter);
  TabReference* noTable = nullptr; /* the command registers nothing */
  ReleasePartition(noTable, *state);
  ReleaseMemory(state);
  return prepared;
}

extern "C" void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1) return RaiseCommandError(CommandName, "Function must be called with one parameter");
  if (!AreAllStrings(nrhs, prhs)) return RaiseCommandError(CommandName, "Parameter must be a string");
  CommandFailure failure{};
  CommandText command{};
  if (prepareDrawing(prhs[0], command, CommandReporter(CommandName, failure)))
    mexEvalString(command.text);
  ReleaseCommandText(command);
  RaiseCommandFailure(failure);
}
