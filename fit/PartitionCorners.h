/* Trapeze fitting: the corners of a partition as free parameters, the gaps between its
 * distinct finite corners. Any non-negative gaps, not all zero, place the corners back in
 * their order over the same span: every term keeps a <= b <= c <= d, and the partition its
 * first and last finite corner. Infinite (and NaN) corners are left as they are. */
#pragma once
#include <vector>

#include "Partition.h"

/* Where each corner of a partition's terms comes from. */
struct CornerLayout {
  double low = 0, high = 0;   /* the first and last finite corner: the span kept */
  int gapCount = 0;           /* distinct finite corners less one */
  std::vector<int> slots;     /* per term, a, b, c, d: the corner's rank from 0, or -1 when kept */
  std::vector<double> kept;   /* per term, a, b, c, d: the value of a kept corner */
  std::vector<double> gaps;   /* the partition's own gaps, each over the mean gap (so they sum to gapCount) */
};

/* The layout of `count` terms: their distinct finite corners ranked in order. */
CornerLayout LayOutCorners(const LinguisticTerm* terms, int count);

/* The layout of a grid partition of `termCount` terms (2 or more) over [low, high] whose neighbours
 * overlap as a ruler's marks: triangles, or trapezoids with a flat kernel between the
 * slopes; the outer terms are shoulders to infinity. Its own gaps are even. */
CornerLayout LayOutGrid(int termCount, bool trapezoids, double low, double high);

/* Sets the span and the gaps of a layout so that its ranks fall on `ranked` (ordered, its
 * first below its last, one value a rank). */
void MeasureGaps(CornerLayout& layout, const std::vector<double>& ranked);

/* The bounds an optimiser keeps each gap in, in the units of CornerLayout::gaps: from a
 * thousandth of the mean gap (or the gap itself, when smaller) to the whole span, so that no
 * point within them has every gap zero. */
void BoundGaps(const CornerLayout& layout, std::vector<double>& lower, std::vector<double>& upper);

/* Writes into terms[0..count-1] the corners that `gaps` (gapCount values, non-negative, not
 * all zero) place: rank k at low + span times the share of the first k gaps, the last rank
 * at high exactly. Names are left as they are. */
void PlaceCorners(const CornerLayout& layout, const double* gaps, LinguisticTerm* terms);
