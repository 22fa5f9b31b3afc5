// Evaluates a controller file as its format defines it, with the evaluator that import
// --approximate measures against, so that the peer tests can hold it to Octave and fuzzylite.
// usage: original_eval FILE.fis|.fll|.fcl < INPUTS (one row of numbers per line); prints each
// row's outputs, nan where no rule is active.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ApproximationMeasure.h"
#include "FclFile.h"
#include "FllFile.h"

int main(int argc, char** argv) {
  if (argc != 2) return std::fprintf(stderr, "usage: original_eval FILE\n"), 2;
  std::ifstream file(argv[1]);
  std::stringstream text;
  text << file.rdbuf();
  std::string path = argv[1], extension = path.substr(path.rfind('.') + 1);
  FisSystem system;
  FisProblem problem;
  OriginalSemantics semantics = FisToolsSemantics();
  FllExtras fll;
  FclExtras fcl;
  bool read = extension == "fll"   ? ReadFllSystem(text.str(), system, fll, problem)
              : extension == "fcl" ? ReadFclSystem(text.str(), system, fcl, problem)
                                   : ReadFisSystem(text.str(), system, problem);
  if (!read) return std::fprintf(stderr, "%s: line %d: %s\n", argv[1], problem.line, problem.text.c_str()), 1;
  if (extension == "fll") semantics = FllSemantics(fll);
  if (extension == "fcl") semantics = FclSemantics(system);
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream row(line);
    std::vector<double> inputs(system.inputs.size());
    for (double& x : inputs) row >> x;
    for (size_t o = 0; o < system.outputs.size(); ++o) {
      double value;
      if (!EvaluateOriginal(system, semantics, o, inputs.data(), value)) value = NAN;
      std::printf("%s%.17g", o == 0 ? "" : " ", value);
    }
    std::printf("\n");
  }
  return 0;
}
