/* Trapeze fuzzy core: the vector evaluation of a controller, one input vector per lane, each
 * lane's arithmetic in exactly the order and with exactly the comparisons of the scalar
 * steps (Partition.cpp, Operators.cpp, MamdaniRules.cpp, SugenoRules.cpp, Defuzzification.cpp),
 * so that every lane's output is the scalar one to the bit. A branch of the scalar code is a
 * Select here: both sides are computed and the comparison picks, so each lane gets the side
 * its own comparison gives. Included once by each instruction set's file, after it has
 * defined, in an unnamed namespace, Lanes, Vec, Mask and the operations on them; everything
 * here has internal linkage, so that no code built for one instruction set is shared with
 * another (no inline function of a library, such as std::min or an initializer list's, is
 * called here: the linker could keep this file's copy of it for every other). */
#pragma once
#include "BatchPlan.h"

namespace {

inline Vec Zero() { return Splat(0.0); }
inline Vec One() { return Splat(1.0); }

/* TrapezoidGrade: 0 left of a, the rising side up to b, 1 up to c, the falling side up to d,
 * then 0; the one division each lane needs is taken with its own side's operands. */
inline Vec GradeLanes(Vec x, const LinguisticTerm& term) {
  Mask rising = LessEqual(x, Splat(term.b));
  Vec up = One(), down = One();
  if (term.a != term.b || term.c != term.d) {
    Vec ratio = Div(Select(rising, Sub(x, Splat(term.a)), Sub(Splat(term.d), x)),
                    Select(rising, Splat(term.b - term.a), Splat(term.d - term.c)));
    if (term.a != term.b) up = ratio;
    if (term.c != term.d) down = ratio;
  }
  Vec grade = Select(LessEqual(x, Splat(term.d)), down, Zero());
  grade = Select(LessEqual(x, Splat(term.c)), One(), grade);
  grade = Select(rising, up, grade);
  return Select(Greater(Splat(term.a), x), Zero(), grade);
}

/* The operators of Operators.cpp, lane by lane. */
struct MinLanes {
  Vec operator()(Vec a, Vec b) const { return MinOf(a, b); } /* b > a ? a : b is a < b ? a : b */
};
struct ProductLanes {
  Vec operator()(Vec a, Vec b) const { return Mul(a, b); }
};
struct BoundedDifferenceLanes {
  Vec operator()(Vec a, Vec b) const {
    Vec t = Sub(Add(a, b), One());
    return Select(GreaterEqual(Zero(), t), Zero(), t);
  }
};
struct MaxLanes {
  Vec operator()(Vec a, Vec b) const { return Select(GreaterEqual(b, a), b, a); }
};
struct AlgebraicSumLanes {
  Vec operator()(Vec a, Vec b) const { return Sub(Add(a, b), Mul(a, b)); }
};
struct BoundedSumLanes {
  Vec operator()(Vec a, Vec b) const {
    Vec s = Add(a, b);
    return Select(Greater(One(), s), s, One());
  }
};

/* Calls use(operator) with the lanes' form of the norm `op`, or of the conorm. */
template <class Use>
inline void WithLanesNorm(BatchOperator op, Use&& use) {
  if (op == BatchMin) return use(MinLanes{});
  if (op == BatchProduct) return use(ProductLanes{});
  use(BoundedDifferenceLanes{});
}
template <class Use>
inline void WithLanesConorm(BatchOperator op, Use&& use) {
  if (op == BatchMax) return use(MaxLanes{});
  if (op == BatchAlgebraicSum) return use(AlgebraicSumLanes{});
  use(BoundedSumLanes{});
}

/* One group of Lanes input vectors in flight. */
struct Group {
  const BatchPlan& plan;
  const BatchRoom& room;
  Vec grade(int input, int term) const {
    return Load(room.grades + size_t(plan.gradeOffsets[input] + term) * Lanes);
  }
};

/* Grades every term of every input for the lanes' inputs x[j * Lanes + lane]. */
inline void FuzzifyLanes(const Group& group, const double* x) {
  const BatchPlan& plan = group.plan;
  for (int j = 0; j < plan.inputCount; ++j) {
    Vec input = Load(x + size_t(j) * Lanes);
    double* grades = group.room.grades + size_t(plan.gradeOffsets[j]) * Lanes;
    for (int t = 0; t < plan.termCounts[j]; ++t) Store(grades + size_t(t) * Lanes, GradeLanes(input, plan.terms[j][t]));
  }
}

/* The rules to visit: those some lane can fire, in room.ruleChoice, when the index may choose
 * for every lane (each lane's skipped rules add nothing to it); false for all of them. */
inline bool ChooseLanesRules(const Group& group) {
  const RuleIndex* index = group.plan.ruleIndex;
  if (index == nullptr || index->wordCount < 2) return false; /* a scan of 64 rules costs less than the choice */
  const BatchPlan& plan = group.plan;
  for (int g = 0; g < plan.gradeCount; ++g) {
    Vec grade = Load(group.room.grades + size_t(g) * Lanes);
    if (!AllOf(And(GreaterEqual(grade, Zero()), LessEqual(grade, One())))) return false;
  }
  ChooseRules(
      *index, [&](int j, int t) { return AnyOf(NotEqual(group.grade(j, t), Zero())); },
      group.room.ruleChoice + index->wordCount, group.room.ruleChoice);
  return true;
}

/* Calls visit(rule) for the chosen rules, or for every rule, in file order. */
template <class Visit>
inline void ForEachLanesRule(const Group& group, Visit&& visit) {
  if (ChooseLanesRules(group)) return ForEachCandidate(group.room.ruleChoice, group.plan.ruleIndex->wordCount, visit);
  for (int i = 0; i < group.plan.ruleCount; ++i) visit(i);
}

/* EvaluateMamdaniRules: each rule's weighted activation into its symbol's aggregate. */
template <class Conjunction, class Weighting, class Aggregation>
inline void AggregateLanes(const Group& group, Conjunction conjunction, Weighting weighting, Aggregation aggregation) {
  const BatchPlan& plan = group.plan;
  double* aggregates = group.room.aggregates;
  for (int c = 0; c < plan.symbolCount; ++c) Store(aggregates + size_t(c) * Lanes, Zero());
  const int premiseCount = plan.premiseCount;
  ForEachLanesRule(group, [&](int i) {
    const int* indices = plan.mamdaniIndices + size_t(i) * size_t(premiseCount + 1);
    Vec activation = One();
    for (int j = 0; j < premiseCount; ++j)
      if (indices[j] != -1) activation = conjunction(activation, group.grade(j, indices[j]));
    double* slot = aggregates + size_t(indices[premiseCount]) * Lanes;
    Store(slot, aggregation(weighting(activation, Splat(plan.weights[i])), Load(slot)));
  });
}

inline void AggregateLanesWithOperators(const Group& group) {
  const BatchPlan& plan = group.plan;
  WithLanesNorm(plan.conjunction, [&](auto conjunction) {
    WithLanesNorm(plan.weighting, [&](auto weighting) {
      WithLanesConorm(plan.aggregation, [&](auto aggregation) {
        AggregateLanes(group, conjunction, weighting, aggregation);
      });
    });
  });
}

/* What a defuzzification gives the lanes: S and W, the output being S / W where W is not 0. */
struct Sums {
  Vec sum, weight;
};

/* defuzzifyKernelCentres and defuzzifyAreaCentroids. */
inline Sums SumKernelCentres(const Group& group) {
  Sums s{Zero(), Zero()};
  for (int i = 0; i < group.plan.symbolCount; ++i) {
    Vec g = Load(group.room.aggregates + size_t(i) * Lanes);
    s.sum = Add(s.sum, Mul(g, Splat(group.plan.attributes[i].kernelCentre)));
    s.weight = Add(s.weight, g);
  }
  return s;
}
inline Sums SumAreaCentroids(const Group& group) {
  Sums s{Zero(), Zero()};
  for (int i = 0; i < group.plan.symbolCount; ++i) {
    Vec g = Load(group.room.aggregates + size_t(i) * Lanes);
    const TermAttributes& attributes = group.plan.attributes[i];
    s.sum = Add(s.sum, Mul(Mul(g, Splat(attributes.centroid)), Splat(attributes.area)));
    s.weight = Add(s.weight, Mul(g, Splat(attributes.area)));
  }
  return s;
}

/* The visited terms' supports cut the grid into segments that the same terms cover. */
struct Segments {
  int cuts[2 * ConclusionCapacity]; /* every visited support's first and end, ascending */
  int cutCount;
  int terms[ConclusionCapacity];    /* the visited terms, ascending */
  int termCount;
};

/* The terms some lane visits (grade above 0, or NaN: the scalar step skips grades <= 0) and
 * the cuts of their supports. */
inline void CutSegments(const Group& group, Segments& segments) {
  const CentreSamples& samples = *group.plan.samples;
  segments.cutCount = segments.termCount = 0;
  for (int i = 0; i < group.plan.symbolCount; ++i) {
    const SampledSupport& support = samples.supports[i];
    if (support.first == support.end || !AnyOf(Not(LessEqual(Load(group.room.aggregates + size_t(i) * Lanes), Zero()))))
      continue;
    segments.terms[segments.termCount++] = i;
    for (int side = 0; side < 2; ++side) {
      int cut = side == 0 ? support.first : support.end, at = segments.cutCount++;
      for (; at > 0 && segments.cuts[at - 1] > cut; --at) segments.cuts[at] = segments.cuts[at - 1];
      segments.cuts[at] = cut;
    }
  }
}

/* One segment covered by Count terms (rows[n] their sampled grades, grades[n] the lanes'
 * grades), the grades held in registers. */
template <int Count>
inline void SumSegment(const double* const* rows, const double* const* grades, const double* abscissae, int first,
                       int end, Sums& s) {
  Vec held[Count];
  for (int n = 0; n < Count; ++n) held[n] = Load(grades[n]);
  for (int k = first; k < end; ++k) {
    Vec mu = Zero();
    for (int n = 0; n < Count; ++n) mu = MaxOf(MinOf(held[n], Splat(rows[n][k])), mu);
    s.sum = Add(s.sum, Mul(Splat(abscissae[k]), mu));
    s.weight = Add(s.weight, mu);
  }
}

/* sampleLaidOutGrid point after point: at each abscissa the clipped grade is the running
 * maximum over the terms whose support holds it, in term order, and S and W take it at once.
 * std::min(row, grade) is MinOf(grade, row) to the bit; `v >= mu ? v : mu` is MaxOf(v, mu)
 * but for the sign of a zero, which x * mu and mu add to S and W alike (sums that start at +0
 * and never hold -0). A lane's terms of grade <= 0 clip to at most 0 and leave its maximum
 * as it is; points no visited support holds, or outside a lane's own hull, add x * 0 and 0. */
inline Sums SumCentreOfGravity(const Group& group) {
  const CentreSamples& samples = *group.plan.samples;
  Segments segments;
  CutSegments(group, segments);
  Sums s{Zero(), Zero()};
  for (int c = 0; c + 1 < segments.cutCount; ++c) {
    int first = segments.cuts[c], end = segments.cuts[c + 1];
    const double* rows[ConclusionCapacity];
    const double* grades[ConclusionCapacity];
    int covering = 0;
    for (int n = 0; n < segments.termCount; ++n) {
      int i = segments.terms[n];
      if (samples.supports[i].first > first || samples.supports[i].end <= first) continue;
      rows[covering] = samples.grades + size_t(i) * size_t(samples.pointCount);
      grades[covering++] = group.room.aggregates + size_t(i) * Lanes;
    }
    switch (covering) {
      case 0: break;
      case 1: SumSegment<1>(rows, grades, samples.abscissae, first, end, s); break;
      case 2: SumSegment<2>(rows, grades, samples.abscissae, first, end, s); break;
      case 3: SumSegment<3>(rows, grades, samples.abscissae, first, end, s); break;
      default:
        for (int k = first; k < end; ++k) {
          Vec mu = Zero();
          for (int n = 0; n < covering; ++n) mu = MaxOf(MinOf(Load(grades[n]), Splat(rows[n][k])), mu);
          s.sum = Add(s.sum, Mul(Splat(samples.abscissae[k]), mu));
          s.weight = Add(s.weight, mu);
        }
    }
  }
  return s;
}

/* The three maxima methods, by what they fold over the cuts. */
struct SmallestOfMaximaLanes {
  Vec start(Vec left, Vec) const { return left; }
  Vec fold(Vec r, Vec left, Vec) const { return Select(LessEqual(left, r), left, r); }
};
struct LargestOfMaximaLanes {
  Vec start(Vec, Vec right) const { return right; }
  Vec fold(Vec r, Vec, Vec right) const { return Select(GreaterEqual(right, r), right, r); }
};
struct MeanOfMaximaLanes {
  Vec start(Vec left, Vec right) const { return Div(Add(right, left), Splat(2.0)); }
  Vec fold(Vec r, Vec left, Vec right) const { return Add(Div(r, Splat(2.0)), Div(Add(right, left), Splat(4.0))); }
};

/* foldMaxima: each lane's leading term (the first of the largest grade), its cut at its grade
 * to start from, then the cut of every later term of exactly that grade folded in, in term
 * order; a term's index is a lane's double, so that its comparisons are the lanes' own. */
template <class Method>
inline Vec FoldMaximaLanes(const Group& group, Method method) {
  const BatchPlan& plan = group.plan;
  const double* aggregates = group.room.aggregates;
  Vec leading = Zero(), best = Load(aggregates);
  for (int i = 1; i < plan.symbolCount; ++i) {
    Vec g = Load(aggregates + size_t(i) * Lanes);
    Mask larger = Greater(g, best);
    leading = Select(larger, Splat(double(i)), leading);
    best = Select(larger, g, best);
  }
  Vec result = Zero();
  for (int i = 0; i < plan.symbolCount; ++i) {
    Vec g = Load(aggregates + size_t(i) * Lanes), index = Splat(double(i));
    const LinguisticTerm& t = plan.cutTerms[i];
    Vec left = Add(Splat(t.a), Mul(g, Splat(t.b - t.a))), right = Add(Splat(t.d), Mul(g, Splat(t.c - t.d)));
    result = Select(Equal(index, leading), method.start(left, right), result);
    result = Select(And(Greater(index, leading), Equal(g, best)), method.fold(result, left, right), result);
  }
  return result;
}

/* The Mamdani output of the lanes; `failed` marks the lanes of weight 0, whose output is 0. */
inline Vec DefuzzifyLanes(const Group& group, Mask* failed) {
  switch (group.plan.method) {
    case SmallestOfMaxima: *failed = NotEqual(Zero(), Zero()); return FoldMaximaLanes(group, SmallestOfMaximaLanes{});
    case LargestOfMaxima: *failed = NotEqual(Zero(), Zero()); return FoldMaximaLanes(group, LargestOfMaximaLanes{});
    case MeanOfMaxima: *failed = NotEqual(Zero(), Zero()); return FoldMaximaLanes(group, MeanOfMaximaLanes{});
  }
  Sums s = group.plan.method == CentreOfGravity  ? SumCentreOfGravity(group)
           : group.plan.method == KernelCentres ? SumKernelCentres(group)
                                                 : SumAreaCentroids(group);
  *failed = Equal(s.weight, Zero());
  return Select(*failed, Zero(), Div(s.sum, s.weight));
}

/* EvaluateSugenoRules: the activation-weighted average; `failed` marks the lanes whose total
 * activation is 0 or NaN. */
inline Vec AverageLanes(const Group& group, Mask* failed) {
  const BatchPlan& plan = group.plan;
  const int premiseCount = plan.premiseCount;
  Vec weightedSum = Zero(), activationSum = Zero();
  ForEachLanesRule(group, [&](int i) {
    const double* row = plan.sugenoRows[i];
    Vec activation = One();
    for (int j = 0; j < premiseCount; ++j)
      if (row[j] != -1.0) activation = Mul(activation, group.grade(j, int(row[j])));
    weightedSum = Add(weightedSum, Mul(activation, Splat(row[premiseCount])));
    activationSum = Add(activationSum, activation);
  });
  *failed = Or(Equal(activationSum, Zero()), NotEqual(activationSum, activationSum));
  return Div(weightedSum, activationSum);
}

/* Rows [row, row + count) with count <= Lanes: inputs gathered by lane (the last row again in
 * lanes past the end), evaluated, outputs and failures written for the rows alone. */
inline void EvaluateGroup(const Group& group, const double* inputs, size_t row, int count, double* outputs,
                          BatchFailures& failures) {
  const BatchPlan& plan = group.plan;
  alignas(64) double x[MaxControllerInputs * Lanes];
  for (int j = 0; j < plan.inputCount; ++j)
    for (int lane = 0; lane < Lanes; ++lane)
      x[j * Lanes + lane] = inputs[(row + size_t(lane < count ? lane : count - 1)) * size_t(plan.inputCount) + size_t(j)];
  FuzzifyLanes(group, x);
  Mask failed;
  Vec output;
  if (plan.mamdani) {
    AggregateLanesWithOperators(group);
    output = DefuzzifyLanes(group, &failed);
  } else {
    output = AverageLanes(group, &failed);
  }
  alignas(64) double values[Lanes];
  Store(values, output);
  unsigned failures_ = BitsOf(failed);
  for (int lane = 0; lane < count; ++lane) {
    bool fails = (failures_ >> lane) & 1u;
    size_t r = row + size_t(lane);
    if (fails && failures.fill != nullptr) outputs[r] = *failures.fill;
    else if (!fails || plan.mamdani) outputs[r] = values[lane]; /* a Sugeno row without output keeps its own */
    if (failures.marks != nullptr) failures.marks[r] = fails ? 1 : 0;
    if (!fails) continue;
    if (failures.count++ == 0) failures.first = r;
  }
}

inline void EvaluateAllLanes(const BatchPlan& plan, const BatchRoom& room, const double* inputs, size_t rowCount,
                             double* outputs, BatchFailures& failures) {
  failures.count = 0;
  failures.first = rowCount;
  Group group{plan, room};
  for (size_t row = 0; row < rowCount; row += Lanes) {
    size_t left = rowCount - row;
    EvaluateGroup(group, inputs, row, left < size_t(Lanes) ? int(left) : Lanes, outputs, failures);
  }
}

}  // namespace
