/* Trapeze fuzzy core: the vector evaluation with AVX2, eight input vectors in two registers,
 * so that each running sum has two chains of additions in flight. */
#include <immintrin.h>

namespace {
constexpr int Lanes = 8;
struct Vec {
  __m256d low, high;
};
struct Mask {
  __m256d low, high;
};
inline Vec Splat(double x) { return {_mm256_set1_pd(x), _mm256_set1_pd(x)}; }
inline Vec Load(const double* p) { return {_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4)}; }
inline void Store(double* p, Vec a) {
  _mm256_storeu_pd(p, a.low);
  _mm256_storeu_pd(p + 4, a.high);
}
inline Vec Add(Vec a, Vec b) { return {_mm256_add_pd(a.low, b.low), _mm256_add_pd(a.high, b.high)}; }
inline Vec Sub(Vec a, Vec b) { return {_mm256_sub_pd(a.low, b.low), _mm256_sub_pd(a.high, b.high)}; }
inline Vec Mul(Vec a, Vec b) { return {_mm256_mul_pd(a.low, b.low), _mm256_mul_pd(a.high, b.high)}; }
inline Vec Div(Vec a, Vec b) { return {_mm256_div_pd(a.low, b.low), _mm256_div_pd(a.high, b.high)}; }
/* the instructions' own comparisons: a < b ? a : b and a > b ? a : b, b whenever one is NaN */
inline Vec MinOf(Vec a, Vec b) { return {_mm256_min_pd(a.low, b.low), _mm256_min_pd(a.high, b.high)}; }
inline Vec MaxOf(Vec a, Vec b) { return {_mm256_max_pd(a.low, b.low), _mm256_max_pd(a.high, b.high)}; }
/* ordered comparisons, false with a NaN, as C++'s >, >=, <=, < and ==; != is true with one */
template <int Predicate>
inline Mask Compare(Vec a, Vec b) {
  return {_mm256_cmp_pd(a.low, b.low, Predicate), _mm256_cmp_pd(a.high, b.high, Predicate)};
}
inline Mask Greater(Vec a, Vec b) { return Compare<_CMP_GT_OQ>(a, b); }
inline Mask GreaterEqual(Vec a, Vec b) { return Compare<_CMP_GE_OQ>(a, b); }
inline Mask LessEqual(Vec a, Vec b) { return Compare<_CMP_LE_OQ>(a, b); }
inline Mask Less(Vec a, Vec b) { return Compare<_CMP_LT_OQ>(a, b); }
inline Mask Equal(Vec a, Vec b) { return Compare<_CMP_EQ_OQ>(a, b); }
inline Mask NotEqual(Vec a, Vec b) { return Compare<_CMP_NEQ_UQ>(a, b); }
inline Mask And(Mask a, Mask b) { return {_mm256_and_pd(a.low, b.low), _mm256_and_pd(a.high, b.high)}; }
inline Mask Or(Mask a, Mask b) { return {_mm256_or_pd(a.low, b.low), _mm256_or_pd(a.high, b.high)}; }
inline Mask Not(Mask a) {
  __m256d ones = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
  return {_mm256_xor_pd(a.low, ones), _mm256_xor_pd(a.high, ones)};
}
inline Vec Select(Mask m, Vec ifTrue, Vec ifFalse) {
  return {_mm256_blendv_pd(ifFalse.low, ifTrue.low, m.low), _mm256_blendv_pd(ifFalse.high, ifTrue.high, m.high)};
}
inline unsigned BitsOf(Mask m) { return unsigned(_mm256_movemask_pd(m.low)) | unsigned(_mm256_movemask_pd(m.high)) << 4; }
inline bool AnyOf(Mask m) { return BitsOf(m) != 0; }
inline bool AllOf(Mask m) { return BitsOf(m) == 0xFFu; }
}  // namespace

#include "BatchLanes.h"

void EvaluateLanesAvx2(const BatchPlan& plan, const BatchRoom& room, const double* inputs, size_t rowCount,
                       double* outputs, BatchFailures& failures) {
  EvaluateAllLanes(plan, room, inputs, rowCount, outputs, failures);
}
