/* trapeze designer: the live lint, the findings `trapeze check` gives for the model with a
 * design in place of its block's files, those of that block only, each naming the part of
 * the design it is about. */
#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "ExchangeController.h"
#include "FisExport.h"
#include "ModelFile.h"

/* {"findings": [{"part": "input" | "rules" | "output" | "methods", "input": j (an input's),
 *               "line", "error", "text"}...], "messages": [...]} */
nlohmann::ordered_json LintDesign(const std::string& modelPath, const BlockEntry& entry, const ControllerDialog& files,
                                  const ExchangeController& plan);
