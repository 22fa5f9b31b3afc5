/* Trapeze fuzzy core: the rules that can fire. For every input and term, the set of rules
 * whose premise on that input is that term or "*", so that one evaluation visits only the
 * rules whose every premise is active, in file order. */
#pragma once
#include <cstddef>
#include <cstdint>

#include "MamdaniRules.h"
#include "SugenoRules.h"

/* A rule whose premise grades include a 0 adds nothing to a max, algebraic-sum or
 * bounded-sum aggregate, nor to a Sugeno average, when every grade lies in [0, 1] (a NaN
 * grade does not: 0 then NaN under the minimum gives NaN) and:
 * - Mamdani: every weight lies in [0, 1] (the bounded difference of 0 and a weight above 1
 *   is not 0; the minimum of 0 and a negative weight is that weight; 0 times an infinite
 *   weight is NaN); every weighted activation is then in [0, 1], no aggregate is NaN, and
 *   max(+-0, s), (+-0 + s) - (+-0 * s) and min(+-0 + s, 1) are s to the bit;
 * - Sugeno: every conclusion is finite (0 times an infinity is NaN); the sums then never
 *   hold -0, so adding the skipped rule's 0 leaves them as they are.
 * Where these do not hold, every rule is visited. */

constexpr int MaxIndexedInputs = 20;      /* a controller's inputs at most */
constexpr size_t MaxIndexWords = 1 << 20; /* words of all sets at most: larger rule bases are scanned */

struct RuleIndex {
  int ruleCount;  /* rules indexed; 0 when there is no index */
  int wordCount;  /* 64-bit words of one set of rules */
  int inputCount; /* P */
  int termCounts[MaxIndexedInputs]; /* per input, its terms; its set for "*" follows them */
  uint64_t* sets[MaxIndexedInputs]; /* per input, termCounts[j] + 1 sets of wordCount words */
  uint64_t* block;                  /* the one block all sets lie in */
};

/* An index of a rule base whose skipped rules are known to add nothing (above) and whose
 * sets fit; an empty one otherwise, or when memory is short: the rules are then all visited.
 * `termCounts` gives each premise's terms. */
RuleIndex IndexMamdaniRules(const MamdaniRuleBase& base, const int* termCounts);
RuleIndex IndexSugenoRules(const SugenoRuleBase& base, const int* termCounts);

/* True when the index may choose the rules for these grades: it exists and every grade of
 * gradeRows (one row per input) lies in [0, 1]. */
bool MayChooseRules(const RuleIndex& index, const double* const* gradeRows);

/* Writes into candidates[0..wordCount-1] the rules whose every premise is "*" or a term for
 * which isActive(input, term) holds; `work` is wordCount words of room. */
template <class IsActive>
inline void ChooseRules(const RuleIndex& index, IsActive&& isActive, uint64_t* work, uint64_t* candidates) {
  int words = index.wordCount;
  for (int j = 0; j < index.inputCount; ++j) {
    const uint64_t* star = index.sets[j] + size_t(index.termCounts[j]) * size_t(words);
    for (int w = 0; w < words; ++w) work[w] = star[w];
    for (int t = 0; t < index.termCounts[j]; ++t) {
      if (!isActive(j, t)) continue;
      const uint64_t* set = index.sets[j] + size_t(t) * size_t(words);
      for (int w = 0; w < words; ++w) work[w] |= set[w];
    }
    for (int w = 0; w < words; ++w) candidates[w] = j == 0 ? work[w] : candidates[w] & work[w];
  }
}

/* Calls visit(rule) for every rule of `candidates`, in file order. */
template <class Visit>
inline void ForEachCandidate(const uint64_t* candidates, int wordCount, Visit&& visit) {
  for (int w = 0; w < wordCount; ++w)
    for (uint64_t bits = candidates[w]; bits != 0; bits &= bits - 1) visit(w * 64 + __builtin_ctzll(bits));
}

/* Releases the sets; the index is left empty. */
void ReleaseRuleIndex(RuleIndex& index);

/* ---- the rule bases' steps over the chosen rules ---- */

/* EvaluateMamdaniRules over the rules of `candidates` alone, grades from one row per input:
 * slots[0..K-1] set to 0.0, then each chosen rule aggregated into its conclusion's slot. */
void EvaluateChosenMamdaniRules(const MamdaniRuleBase& base, const double* const* gradeRows,
                                const uint64_t* candidates, int wordCount, double* slots);

/* The Sugeno sums over the rules of `candidates` alone: the activation-weighted sum of the
 * conclusions and the sum of the activations, in file order. */
void SumChosenSugenoRules(const SugenoRuleBase& base, const double* const* gradeRows, const uint64_t* candidates,
                          int wordCount, double* sum, double* total);
