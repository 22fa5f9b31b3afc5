/* Trapeze benchmarks: the controllers measured, for Trapeze's core and for fuzzylite. */
#include "Controllers.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

// Builds one plan of partitions and rules, then gives it two forms to be timed: text files that
// the core's readers load, and fuzzylite engines assembled in memory. GridController makes the
// plan, WriteControllerFiles must write it before a Load or Open function reads the same folder,
// and the Step functions then run one input vector. Number prints 17 significant digits, enough
// for a double to come back from text unchanged, so both forms work from equal corners and
// constants.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

/* n trapezoids over [low, high], neighbours overlapping, the outer two shoulders. */
static Variable UniformPartition(const std::string& name, double low, double high, int n) {
  // Needs n of at least 2, as the spacing divides by n - 1. With [-10, 10] and n = 5 the spacing
  // is 5: term 1 has its centre at -5 and corners -10, -6, -4, 0, and term 0 has -10, -10, -9, -5.
  Variable variable{name, low, high, {}};
  double spacing = (high - low) / (n - 1);
  for (int i = 0; i < n; ++i) {
    double centre = low + spacing * i;
    double a = i == 0 ? low : centre - spacing, b = i == 0 ? low : centre - 0.2 * spacing;
    double c = i == n - 1 ? high : centre + 0.2 * spacing, d = i == n - 1 ? high : centre + spacing;
    variable.terms.push_back({name + "t" + std::to_string(i), a, b, c, d});
  }
  return variable;
}

ExchangeController GridController(int inputCount, int termCount, int outputTerms) {
  ExchangeController plan;
  for (int j = 0; j < inputCount; ++j) plan.inputs.push_back(UniformPartition("in" + std::to_string(j), -10, 10, termCount));
  plan.output = UniformPartition("out", 0, 100, outputTerms);
  // The term chosen for each input in the current rule, counted up like the digits of a number in
  // base termCount.
  std::vector<int> index(inputCount, 0);
  int largest = inputCount * (termCount - 1);
  for (bool more = true; more;) {
    int sum = 0;
    for (int t : index) sum += t;
    plan.premises.push_back(index);
    // Scales the sum of term indices to an output term, adding half the divisor to round to
    // nearest. With 2 inputs of 5 terms and 5 output terms, `largest` is 8: sum 3 gives (12 + 4) /
    // 8 = 2, and sum 8 gives 36 / 8 = 4, the last term.
    plan.conclusions.push_back((sum * (outputTerms - 1) + largest / 2) / largest);
    // Rises with the sum from -50 towards 100; the last part separates rules of equal sum. With
    // `largest` 8, {1, 2} gives 6.25 + 0.25 = 6.5 and {2, 1} gives 6.75.
    plan.constants.push_back(-50.0 + 150.0 * sum / largest + 0.25 * index[0]);
    // Moves to the next combination, the first input fastest: with 5 terms {4, 0} becomes {0, 1}.
    // After {4, 4} every digit wraps, j reaches inputCount and the loop ends with 25 rules.
    int j = 0;
    while (j < inputCount && ++index[j] == termCount) index[j++] = 0;
    more = j < inputCount;
  }
  return plan;
}

BenchFolder::BenchFolder() {
  // A writable array, since mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/trapeze-bench-XXXXXX";
  path = mkdtemp(pattern);
}

BenchFolder::BenchFolder(const std::string& given) : path(given), kept(true) {
  // Taking the error code keeps create_directories from throwing on a file system error; a folder
  // that is still missing shows up later as an empty name from `write`.
  std::error_code failed;
  std::filesystem::create_directories(path, failed);
}

BenchFolder::~BenchFolder() {
  if (!kept) std::filesystem::remove_all(path);
}

std::string BenchFolder::write(const std::string& name, const std::string& contents) const {
  std::string full = path + "/" + name;
  std::ofstream file(full, std::ios::binary);
  file << contents;
  // Closed before the test, so that a failure while flushing the last bytes also gives the empty
  // name.
  file.close();
  return file ? full : "";
}

// The term count on the first line, then a line per term with its name and four corners.
static std::string PartitionFile(const Variable& variable) {
  std::string text = std::to_string(variable.terms.size()) + "\n";
  for (const Shape& t : variable.terms)
    text += t.name + " " + Number(t.a) + " " + Number(t.b) + " " + Number(t.c) + " " + Number(t.d) + "\n";
  return text;
}

// The rule's term names in input order, each followed by a space so that the conclusion can be
// appended directly.
static std::string PremiseTokens(const ExchangeController& plan, size_t rule) {
  std::string text;
  for (size_t j = 0; j < plan.inputs.size(); ++j) text += plan.inputs[j].terms[plan.premises[rule][j]].name + " ";
  return text;
}

bool WriteControllerFiles(const BenchFolder& folder, const ExchangeController& plan) {
  bool written = true;
  // The write stands to the left of `written`, so one failed partition does not keep the next from
  // being written.
  for (size_t j = 0; j < plan.inputs.size(); ++j)
    written = !folder.write("p" + std::to_string(j) + ".txt", PartitionFile(plan.inputs[j])).empty() && written;
  written = !folder.write("output.txt", PartitionFile(plan.output)).empty() && written;
  std::string mamdani = std::to_string(plan.inputs.size()) + " " + std::to_string(plan.output.terms.size()) + "\n";
  std::string sugeno = std::to_string(plan.inputs.size()) + "\n";
  // Both rule files share their premises and differ in the last token: an output term's name for
  // Mamdani, a number for Sugeno.
  for (size_t r = 0; r < plan.premises.size(); ++r) {
    mamdani += PremiseTokens(plan, r) + plan.output.terms[plan.conclusions[r]].name + "\n";
    sugeno += PremiseTokens(plan, r) + Number(plan.constants[r]) + "\n";
  }
  return !folder.write("mamdani.txt", mamdani).empty() && !folder.write("sugeno.txt", sugeno).empty() && written;
}

// `context` is the controller itself, so a failure reported during a step is remembered in
// `failed` even where the step returns only a number.
static void noteFailure(void* context, const char* message) {
  static_cast<TrapezeController*>(context)->failed = true;
  std::fprintf(stderr, "%s", message);
}

static FILE* openIn(const BenchFolder& folder, const std::string& name) {
  return std::fopen((folder.path + "/" + name).c_str(), "r");
}

// Gives the rule bases and the defuzzifier their opened state without a file first, so
// ReleaseController can be called whichever later read fails.
static bool loadInputs(const BenchFolder& folder, int inputCount, TrapezeController& controller) {
  // The reporter keeps the controller's address, so the controller must stay where it is for as
  // long as it is used.
  controller.reporter = Reporter{"Bench", noteFailure, &controller};
  controller.mamdani = OpenedMamdaniRules(nullptr);
  controller.sugeno = OpenedSugenoRules(nullptr);
  controller.defuzzifier = OpenedDefuzzifier(nullptr);
  for (int j = 0; j < inputCount; ++j) {
    Partition& partition = controller.partitions[j];
    partition = OpenedPartition(openIn(folder, "p" + std::to_string(j) + ".txt"));
    // Raised before the reads, so that ReleaseController also reaches a partition that failed
    // halfway.
    controller.inputCount = j + 1;
    if (!ReadPartitionSize(partition, controller.reporter) || !InitPartition(controller.table, partition, controller.reporter))
      return false;
    controller.gradeRows[j] = partition.grades;
  }
  return true;
}

static std::vector<int> referencesOf(const TrapezeController& controller) {
  std::vector<int> references;
  for (int j = 0; j < controller.inputCount; ++j) references.push_back(controller.partitions[j].referenceIndex);
  return references;
}

bool LoadMamdani(const BenchFolder& folder, int inputCount, double points, TrapezeController& controller) {
  if (!loadInputs(folder, inputCount, controller)) return false;
  MamdaniRuleBase& rules = controller.mamdani;
  rules.file = openIn(folder, "mamdani.txt");
  std::vector<int> references = referencesOf(controller);
  // The chain stops at the first failure, and its order matters: the header is read before the
  // operators are selected and the rules loaded.
  if (!ReadMamdaniHeader(rules, controller.reporter) || !SelectRuleOperators(rules, -1, 1, 1, controller.reporter) ||
      !InitMamdaniRules(controller.table, rules, ReferenceList(references.data()), true, controller.reporter))
    return false;
  Defuzzifier& defuzzifier = controller.defuzzifier;
  defuzzifier.file = openIn(folder, "output.txt");
  // The output terms are read against the rules' reference index, so the rules must have been
  // initialised by now.
  return ReadDefuzzHeader(defuzzifier, CentreOfGravity, controller.reporter) &&
         ReadDefuzzTerms(defuzzifier, controller.table, rules.referenceIndex, controller.reporter) &&
         InitAttributes(defuzzifier, points, controller.reporter);
}

bool LoadSugeno(const BenchFolder& folder, int inputCount, TrapezeController& controller) {
  if (!loadInputs(folder, inputCount, controller)) return false;
  SugenoRuleBase& rules = controller.sugeno;
  rules.file = openIn(folder, "sugeno.txt");
  std::vector<int> references = referencesOf(controller);
  return ReadSugenoHeader(rules, controller.reporter) &&
         InitSugenoRules(controller.table, rules, ReferenceList(references.data()), controller.reporter);
}

bool OpenCoreController(const BenchFolder& folder, int inputCount, double points, TabReference*& table,
                        Controller& controller) {
  std::string partitions;
  // Names separated by spaces: two inputs give "p0.txt p1.txt ".
  for (int j = 0; j < inputCount; ++j) partitions += "p" + std::to_string(j) + ".txt ";
  Reporter reporter{"Bench", [](void*, const char* message) { std::fprintf(stderr, "%s", message); }, nullptr};
  bool mamdani = points > 0;
  // These are pointers into `partitions` and the folder's path, so both strings must outlive the
  // opening.
  ControllerSources sources{.partitionList = partitions.c_str(), .rules = mamdani ? "mamdani.txt" : "sugeno.txt",
                            .defuzzification = "output.txt", .folder = folder.path.c_str()};
  controller = ClosedController(mamdani ? MamdaniController : SugenoController);
  if (OpenController(controller, sources, reporter) != ControllerOpened) return false;
  return StartController(controller, table, ControllerSettings{-1, 1, 1, double(CentreOfGravity), points}, reporter);
}

void ReleaseController(TrapezeController& controller) {
  for (int j = 0; j < controller.inputCount; ++j) ReleasePartition(controller.table, controller.partitions[j]);
  ReleaseMamdaniRules(controller.table, controller.mamdani);
  ReleaseSugenoRules(controller.sugeno);
  ReleaseDefuzzifier(controller.defuzzifier);
  // With the count at zero, a second call releases no partition again.
  controller.inputCount = 0;
}

double StepMamdani(TrapezeController& controller, const double* inputs) {
  // Every input is fuzzified before the rules run, because each premise takes a term from every
  // input.
  for (int j = 0; j < controller.inputCount; ++j) Fuzzify(inputs[j], controller.partitions[j]);
  MamdaniRuleBase& rules = controller.mamdani;
  EvaluateMamdaniRules(rules, GradeRows(controller.gradeRows), rules.aggregateValues);
  return Defuzzify(controller.defuzzifier, rules.aggregateCells, controller.reporter);
}

double StepSugeno(TrapezeController& controller, const double* inputs) {
  for (int j = 0; j < controller.inputCount; ++j) Fuzzify(inputs[j], controller.partitions[j]);
  double output = 0.0;
  EvaluateSugenoRules(controller.sugeno, GradeRows(controller.gradeRows), nullptr, nullptr, &output, controller.reporter);
  return output;
}

// The engine owns the variables added to it, and each variable its terms, so nothing is deleted
// here.
static void addInputs(fl::Engine& engine, const ExchangeController& plan) {
  for (const Variable& input : plan.inputs) {
    auto* variable = new fl::InputVariable(input.name, input.low, input.high);
    for (const Shape& t : input.terms) variable->addTerm(new fl::Trapezoid(t.name, t.a, t.b, t.c, t.d));
    engine.addInputVariable(variable);
  }
}

// For example "if in0 is in0t1 and in1 is in1t2"; the callers append the conclusion.
static std::string antecedent(const ExchangeController& plan, size_t rule) {
  std::string text;
  for (size_t j = 0; j < plan.inputs.size(); ++j)
    text += std::string(j ? " and " : "if ") + plan.inputs[j].name + " is " + plan.inputs[j].terms[plan.premises[rule][j]].name;
  return text;
}

std::unique_ptr<fl::Engine> FuzzyliteMamdani(const ExchangeController& plan, int resolution) {
  auto engine = std::make_unique<fl::Engine>();
  addInputs(*engine, plan);
  auto* output = new fl::OutputVariable("out", plan.output.low, plan.output.high);
  for (const Shape& t : plan.output.terms) output->addTerm(new fl::Trapezoid(t.name, t.a, t.b, t.c, t.d));
  output->setAggregation(new fl::Maximum);
  output->setDefuzzifier(new fl::Centroid(resolution));
  // With no rule active the output is nan, which cannot be mistaken for a computed value.
  output->setDefaultValue(fl::nan);
  engine->addOutputVariable(output);
  auto* rules = new fl::RuleBlock;
  rules->setConjunction(new fl::Minimum);
  rules->setImplication(new fl::Minimum);
  rules->setActivation(new fl::General);
  // Parsed last, since Rule::parse looks up the variables and terms by name in the engine.
  for (size_t r = 0; r < plan.premises.size(); ++r)
    rules->addRule(fl::Rule::parse(antecedent(plan, r) + " then out is " + plan.output.terms[plan.conclusions[r]].name, engine.get()));
  engine->addRuleBlock(rules);
  return engine;
}

std::unique_ptr<fl::Engine> FuzzyliteSugeno(const ExchangeController& plan) {
  auto engine = std::make_unique<fl::Engine>();
  addInputs(*engine, plan);
  auto* output = new fl::OutputVariable("out", -1e9, 1e9);
  // One constant term per rule, so that rule r can conclude on its own number as z followed by r.
  for (size_t r = 0; r < plan.constants.size(); ++r) output->addTerm(new fl::Constant("z" + std::to_string(r), plan.constants[r]));
  output->setDefuzzifier(new fl::WeightedAverage);
  output->setDefaultValue(fl::nan);
  engine->addOutputVariable(output);
  auto* rules = new fl::RuleBlock;
  rules->setConjunction(new fl::AlgebraicProduct);
  rules->setActivation(new fl::General);
  for (size_t r = 0; r < plan.premises.size(); ++r)
    rules->addRule(fl::Rule::parse(antecedent(plan, r) + " then out is z" + std::to_string(r), engine.get()));
  engine->addRuleBlock(rules);
  return engine;
}

// `inputs` must hold one value per input variable, in the order addInputs added them.
double StepFuzzylite(fl::Engine& engine, const double* inputs) {
  for (std::size_t j = 0; j < engine.numberOfInputVariables(); ++j) engine.getInputVariable(j)->setValue(inputs[j]);
  engine.process();
  return engine.getOutputVariable(0)->getValue();
}

// Returns one flat array, vector k starting at k times the input count: with 2 inputs, vector 3 is
// values[6] and values[7]. The generator restarts at each call, so separate benchmarks of the same
// plan get the same points.
std::vector<double> RandomInputs(const ExchangeController& plan, int count) {
  std::mt19937 rng(20240611);
  std::vector<double> values;
  for (int k = 0; k < count; ++k)
    for (const Variable& input : plan.inputs) values.push_back(std::uniform_real_distribution<double>(input.low, input.high)(rng));
  return values;
}
