/* Trapeze fuzzy core: the vector evaluation with AVX2, four input vectors a register. */
#include <immintrin.h>

namespace {
constexpr int Lanes = 4;
struct Vec {
  __m256d v;
};
struct Mask {
  __m256d m;
};
inline Vec Splat(double x) { return {_mm256_set1_pd(x)}; }
inline Vec Load(const double* p) { return {_mm256_loadu_pd(p)}; }
inline void Store(double* p, Vec a) { _mm256_storeu_pd(p, a.v); }
inline Vec Add(Vec a, Vec b) { return {_mm256_add_pd(a.v, b.v)}; }
inline Vec Sub(Vec a, Vec b) { return {_mm256_sub_pd(a.v, b.v)}; }
inline Vec Mul(Vec a, Vec b) { return {_mm256_mul_pd(a.v, b.v)}; }
inline Vec Div(Vec a, Vec b) { return {_mm256_div_pd(a.v, b.v)}; }
/* the instructions' own comparisons: a < b ? a : b and a > b ? a : b, b whenever one is NaN */
inline Vec MinOf(Vec a, Vec b) { return {_mm256_min_pd(a.v, b.v)}; }
inline Vec MaxOf(Vec a, Vec b) { return {_mm256_max_pd(a.v, b.v)}; }
/* ordered comparisons, false with a NaN, as C++'s >, >=, <=, < and ==; != is true with one */
inline Mask Greater(Vec a, Vec b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)}; }
inline Mask GreaterEqual(Vec a, Vec b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)}; }
inline Mask LessEqual(Vec a, Vec b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)}; }
inline Mask Less(Vec a, Vec b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)}; }
inline Mask Equal(Vec a, Vec b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)}; }
inline Mask NotEqual(Vec a, Vec b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_NEQ_UQ)}; }
inline Mask And(Mask a, Mask b) { return {_mm256_and_pd(a.m, b.m)}; }
inline Mask Or(Mask a, Mask b) { return {_mm256_or_pd(a.m, b.m)}; }
inline Mask Not(Mask a) { return {_mm256_xor_pd(a.m, _mm256_castsi256_pd(_mm256_set1_epi32(-1)))}; }
inline Vec Select(Mask m, Vec ifTrue, Vec ifFalse) { return {_mm256_blendv_pd(ifFalse.v, ifTrue.v, m.m)}; }
inline unsigned BitsOf(Mask m) { return unsigned(_mm256_movemask_pd(m.m)); }
inline bool AnyOf(Mask m) { return BitsOf(m) != 0; }
inline bool AllOf(Mask m) { return BitsOf(m) == 15u; }
}  // namespace

#include "BatchLanes.h"

void EvaluateLanesAvx2(const BatchPlan& plan, const BatchRoom& room, const double* inputs, size_t rowCount,
                       double* outputs, BatchFailures& failures) {
  EvaluateAllLanes(plan, room, inputs, rowCount, outputs, failures);
}
