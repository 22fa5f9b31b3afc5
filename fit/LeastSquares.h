/* Trapeze fitting: the conclusions of a zero-order Sugeno controller over a grid of rules
 * as a least-squares problem. With the partitions fixed, the output on a row is the sum of
 * each rule's conclusion times its share of the row's activation, so the best conclusions
 * solve a linear least-squares problem with one answer (for a ridge above 0). */
#pragma once
#include <vector>

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include "Partition.h"

/* One partition a fitted input: its terms in order. */
using TermList = std::vector<LinguisticTerm>;

/* Rows over rules: row r, column i, rule i's share of row r's total activation. A rule is a
 * combination of one term per input, the first input's term varying slowest (the order the
 * rule file lists them in). */
using Design = Eigen::SparseMatrix<double, Eigen::RowMajor>;

/* The rules of the grid: the product of the term counts. */
size_t CountGridRules(const std::vector<TermList>& partitions);

/* The term of input j in rule `rule` of the grid. */
int GridTerm(const std::vector<TermList>& partitions, size_t rule, size_t input);

/* The design of `rowCount` rows, input j of row r at columns[j][r]: each rule's activation is
 * the product of its premises' grades in input order (as the controller computes it), over
 * the sum of every rule's. A row where no rule is active is a row of zeros. */
Design ComputeDesign(const std::vector<TermList>& partitions, const std::vector<const double*>& columns,
                     size_t rowCount);

/* The rules (columns) no row activates, in order. */
std::vector<int> ListSilentRules(const Design& design);

/* The conclusions c that minimise |target - design c|^2 + ridge |c|^2 (ridge 0 or more; with
 * 0, the least-squares solution of least norm); false when the solver fails. */
bool SolveConclusions(const Design& design, const Eigen::VectorXd& target, double ridge, Eigen::VectorXd& conclusions);

/* The ridge a fit takes unless told: a ten-millionth of the trace of design' design, the
 * rows' squared shares summed (between a sixteenth of a row and a row each for a grid of
 * four inputs), so that it grows with the data as the squared error does. It leaves every
 * rule that some rows activate as they say, and shrinks to 0 only the rules that no row,
 * or next to none, activates. */
double DefaultRidge(const Design& design);
