/* trapeze tune: the conclusions of a Sugeno controller block's rules, varied
 * ("BLOCK:conclusions", or "BLOCK:conclusions=LOW:HIGH" for their bounds): each rule's own
 * number, its premises as they are. A trial writes the rule file into a folder of its own. */
#pragma once
#include <string>
#include <vector>

#include "ModelFile.h"

struct VariedConclusions {
  std::string block;                             /* the ChainVal block */
  std::string file;                              /* its rule file, as the block names it */
  int premiseCount = 0;
  std::vector<std::vector<std::string>> premises; /* per rule: each premise's term, or "*" */
  std::vector<double> conclusions;                /* per rule, as the block reads them */
  double low = 0, high = 0;                       /* the bounds of every conclusion */
};

/* Reads the rules of `block` as the block does, the bounds from `range` ("LOW:HIGH") or, when
 * it is empty, the conclusions' own span widened by its width on each side; false with `error`. */
bool ReadVariedConclusions(const CheckedModel& plan, const std::string& block, const std::string& range,
                           VariedConclusions& conclusions, std::string& error);

/* The text of the rule file with the conclusions `values`, one a rule. */
std::string ConclusionsText(const VariedConclusions& conclusions, const double* values);
