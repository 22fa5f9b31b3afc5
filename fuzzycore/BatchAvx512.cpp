/* Trapeze fuzzy core: the vector evaluation with AVX-512, eight input vectors a register. */
#include <immintrin.h>

namespace {
constexpr int Lanes = 8;
struct Vec {
  __m512d v;
};
struct Mask {
  __mmask8 m;
};
inline Vec Splat(double x) { return {_mm512_set1_pd(x)}; }
inline Vec Load(const double* p) { return {_mm512_loadu_pd(p)}; }
inline void Store(double* p, Vec a) { _mm512_storeu_pd(p, a.v); }
inline Vec Add(Vec a, Vec b) { return {_mm512_add_pd(a.v, b.v)}; }
inline Vec Sub(Vec a, Vec b) { return {_mm512_sub_pd(a.v, b.v)}; }
inline Vec Mul(Vec a, Vec b) { return {_mm512_mul_pd(a.v, b.v)}; }
inline Vec Div(Vec a, Vec b) { return {_mm512_div_pd(a.v, b.v)}; }
/* the instructions' own comparisons: a < b ? a : b and a > b ? a : b, b whenever one is NaN */
/* (the zero-masked forms with every lane kept: the plain ones pass GCC an undefined register
 * that it warns of) */
inline Vec MinOf(Vec a, Vec b) { return {_mm512_maskz_min_pd(0xFF, a.v, b.v)}; }
inline Vec MaxOf(Vec a, Vec b) { return {_mm512_maskz_max_pd(0xFF, a.v, b.v)}; }
/* ordered comparisons, false with a NaN, as C++'s >, >=, <=, < and ==; != is true with one */
inline Mask Greater(Vec a, Vec b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GT_OQ)}; }
inline Mask GreaterEqual(Vec a, Vec b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GE_OQ)}; }
inline Mask LessEqual(Vec a, Vec b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LE_OQ)}; }
inline Mask Less(Vec a, Vec b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ)}; }
inline Mask Equal(Vec a, Vec b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_EQ_OQ)}; }
inline Mask NotEqual(Vec a, Vec b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_NEQ_UQ)}; }
inline Mask And(Mask a, Mask b) { return {__mmask8(a.m & b.m)}; }
inline Mask Or(Mask a, Mask b) { return {__mmask8(a.m | b.m)}; }
inline Mask Not(Mask a) { return {__mmask8(~a.m)}; }
inline Vec Select(Mask m, Vec ifTrue, Vec ifFalse) { return {_mm512_mask_blend_pd(m.m, ifFalse.v, ifTrue.v)}; }
inline unsigned BitsOf(Mask m) { return unsigned(m.m); }
inline bool AnyOf(Mask m) { return m.m != 0; }
inline bool AllOf(Mask m) { return m.m == 0xFF; }
}  // namespace

#include "BatchLanes.h"

void EvaluateLanesAvx512(const BatchPlan& plan, const BatchRoom& room, const double* inputs, size_t rowCount,
                         double* outputs, BatchFailures& failures) {
  EvaluateAllLanes(plan, room, inputs, rowCount, outputs, failures);
}
