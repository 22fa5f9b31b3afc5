/* Trapeze fuzzy core: the grade of a trapezoidal fuzzy number (p, q, r, s) in a linguistic
 * term: how high the two overlap (OverlapGrade) and how far the number lies within the term
 * (InclusionGrade). GradexHi, GradexLo and Rankora grade through these. */
#pragma once

#include "Partition.h"

/* A grade function of a fuzzy number (p <= q <= r <= s expected, not tested) in a term. */
using GradeFunction = double (*)(double p, double q, double r, double s, const LinguisticTerm& term);

/* The largest value over x of the smaller of the number's grade and the term's grade;
 * for a crisp number (p = q = r = s) the term's TrapezoidGrade of it. */
double OverlapGrade(double p, double q, double r, double s, const LinguisticTerm& term);

/* The lowest height at which the term's edges cross the complements of the number's
 * edges, 1 when the support lies within the term's kernel, 0 when the kernel holds a value
 * the term grades 0; for a crisp number the term's TrapezoidGrade of it. */
double InclusionGrade(double p, double q, double r, double s, const LinguisticTerm& term);

/* Fills the partition's grade buffer with grade(input, term i) for each term, input being
 * (p, q, r, s); returns the buffer. */
const double* FuzzifyTrapezoid(const double input[4], Partition& partition, GradeFunction grade);
