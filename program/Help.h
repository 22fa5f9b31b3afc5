/* trapeze host: the texts of --help, of help COMMAND and of the manual page trapeze.1, held
 * in one table of commands and one of options so that the three always say the same. */
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct CommandHelp {
  const char* name;
  const char* synopsis; /* the arguments after the name */
  const char* summary;  /* one line for the overview */
  const char* details;  /* paragraphs, separated by an empty line, for help COMMAND */
};

struct OptionHelp {
  const char* option;
  const char* summary;
};

/* One exit code of the program and what it means, whichever command meets it. */
struct ExitCodeHelp {
  const char* code;
  const char* meaning;
};

/* Each table ends with a row whose first field is null. */
extern const CommandHelp TabCommandHelp[];
extern const OptionHelp TabOptionHelp[];
extern const ExitCodeHelp TabExitCodeHelp[];
extern const char* const HelpOptions;     /* the options in the usage line */
extern const char* const HelpDescription; /* what the program is, for the overview */
extern const char* const HelpClosing;     /* where deliverables are found, how options are written */

/* The row of the command `name`; null when there is none. */
const CommandHelp* FindCommandHelp(const char* name);

/* Prints the overview: usage, commands, options, exit codes, closing. */
void PrintUsage(FILE* out);

/* Prints the two lines of usage that follow a mistake in naming a command. */
void PrintShortUsage(FILE* out);

/* The names of the commands, in the table's order. */
std::vector<std::string> CommandNames();

/* Prints the usage and details of one command. */
void PrintCommandHelp(FILE* out, const CommandHelp& command);

/* Prints "trapeze VERSION". */
void PrintVersion(FILE* out);
