/* Trapeze fuzzy core: the error channel. */
#include "Reporter.h"

#include <cstdarg>
#include <cstdio>

namespace {
/* The platform keeps the pointer to an error status, so the text must outlive the call; one
 * buffer per thread, so that controllers evaluated on several threads report apart. */
thread_local char messageBuffer[MessageCapacity];
thread_local char textBuffer[MessageCapacity - 64]; /* leaves room for the block name */
}

void ReportFault(const Reporter& reporter, ReportKind kind, const char* text) {
  std::snprintf(messageBuffer, sizeof messageBuffer, "[%s] : %s\n", reporter.deliverable, text);
  if (reporter.kind != nullptr) *reporter.kind = kind;
  reporter.deliver(reporter.context, messageBuffer);
}

void ReportError(const Reporter& reporter, const char* text) { ReportFault(reporter, FaultReport, text); }

void ReportNoMemory(const Reporter& reporter, const char* text) { ReportFault(reporter, NoMemoryReport, text); }

void ReportCannotOpen(const Reporter& reporter) { ReportFault(reporter, CannotOpenReport, "The file cannot be opened"); }

void ReportFormatted(const Reporter& reporter, const char* format, ...) {
  va_list values;
  va_start(values, format);
  std::vsnprintf(textBuffer, sizeof textBuffer, format, values);
  va_end(values);
  ReportError(reporter, textBuffer);
}
