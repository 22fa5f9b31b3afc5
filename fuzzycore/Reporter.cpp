/* Trapeze fuzzy core: the error channel. */
#include "Reporter.h"

#include <cstdarg>
#include <cstdio>

void ReportError(const Reporter& reporter, const char* text) {
  char message[MessageCapacity];
  std::snprintf(message, sizeof message, "[%s] : %s\n", reporter.deliverable, text);
  reporter.deliver(reporter.context, message);
}

void ReportFormatted(const Reporter& reporter, const char* format, ...) {
  char text[MessageCapacity - 64]; /* leaves room for the block name */
  va_list values;
  va_start(values, format);
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  ReportError(reporter, text);
}
