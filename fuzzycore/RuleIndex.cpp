/* Trapeze fuzzy core: the rules that can fire. */
#include "RuleIndex.h"

#include <cmath>

#include "Allocation.h"
#include "Arithmetic.h"

namespace {
/* The premise term of rule i on input j, -1 for "*", whatever the rule base's rows. */
struct MamdaniPremises {
  const MamdaniRuleBase& base;
  // Rules lie end to end in one array, each taking premiseCount + 1 entries with the conclusion's
  // symbol last: with 2 premises, premise 1 of rule 3 is at 3 * 3 + 1 = 10.
  int operator()(int i, int j) const { return base.rules.indices[size_t(i) * size_t(base.premiseCount + 1) + size_t(j)]; }
};
struct SugenoPremises {
  const SugenoRuleBase& base;
  int operator()(int i, int j) const {
    double term = base.rules.rows[i][j];
    return term == -1.0 ? -1 : int(term);
  }
};
}

/* Lays out the sets of `ruleCount` rules over `inputCount` premises; empty when they would
 * not fit or memory is short. */
template <class Premises>
static RuleIndex buildIndex(int ruleCount, int inputCount, const int* termCounts, const Premises& premiseOf) {
  RuleIndex index{};
  // The arrays in RuleIndex have room for MaxIndexedInputs inputs, and without any input
  // ChooseRules would never write its candidates.
  if (ruleCount == 0 || inputCount < 1 || inputCount > MaxIndexedInputs) return index;
  // Rounds up to whole words: 64 rules take 1 word, 65 take 2. Each input then needs one set per
  // term and one more for "*".
  size_t words = (size_t(ruleCount) + 63) / 64, sets = 0;
  for (int j = 0; j < inputCount; ++j) sets += size_t(termCounts[j]) + 1;
  if (sets * words > MaxIndexWords) return index;
  // The bits are only OR-ed in below, so the block has to start out zeroed.
  index.block = AllocateArray<uint64_t>(sets * words);
  if (index.block == nullptr) return index;
  // Set only once the block is held: every early return above leaves ruleCount at 0, which
  // MayChooseRules takes as no index.
  index.ruleCount = ruleCount, index.wordCount = int(words), index.inputCount = inputCount;
  uint64_t* next = index.block;
  for (int j = 0; j < inputCount; ++j) {
    index.termCounts[j] = termCounts[j];
    index.sets[j] = next;
    next += (size_t(termCounts[j]) + 1) * words;
  }
  for (int i = 0; i < ruleCount; ++i)
    for (int j = 0; j < inputCount; ++j) {
      int term = premiseOf(i, j);
      // "*" goes into the set after the last term: with 3 terms, term 1 uses set 1 and "*" uses
      // set 3. ChooseRules looks for it there.
      size_t set = term == -1 ? size_t(termCounts[j]) : size_t(term);
      // Rule 70 is bit 6 of word 1. The 1 must be 64 bits wide, as shifts go up to 63. A rule
      // enters exactly one set per input.
      index.sets[j][set * words + size_t(i) / 64] |= uint64_t(1) << (i % 64);
    }
  return index;
}

RuleIndex IndexMamdaniRules(const MamdaniRuleBase& base, const int* termCounts) {
  // Written as a negated range test so that a NaN weight is refused too. One such weight gives up
  // the index for the whole rule base, before anything is allocated.
  for (int i = 0; i < base.ruleCount; ++i)
    if (!(base.rules.weights[i] >= 0.0 && base.rules.weights[i] <= 1.0)) return RuleIndex{};
  return buildIndex(base.ruleCount, base.premiseCount, termCounts, MamdaniPremises{base});
}

RuleIndex IndexSugenoRules(const SugenoRuleBase& base, const int* termCounts) {
  // The conclusion follows the premises in the row, hence the index premiseCount.
  for (int i = 0; i < base.ruleCount; ++i)
    if (!std::isfinite(base.rules.rows[i][base.premiseCount])) return RuleIndex{};
  return buildIndex(base.ruleCount, base.premiseCount, termCounts, SugenoPremises{base});
}

bool MayChooseRules(const RuleIndex& index, const double* const* gradeRows) {
  if (index.ruleCount == 0) return false;
  for (int j = 0; j < index.inputCount; ++j)
    for (int t = 0; t < index.termCounts[j]; ++t)
      if (!(gradeRows[j][t] >= 0.0 && gradeRows[j][t] <= 1.0)) return false; /* NaN too */
  return true;
}

void ReleaseRuleIndex(RuleIndex& index) {
  // The pointers in `sets` all lead into this block, so it is the only thing to release; the reset
  // then keeps them from dangling.
  ReleaseMemory(index.block);
  index = RuleIndex{};
}

template <class Conjunction, class Weighting, class Aggregation>
static void aggregateChosen(const MamdaniRuleBase& base, const double* const* gradeRows, const uint64_t* candidates,
                            int wordCount, Conjunction conjunction, Weighting weighting, Aggregation aggregation,
                            double* slots) {
  const int premiseCount = base.premiseCount;
  ForEachCandidate(candidates, wordCount, [&](int i) {
    const int* indices = base.rules.indices + size_t(i) * size_t(premiseCount + 1);
    // A rule whose premises are all "*" keeps this 1.0 and fires fully.
    double activation = 1.0;
    for (int j = 0; j < premiseCount; ++j)
      if (indices[j] != -1) activation = conjunction(activation, gradeRows[j][indices[j]]); /* -1: "*" */
    int symbol = indices[premiseCount];
    // With product weighting and the maximum, an activation of 0.8 and a weight of 0.5 give 0.4,
    // which replaces a slot at 0.3. The new value goes first and the running one second, an order
    // that a called operator can depend on.
    slots[symbol] = aggregation(weighting(activation, base.rules.weights[i]), slots[symbol]);
  });
}

void EvaluateChosenMamdaniRules(const MamdaniRuleBase& base, const double* const* gradeRows,
                                const uint64_t* candidates, int wordCount, double* slots) {
  // A symbol that no chosen rule concludes on keeps this 0.0.
  for (int c = 0; c < base.symbolCount; ++c) slots[c] = 0.0;
  // The operators are resolved here, once per call, so that the loop over the rules is compiled
  // for each inlined pair instead of testing them at every premise.
  WithNorm(base.conjunction, [&](auto conjunction) {
    WithNorm(base.weighting, [&](auto weighting) {
      if (base.aggregation == ConormMax)
        aggregateChosen(base, gradeRows, candidates, wordCount, conjunction, weighting, MaxConorm{}, slots);
      else
        aggregateChosen(base, gradeRows, candidates, wordCount, conjunction, weighting,
                        CalledOperator{base.aggregation}, slots);
    });
  });
}

void SumChosenSugenoRules(const SugenoRuleBase& base, const double* const* gradeRows, const uint64_t* candidates,
                          int wordCount, double* sum, double* total) {
  WeightedSums<double> sums;
  // Visits rules in ascending order, as sumRules does; floating-point sums depend on the order, so
  // another one could change the last bits.
  ForEachCandidate(candidates, wordCount, [&](int i) {
    const double* row = base.rules.rows[i];
    AddSugenoRule(sums, ConjoinWith(row, base.premiseCount, RowGrades{gradeRows}, ProductNorm{}), row[base.premiseCount]);
  });
  *sum = sums.sum;
  *total = sums.weight;
}
