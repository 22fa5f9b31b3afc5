/* trapeze tune: the terms of a controller block's input partitions, varied ("BLOCK:terms").
 * Each partition's distinct finite corners move by the gaps between them (the fitting
 * library's layout), so that every term stays ordered, each partition keeps its span, its
 * names and its infinite shoulders. A trial writes the partitions into a folder of its own
 * and names them to the block in place of its files. */
#pragma once
#include <string>
#include <vector>

#include "ModelFile.h"
#include "Partition.h"
#include "PartitionCorners.h"

struct VariedTerms {
  std::string block;                              /* the ChainSet or ChainVal block */
  int partitionsParameter = 0;                    /* where its dialog names the partition files */
  std::vector<std::string> files;                 /* as the block names them */
  std::vector<std::vector<LinguisticTerm>> terms; /* per input, as the block reads them */
  std::vector<CornerLayout> layouts;              /* per input */
};

/* Reads the partitions of `block` as the block does; false with `error`. */
bool ReadVariedTerms(const CheckedModel& plan, const std::string& block, VariedTerms& terms, std::string& error);

/* The gaps of every partition, in input order: their bounds and the block's own values. */
void BoundTermGaps(const VariedTerms& terms, std::vector<double>& lower, std::vector<double>& upper,
                   std::vector<double>& start);

/* The texts of the partition files that `gaps` place, one per input. */
std::vector<std::string> TermTexts(const VariedTerms& terms, const double* gaps);

/* The name a tuned partition file of input j takes beside the tuned model `stem`. */
std::string TunedPartitionName(const std::string& stem, const VariedTerms& terms, size_t j);
