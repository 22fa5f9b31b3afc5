/* trapeze tune: a tuning's model in and out: the model read and checked with what it varies
 * and what it costs, and the tuned model written with the tuned data files beside it, for the
 * program and Python alike. */
#pragma once
#include <string>
#include <vector>

#include "FileSet.h"
#include "TuneSearch.h"

/* Reads the model file at `path` (checked as a run reads it, and as JSON for the overrides),
 * each --vary (NAME=LOW:HIGH, BLOCK:terms, BLOCK:conclusions[=LOW:HIGH]) and each --cost;
 * false with `error`. */
bool ReadTuneProblem(const std::string& path, const std::vector<std::string>& varied, const std::vector<std::string>& costs,
                     CheckedModel& plan, TuneProblem& problem, std::string& error);

/* Writes the model at `values` as `path`: the model's own text with the tuned values, and its
 * relative data-file names rewritten to run from its own folder, written in their places and
 * every other byte kept; and beside it the data files of every block whose terms or conclusions
 * were tuned, each under a name of its own (TUNED.BLOCK.FILE), all at once through the file
 * set and never over the model or its data files. */
FileSetOutcome WriteTunedModel(const CheckedModel& plan, const TuneProblem& problem, const std::vector<double>& values,
                               const std::string& path, std::string& error);
