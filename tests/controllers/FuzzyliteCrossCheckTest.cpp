// ChainSet and ChainVal against fuzzylite, an independent fuzzy library: the same random
// controllers, built once as data files for the host and once as fuzzylite engines, agree
// for many random inputs.
#include <gtest/gtest.h>

#include <fl/Headers.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

struct Shape {
  std::string name;
  double a, b, c, d;
};

struct Variable {
  std::string name;
  double low, high;
  std::vector<Shape> terms;
};

struct Rule {
  std::vector<int> premises; /* term index per input, -1 for any term */
  int conclusion;            /* output term (Mamdani) or constant (Sugeno) index */
  double weight;             /* Mamdani only */
};

struct Controller {
  std::vector<Variable> inputs;
  Variable output;               /* Mamdani: its terms; Sugeno: unused */
  std::vector<double> constants; /* Sugeno: one conclusion per rule */
  std::vector<Rule> rules;
};

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

/* n trapezoids over [low, high] centred on jittered, increasing points, each reaching from
 * its left neighbour's centre to its right neighbour's, the outer two with shoulders: every
 * value of the range has a term of positive grade, and only neighbours overlap. */
Variable RandomPartition(std::mt19937& rng, const std::string& name, double low, double high, int n) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double spacing = (high - low) / (n - 1);
  std::vector<double> centres(n);
  for (int i = 0; i < n; ++i)
    centres[i] = i == 0 ? low : i == n - 1 ? high : low + spacing * (i + 0.4 * (unit(rng) - 0.5));
  Variable variable{name, low, high, {}};
  for (int i = 0; i < n; ++i) {
    double half = 0.15 * spacing * unit(rng);
    double b = i == 0 ? low : centres[i] - half, c = i == n - 1 ? high : centres[i] + half;
    double a = i == 0 ? low : centres[i - 1], d = i == n - 1 ? high : centres[i + 1];
    variable.terms.push_back({name + "t" + std::to_string(i), a, std::max(a, b), std::min(c, d), d});
  }
  return variable;
}

/* One rule per combination of input terms, then (where room is left) rules with "*". */
std::vector<Rule> FullRuleTable(const std::vector<Variable>& inputs) {
  std::vector<Rule> rules;
  std::vector<int> index(inputs.size(), 0);
  for (;;) {
    rules.push_back({index, 0, 1.0});
    size_t j = 0;
    while (j < index.size() && ++index[j] == int(inputs[j].terms.size())) index[j++] = 0;
    if (j == index.size()) return rules;
  }
}

std::string PartitionFile(const Variable& variable, bool reversed = false) {
  std::string text = std::to_string(variable.terms.size()) + "\n";
  std::vector<Shape> terms = variable.terms;
  if (reversed) std::reverse(terms.begin(), terms.end());
  for (const Shape& t : terms)
    text += t.name + " " + number(t.a) + " " + number(t.b) + " " + number(t.c) + " " + number(t.d) + "\n";
  return text;
}

std::string PremiseTokens(const Controller& controller, const Rule& rule) {
  std::string text;
  for (size_t j = 0; j < rule.premises.size(); ++j)
    text += (rule.premises[j] < 0 ? std::string("*") : controller.inputs[j].terms[rule.premises[j]].name) + " ";
  return text;
}

std::string Antecedent(const Controller& controller, const Rule& rule) {
  std::string text;
  for (size_t j = 0; j < rule.premises.size(); ++j) {
    if (rule.premises[j] < 0) continue;
    text += std::string(text.empty() ? "if " : " and ") + controller.inputs[j].name + " is " +
            controller.inputs[j].terms[rule.premises[j]].name;
  }
  return text;
}

void AddInputs(fl::Engine& engine, const Controller& controller) {
  for (const Variable& input : controller.inputs) {
    auto* variable = new fl::InputVariable(input.name, input.low, input.high);
    for (const Shape& t : input.terms) variable->addTerm(new fl::Trapezoid(t.name, t.a, t.b, t.c, t.d));
    engine.addInputVariable(variable);
  }
}

/* The host model: one source per input holding `steps` values, the block, its output recorded. */
std::string SourcesModel(const std::vector<std::vector<double>>& values, const std::string& block,
                         const std::string& parameters) {
  std::string blocks, lines;
  for (size_t j = 0; j < values.size(); ++j) {
    std::string series;
    for (double v : values[j]) series += (series.empty() ? "" : ", ") + number(v);
    blocks += R"({"name": "x)" + std::to_string(j) + R"(", "source": [)" + series + "]}, ";
    lines += std::string(j ? ", " : "") + R"(["x)" + std::to_string(j) + R"(", "chain:)" + std::to_string(j + 1) + "\"]";
  }
  return R"({"steps": )" + std::to_string(values[0].size()) + R"(, "blocks": [)" + blocks +
         R"({"name": "chain", "sfunction": ")" + block + R"(", "parameters": [)" + parameters + R"(]}], "lines": [)" +
         lines + R"(], "record": ["chain"]})";
}

std::vector<std::vector<double>> RandomInputs(std::mt19937& rng, const Controller& controller, int steps) {
  std::vector<std::vector<double>> values;
  for (const Variable& input : controller.inputs) {
    std::uniform_real_distribution<double> within(input.low, input.high);
    values.emplace_back();
    for (int k = 0; k < steps; ++k) values.back().push_back(within(rng));
  }
  return values;
}

/* The host's outputs, one per step. */
std::vector<double> RunController(const TempDir& dir, const std::vector<std::vector<double>>& inputs,
                                  const std::string& block, const std::string& parameters) {
  HostResult result = RunModel(dir, SourcesModel(inputs, block, parameters));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<double> outputs;
  auto csv = ParseCsv(result.out);
  for (size_t row = 1; row < csv.size(); ++row) outputs.push_back(std::strtod(csv[row][2].c_str(), nullptr));
  return outputs;
}

std::string PartitionList(const TempDir& dir, const Controller& controller) {
  std::string files;
  for (size_t j = 0; j < controller.inputs.size(); ++j) {
    std::string name = "p" + std::to_string(j) + ".txt";
    dir.write(name, PartitionFile(controller.inputs[j]));
    files += (j ? " " : "") + name;
  }
  return files;
}

// ---------------------------------------------------------------------------------------
// Mamdani: minimum conjunction, product weighting (fuzzylite scales a rule's activation by
// its weight), minimum implication, maximum aggregation, centre of gravity.

Controller RandomMamdani(std::mt19937& rng, int inputCount, int symbolCount) {
  std::uniform_int_distribution<int> terms(2, 4), symbol(0, symbolCount - 1);
  std::uniform_real_distribution<double> weight(0.5, 1.0);
  Controller controller;
  for (int j = 0; j < inputCount; ++j)
    controller.inputs.push_back(RandomPartition(rng, "in" + std::to_string(j), -10.0 * (j + 1), 10.0, terms(rng)));
  controller.output = RandomPartition(rng, "out", 0.0, 100.0, symbolCount);
  controller.rules = FullRuleTable(controller.inputs);
  Rule wildcard{std::vector<int>(inputCount, -1), 0, 1.0};
  wildcard.premises[0] = 0;
  controller.rules.push_back(wildcard);
  for (size_t r = 0; r < controller.rules.size(); ++r) {
    /* the first rules name every symbol once, so that all K of them are used */
    controller.rules[r].conclusion = r < size_t(symbolCount) ? int(r) : symbol(rng);
    controller.rules[r].weight = weight(rng);
  }
  return controller;
}

std::string MamdaniRuleFile(const Controller& controller) {
  std::string text = std::to_string(controller.inputs.size()) + " " + std::to_string(controller.output.terms.size()) + "\n";
  for (const Rule& rule : controller.rules)
    text += PremiseTokens(controller, rule) + controller.output.terms[rule.conclusion].name + " " + number(rule.weight) + "\n";
  return text;
}

/* The fuzzylite engine of the controller; its output variable is the last one added. */
void BuildMamdaniEngine(fl::Engine& engine, const Controller& controller, int resolution) {
  AddInputs(engine, controller);
  auto* output = new fl::OutputVariable("out", controller.output.low, controller.output.high);
  for (const Shape& t : controller.output.terms) output->addTerm(new fl::Trapezoid(t.name, t.a, t.b, t.c, t.d));
  output->setAggregation(new fl::Maximum);
  output->setDefuzzifier(new fl::Centroid(resolution));
  output->setDefaultValue(fl::nan);
  engine.addOutputVariable(output);
  auto* rules = new fl::RuleBlock;
  rules->setConjunction(new fl::Minimum);
  rules->setImplication(new fl::Minimum);
  rules->setActivation(new fl::General);
  for (const Rule& rule : controller.rules)
    rules->addRule(fl::Rule::parse(Antecedent(controller, rule) + " then out is " +
                                       controller.output.terms[rule.conclusion].name + " with " + number(rule.weight),
                                   &engine));
  engine.addRuleBlock(rules);
}

/* How far two centre-of-gravity estimates may lie apart. Both estimate C = ∫xμ / ∫μ over
 * [A, B] for the aggregated grade μ, which is piecewise linear: ChainSet sums μ at
 * A, A + h, ... (both ends included, repeated addition), fuzzylite at the midpoints of
 * equal cells of width f.
 * - Ends: ChainSet's sums are the trapezoid rule plus h/2 (μ(A) + μ(B)) and h/2 (A μ(A) +
 *   B μ(B)); that moves C by at most h (B − A) g / D, g being the largest aggregated grade
 *   (μ ≤ g) and D = ∫μ. The midpoint rule has no such term.
 * - Inside, both rules are exact for ∫μ on every cell where μ is linear, and off by at most
 *   |Δμ'| h²/8 on a cell holding a kink; μ has at most 6 kinks per output term (4 of the
 *   clipped trapezoid, 2 crossings with each overlapping neighbour), each |Δμ'| ≤ 2s, s the
 *   steepest edge. ∫xμ errs by at most X times that (X = max |x|) plus (B − A) s h²/6 for the
 *   curvature of xμ on the linear pieces.
 * - D is at least g w / 2, w the narrowest support: the most active term, clipped at g,
 *   holds at least g times its area, and its area is at least half its support.
 * So |ΔC| ≤ h (B − A) g / D + (2 X · 6K · 2s/8 + (B − A) s/6)(h² + f²) / D, plus rounding. */
double CentroidTolerance(const Variable& output, double h, double f, double largestGrade) {
  double steepest = 0.0, narrowest = output.high - output.low;
  for (const Shape& t : output.terms) {
    if (t.b > t.a) steepest = std::max(steepest, 1.0 / (t.b - t.a));
    if (t.d > t.c) steepest = std::max(steepest, 1.0 / (t.d - t.c));
    narrowest = std::min(narrowest, t.d - t.a);
  }
  double range = output.high - output.low, X = std::max(std::fabs(output.low), std::fabs(output.high));
  double kinks = 6.0 * double(output.terms.size());
  double area = largestGrade * narrowest / 2.0;
  double ends = h * range * largestGrade / area;
  double inside = (2.0 * X * kinks * 2.0 * steepest / 8.0 + range * steepest / 6.0) * (h * h + f * f) / area;
  return ends + inside + 1e-9;
}

TEST(FuzzyliteCrossCheck, ChainSetAgreesWithFuzzyliteOnTheCentreOfGravity) {
  fl::fuzzylite::setMachEps(1e-15);  // fuzzylite's grades then compare as exactly as ours
  std::mt19937 rng(20240611);
  const int points = 100001, resolution = 20000, steps = 100;
  struct Size { int inputs, symbols; };
  for (Size shape : {Size{2, 3}, Size{2, 5}, Size{3, 4}}) {
    Controller controller = RandomMamdani(rng, shape.inputs, shape.symbols);
    TempDir dir;
    std::string files = PartitionList(dir, controller);
    dir.write("rules.txt", MamdaniRuleFile(controller));
    dir.write("output.txt", PartitionFile(controller.output, true));  // another order than the rules'
    std::vector<std::vector<double>> inputs = RandomInputs(rng, controller, steps);
    std::vector<double> ours = RunController(
        dir, inputs, "ChainSet",
        "\"" + files + "\", \"rules.txt\", -1, 2, 1, \"output.txt\", 5, " + std::to_string(points));
    ASSERT_EQ(ours.size(), size_t(steps));
    fl::Engine engine;
    BuildMamdaniEngine(engine, controller, resolution);
    std::string status;
    ASSERT_TRUE(engine.isReady(&status)) << status;
    fl::OutputVariable* output = engine.getOutputVariable(0);
    double h = 100.0 / (points - 1), f = 100.0 / resolution, worst = 0.0;
    for (int k = 0; k < steps; ++k) {
      for (size_t j = 0; j < inputs.size(); ++j) engine.getInputVariable(j)->setValue(inputs[j][k]);
      engine.process();
      double largest = 0.0;
      for (const fl::Activated& term : output->fuzzyOutput()->terms()) largest = std::max(largest, term.getDegree());
      ASSERT_GT(largest, 0.0) << "every input reaches a rule";
      double tolerance = CentroidTolerance(controller.output, h, f, largest);
      EXPECT_NEAR(ours[k], output->getValue(), tolerance) << "step " << k;
      worst = std::max(worst, std::fabs(ours[k] - output->getValue()) / tolerance);
    }
    RecordProperty("worstShareOfTolerance" + std::to_string(shape.inputs) + "x" + std::to_string(shape.symbols),
                   std::to_string(worst));
  }
}

// ---------------------------------------------------------------------------------------
// Zero-order Takagi-Sugeno: product conjunction, constant conclusions, weighted average.

Controller RandomSugeno(std::mt19937& rng, int inputCount) {
  std::uniform_int_distribution<int> terms(2, 4);
  std::uniform_real_distribution<double> conclusion(-50.0, 150.0);
  Controller controller;
  for (int j = 0; j < inputCount; ++j)
    controller.inputs.push_back(RandomPartition(rng, "in" + std::to_string(j), -5.0, 5.0 * (j + 1), terms(rng)));
  controller.rules = FullRuleTable(controller.inputs);
  /* the table holds one rule per combination: the last gives its room to a rule with "*",
   * which still covers that combination */
  Rule& last = controller.rules.back();
  for (size_t j = 1; j < last.premises.size(); ++j) last.premises[j] = -1;
  for (size_t r = 0; r < controller.rules.size(); ++r) {
    controller.rules[r].conclusion = int(r);
    controller.constants.push_back(conclusion(rng));
  }
  return controller;
}

std::string SugenoRuleFile(const Controller& controller) {
  std::string text = std::to_string(controller.inputs.size()) + "\n";
  for (const Rule& rule : controller.rules)
    text += PremiseTokens(controller, rule) + number(controller.constants[rule.conclusion]) + "\n";
  return text;
}

void BuildSugenoEngine(fl::Engine& engine, const Controller& controller) {
  AddInputs(engine, controller);
  auto* output = new fl::OutputVariable("out", -1e9, 1e9);
  for (size_t r = 0; r < controller.constants.size(); ++r)
    output->addTerm(new fl::Constant("z" + std::to_string(r), controller.constants[r]));
  output->setDefuzzifier(new fl::WeightedAverage);
  output->setDefaultValue(fl::nan);
  engine.addOutputVariable(output);
  auto* rules = new fl::RuleBlock;
  rules->setConjunction(new fl::AlgebraicProduct);
  rules->setActivation(new fl::General);
  for (const Rule& rule : controller.rules) {
    std::string antecedent = Antecedent(controller, rule);
    rules->addRule(fl::Rule::parse(antecedent + " then out is z" + std::to_string(rule.conclusion), &engine));
  }
  engine.addRuleBlock(rules);
}

TEST(FuzzyliteCrossCheck, ChainValAgreesWithFuzzyliteToRounding) {
  fl::fuzzylite::setMachEps(1e-15);
  std::mt19937 rng(7411);
  const int steps = 300;
  for (int inputCount : {1, 2, 3}) {
    Controller controller = RandomSugeno(rng, inputCount);
    TempDir dir;
    std::string files = PartitionList(dir, controller);
    dir.write("rules.txt", SugenoRuleFile(controller));
    std::vector<std::vector<double>> inputs = RandomInputs(rng, controller, steps);
    std::vector<double> ours = RunController(dir, inputs, "ChainVal", "\"" + files + "\", \"rules.txt\"");
    ASSERT_EQ(ours.size(), size_t(steps));
    fl::Engine engine;
    BuildSugenoEngine(engine, controller);
    std::string status;
    ASSERT_TRUE(engine.isReady(&status)) << status;
    for (int k = 0; k < steps; ++k) {
      for (size_t j = 0; j < inputs.size(); ++j) engine.getInputVariable(j)->setValue(inputs[j][k]);
      engine.process();
      double theirs = engine.getOutputVariable(0)->getValue();
      // the same products and sums, perhaps in another order: a few units in the last place
      EXPECT_NEAR(ours[k], theirs, 1e-12 * std::max(1.0, std::fabs(theirs))) << "inputs " << inputCount << " step " << k;
    }
  }
}

}  // namespace
