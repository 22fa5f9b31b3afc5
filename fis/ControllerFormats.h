/* Trapeze controller files: the formats a controller comes in and goes out in (.fis, FCL,
 * FLL), each with its reader and mapping and its writer, told by name or by extension. */
#pragma once
#include <string>
#include <vector>

#include "ExchangeController.h"
#include "FisFile.h"
#include "FisImport.h"

struct ControllerFormat {
  const char* name; /* the --format value and the extension: fis, fcl, fll */
  /* Reads and maps a text; false with the problem, *refused telling a refusal of the mapping
   * from a text that does not read. */
  bool (*import)(const std::string& text, const ImportOptions& options, ExchangeController& plan, ImportReport& report,
                 FisProblem& problem, bool* refused);
  /* The text of a plan of one output; false with a message where the format has no equivalent. */
  bool (*write)(const ExchangeController& plan, std::string& text, std::vector<std::string>& warnings, std::string& error);
};

/* The format of that name, in any case; nullptr for none. */
const ControllerFormat* FindControllerFormat(const std::string& name);

/* The format a path's extension names; .fis for any other extension. */
const ControllerFormat& FormatOfPath(const std::string& path);

/* The names of the formats, "fis|fcl|fll", for the messages. */
std::string ControllerFormatNames();
