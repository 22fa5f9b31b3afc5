/* trapeze tune: what a tuning varies. A varied value is a numeric field of a block, named by
 * its path in the model file: the block's name, then the keys under the block's object and,
 * within a list, the place of an element counted from 1 ("scale.gain", "rise.step.after",
 * "valve.saturation.2", "controller.parameters.8"). A block name holding '.', '-' or ':' is
 * written in double quotes. Fields are found in the model's document and written in its text
 * in their places. */
#pragma once
#include <string>
#include <vector>

#include "ModelDocument.h"

struct VariedField {
  std::string name;              /* as written, without its range */
  std::string block;             /* the block's name */
  std::vector<std::string> path; /* the keys and places under the block's object */
  double low = 0, high = 0;      /* the range searched */
  double start = 0;              /* the model's own value */
  size_t begin = 0, end = 0;     /* the bytes of its value in the model's text */
  size_t fieldBegin = 0, fieldEnd = 0; /* of the value of the block's key it lies under, which a run's overrides replace */
};

/* Reads "NAME=LOW:HIGH" against the model's document; false with `error` saying what NAME
 * could have been (the nearest numeric fields) or what is wrong with the range. */
bool ReadVariedField(const JsonValue& model, const std::string& text, VariedField& field, std::string& error);

/* Every numeric field of the model's blocks, by its path, in the order of the text, for messages. */
std::vector<std::string> NumericFieldNames(const JsonValue& model);

/* A number as the tuned texts write it. */
std::string NumberText(double value);

/* The splices that write the fields' `values` in the model's text, in the order of `fields`. */
std::vector<TextSplice> VariedFieldSplices(const std::vector<VariedField>& fields, const std::vector<double>& values);
