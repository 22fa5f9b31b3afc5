/* Trapeze benchmarks: the generator of the whole-process models. */
#include "ModelFiles.h"

const std::vector<ProcessModel> TabProcessModel = {
    {"process-chainset-2x5-cog101", "chainset-cog101.json", "mamdani-cog101.fll"},
    {"process-chainset-2x5-cog1001", "chainset-cog1001.json", "mamdani-cog1001.fll"},
    {"process-chainval-2x5", "chainval.json", "sugeno.fll"},
    {"process-held-gain", "held-gain.json", ""},
    {"process-ramp-gain", "ramp-gain.json", ""},
};
const char* const FullSourcesModel = "sources.json";
const char* const EmptySourcesModel = "sources-empty.json";
const char* const FuzzyliteInputs = "inputs.fld";
const char* const EvalModel = "eval-chainset-cog101.json";
const char* const EvalTable = "eval-inputs.csv";
const char* const EvalShortTable = "eval-inputs-short.csv";
const char* const FuzzyliteEvalTable = "eval-inputs.fld";

namespace {

ExchangeController processPlan() { return GridController(2, 5, 5); }

/* Input `input` of the first `count` pairs, as the values of a JSON array. */
std::string sourceValues(const std::vector<double>& pairs, int input, long count) {
  std::string text;
  for (long k = 0; k < count; ++k) {
    if (k > 0) text += ',';
    text += Number(pairs[size_t(2 * k + input)]);
  }
  return text;
}

/* A model of ProcessSteps steps (or `steps`) recording one block's output. */
std::string model(long steps, const std::string& blocks, const std::string& lines, const std::string& recorded) {
  return "{\"steps\": " + std::to_string(steps) + ", \"sample_time\": " + Number(ProcessSampleTime) +
         ", \"blocks\": [" + blocks + "], \"lines\": [" + lines + "], \"record\": [\"" + recorded + "\"]}\n";
}

/* The two sources of the first `count` pairs, then `controller`, fed by them. */
std::string sourcesModel(const std::vector<double>& pairs, long count, long steps, const std::string& controller) {
  std::string blocks = "{\"name\": \"x0\", \"source\": [" + sourceValues(pairs, 0, count) + "]}, {\"name\": \"x1\", \"source\": [" +
                       sourceValues(pairs, 1, count) + "]}, " + controller;
  return model(steps, blocks, R"(["x0", "c:1"], ["x1", "c:2"])", "c");
}

std::string chainSet(int points) {
  return R"({"name": "c", "sfunction": "ChainSet", "parameters": ["p0.txt p1.txt", "mamdani.txt", -1, 1, 1, "output.txt", 5, )" +
         std::to_string(points) + "]}";
}

const char* const ChainVal = R"({"name": "c", "sfunction": "ChainVal", "parameters": ["p0.txt p1.txt", "sugeno.txt"]})";
const char* const Adder = R"({"name": "c", "sum": "++"})";

/* A source `x`, given by its field, feeding one gain whose output is recorded. */
std::string gainModel(const std::string& source) {
  std::string blocks = "{\"name\": \"x\", " + source + "}, {\"name\": \"g\", \"gain\": " + Number(HeldGain) + "}";
  return model(ProcessSteps, blocks, R"(["x", "g"])", "g");
}

/* fuzzylite's data file: a header naming the inputs, then one pair per line. */
std::string fuzzyliteInputs(const std::vector<double>& pairs, long evaluations) {
  std::string text = "in0 in1\n";
  for (long k = 0; k < evaluations; ++k) text += Number(pairs[size_t(2 * k)]) + " " + Number(pairs[size_t(2 * k + 1)]) + "\n";
  return text;
}

/* eval's table of the first `rows` pairs: a header, then a pair a line, by `separator`. */
std::string evalTable(const std::vector<double>& pairs, long rows, const char* header, char separator) {
  std::string text = header;
  for (long k = 0; k < rows; ++k) text += Number(pairs[size_t(2 * k)]) + separator + Number(pairs[size_t(2 * k + 1)]) + "\n";
  return text;
}

/* The engines with every number written in full, not to fuzzylite's three decimals. */
bool writeFuzzyliteEngines(const BenchFolder& folder, const ExchangeController& plan) {
  fl::FllExporter exporter;
  int decimals = fl::fuzzylite::decimals();
  fl::fuzzylite::setDecimals(17);
  bool written = !folder.write("mamdani-cog101.fll", exporter.toString(FuzzyliteMamdani(plan, 101).get())).empty() &&
                 !folder.write("mamdani-cog1001.fll", exporter.toString(FuzzyliteMamdani(plan, 1001).get())).empty() &&
                 !folder.write("sugeno.fll", exporter.toString(FuzzyliteSugeno(plan).get())).empty();
  fl::fuzzylite::setDecimals(decimals);
  return written;
}

}  // namespace

std::vector<double> ProcessInputs() { return RandomInputs(processPlan(), int(ProcessSteps)); }

bool WriteProcessModels(const BenchFolder& folder, long evaluations) {
  ExchangeController plan = processPlan();
  std::vector<double> pairs = ProcessInputs();
  const std::pair<const char*, std::string> models[] = {
      {"chainset-cog101.json", sourcesModel(pairs, ProcessSteps, ProcessSteps, chainSet(101))},
      {"chainset-cog1001.json", sourcesModel(pairs, ProcessSteps, ProcessSteps, chainSet(1001))},
      {"chainval.json", sourcesModel(pairs, ProcessSteps, ProcessSteps, ChainVal)},
      {"held-gain.json", gainModel("\"source\": [" + Number(HeldValue) + "]")},
      /* a value that changes at every step, of as many digits as the held one: written anew each row */
      {"ramp-gain.json", gainModel("\"ramp\": {\"slope\": " + Number(HeldValue) + "}")},
      {FullSourcesModel, sourcesModel(pairs, ProcessSteps, 1, Adder)},
      {EmptySourcesModel, sourcesModel(pairs, 1, 1, Adder)},
      {FuzzyliteInputs, fuzzyliteInputs(pairs, evaluations)},
  };
  std::vector<double> evalPairs = RandomInputs(plan, int(EvalRows));
  const std::pair<const char*, std::string> tables[] = {
      {EvalModel, sourcesModel(pairs, 1, 1, chainSet(101))},
      {EvalTable, evalTable(evalPairs, EvalRows, "x0,x1\n", ',')},
      {EvalShortTable, evalTable(evalPairs, EvalRows / 10, "x0,x1\n", ',')},
      {FuzzyliteEvalTable, evalTable(evalPairs, EvalRows, "in0 in1\n", ' ')},
  };
  bool written = WriteControllerFiles(folder, plan) && writeFuzzyliteEngines(folder, plan);
  for (const auto& [name, text] : tables) written = written && !folder.write(name, text).empty();
  for (const auto& [name, text] : models) written = written && !folder.write(name, text).empty();
  return written;
}
