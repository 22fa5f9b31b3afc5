/* Trapeze fuzzy core: the vector evaluation with SSE2, four input vectors in two registers,
 * so that each running sum has two chains of additions in flight. */
#include <emmintrin.h>

namespace {
constexpr int Lanes = 4;
struct Vec {
  __m128d low, high;
};
struct Mask {
  __m128d low, high;
};
inline Vec Splat(double x) { return {_mm_set1_pd(x), _mm_set1_pd(x)}; }
inline Vec Load(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
inline void Store(double* p, Vec a) {
  _mm_storeu_pd(p, a.low);
  _mm_storeu_pd(p + 2, a.high);
}
inline Vec Add(Vec a, Vec b) { return {_mm_add_pd(a.low, b.low), _mm_add_pd(a.high, b.high)}; }
inline Vec Sub(Vec a, Vec b) { return {_mm_sub_pd(a.low, b.low), _mm_sub_pd(a.high, b.high)}; }
inline Vec Mul(Vec a, Vec b) { return {_mm_mul_pd(a.low, b.low), _mm_mul_pd(a.high, b.high)}; }
inline Vec Div(Vec a, Vec b) { return {_mm_div_pd(a.low, b.low), _mm_div_pd(a.high, b.high)}; }
/* the instructions' own comparisons: a < b ? a : b and a > b ? a : b, b whenever one is NaN */
inline Vec MinOf(Vec a, Vec b) { return {_mm_min_pd(a.low, b.low), _mm_min_pd(a.high, b.high)}; }
inline Vec MaxOf(Vec a, Vec b) { return {_mm_max_pd(a.low, b.low), _mm_max_pd(a.high, b.high)}; }
/* ordered comparisons, false with a NaN, as C++'s >, >=, <=, < and ==; != is true with one */
inline Mask Greater(Vec a, Vec b) { return {_mm_cmpgt_pd(a.low, b.low), _mm_cmpgt_pd(a.high, b.high)}; }
inline Mask GreaterEqual(Vec a, Vec b) { return {_mm_cmpge_pd(a.low, b.low), _mm_cmpge_pd(a.high, b.high)}; }
inline Mask LessEqual(Vec a, Vec b) { return {_mm_cmple_pd(a.low, b.low), _mm_cmple_pd(a.high, b.high)}; }
inline Mask Less(Vec a, Vec b) { return {_mm_cmplt_pd(a.low, b.low), _mm_cmplt_pd(a.high, b.high)}; }
inline Mask Equal(Vec a, Vec b) { return {_mm_cmpeq_pd(a.low, b.low), _mm_cmpeq_pd(a.high, b.high)}; }
inline Mask NotEqual(Vec a, Vec b) { return {_mm_cmpneq_pd(a.low, b.low), _mm_cmpneq_pd(a.high, b.high)}; }
inline Mask And(Mask a, Mask b) { return {_mm_and_pd(a.low, b.low), _mm_and_pd(a.high, b.high)}; }
inline Mask Or(Mask a, Mask b) { return {_mm_or_pd(a.low, b.low), _mm_or_pd(a.high, b.high)}; }
inline Mask Not(Mask a) {
  __m128d ones = _mm_castsi128_pd(_mm_set1_epi32(-1));
  return {_mm_xor_pd(a.low, ones), _mm_xor_pd(a.high, ones)};
}
inline __m128d select(__m128d m, __m128d ifTrue, __m128d ifFalse) {
  return _mm_or_pd(_mm_and_pd(m, ifTrue), _mm_andnot_pd(m, ifFalse));
}
inline Vec Select(Mask m, Vec ifTrue, Vec ifFalse) {
  return {select(m.low, ifTrue.low, ifFalse.low), select(m.high, ifTrue.high, ifFalse.high)};
}
inline unsigned BitsOf(Mask m) { return unsigned(_mm_movemask_pd(m.low)) | unsigned(_mm_movemask_pd(m.high)) << 2; }
inline bool AnyOf(Mask m) { return BitsOf(m) != 0; }
inline bool AllOf(Mask m) { return BitsOf(m) == 0xFu; }
}  // namespace

#include "BatchLanes.h"

void EvaluateLanesSse2(const BatchPlan& plan, const BatchRoom& room, const double* inputs, size_t rowCount,
                       double* outputs, BatchFailures& failures) {
  EvaluateAllLanes(plan, room, inputs, rowCount, outputs, failures);
}
