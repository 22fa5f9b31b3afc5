/* Trapeze code generation: the standalone C99 code of a controller's tables: PREFIX.h and
 * PREFIX.c, with static const tables, no heap, no standard I/O, and the core's arithmetic in
 * the core's order, in double precision or, on request, in single precision. */
#pragma once
#include <string>

#include "CodeTables.h"

struct CodeOptions {
  std::string prefix;        /* a C identifier: the files' stem and every public name's start */
  bool singlePrecision;      /* float instead of double throughout */
  std::string origin;        /* what the code was made from, for the banners */
  std::string precisionNote; /* single precision: its measured distance from double, for the header */
};

struct GeneratedCode {
  std::string header; /* PREFIX.h */
  std::string source; /* PREFIX.c */
};

/* True for a prefix that can start C names and name files: a letter, then letters, digits
 * and underscores, at most 40 of them. */
bool IsCodePrefix(const std::string& prefix);

/* True for a prefix whose header PREFIX.h is a standard C header (C89 to C23: math, stdio,
 * string, time, ...), which it would hide from the code beside it. */
bool IsStandardHeaderName(const std::string& prefix);

/* The C literal of a value: the shortest text that reads back to it exactly (in float with
 * singlePrecision), HUGE_VAL or NAN for the values that have none. */
std::string FormatLiteral(double value, bool singlePrecision);

/* Writes the two files' texts. */
GeneratedCode WriteControllerCode(const CodeTables& tables, const CodeOptions& options);
