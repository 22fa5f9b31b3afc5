/* trapeze designer: a controller block's design as the page edits it, in JSON: its inputs'
 * and its output's terms, its rules and its methods. Written from a plan read with the block's
 * own readers; read back from what the page sends, checked once here, at the door, so that
 * what follows (the files' texts, the controller opened from them) works on a sound plan. */
#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "ExchangeController.h"

constexpr size_t LongestTermName = 32; /* the blocks' name slots hold 32 characters */
constexpr size_t MostDesignTerms = 500; /* per variable; far beyond what the page can draw */
constexpr size_t MostDesignRules = 10000;
constexpr double MostDesignPoints = 1e6; /* a defuzzification's samples, so that a redraw ends */

/* The design of a plan of one output, `inputNames` naming its inputs as the model feeds them:
 *   {"kind": "mamdani"|"sugeno",
 *    "inputs": [{"name", "terms": [{"name", "a", "b", "c", "d"}...]}...],
 *    "output": {"name", "terms": [...]},                (Sugeno: a = b = c = d, the constant)
 *    "rules": [{"premises": [term or -1...], "conclusion": term, "weight"}...],
 *    "methods": {"aggregation", "weighting", "conjunction", "method", "points"}} */
nlohmann::ordered_json WriteDesign(const ExchangeController& plan);

/* Reads a design into `plan`, which holds the opened plan and keeps what a design cannot
 * change (the kind, the count and names of inputs, the output's name); false with `error`
 * saying what is wrong and where, `plan` then unchanged. */
bool ReadDesign(const nlohmann::json& design, ExchangeController& plan, std::string& error);
