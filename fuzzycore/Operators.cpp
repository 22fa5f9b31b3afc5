/* Trapeze fuzzy core: norms and conorms. */
#include "Operators.h"

FuzzyOperator SelectOperator(int code) { return SelectOperatorOf<double>(code); }

FuzzyOperator SelectNorm(int code) { return code > 0 ? SelectOperator(code) : nullptr; }

FuzzyOperator SelectConorm(int code) { return code < 0 ? SelectOperator(code) : nullptr; }
