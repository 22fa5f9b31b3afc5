/* Trapeze fuzzy core: grades of a trapezoidal fuzzy number in a linguistic term. Every test
 * is an exact comparison and every range test includes both ends. */
#include "FuzzyNumberGrades.h"

/* The running extreme of the crossing candidates; `ended` once coinciding edges fix it. */
struct CandidateFold {
  double result; /* the extreme so far, or the fixed result once ended */
  bool ended;    /* no further candidate is looked at */
};

static bool isCrisp(double p, double q, double r, double s) { return p == q && q == r && r == s; }

static bool isWithin(double x, double low, double high) { return low <= x && x <= high; }

/* Overlap keeps the highest candidate, a tie replacing the one kept. */
static void keepHigher(CandidateFold& fold, double candidate) {
  if (candidate >= fold.result) fold.result = candidate;
}

/* Inclusion keeps the lowest candidate, a tie replacing the one kept. */
static void keepLower(CandidateFold& fold, double candidate) {
  if (candidate <= fold.result) fold.result = candidate;
}

static void endWith(CandidateFold& fold, double result) {
  fold.result = result;
  fold.ended = true;
}

/* The crossing at x* counts when it lies on the term's rising edge [a, b]. */
static void keepOnRisingEdge(CandidateFold& fold, double x, const LinguisticTerm& t, bool lowest) {
  if (!isWithin(x, t.a, t.b)) return;
  double height = (x - t.a) / (t.b - t.a);
  lowest ? keepLower(fold, height) : keepHigher(fold, height);
}

/* The crossing at x* counts when it lies on the term's falling edge [c, d]. */
static void keepOnFallingEdge(CandidateFold& fold, double x, const LinguisticTerm& t, bool lowest) {
  if (!isWithin(x, t.c, t.d)) return;
  double height = (t.d - x) / (t.d - t.c); /* (x - d) / (c - d), without a -0 */
  lowest ? keepLower(fold, height) : keepHigher(fold, height);
}

/* H1: the input's rising edge against the term's rising edge. */
static void foldRisingRising(CandidateFold& fold, double p, double q, const LinguisticTerm& t) {
  if (t.a == t.b) {
    if (isWithin(t.b, p, q)) keepHigher(fold, (t.a - p) / (q - p));
    return;
  }
  double dt = t.b - t.a, di = q - p;
  if (dt - di == 0.0) { /* parallel edges: only coinciding ones count */
    if (t.a == p && t.b == q) endWith(fold, 1.0);
    return;
  }
  keepOnRisingEdge(fold, p == q ? p : (p * dt - t.a * di) / (dt - di), t, false);
}

/* H2: the input's rising edge against the term's falling edge. */
static void foldRisingFalling(CandidateFold& fold, double p, double q, const LinguisticTerm& t) {
  if (t.c == t.d) {
    if (isWithin(t.c, p, q)) keepHigher(fold, (t.d - p) / (q - p));
    return;
  }
  double x = p == q ? p : ((t.c - t.d) * p - (q - p) * t.d) / ((t.c - t.d) - (q - p));
  keepOnFallingEdge(fold, x, t, false);
}

/* H3: the input's falling edge against the term's rising edge. */
static void foldFallingRising(CandidateFold& fold, double r, double s, const LinguisticTerm& t) {
  if (t.a == t.b) {
    if (isWithin(t.b, r, s)) keepHigher(fold, (s - t.a) / (s - r));
    return;
  }
  double x = r == s ? s : ((t.b - t.a) * s - (r - s) * t.a) / ((t.b - t.a) - (r - s));
  keepOnRisingEdge(fold, x, t, false);
}

/* H4: the input's falling edge against the term's falling edge. */
static void foldFallingFalling(CandidateFold& fold, double r, double s, const LinguisticTerm& t) {
  if (t.c == t.d) {
    if (isWithin(t.c, r, s)) keepHigher(fold, (s - t.d) / (s - r));
    return;
  }
  double dt = t.c - t.d, di = r - s;
  if (dt - di == 0.0) { /* parallel edges: only coinciding ones count */
    if (t.d == s && t.c == r) endWith(fold, 1.0);
    return;
  }
  keepOnFallingEdge(fold, r == s ? s : (s * dt - t.d * di) / (dt - di), t, false);
}

double OverlapGrade(double p, double q, double r, double s, const LinguisticTerm& term) {
  if (isCrisp(p, q, r, s)) return TrapezoidGrade(q, term);
  if (q <= term.c && r >= term.b) return 1.0; /* the kernels meet */
  CandidateFold fold{0.0, false};
  foldRisingRising(fold, p, q, term);
  if (!fold.ended) foldRisingFalling(fold, p, q, term);
  if (!fold.ended) foldFallingRising(fold, r, s, term);
  if (!fold.ended) foldFallingFalling(fold, r, s, term);
  return fold.result;
}

/* L1: the term's rising edge against the falling complement line (q - x) / (q - p). */
static void foldRisingComplementFalling(CandidateFold& fold, double p, double q,
                                        const LinguisticTerm& t) {
  if (t.a == t.b) { /* both edges vertical at one abscissa give no candidate */
    if (p != q && isWithin(t.b, p, q)) keepLower(fold, (q - t.a) / (q - p));
    return;
  }
  double x = p == q ? p : (q * (t.b - t.a) + t.a * (q - p)) / ((t.b - t.a) + (q - p));
  keepOnRisingEdge(fold, x, t, true);
}

/* L2: the term's falling edge against the falling complement line. */
static void foldFallingComplementFalling(CandidateFold& fold, double p, double q,
                                         const LinguisticTerm& t) {
  if (t.c == t.d) {
    if (p != q && isWithin(t.c, p, q)) keepLower(fold, (q - t.d) / (q - p));
    return;
  }
  double delta = (t.c - t.d) + (q - p);
  if (delta == 0.0) { /* parallel lines: only coinciding ones count */
    if (t.c == p && t.d == q) endWith(fold, 0.0);
    return;
  }
  keepOnFallingEdge(fold, p == q ? p : (q * (t.c - t.d) + t.d * (q - p)) / delta, t, true);
}

/* L3: the term's rising edge against the rising complement line (x - r) / (s - r). */
static void foldRisingComplementRising(CandidateFold& fold, double r, double s,
                                       const LinguisticTerm& t) {
  if (t.a == t.b) {
    if (r != s && isWithin(t.b, r, s)) keepLower(fold, (t.a - r) / (s - r));
    return;
  }
  double delta = (t.b - t.a) + (r - s);
  if (delta == 0.0) { /* parallel lines: only coinciding ones count */
    if (r == t.a && s == t.b) endWith(fold, 0.0);
    return;
  }
  keepOnRisingEdge(fold, r == s ? s : (r * (t.b - t.a) + t.a * (r - s)) / delta, t, true);
}

/* L4: the term's falling edge against the rising complement line. */
static void foldFallingComplementRising(CandidateFold& fold, double r, double s,
                                        const LinguisticTerm& t) {
  if (t.c == t.d) {
    if (r != s && isWithin(t.c, r, s)) keepLower(fold, (t.d - r) / (s - r));
    return;
  }
  double x = r == s ? s : (r * (t.c - t.d) + t.d * (r - s)) / ((t.c - t.d) + (r - s));
  keepOnFallingEdge(fold, x, t, true);
}

/* True when the kernel [q, r] holds a value whose term grade is 0, cases in a fixed order. */
static bool kernelLeavesTerm(double q, double r, const LinguisticTerm& t) {
  if (t.d < q || t.a > r || q < t.a || r > t.d) return true;
  if (t.a < t.b && isWithin(t.a, q, r)) return true;
  return t.c < t.d && isWithin(t.d, q, r);
}

double InclusionGrade(double p, double q, double r, double s, const LinguisticTerm& term) {
  if (isCrisp(p, q, r, s)) return TrapezoidGrade(q, term);
  if (kernelLeavesTerm(q, r, term)) return 0.0;
  if (p >= term.b && term.c >= s) return 1.0; /* the support lies within the kernel */
  CandidateFold fold{1.0, false};
  foldRisingComplementFalling(fold, p, q, term);
  if (!fold.ended) foldFallingComplementFalling(fold, p, q, term);
  if (!fold.ended) foldRisingComplementRising(fold, r, s, term);
  if (!fold.ended) foldFallingComplementRising(fold, r, s, term);
  return fold.result;
}

const double* FuzzifyTrapezoid(const double input[4], Partition& partition, GradeFunction grade) {
  for (int i = 0; i < partition.termCount; ++i)
    partition.grades[i] = grade(input[0], input[1], input[2], input[3], partition.terms[i]);
  return partition.grades;
}
