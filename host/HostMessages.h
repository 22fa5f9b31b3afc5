/* trapeze host: its own messages, each one line "trapeze: what: why" on standard error, apart
 * from the blocks' messages, which go out as the blocks set them. */
#pragma once
#include <string>

/* Writes "trapeze: ", `text` and a line break on standard error. */
void SayHostMessage(const std::string& text);
