/* trapeze tune: what a tuning varies. A varied value is a numeric field of a block, named by
 * its path in the model file: the block's name, then the keys under the block's object and,
 * within a list, the place of an element counted from 1 ("scale.gain", "rise.step.after",
 * "valve.saturation.2", "controller.parameters.8"). A block name holding '.', '-' or ':' is
 * written in double quotes. */
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct VariedField {
  std::string name;              /* as written, without its range */
  std::string block;             /* the block's name */
  std::vector<std::string> path; /* the keys and places under the block's object */
  double low = 0, high = 0;      /* the range searched */
  double start = 0;              /* the model's own value */
};

/* Reads "NAME=LOW:HIGH" against the model's JSON; false with `error` saying what NAME could
 * have been (the nearest numeric fields) or what is wrong with the range. */
bool ReadVariedField(const nlohmann::ordered_json& model, const std::string& text, VariedField& field, std::string& error);

/* Every numeric field of the model's blocks, by its path, for messages. */
std::vector<std::string> NumericFieldNames(const nlohmann::ordered_json& model);

/* The model's JSON with the fields set to `values`, in the order of `fields`. */
void SetVariedFields(nlohmann::ordered_json& model, const std::vector<VariedField>& fields, const std::vector<double>& values);

/* The overrides of a run (block name to the fields replaced) that give the fields `values`. */
nlohmann::ordered_json VariedOverrides(const nlohmann::ordered_json& model, const std::vector<VariedField>& fields,
                               const std::vector<double>& values);
