/* trapeze host: one run of a model, driving every block through its life in the
 * platform's order: sizing, widths, sorting, sample times, start, steps, termination. */
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "Deliverables.h"
#include "ModelFile.h"
#include "StepAllocations.h"

enum ExitCode { ExitSuccess = 0, ExitBlockError = 1, ExitModelError = 2 };

/* What a run records beside its CSV: the columns of each recorded port and every row. */
struct Recording {
  struct Panel {
    std::string title;                /* the recorded port, "block" or "block:N" */
    std::vector<std::string> columns; /* its elements' column names */
  };
  std::vector<Panel> panels;
  std::vector<std::vector<double>> rows; /* time, then every recorded element */
};

struct RunOptions {
  FILE* out = stdout;          /* the CSV */
  Recording* keep = nullptr;   /* filled when given */
  bool showProgress = false;   /* a progress bar on standard error for long runs */
  StepWatch* watch = nullptr;  /* called around every mdlOutputs when given */
};

/* Runs a model, writing its CSV and messages to standard error. */
ExitCode RunModel(ModelPlan& model, DeliverableShelf& shelf, const RunOptions& options);

/* Sizes one block as its own root and prints its sizes as JSON. */
ExitCode PrintBlockSizes(const std::string& name, const std::string& parameters, DeliverableShelf& shelf);

/* Runs one command with its arguments. */
ExitCode CallCommand(const std::string& name, const std::string& arguments, DeliverableShelf& shelf);

/* Number of file descriptors the process holds open. */
int CountOpenDescriptors();
