/* Trapeze fuzzy core: the error channel that a block or a command hands to the core.
 * A message is "[" + deliverable + "] : " + text + "\n"; beside its text it has a kind, for
 * callers that answer with a status code rather than the text. */
#pragma once

/* What a message reports. */
enum ReportKind {
  FaultReport,      /* a file, a code or a value that cannot be used */
  CannotOpenReport, /* a data file that cannot be opened */
  NoMemoryReport,   /* an allocation that failed */
};

struct Reporter {
  const char* deliverable;                              /* the block or command name */
  void (*deliver)(void* context, const char* message);  /* records or raises the message */
  void* context;                                        /* the caller's, handed to deliver */
  ReportKind* kind = nullptr;                           /* when given, set to each message's kind before delivery */
};

/* Longest message text that keeps its whole wording; longer ones are cut. */
constexpr int MessageCapacity = 512;

/* Formats the message of `text` in the deliverable's message buffer and delivers it as a
 * report of `kind`. The buffer stays valid until the next report of the same deliverable
 * on the same thread. */
void ReportFault(const Reporter& reporter, ReportKind kind, const char* text);

/* ReportFault of a FaultReport, what most messages are. */
void ReportError(const Reporter& reporter, const char* text);

/* ReportFault of a NoMemoryReport: `text` says which allocation failed. */
void ReportNoMemory(const Reporter& reporter, const char* text);

/* ReportFault of "The file cannot be opened", a CannotOpenReport. */
void ReportCannotOpen(const Reporter& reporter);

/* As ReportError, with a printf format and its values (the few formatted messages). */
void ReportFormatted(const Reporter& reporter, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
