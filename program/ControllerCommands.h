/* trapeze host: the verbs around one controller block: a .fis file imported as Trapeze's
 * files and model, a block exported as a .fis file, and a block evaluated on a table. */
#pragma once
#include <string>
#include <vector>

#include "FisExport.h"
#include "Simulation.h"

/* trapeze import CONTROLLER.fis -o DIR [--points N] */
ExitCode ImportFisCommand(const std::vector<std::string>& words);

/* trapeze export MODEL.json BLOCK [-o CONTROLLER.fis] */
ExitCode ExportFisCommand(const std::vector<std::string>& words);

/* trapeze eval MODEL.json BLOCK [-i INPUTS.csv] [-o OUT.csv] */
ExitCode EvalCommand(const std::vector<std::string>& words);

/* trapeze fit DATA.csv --inputs A,B,... --output Y [options] -o DIR */
ExitCode FitCommand(const std::vector<std::string>& words);

/* The options of a verb, `-x VALUE` pairs after its `fixed` first words; false when one is
 * not among `known` or has no value. */
bool ReadVerbOptions(const std::vector<std::string>& words, size_t fixed, const std::vector<std::string>& known,
                     std::vector<std::string>& values);

/* The files (in the model's folder) and codes of the ChainSet or ChainVal block `name`, as its
 * dialog names them; false with a message. */
bool FindControllerFiles(const CheckedModel& model, const std::string& name, ControllerDialog& block, std::string& error);
