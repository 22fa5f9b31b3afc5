/* trapeze designer: the views of a design, every number computed by the controller that the
 * design's file texts open, read and started as the block reads and starts its files: the
 * surface over a grid, as `surface` evaluates it, and the rule view at a point, as `explain`
 * gives it. */
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ExchangeController.h"
#include "DesignRequest.h"
#include "ModelController.h"

/* The texts of a design's files: a partition per input, the rules, a Mamdani block's
 * defuzzification. */
struct DesignTexts {
  std::vector<std::string> partitions;
  std::string rules;
  std::string defuzzification;
};

DesignTexts WriteDesignTexts(const ExchangeController& plan);

/* Opens and starts the controller of the block `entry` from a design's texts, with the
 * design's methods; false with the block's own messages in `messages`. */
bool OpenDesignedController(const CheckedModel& model, const BlockEntry& entry, const ExchangeController& plan,
                            ModelController& block, std::string& messages);

/* The views a request asks for, of an opened controller:
 *   {"surface": {"x": {"input", "values"}, "y": {...} | null, "z": [per y: per x: value | null],
 *                "gaps", "points", "failed": message | null},
 *    "explanation": what `explain --json` prints at the point} */
nlohmann::ordered_json ComputeViews(ModelController& block, const ViewRequest& request);
