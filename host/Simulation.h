/* trapeze host: one run of a model, driving every block through its life in the
 * platform's order: sizing, widths, sorting, sample times, start, steps, termination. */
#pragma once
#include <cstdio>
#include <string>

#include "Deliverables.h"
#include "ModelFile.h"

enum ExitCode { ExitSuccess = 0, ExitBlockError = 1, ExitModelError = 2 };

/* Runs a model, writing its CSV to `out` and messages to standard error. */
ExitCode RunModel(ModelSpec& model, DeliverableShelf& shelf, FILE* out);

/* Sizes one block as its own root and prints its sizes as JSON. */
ExitCode PrintBlockSizes(const std::string& name, const std::string& parameters, DeliverableShelf& shelf);

/* Runs one command with its arguments. */
ExitCode CallCommand(const std::string& name, const std::string& arguments, DeliverableShelf& shelf);

/* Number of file descriptors the process holds open. */
int CountOpenDescriptors();
