/* trapeze host: export-c, a model's ChainSet or ChainVal block written out as standalone C
 * code that computes what the block computes. */
#pragma once
#include <string>
#include <vector>

/* Runs `export-c MODEL.json BLOCK [--name PREFIX] [--float] -o DIR` (words[0] is the verb);
 * returns the host's exit code. */
int ExportCCommand(const std::vector<std::string>& words);
