/* Trapeze fitting: the corners of a partition as the gaps between them. */
#include "PartitionCorners.h"

#include <algorithm>
#include <cmath>

namespace {
// Converts a partition's corners to relative gaps and back, so that an optimiser can move them
// without breaking their order. A layout comes from LayOutCorners for existing terms or LayOutGrid
// for a fresh grid; its slots tie each corner to a rank, and corners sharing a rank move together.
// MeasureGaps and BoundGaps supply the starting gaps and their limits, and PlaceCorners turns gaps
// into corners.
void readCorners(const LinguisticTerm& term, double* values) {
  values[0] = term.a, values[1] = term.b, values[2] = term.c, values[3] = term.d;
}

void writeCorners(LinguisticTerm& term, const double* values) {
  term.a = values[0], term.b = values[1], term.c = values[2], term.d = values[3];
}

}

// Ranks at 0, 2 and 10 have a mean gap of 5 and give gaps 0.4 and 1.6. An empty list clears the
// gaps but leaves the span as it was.
void MeasureGaps(CornerLayout& layout, const std::vector<double>& ranked) {
  layout.gapCount = ranked.empty() ? 0 : int(ranked.size()) - 1;
  layout.gaps.clear();
  if (ranked.empty()) return;
  layout.low = ranked.front(), layout.high = ranked.back();
  double mean = (layout.high - layout.low) / layout.gapCount;
  for (size_t k = 1; k < ranked.size(); ++k) layout.gaps.push_back((ranked[k] - ranked[k - 1]) / mean);
}

CornerLayout LayOutCorners(const LinguisticTerm* terms, int count) {
  std::vector<double> ranked;
  for (int t = 0; t < count; ++t) {
    double values[4];
    readCorners(terms[t], values);
    for (double value : values)
      if (std::isfinite(value)) ranked.push_back(value);
  }
  std::sort(ranked.begin(), ranked.end());
  // Equal corners merge into one rank; otherwise neighbouring terms that meet at a point could
  // drift apart when the gaps change.
  ranked.erase(std::unique(ranked.begin(), ranked.end()), ranked.end());
  CornerLayout layout;
  for (int t = 0; t < count; ++t) {
    double values[4];
    readCorners(terms[t], values);
    for (double value : values) {
      bool finite = std::isfinite(value);
      // The search finds the value exactly, because each finite corner was put in the ranked list
      // above.
      layout.slots.push_back(finite ? int(std::lower_bound(ranked.begin(), ranked.end(), value) - ranked.begin()) : -1);
      layout.kept.push_back(finite ? 0.0 : value);
    }
  }
  MeasureGaps(layout, ranked);
  return layout;
}

CornerLayout LayOutGrid(int termCount, bool trapezoids, double low, double high) {
  /* a term's kernel runs from rank `start` to rank `start + width`, its slopes one rank each */
  int width = trapezoids ? 1 : 0, step = width + 1;
  // Three triangles need 3 ranks; three trapezoids need 3 * 2 - 1 = 5, less the one taken off
  // below, so 4.
  int rankCount = termCount * step - width;
  if (trapezoids) rankCount -= 1; /* the shoulders' kernels reach to infinity, not to a rank */
  CornerLayout layout;
  const double infinity = HUGE_VAL;
  for (int t = 0; t < termCount; ++t) {
    // With three trapezoids, the middle term has b = 1 and c = 2, so its corners take ranks 0 to
    // 3.
    int b = trapezoids ? 2 * t - 1 : t, c = b + width;
    int ranks[4] = {b - 1, b, c, c + 1};
    double kept[4] = {0, 0, 0, 0};
    // The first term has no left slope, so its two left corners are fixed at minus infinity; this
    // also replaces the negative ranks computed above.
    if (t == 0) ranks[0] = ranks[1] = -1, kept[0] = kept[1] = -infinity;
    if (t == termCount - 1) ranks[2] = ranks[3] = -1, kept[2] = kept[3] = infinity;
    layout.slots.insert(layout.slots.end(), ranks, ranks + 4);
    layout.kept.insert(layout.kept.end(), kept, kept + 4);
  }
  layout.gapCount = rankCount - 1;
  layout.low = low, layout.high = high;
  // Gaps are in units of the mean gap, so even spacing is 1 each.
  layout.gaps.assign(size_t(layout.gapCount), 1.0);
  return layout;
}

void BoundGaps(const CornerLayout& layout, std::vector<double>& lower, std::vector<double>& upper) {
  lower.clear(), upper.clear();
  for (double gap : layout.gaps) {
    // A starting gap below a thousandth, even zero from repeated quantiles, becomes its own lower
    // bound, so the start lies within the box.
    lower.push_back(std::min(gap, 1e-3));
    upper.push_back(double(layout.gapCount));
  }
}

void PlaceCorners(const CornerLayout& layout, const double* gaps, LinguisticTerm* terms) {
  std::vector<double> shares(size_t(layout.gapCount) + 1, 0.0);
  // Running sums of the gaps; only their ratios matter, since each sum is divided by the total.
  // Over 0 to 10, gaps 1 and 3 place the ranks at 0, 2.5 and 10.
  for (int k = 0; k < layout.gapCount; ++k) shares[size_t(k) + 1] = shares[size_t(k)] + gaps[k];
  double total = shares.back(), span = layout.high - layout.low;
  std::vector<double> ranked;
  for (int k = 0; k < layout.gapCount; ++k) ranked.push_back(layout.low + span * (shares[size_t(k)] / total));
  // Stored directly rather than computed, so rounding cannot shift the end of the span.
  ranked.push_back(layout.high);
  for (size_t t = 0; t < layout.slots.size() / 4; ++t) {
    double values[4];
    for (size_t i = 0; i < 4; ++i) {
      int slot = layout.slots[4 * t + i];
      values[i] = slot < 0 ? layout.kept[4 * t + i] : ranked[size_t(slot)];
    }
    writeCorners(terms[t], values);
  }
}
