/* trapeze designer: the closed loop, the whole model run with a design in place of its
 * block's files. The design's texts go to a temporary folder of their own, which the run
 * names through overrides of the block's parameters; every other data file is read as `run`
 * reads it, and the rows are kept in memory, not written. */
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ExchangeController.h"
#include "Deliverables.h"
#include "ModelFile.h"

/* Writes the design's files into `folder`, and the block's parameters that name them there;
 * false when a file cannot be written. */
bool WriteDesignFiles(const std::string& folder, const ExchangeController& plan, nlohmann::ordered_json& parameters);

/* Reads the model of `modelPath` with block `entry`'s parameters replaced by `parameters`;
 * false with `error`. */
bool ReadDesignedModel(const std::string& modelPath, const BlockEntry& entry, const nlohmann::ordered_json& parameters,
                       CheckedModel& model, std::string& error);

/* Runs the model of `modelPath` with block `entry` computing `plan`:
 *   {"code": the run's exit code, "columns": [step, time, every recorded element],
 *    "values": [per column: its value at every finished step],
 *    "panels": [{"title", "columns": [column...]}], as run --plot draws them,
 *    "messages": [the run's messages, the blocks' in their own words]} */
nlohmann::ordered_json RunDesignedLoop(const std::string& modelPath, const BlockEntry& entry, const ExchangeController& plan,
                                       DeliverableShelf& shelf);
