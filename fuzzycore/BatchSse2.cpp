/* Trapeze fuzzy core: the vector evaluation with SSE2, two input vectors a register. */
#include <emmintrin.h>

namespace {
constexpr int Lanes = 2;
struct Vec {
  __m128d v;
};
struct Mask {
  __m128d m;
};
inline Vec Splat(double x) { return {_mm_set1_pd(x)}; }
inline Vec Load(const double* p) { return {_mm_loadu_pd(p)}; }
inline void Store(double* p, Vec a) { _mm_storeu_pd(p, a.v); }
inline Vec Add(Vec a, Vec b) { return {_mm_add_pd(a.v, b.v)}; }
inline Vec Sub(Vec a, Vec b) { return {_mm_sub_pd(a.v, b.v)}; }
inline Vec Mul(Vec a, Vec b) { return {_mm_mul_pd(a.v, b.v)}; }
inline Vec Div(Vec a, Vec b) { return {_mm_div_pd(a.v, b.v)}; }
/* the instructions' own comparisons: a < b ? a : b and a > b ? a : b, b whenever one is NaN */
inline Vec MinOf(Vec a, Vec b) { return {_mm_min_pd(a.v, b.v)}; }
inline Vec MaxOf(Vec a, Vec b) { return {_mm_max_pd(a.v, b.v)}; }
/* ordered comparisons, false with a NaN, as C++'s >, >=, <=, < and ==; != is true with one */
inline Mask Greater(Vec a, Vec b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
inline Mask GreaterEqual(Vec a, Vec b) { return {_mm_cmpge_pd(a.v, b.v)}; }
inline Mask LessEqual(Vec a, Vec b) { return {_mm_cmple_pd(a.v, b.v)}; }
inline Mask Less(Vec a, Vec b) { return {_mm_cmplt_pd(a.v, b.v)}; }
inline Mask Equal(Vec a, Vec b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
inline Mask NotEqual(Vec a, Vec b) { return {_mm_cmpneq_pd(a.v, b.v)}; }
inline Mask And(Mask a, Mask b) { return {_mm_and_pd(a.m, b.m)}; }
inline Mask Or(Mask a, Mask b) { return {_mm_or_pd(a.m, b.m)}; }
inline Mask Not(Mask a) { return {_mm_xor_pd(a.m, _mm_castsi128_pd(_mm_set1_epi32(-1)))}; }
inline Vec Select(Mask m, Vec ifTrue, Vec ifFalse) {
  return {_mm_or_pd(_mm_and_pd(m.m, ifTrue.v), _mm_andnot_pd(m.m, ifFalse.v))};
}
inline unsigned BitsOf(Mask m) { return unsigned(_mm_movemask_pd(m.m)); }
inline bool AnyOf(Mask m) { return BitsOf(m) != 0; }
inline bool AllOf(Mask m) { return BitsOf(m) == 3u; }
}  // namespace

#include "BatchLanes.h"

void EvaluateLanesSse2(const BatchPlan& plan, const BatchRoom& room, const double* inputs, size_t rowCount,
                       double* outputs, BatchFailures& failures) {
  EvaluateAllLanes(plan, room, inputs, rowCount, outputs, failures);
}
