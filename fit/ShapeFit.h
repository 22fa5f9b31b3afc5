/* Trapeze fitting: the trapezoid nearest a smooth membership function in the least-squares
 * sense over a variable's range, for import --approximate. */
#pragma once
#include "ExchangeController.h"
#include "FisFile.h"

/* Sets the corners of `trapezoid` (its name left as it is) to the trapezoid whose grades are
 * nearest the term's over [range[0], range[1]] (2,001 samples), found by the bounded search
 * from the term's own support and kernel. Where the trapezoid is 1 at an end of the range it
 * is continued as the shape: an input's shoulder to infinity, an output's to the range's end.
 * False for a term whose grades cannot be computed or a range of no width. */
bool FitTrapezoid(const FisTerm& term, const double range[2], bool output, ExchangeTerm& trapezoid);
