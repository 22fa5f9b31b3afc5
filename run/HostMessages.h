/* trapeze host: its own messages, each one line "trapeze: what: why" on standard error, apart
 * from the blocks' messages, which go out as the blocks set them. */
#pragma once
#include <string>

/* The host's exit codes: done, a block or command failed, a command line or file unusable. */
enum ExitCode { ExitSuccess = 0, ExitBlockError = 1, ExitModelError = 2 };

/* Writes "trapeze: ", `text` and a line break on standard error. */
void SayHostMessage(const std::string& text);

/* Says "trapeze: TEXT" on standard error; `code`, for the caller to return. */
ExitCode SayProblem(const std::string& text, ExitCode code);
