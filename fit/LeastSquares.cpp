/* Trapeze fitting: the conclusions of a rule grid by least squares. */
#include "LeastSquares.h"

#include <Eigen/SparseCholesky>

// Turns a grid of rules into a linear least-squares problem and solves it for the conclusions.
// ComputeDesign grows each row's active rules input by input and stores their shares in a sparse
// matrix, which SolveConclusions, ListSilentRules and DefaultRidge then read. The column numbering
// ties the parts together: extendRules builds it, with the last input varying fastest, and
// GridTerm undoes it, so the two must change together.
size_t CountGridRules(const std::vector<TermList>& partitions) {
  size_t count = 1;
  for (const TermList& terms : partitions) count *= terms.size();
  return count;
}

// Reads the rule number as digits, one per input: dividing by the later inputs' counts drops their
// digits, and the remainder isolates this one. With counts 3, 2 and 4, rule 13 gives 13 / 4 = 3
// and 3 % 2 = 1 for input 1.
int GridTerm(const std::vector<TermList>& partitions, size_t rule, size_t input) {
  for (size_t j = partitions.size(); j-- > input + 1;) rule /= partitions[j].size();
  return int(rule % partitions[input].size());
}

namespace {
/* The active rules of one row and their activations, in rule order. */
struct ActiveRules {
  // Parallel to activations: entry k of both belongs to the same rule.
  std::vector<size_t> rules;
  std::vector<double> activations;
  std::vector<double> grades; /* scratch: the grades of one input's terms */
};

/* Grows the active rules by one input: each rule so far times each active term of the
 * input, the product taken in input order from 1.0 as the controller takes it. */
void extendRules(ActiveRules& active, const TermList& terms, double x, ActiveRules& next) {
  next.rules.clear(), next.activations.clear();
  std::vector<double>& grades = next.grades;
  grades.clear();
  for (const LinguisticTerm& term : terms) grades.push_back(TrapezoidGrade(x, term));
  for (size_t k = 0; k < active.rules.size(); ++k)
    for (size_t t = 0; t < terms.size(); ++t) {
      if (grades[t] == 0.0) continue; /* adds nothing to either sum */
      // Appends the new input's term as the last digit: rule 2 extended by term 1 of 3 becomes 2 *
      // 3 + 1 = 7.
      next.rules.push_back(active.rules[k] * terms.size() + t);
      next.activations.push_back(active.activations[k] * grades[t]);
    }
  // The swap hands the old buffers to next, so their memory serves again for the next input.
  std::swap(active.rules, next.rules);
  std::swap(active.activations, next.activations);
}
}

Design ComputeDesign(const std::vector<TermList>& partitions, const std::vector<const double*>& columns,
                     size_t rowCount) {
  std::vector<Eigen::Triplet<double>> entries;
  ActiveRules active, next;
  for (size_t r = 0; r < rowCount; ++r) {
    // Starts from a single empty combination with activation 1, the neutral value for the
    // products.
    active.rules.assign(1, 0), active.activations.assign(1, 1.0);
    for (size_t j = 0; j < partitions.size(); ++j) extendRules(active, partitions[j], columns[j][r], next);
    double total = 0.0;
    for (double activation : active.activations) total += activation;
    // Dividing by zero would put NaN into the matrix; skipping leaves the row empty, so its
    // modelled output is 0.
    if (total == 0.0) continue;
    for (size_t k = 0; k < active.rules.size(); ++k)
      entries.emplace_back(int(r), int(active.rules[k]), active.activations[k] / total);
  }
  Design design(Eigen::Index(rowCount), Eigen::Index(CountGridRules(partitions)));
  design.setFromTriplets(entries.begin(), entries.end());
  return design;
}

// Counts a rule as fired if the design stores an entry for it, however small its share.
std::vector<int> ListSilentRules(const Design& design) {
  std::vector<bool> fired(size_t(design.cols()), false);
  for (Eigen::Index r = 0; r < design.outerSize(); ++r)
    for (Design::InnerIterator entry(design, r); entry; ++entry) fired[size_t(entry.col())] = true;
  std::vector<int> silent;
  for (size_t i = 0; i < fired.size(); ++i)
    if (!fired[i]) silent.push_back(int(i));
  return silent;
}

bool SolveConclusions(const Design& design, const Eigen::VectorXd& target, double ridge, Eigen::VectorXd& conclusions) {
  if (ridge == 0.0) {
    // Converts to a dense matrix of rows times rules, so memory grows with both. This
    // decomposition also copes with dependent columns, such as those of silent rules.
    Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> decomposition{Eigen::MatrixXd(design)};
    conclusions = decomposition.solve(target);
    return decomposition.info() == Eigen::Success && conclusions.allFinite();
  }
  Eigen::SparseMatrix<double> normal = Eigen::SparseMatrix<double>(design.transpose()) * design;
  Eigen::SparseMatrix<double> shift(normal.rows(), normal.cols());
  shift.setIdentity();
  // Adding the ridge to the diagonal gives even a silent rule's zero column a positive pivot, so
  // the factorisation can proceed and that rule's conclusion comes out 0.
  normal += ridge * shift;
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(normal);
  if (solver.info() != Eigen::Success) return false;
  conclusions = solver.solve(design.transpose() * target);
  // A solver can report success and still return infinities or NaN, so the values are checked too.
  return solver.info() == Eigen::Success && conclusions.allFinite();
}

// A row split evenly between two rules adds 0.25 + 0.25 = 0.5, so 1000 such rows give a ridge of
// 5e-5.
double DefaultRidge(const Design& design) {
  double sum = 0.0;
  for (Eigen::Index r = 0; r < design.outerSize(); ++r)
    for (Design::InnerIterator entry(design, r); entry; ++entry) sum += entry.value() * entry.value();
  return 1e-7 * sum;
}
