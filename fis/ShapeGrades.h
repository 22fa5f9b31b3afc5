/* Trapeze controller files: the grades of the membership functions a controller file may
 * give, as the .fis tools, FCL and fuzzylite define them, for what Trapeze approximates and
 * for measuring what the approximation costs. */
#pragma once
#include "FisFile.h"

/* True for the smooth shapes Trapeze maps only by approximation (gaussmf, gauss2mf, gbellmf,
 * sigmf, dsigmf, psigmf, pimf, smf, zmf) and for point lists that draw no trapezoid. */
bool IsSmoothShape(const FisTerm& term);

/* The grade of x in the term (those above, trimf, trapmf and constant, whose grade is its
 * value); false for a type it does not know or parameters of the wrong count. */
bool GradeOfTerm(const FisTerm& term, double x, double& grade);
