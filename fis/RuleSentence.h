/* Trapeze controller files: a rule written as a sentence, as FLL and FCL write rules, read
 * into the .fis record of a rule and written back. */
#pragma once
#include <string>

#include "ExchangeController.h"
#include "FisFile.h"

/* The grammar (keywords in lower case, or in any case where anyCase is set, as FCL has them;
 * names as the variables and terms give them):
 *   sentence   := "if" premise { ("and" | "or") premise } "then" conclusion
 *                 { ("and" | ",") conclusion } [ "with" number ] [ ";" ]
 *   premise    := input "is" term
 *   conclusion := output "is" term
 * Refused by name: NOT, hedges (very, somewhat, ...), parentheses, "and" mixed with "or",
 * a premise on an output (one controller feeding another), two premises on one input and
 * two conclusions on one output. */
bool ReadRuleSentence(const std::string& sentence, int line, bool anyCase, const FisSystem& system, FisRule& rule,
                      FisProblem& problem);

/* The sentence of a plan's rule of one output, "if ... then ...", keywords in lower case and
 * no weight; false for a rule with no premise, which a sentence cannot say. */
bool WriteRuleSentence(const ExchangeController& plan, const ExchangeRule& rule, std::string& sentence);
