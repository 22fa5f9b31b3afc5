/* trapeze-manpage: writes the manual page trapeze.1 from the host's help tables, so that
 * the page says what --help and help COMMAND say. Run by the build, not installed. */
#include <cstdio>

#include <cstdlib>

#include "Help.h"
#include "TopicHelp.h"

/* Writes text as roff: a backslash, a hyphen and a control character at a line's start
 * escaped; an empty line starts a new paragraph `paragraph`. */
static void writeRoff(FILE* out, const char* text, const char* paragraph) {
  bool lineStart = true;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at == '\n' && at[1] == '\n') { /* an empty line? */
      std::fprintf(out, "\n%s", paragraph);
      ++at;
      lineStart = true;
      continue;
    }
    if (lineStart && (*at == '.' || *at == '\'')) std::fputs("\\&", out);
    if (*at == '\\') std::fputs("\\e", out);
    else if (*at == '-') std::fputs("\\-", out);
    else std::fputc(*at, out);
    lineStart = *at == '\n';
  }
  std::fputc('\n', out);
}

static void writeCommands(FILE* out) {
  std::fputs(".SH COMMANDS\n", out);
  for (const CommandHelp* command = TabCommandHelp; command->name != nullptr; ++command) {
    std::fprintf(out, ".TP\n.B %s\n", command->name);
    writeRoff(out, command->synopsis, "");
    std::fputs(".br\n", out);
    writeRoff(out, command->summary, "");
    std::fputs(".IP\n", out);
    writeRoff(out, command->details, ".IP\n");
  }
}

static void writeOptions(FILE* out) {
  std::fputs(".SH OPTIONS\n", out);
  for (const OptionHelp* option = TabOptionHelp; option->option != nullptr; ++option) {
    std::fputs(".TP\n.B ", out);
    writeRoff(out, option->option, "");
    writeRoff(out, option->summary, ".IP\n");
  }
}

static void writeExitCodes(FILE* out) {
  std::fputs(".SH EXIT STATUS\n", out);
  for (const ExitCodeHelp* exit = TabExitCodeHelp; exit->code != nullptr; ++exit) {
    std::fprintf(out, ".TP\n.B %s\n", exit->code);
    writeRoff(out, exit->meaning, ".IP\n");
  }
}

/* What `print` writes, as roff under the heading `title`. */
static void writePrinted(FILE* out, const char* title, void (*print)(FILE*)) {
  char* text = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&text, &size);
  if (memory == nullptr) return;
  print(memory);
  std::fclose(memory);
  std::fprintf(out, ".SH %s\n.nf\n", title);
  writeRoff(out, text, "");
  std::fputs(".fi\n", out);
  std::free(text);
}

static void printBlocks(FILE* out) {
  for (const BlockDialog* dialog : TabBlockDialog) {
    PrintBlockHelp(out, *dialog);
    std::fputc('\n', out);
  }
}

int main() {
  FILE* out = stdout;
  std::fprintf(out, ".TH TRAPEZE 1 \"\" \"trapeze %s\" \"User Commands\"\n", TRAPEZE_PROGRAM_VERSION);
  std::fputs(".SH NAME\ntrapeze \\- run Trapeze models and the block set's commands\n", out);
  std::fputs(".SH SYNOPSIS\n.B trapeze\n", out);
  writeRoff(out, HelpOptions, "");
  std::fputs("\\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n", out);
  std::fputs(".SH DESCRIPTION\n", out);
  writeRoff(out, HelpDescription, ".PP\n");
  writeCommands(out);
  writeOptions(out);
  writeExitCodes(out);
  writePrinted(out, "MODEL FILE", PrintModelHelp);
  writePrinted(out, "BLOCKS", printBlocks);
  std::fputs(".SH NOTES\n", out);
  writeRoff(out, HelpClosing, ".PP\n");
  return std::fflush(out) == 0 ? 0 : 1;
}
