/* trapeze host: its own messages. */
#include "HostMessages.h"

#include <cstdio>

// The text is passed as an argument, so any "%" in it prints literally.
void SayHostMessage(const std::string& text) { std::fprintf(stderr, "trapeze: %s\n", text.c_str()); }

ExitCode SayProblem(const std::string& text, ExitCode code) {
  SayHostMessage(text);
  return code;
}
