/* Trapeze benchmarks: the floor of a ChainSet step: the arithmetic of the 2 x 5 controller
 * (25 rules, minimum, minimum, maximum, centre of gravity on 101 points) written out by hand
 * for its sizes, in the core's order and to the core's bits, with nothing else around it. */
#pragma once
#include "Controllers.h"

constexpr int FloorInputs = 2, FloorTerms = 5, FloorRules = 25, FloorSymbols = 5, FloorPoints = 101;

struct FloorController {
  LinguisticTerm terms[FloorInputs][FloorTerms];
  int premises[FloorRules][FloorInputs]; /* the term of each input */
  int conclusions[FloorRules];           /* the output term */
  double abscissae[FloorPoints];         /* the sampling grid, walked as the core walks it */
  double grades[FloorSymbols][FloorPoints]; /* each output term's grade at each abscissa */
  int first[FloorSymbols], end[FloorSymbols]; /* each output term's abscissae of grade above 0 */
};

/* The floor of a plan of exactly those sizes; false for any other plan. */
bool LayOutFloor(const ExchangeController& plan, FloorController& floor);

/* One step: fuzzify, the rules, the centre of gravity; 0.0 when no sample is active. */
double StepFloor(const FloorController& floor, const double* inputs);
