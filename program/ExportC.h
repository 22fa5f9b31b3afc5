/* trapeze host: export-c, a model's ChainSet or ChainVal block written out as standalone C
 * code that computes what the block computes. */
#pragma once
#include <string>
#include <vector>

#include "CCode.h"
#include "ModelController.h"

/* Runs `export-c MODEL.json BLOCK [--name PREFIX] [--float] -o DIR` (words[0] is the verb);
 * returns the host's exit code. */
int ExportCCommand(const std::vector<std::string>& words);

/* The C code of a started controller block, its names starting with `prefix` (a C name), in
 * single precision when asked; false with `error` where standalone code cannot compute what
 * the block computes. `model` names the model in the files' banners. */
bool GenerateBlockCode(const ModelController& block, const std::string& prefix, bool singlePrecision, const std::string& model,
                       GeneratedCode& code, std::string& error);
