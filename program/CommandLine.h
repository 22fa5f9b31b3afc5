/* trapeze host: a verb's command line brought into the one form its reader takes: the
 * operands first, in their order, then the options, each option's value a word of its own.
 * What a verb accepts is read from its synopsis in the help table, so that the help and the
 * reading of the command line cannot disagree. */
#pragma once
#include <string>
#include <vector>

#include "Help.h"
#include "HostMessages.h"

/* What a synopsis says: the options (those taking a value marked), the operands' names, how
 * many operands are required and whether more may follow. */
struct VerbGrammar {
  struct Option {
    std::string name; /* "-o", "--plot" */
    bool takesValue = false;
  };
  std::vector<Option> options;
  std::vector<std::string> operands; /* their names as the synopsis writes them */
  size_t requiredOperands = 0;
  bool moreOperands = false; /* the synopsis ends its operands with "..." */
};

VerbGrammar ReadVerbGrammar(const CommandHelp& verb);

/* Rewrites `words` (words[0] the verb) as operands then options: `--option=value` split in
 * two, `--output` read as `-o` where the verb has -o. Options may stand anywhere; a word
 * after `--`, the word `-` and a word that reads as a number (`-0.5`) are operands. False
 * with the problem for an option the verb does not have, an option without its value, a
 * missing operand or one too many. */
bool ArrangeVerbWords(const CommandHelp& verb, std::vector<std::string>& words, std::string& problem);

/* Says "trapeze: VERB: PROBLEM", the verb's usage line and where its help is, on standard
 * error; exit code 2. */
ExitCode SayVerbUsage(const CommandHelp& verb, const std::string& problem);

/* The same for the verb of that name. */
ExitCode SayVerbUsage(const char* verb, const std::string& problem);
