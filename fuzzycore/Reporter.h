/* Trapeze fuzzy core: the error channel that a block or a command hands to the core.
 * A message is "[" + deliverable + "] : " + text + "\n". */
#pragma once

struct Reporter {
  const char* deliverable;                              /* the block or command name */
  void (*deliver)(void* context, const char* message);  /* records or raises the message */
  void* context;                                        /* the caller's, handed to deliver */
};

/* Longest message text that keeps its whole wording; longer ones are cut. */
constexpr int MessageCapacity = 512;

/* Formats the message of `text` in the deliverable's message buffer and delivers it.
 * The buffer stays valid until the next report of the same deliverable on the same thread. */
void ReportError(const Reporter& reporter, const char* text);

/* As ReportError, with a printf format and its values (the few formatted messages). */
void ReportFormatted(const Reporter& reporter, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
