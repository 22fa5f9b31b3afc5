/* trapeze host: its own messages. */
#include "HostMessages.h"

#include <cstdio>

// Writes one prefixed line to standard error; SayProblem adds a code to return.
void SayHostMessage(const std::string& text) { std::fprintf(stderr, "trapeze: %s\n", text.c_str()); }
