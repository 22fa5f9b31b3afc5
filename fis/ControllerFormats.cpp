/* Trapeze controller files: the table of formats. */
#include "ControllerFormats.h"

#include <cctype>

#include "ApproximationMeasure.h"
#include "FclFile.h"
#include "FisExport.h"
#include "FllFile.h"

namespace {

// Finds the reader and writer for a format by its name or by a path's extension, through one table
// of function pointers. FCL and FLL bring complete import functions; the .fis import is put
// together here from reading, mapping and, where the mapping approximated something, measuring. A
// text that does not read leaves *refused false, and a failed mapping sets it.
bool importFisText(const std::string& text, const ImportOptions& options, ExchangeController& plan, ImportReport& report,
                   FisProblem& problem, bool* refused) {
  FisSystem system;
  *refused = false;
  if (!ReadFisSystem(text, system, problem)) return false;
  *refused = !ImportFisSystem(system, options, plan, report, problem);
  if (!*refused && report.approximated) MeasureApproximation(system, FisToolsSemantics(), plan, report);
  return !*refused;
}

// The first entry is also what FormatOfPath falls back on, so fis must stay first.
const ControllerFormat TabFormat[] = {
    {"fis", importFisText, WriteFisText},
    {"fcl", ImportFclText, WriteFclText},
    {"fll", ImportFllText, WriteFllText},
};

std::string lowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

} // namespace

const ControllerFormat* FindControllerFormat(const std::string& name) {
  for (const ControllerFormat& format : TabFormat)
    if (lowered(name) == format.name) return &format;
  return nullptr;
}

const ControllerFormat& FormatOfPath(const std::string& path) {
  size_t dot = path.rfind('.'), slash = path.rfind('/');
  const ControllerFormat* format = nullptr;
  // A dot before the last slash belongs to a folder: "a.fcl/model" has no extension and is taken
  // as .fis.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) format = FindControllerFormat(path.substr(dot + 1));
  return format != nullptr ? *format : TabFormat[0];
}

std::string ControllerFormatNames() {
  std::string names;
  for (const ControllerFormat& format : TabFormat) names += (names.empty() ? "" : "|") + std::string(format.name);
  return names;
}
