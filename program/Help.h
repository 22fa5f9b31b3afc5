/* trapeze host: the texts of --help, of help COMMAND and of the manual page trapeze.1, held
 * in one table of commands and one of options so that the three always say the same. */
#pragma once
#include <cstdio>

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

/* Each table ends with a row whose first field is null. */
extern const CommandHelp TabCommandHelp[];
extern const OptionHelp TabOptionHelp[];
extern const char* const HelpOptions;     /* the options in the usage line */
extern const char* const HelpDescription; /* what the program is, for the overview */
extern const char* const HelpClosing;     /* where deliverables are found, the exit codes */

/* The row of the command `name`; null when there is none. */
const CommandHelp* FindCommandHelp(const char* name);

/* Prints the overview: usage, commands, options, closing. */
void PrintUsage(FILE* out);

/* Prints the usage and details of one command. */
void PrintCommandHelp(FILE* out, const CommandHelp& command);

/* Prints "trapeze VERSION". */
void PrintVersion(FILE* out);
