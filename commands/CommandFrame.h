/* Trapeze command frame: what the three MEX commands share. A command's reporter keeps the
 * first message until the command has freed everything, and only then raises it; the class
 * test of the arguments, partition files read without registration, and command texts that grow. */
#pragma once
#include <cstddef>
#include <cstdio>

#include "ArrayText.h"
#include "Partition.h"
#include "Reporter.h"
#include "mex.h"

struct CommandFailure {
  bool failed;                   /* a message has been recorded */
  char message[MessageCapacity]; /* the first message, in its full form */
};

/* The reporter of a command: records the first message into `failure`, raises nothing. */
Reporter CommandReporter(const char* commandName, CommandFailure& failure);

/* Raises the recorded message, if any, as the command's MATLAB error, which ends the
 * command. Called once the command holds nothing any more, since raising unwinds past it. */
void RaiseCommandFailure(const CommandFailure& failure);

/* Formats "[command] : text\n" and raises it at once; for checks made before anything is held. */
void RaiseCommandError(const char* commandName, const char* text);

/* True when each of the `count` arguments is a character array. */
bool AreAllStrings(int count, const mxArray* arguments[]);

/* Reads a whole partition file, header and terms, with the checks and texts of a block's
 * load; closes the file on every path and registers nothing. False after reporting. */
bool ReadCommandPartition(Partition& partition, const Reporter& reporter);

/* Calls the MATLAB function `name` for one result; false when it raised an error, which
 * comes back here rather than unwinding past what the command holds. */
bool CallMatlabFunction(mxArray** result, int nrhs, mxArray* prhs[], const char* name);

/* A text that grows as it is written, so that no item is ever cut or written past its end. */
struct CommandText {
  char* text;      /* zero-terminated */
  size_t length;   /* characters before the zero */
  size_t capacity; /* characters the buffer holds, the zero included */
};

/* Allocates an empty text of `capacity` characters; false after reporting. */
bool OpenCommandText(CommandText& text, size_t capacity, const Reporter& reporter);

/* Appends one formatted item, growing the text when it does not fit; false after reporting. */
bool AppendText(CommandText& text, const Reporter& reporter, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

/* Appends `name` with every single quote doubled, as inside a MATLAB character literal. */
bool AppendQuotedName(CommandText& text, const Reporter& reporter, const char* name);

/* Empties the text, keeping its buffer. */
inline void ClearCommandText(CommandText& text) {
  text.length = 0;
  text.text[0] = '\0';
}

/* Frees the text; an unopened (zeroed) text is allowed. */
void ReleaseCommandText(CommandText& text);

/* The message for a command text that cannot grow. */
inline constexpr const char* TextAllocationMessage =
    "Incorrect memory allocation when building the command";
