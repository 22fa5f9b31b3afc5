/* trapeze tune: the search. A trial runs the model with the varied fields set (as overrides,
 * the model file itself untouched) and measures its cost; a derivative-free optimiser with
 * bounds (the fitting library's search, NLopt's BOBYQA) chooses the trials, one at a time,
 * within a budget of runs. A run that fails (a block error, no rule active, a cost that is
 * not finite) costs a finite penalty above every cost seen so far, so that the optimiser's
 * model of the cost stays finite, and the search goes on. */
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Deliverables.h"
#include "TuneCost.h"
#include "TuneSpace.h"
#include "TuneConclusions.h"
#include "TuneTerms.h"

struct TuneProblem {
  std::string modelPath;  /* the model file, read again at every run */
  std::string modelText;          /* its text, which the overrides and the tuned model keep but for the values they change */
  ModelDocument model;            /* that text read whole, each value in its place */
  std::vector<VariedField> fields;
  std::vector<VariedTerms> terms; /* their gaps follow the fields' values */
  std::vector<VariedConclusions> conclusions; /* their values follow the gaps */
  std::vector<CostTerm> costs;
  DeliverableShelf* shelf = nullptr;
  std::string trialFolder;        /* where a trial's partitions go, made at the first */
};

/* The varied values' bounds and the model's own values: the fields', then every gap. */
void BoundVariedValues(const TuneProblem& problem, std::vector<double>& lower, std::vector<double>& upper,
                       std::vector<double>& start);

/* A varied block's data files at some values: the dialog parameter they stand for and, for
 * each file, its name beside a tuned model and its text. */
struct VariedFileSet {
  std::string block;
  std::string parameter;          /* "partitions" or "rules" */
  std::vector<std::string> names; /* STEM.BLOCK.FILE */
  std::vector<std::string> texts;
};

/* The data files `values` give every block whose terms or conclusions vary, named beside a
 * tuned model of stem `stem`. */
std::vector<VariedFileSet> VariedFilesAt(const TuneProblem& problem, const std::vector<double>& values,
                                         const std::string& stem);

/* The overrides of a run at `values`, as the text ReadModelFileWithOverrides takes: each block
 * field that changes, its text from the model's with the values written in their places; the
 * trial's partition files written when terms vary. False with `error` when they cannot be. */
bool TrialOverrides(TuneProblem& problem, const std::vector<double>& values, std::string& overrides, std::string& error);

/* Removes the trial folder, when there is one. */
void RemoveTrialFolder(TuneProblem& problem);

struct TrialResult {
  bool ran = false;     /* the run finished and its cost is finite */
  double cost = 0;
  std::string message;  /* why it did not, in the run's own words */
  RecordedTable table;  /* the run's rows */
};

/* Runs the model at `values` of the fields and measures it. */
TrialResult RunTrial(TuneProblem& problem, const std::vector<double>& values);

/* Runs the model with `overrides` (none: the model as it is) and measures it. */
TrialResult RunWithOverrides(const TuneProblem& problem, const std::string& overrides);

struct SearchResult {
  std::vector<double> best;
  double bestCost = 0;
  bool found = false;   /* some run finished */
  long runs = 0;
  bool stopped = false; /* a stop signal ended it early */
  std::string error;    /* the optimiser refused to start */
};

/* What the search calls after each run: the runs so far and the best cost so far. */
using SearchProgress = std::function<void(long runs, double bestCost, bool found)>;

/* One search from `start` of at most `runs` runs; NLopt's own random choices seeded by
 * `seed`. `stop`, asked after each run, ends it with the best so far: by default a stop
 * signal caught (CatchStopSignals). */
SearchResult SearchFrom(TuneProblem& problem, const std::vector<double>& start, long runs, unsigned long seed,
                        const SearchProgress& progress, bool (*stop)() = nullptr);

/* The start of the search number `index` of a seeded set: the model's own values for the
 * first, a point drawn uniformly within the bounds for the others. */
std::vector<double> SearchStart(const TuneProblem& problem, int index, unsigned long seed);
