/* trapeze tune: what a tuning lowers, measured over a run's recorded signals. A term is
 * [WEIGHT*]KIND:SIGNAL or KIND:SIGNAL-SIGNAL, the signals recorded columns of the run (a
 * name holding '-', '.' or ':' written in double quotes):
 *   iae   sum of |e| times the sample time        ise   sum of e^2 times the sample time
 *   itae  sum of t |e| times the sample time      tv    sum of |x(k) - x(k-1)|, the
 * total variation of how much a signal such as a valve moves. The cost adds the terms. */
#pragma once
#include <string>
#include <vector>

#include "Simulation.h"

enum class CostKind { Iae, Ise, Itae, TotalVariation };

struct CostTerm {
  std::string text; /* as written */
  double weight = 1;
  CostKind kind = CostKind::Iae;
  std::string signal;
  std::string minus; /* the signal subtracted; none when empty */
};

/* Reads one --cost term; false with `error`. */
bool ReadCostTerm(const std::string& text, CostTerm& term, std::string& error);

/* True when every signal the terms name is a recorded column; false with `error` naming the
 * nearest columns. */
bool CheckCostSignals(const std::vector<CostTerm>& terms, const std::vector<std::string>& columns, std::string& error);

/* The cost of a run's rows: the terms added; NaN where a signal is not finite. */
double MeasureCost(const std::vector<CostTerm>& terms, const RecordedTable& table, double sampleTime);
