/* trapeze host: the verbs that show what a controller does and what its files hold: its
 * surface, its rules at one input, a data file drawn, and the lint of a model's blocks. */
#pragma once
#include <string>
#include <vector>

#include "Deliverables.h"
#include "Simulation.h"

/* trapeze surface MODEL.json BLOCK [--x INPUT] [--y INPUT] [--grid N] [--at INPUT=VALUE]...
 *                 [-o SURFACE.csv] [--plot SURFACE.png|.svg] */
ExitCode SurfaceCommand(const std::vector<std::string>& words);

/* trapeze explain MODEL.json BLOCK X1 X2 ... [--json] [--plot RULES.png|.svg] */
ExitCode ExplainCommand(const std::vector<std::string>& words);

/* trapeze plot FILE [-o FILE.png|.svg] */
ExitCode PlotCommand(const std::vector<std::string>& words);

/* trapeze check MODEL.json */
ExitCode CheckCommand(const std::vector<std::string>& words);

/* trapeze design MODEL.json [BLOCK] [--port N] [--no-browser] */
ExitCode DesignCommand(const std::vector<std::string>& words, DeliverableShelf& shelf);
