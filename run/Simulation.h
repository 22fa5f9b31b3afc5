/* trapeze host: one run of a model, driving every block through its life in the
 * platform's order: sizing, widths, sorting, sample times, start, steps, termination. */
#pragma once
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Deliverables.h"
#include "HostMessages.h"
#include "ModelFile.h"
#include "OutputFile.h"

/* What a run calls around every mdlOutputs when it is given one: the program's count of the
 * heap allocations each block makes in its steps. */
struct StepWatch {
  void (*begin)();                   /* counting starts */
  long (*end)();                     /* counting stops; the allocations since begin */
  std::map<std::string, long> counts; /* per block name, over every step */
};

/* Largest width of one port or work vector, and of all the recorded ports together; a
 * larger one is a model error before any block starts. */
constexpr int MaxPortWidth = 1 << 20;
constexpr long MaxRecordedWidth = 1 << 20;

/* What a run records for its picture: the columns of each panel, and every row streamed to
 * a data file in a temporary folder of its own rather than held in memory. */
struct Recording {
  struct Panel {
    std::string title;                /* the recorded port, "block" or "block:N" */
    std::vector<std::string> columns; /* the names of the elements drawn */
    std::vector<size_t> dataColumns;  /* their columns in the rows file, from 2 */
    std::vector<std::string> names;   /* every element's name */
    std::vector<std::string> header;  /* every element's CSV header field: its name, quoted if need be */
  };
  std::vector<Panel> panels;
  std::string folder; /* the temporary folder; empty until made */
  OutputFile rows;    /* time, then every recorded element, one line per step */
  long rowCount = 0;
};

/* A run's rows held in memory: the CSV's columns, and their values row after row. */
struct RecordedTable {
  std::vector<std::string> columns; /* step, time, then every recorded element's name */
  std::vector<double> values;       /* one row of columns.size() values per finished step */
};

struct RunOptions {
  std::string out = "-";       /* the CSV: an absolute path, "-" for standard output, empty for none */
  Recording* keep = nullptr;   /* rows streamed into its data file when given */
  bool showProgress = false;   /* a progress bar on standard error for long runs */
  StepWatch* watch = nullptr;  /* called around every mdlOutputs when given */
  RecordedTable* table = nullptr;            /* rows kept in memory when given */
  std::vector<std::string>* messages = nullptr; /* messages kept here, each without its line
                                                 * break, rather than printed on standard error */
  std::string* blockFailure = nullptr;          /* the first block message of the run, as the
                                                 * block set it but its line break, when given */
  bool checkLeftovers = true;  /* says when the blocks left files open or the user data set;
                                * the count is the process's, so off where other threads run */
  /* Asked between steps, at most every StopAskInterval, when given: true ends the run after
   * the step under way, as a stop signal does (a caller's own interruption, such as Python's
   * Ctrl-C). */
  bool (*stopAsked)() = nullptr;
};

constexpr std::chrono::milliseconds StopAskInterval{20};

/* How a run ended besides its exit code: the stop signal that ended it early, its stop hook
 * asking it to end, or the reader of its CSV going away (a closed pipe), each after every
 * block was terminated. */
struct RunEnd {
  int signal = 0;
  bool stopAsked = false;
  bool readerGone = false;
};

/* Runs a model, writing its CSV, opened once every block has started, and its messages to
 * standard error; a stop signal ends it after the row of the step under way. */
ExitCode RunModel(CheckedModel& model, DeliverableShelf& shelf, const RunOptions& options, RunEnd& end);

/* RunModel with the model's folder as the platform's current folder for this thread, where
 * the blocks take relative data-file names; the process's current folder is left as it is,
 * so runs on other threads see their own. A folder that cannot be entered is a model error. */
ExitCode RunModelInItsFolder(CheckedModel& model, DeliverableShelf& shelf, const RunOptions& options, RunEnd& end);

/* Sizes one block as its own root and prints its sizes as JSON. */
ExitCode PrintBlockSizes(const std::string& name, const std::string& parameters, DeliverableShelf& shelf);

/* Runs one command with its arguments. */
ExitCode CallCommand(const std::string& name, const std::string& arguments, DeliverableShelf& shelf);

/* Number of file descriptors the process holds open. */
int CountOpenDescriptors();
