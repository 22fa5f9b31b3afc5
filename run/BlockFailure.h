/* trapeze host: the line of its own that the host writes before a block's message: which
 * block of the model failed, in which phase, and the data files that concern it. */
#pragma once
#include <string>

#include "ModelFile.h"

/* When a block failed: "sizing", "start", "step" (with the step, counted from 0) or
 * "termination". */
struct BlockPhase {
  const char* name;
  long step;
};

/* The line before a block's own message, without "trapeze: " and the newline: the model, the
 * block's place and S-function and the phase; for a message about a file, the first text
 * parameter word that names no readable file (relative to `folder`), else every file among
 * its text parameters. */
std::string DescribeBlockFailure(const std::string& model, const std::string& folder, const BlockEntry& block,
                                 BlockPhase phase, const std::string& message);
