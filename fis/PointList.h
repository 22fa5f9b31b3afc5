/* Trapeze controller files: a term given as a list of points (x, y), straight between them and
 * level beyond the first and the last, as FCL and fuzzylite's Discrete terms are drawn. */
#pragma once
#include <string>
#include <vector>

#include "FisFile.h"

/* Fills term (its name and line already set) from the points x1 y1 x2 y2 ...: a trapmf where
 * the points draw a trapezoid or a triangle exactly (an input's shoulders reach to infinity, an
 * output's end at its range, all a centre of gravity over the range sees), otherwise the type
 * "points" with the points as parameters. False with a message for points out of order or
 * grades outside [0, 1]. */
bool ReadPointList(const std::vector<double>& points, bool output, const double range[2], FisTerm& term,
                   std::string& error);
