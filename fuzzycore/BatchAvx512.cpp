/* Trapeze fuzzy core: the vector evaluation with AVX-512, sixteen input vectors in two
 * registers, so that each running sum has two chains of additions in flight. */
#include <immintrin.h>

namespace {
constexpr int Lanes = 16;
struct Vec {
  __m512d low, high;
};
struct Mask {
  __mmask8 low, high;
};
inline Vec Splat(double x) { return {_mm512_set1_pd(x), _mm512_set1_pd(x)}; }
inline Vec Load(const double* p) { return {_mm512_loadu_pd(p), _mm512_loadu_pd(p + 8)}; }
inline void Store(double* p, Vec a) {
  _mm512_storeu_pd(p, a.low);
  _mm512_storeu_pd(p + 8, a.high);
}
inline Vec Add(Vec a, Vec b) { return {_mm512_add_pd(a.low, b.low), _mm512_add_pd(a.high, b.high)}; }
inline Vec Sub(Vec a, Vec b) { return {_mm512_sub_pd(a.low, b.low), _mm512_sub_pd(a.high, b.high)}; }
inline Vec Mul(Vec a, Vec b) { return {_mm512_mul_pd(a.low, b.low), _mm512_mul_pd(a.high, b.high)}; }
inline Vec Div(Vec a, Vec b) { return {_mm512_div_pd(a.low, b.low), _mm512_div_pd(a.high, b.high)}; }
/* the instructions' own comparisons: a < b ? a : b and a > b ? a : b, b whenever one is NaN
 * (the zero-masked forms with every lane kept: the plain ones pass GCC an undefined register
 * that it warns of) */
inline Vec MinOf(Vec a, Vec b) {
  return {_mm512_maskz_min_pd(0xFF, a.low, b.low), _mm512_maskz_min_pd(0xFF, a.high, b.high)};
}
inline Vec MaxOf(Vec a, Vec b) {
  return {_mm512_maskz_max_pd(0xFF, a.low, b.low), _mm512_maskz_max_pd(0xFF, a.high, b.high)};
}
/* ordered comparisons, false with a NaN, as C++'s >, >=, <=, < and ==; != is true with one */
template <int Predicate>
inline Mask Compare(Vec a, Vec b) {
  return {_mm512_cmp_pd_mask(a.low, b.low, Predicate), _mm512_cmp_pd_mask(a.high, b.high, Predicate)};
}
inline Mask Greater(Vec a, Vec b) { return Compare<_CMP_GT_OQ>(a, b); }
inline Mask GreaterEqual(Vec a, Vec b) { return Compare<_CMP_GE_OQ>(a, b); }
inline Mask LessEqual(Vec a, Vec b) { return Compare<_CMP_LE_OQ>(a, b); }
inline Mask Less(Vec a, Vec b) { return Compare<_CMP_LT_OQ>(a, b); }
inline Mask Equal(Vec a, Vec b) { return Compare<_CMP_EQ_OQ>(a, b); }
inline Mask NotEqual(Vec a, Vec b) { return Compare<_CMP_NEQ_UQ>(a, b); }
inline Mask And(Mask a, Mask b) { return {__mmask8(a.low & b.low), __mmask8(a.high & b.high)}; }
inline Mask Or(Mask a, Mask b) { return {__mmask8(a.low | b.low), __mmask8(a.high | b.high)}; }
inline Mask Not(Mask a) { return {__mmask8(~a.low), __mmask8(~a.high)}; }
inline Vec Select(Mask m, Vec ifTrue, Vec ifFalse) {
  return {_mm512_mask_blend_pd(m.low, ifFalse.low, ifTrue.low), _mm512_mask_blend_pd(m.high, ifFalse.high, ifTrue.high)};
}
inline unsigned BitsOf(Mask m) { return unsigned(m.low) | unsigned(m.high) << 8; }
inline bool AnyOf(Mask m) { return BitsOf(m) != 0; }
inline bool AllOf(Mask m) { return BitsOf(m) == 0xFFFFu; }
}  // namespace

#include "BatchLanes.h"

void EvaluateLanesAvx512(const BatchPlan& plan, const BatchRoom& room, const double* inputs, size_t rowCount,
                         double* outputs, BatchFailures& failures) {
  EvaluateAllLanes(plan, room, inputs, rowCount, outputs, failures);
}
