/* Trapeze benchmarks: whole processes on the generated models: `trapeze run` from the command
 * line with its CSV written to a file, against fuzzylite's own `fuzzylite benchmark` on the
 * same controllers, each the fastest of several runs; and the floors of a CSV row (by
 * std::to_chars and by the host's own writer) and of a number read, in-process. */
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BenchCases.h"
#include "ModelFiles.h"
#include "ShortestNumber.h"

extern char** environ;

namespace {

constexpr int ProcessRuns = 10;              /* runs of each process, the fastest counted: a shared machine is noisy */
constexpr long FuzzyliteEvaluations = 20000; /* fuzzylite evaluates the first pairs of the sources */

/* The models, written once for every process benchmark and removed when the program ends;
 * none when they could not be written. */
const BenchFolder* processModels() {
  static BenchFolder folder;
  static bool written = WriteProcessModels(folder, FuzzyliteEvaluations);
  return written ? &folder : nullptr;
}

std::string inFolder(const BenchFolder& folder, const std::string& name) { return folder.path + "/" + name; }

/* The wall seconds of one run of `arguments`, its standard output to /dev/null and its
 * standard error to `errors`; -1 when it did not start or did not exit with status 0. */
double runProcess(const std::vector<std::string>& arguments, const std::string& errors) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto start = std::chrono::steady_clock::now();
  pid_t child;
  int status = 0;
  bool ran = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0 && waitpid(child, &status, 0) == child;
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  posix_spawn_file_actions_destroy(&actions);
  return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds.count() : -1.0;
}

/* The fastest of `runs` runs; -1 when one failed. */
double fastestRun(const std::vector<std::string>& arguments, const std::string& errors, int runs = ProcessRuns) {
  double fastest = -1.0;
  for (int run = 0; run < runs; ++run) {
    double seconds = runProcess(arguments, errors);
    if (seconds < 0) return -1.0;
    fastest = fastest < 0 ? seconds : std::min(fastest, seconds);
  }
  return fastest;
}

/* Skips the benchmark with what the failed process wrote on its standard error. */
void skipWithErrors(benchmark::State& state, const std::string& what, const std::string& errors) {
  std::ifstream file(errors);
  std::stringstream text;
  text << what << " failed: " << file.rdbuf();
  state.SkipWithError(text.str().c_str());
}

std::vector<std::string> trapezeRun(const BenchFolder& folder, const std::string& model) {
  return {TRAPEZE_HOST, "run", inFolder(folder, model), "-o", inFolder(folder, "out.csv")};
}

/* Counts that turn a run's time into nanoseconds per step (or number) of wall time. */
void countPerRun(benchmark::State& state, double perRun) {
  state.counters["steps"] = perRun;
  state.counters["wall"] = 1;
}

void measureTrapeze(benchmark::State& state, const std::string& model) {
  const BenchFolder* folder = processModels();
  if (folder == nullptr) return state.SkipWithError("the models could not be written");
  std::string errors = inFolder(*folder, "errors.txt");
  for (auto _ : state) {
    double seconds = fastestRun(trapezeRun(*folder, model), errors);
    if (seconds < 0) return skipWithErrors(state, "trapeze run " + model, errors);
    state.SetIterationTime(seconds);
  }
  countPerRun(state, double(ProcessSteps));
}

/* The full sources' run less the empty sources' run: what reading the arrays costs. */
void measureSourceReading(benchmark::State& state) {
  const BenchFolder* folder = processModels();
  if (folder == nullptr) return state.SkipWithError("the models could not be written");
  std::string errors = inFolder(*folder, "errors.txt");
  for (auto _ : state) {
    double full = fastestRun(trapezeRun(*folder, FullSourcesModel), errors);
    double empty = full < 0 ? -1.0 : fastestRun(trapezeRun(*folder, EmptySourcesModel), errors);
    if (empty < 0) return skipWithErrors(state, "trapeze run of the sources", errors);
    state.SetIterationTime(std::max(full - empty, 0.0));
  }
  countPerRun(state, double(SourceNumbers));
}

/* The fastest run's nanoseconds in fuzzylite's benchmark table: its second line ends with the
 * ProcessRuns times; -1 when the table is not of that form. */
double fastestFuzzyliteRun(const std::string& table) {
  std::ifstream file(table);
  std::string header, line;
  if (!std::getline(file, header) || !std::getline(file, line) || line.find("\tnanoseconds\t") == std::string::npos) return -1.0;
  std::vector<std::string> fields;
  std::stringstream cells(line);
  for (std::string field; std::getline(cells, field, '\t');) fields.push_back(field);
  if (fields.size() < size_t(ProcessRuns)) return -1.0;
  double fastest = -1.0;
  for (size_t i = fields.size() - size_t(ProcessRuns); i < fields.size(); ++i) {
    double nanoseconds = std::strtod(fields[i].c_str(), nullptr);
    fastest = fastest < 0 ? nanoseconds : std::min(fastest, nanoseconds);
  }
  return fastest;
}

void measureFuzzylite(benchmark::State& state, const std::string& engine) {
  const BenchFolder* folder = processModels();
  if (folder == nullptr) return state.SkipWithError("the models could not be written");
  std::string errors = inFolder(*folder, "errors.txt"), table = inFolder(*folder, "fuzzylite.tsv");
  for (auto _ : state) {
    std::filesystem::remove(table);
    std::vector<std::string> run = {FUZZYLITE_PROGRAM, "benchmark", inFolder(*folder, engine), inFolder(*folder, FuzzyliteInputs),
                                    std::to_string(ProcessRuns), table};
    double nanoseconds = runProcess(run, errors) < 0 ? -1.0 : fastestFuzzyliteRun(table);
    if (nanoseconds < 0) return skipWithErrors(state, "fuzzylite benchmark " + engine, errors);
    state.SetIterationTime(nanoseconds * 1e-9);
  }
  countPerRun(state, double(FuzzyliteEvaluations));
}

/* The peak resident kilobytes of one run of `arguments`, as GNU time (a process of its own,
 * whose children start from its small memory, not this program's) reports it; -1 when it
 * cannot tell. */
double peakKilobytes(const std::vector<std::string>& arguments, const std::string& errors, const std::string& report) {
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report};
  timed.insert(timed.end(), arguments.begin(), arguments.end());
  if (runProcess(timed, errors) < 0) return -1.0;
  std::ifstream file(report);
  double kilobytes = -1.0;
  file >> kilobytes;
  return file ? kilobytes : -1.0;
}

/* `trapeze eval` over `table` (EvalRows rows, or a tenth of them), its CSV written to a file;
 * its peak memory shown beside, which the longer table must not grow. */
void measureTrapezeEval(benchmark::State& state, const char* table, long rows) {
  const BenchFolder* folder = processModels();
  if (folder == nullptr) return state.SkipWithError("the models could not be written");
  std::string errors = inFolder(*folder, "errors.txt");
  std::vector<std::string> eval = {TRAPEZE_HOST, "eval", inFolder(*folder, EvalModel), "c", "-i", inFolder(*folder, table), "-o",
                                   inFolder(*folder, "eval-out.csv")};
  for (auto _ : state) {
    double seconds = fastestRun(eval, errors);
    if (seconds < 0) return skipWithErrors(state, std::string("trapeze eval ") + table, errors);
    state.SetIterationTime(seconds);
  }
  countPerRun(state, double(rows));
  state.counters["peak_kb"] = peakKilobytes(eval, errors, inFolder(*folder, "peak.txt"));
}

/* fuzzylite's own command over the same EvalRows rows: its data file in, each row's inputs
 * and output out, every number in full as eval writes them; the fastest of three runs, each
 * some seconds. */
void measureFuzzyliteEval(benchmark::State& state) {
  const BenchFolder* folder = processModels();
  if (folder == nullptr) return state.SkipWithError("the models could not be written");
  std::string errors = inFolder(*folder, "errors.txt");
  std::vector<std::string> evaluation = {FUZZYLITE_PROGRAM, "-i", inFolder(*folder, "mamdani-cog101.fll"), "-if", "fll", "-o",
                                         inFolder(*folder, "eval-out.fld"), "-of", "fld", "-d", inFolder(*folder, FuzzyliteEvalTable),
                                         "-dheader", "true", "-dinputs", "true", "-decimals", "17"};
  for (auto _ : state) {
    double seconds = fastestRun(evaluation, errors, 3);
    if (seconds < 0) return skipWithErrors(state, "fuzzylite -of fld", errors);
    state.SetIterationTime(seconds);
  }
  countPerRun(state, double(EvalRows));
}

/* A step of the held source and gain without the run: its CSV row (step, time, value) formatted
 * shortest-round-trip into a large buffer, the numbers written by `writeNumber`. */
template <class WriteNumber>
void measureRowFormatting(benchmark::State& state, WriteNumber writeNumber) {
  std::vector<char> buffer(1 << 16);
  double value = HeldValue * HeldGain;
  for (auto _ : state) {
    char* at = buffer.data();
    for (long step = 1; step <= ProcessSteps; ++step) {
      if (buffer.data() + buffer.size() - at < 160) at = buffer.data(); /* a full buffer is written out */
      at = std::to_chars(at, at + 24, step).ptr;
      *at++ = ',';
      at = writeNumber(at, double(step) * ProcessSampleTime);
      *at++ = ',';
      at = writeNumber(at, value);
      *at++ = '\n';
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["steps"] = double(ProcessSteps);
}

/* The row's floor with std::to_chars, and the row as the host writes it. */
void measureToCharsRow(benchmark::State& state) {
  measureRowFormatting(state, [](char* at, double value) { return std::to_chars(at, at + 24, value).ptr; });
}

void measureShortestRow(benchmark::State& state) { measureRowFormatting(state, WriteShortest); }

/* The floor of reading the source arrays: every number of their text read with
 * std::from_chars. */
void measureNumberReading(benchmark::State& state) {
  std::string text;
  for (double value : ProcessInputs()) text += Number(value) + ",";
  for (auto _ : state) {
    double sum = 0.0, value = 0.0;
    for (const char *at = text.data(), *end = at + text.size(); at < end; ++at) {
      at = std::from_chars(at, end, value).ptr;
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["steps"] = double(SourceNumbers);
}

benchmark::internal::Benchmark* asProcess(benchmark::internal::Benchmark* benchmark) {
  return benchmark->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

void RegisterProcessBenchmarks(std::vector<BenchCase>& cases) {
  for (const ProcessModel& m : TabProcessModel) {
    asProcess(benchmark::RegisterBenchmark((m.name + "/trapeze").c_str(), [&m](benchmark::State& s) { measureTrapeze(s, m.model); }));
    if (m.fuzzylite.empty()) continue;
    asProcess(benchmark::RegisterBenchmark((m.name + "/fuzzylite").c_str(), [&m](benchmark::State& s) { measureFuzzylite(s, m.fuzzylite); }));
    cases.push_back({m.name, m.name + "/fuzzylite", m.name + "/trapeze", "fuzzylite/trapeze"});
  }
  benchmark::RegisterBenchmark("process-held-gain/to_chars-row", measureToCharsRow)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("process-held-gain/shortest-row", measureShortestRow)->Unit(benchmark::kMillisecond);
  cases.push_back({"process-held-gain", "process-held-gain/trapeze", "process-held-gain/to_chars-row", "trapeze/to_chars-row"});
  cases.push_back({"process-held-gain-row", "process-held-gain/to_chars-row", "process-held-gain/shortest-row", "to_chars/shortest"});
  cases.push_back({"process-ramp-gain", "process-ramp-gain/trapeze", "process-held-gain/to_chars-row", "trapeze/to_chars-row"});
  asProcess(benchmark::RegisterBenchmark("eval-process-2x5-cog101/trapeze", [](benchmark::State& s) { measureTrapezeEval(s, EvalTable, EvalRows); }));
  asProcess(benchmark::RegisterBenchmark("eval-process-2x5-cog101/trapeze-tenth", [](benchmark::State& s) { measureTrapezeEval(s, EvalShortTable, EvalRows / 10); }));
  asProcess(benchmark::RegisterBenchmark("eval-process-2x5-cog101/fuzzylite", measureFuzzyliteEval));
  cases.push_back({"eval-process-2x5-cog101", "eval-process-2x5-cog101/fuzzylite", "eval-process-2x5-cog101/trapeze", "fuzzylite/trapeze"});
  asProcess(benchmark::RegisterBenchmark("process-read-sources/trapeze", measureSourceReading));
  benchmark::RegisterBenchmark("process-read-sources/from_chars", measureNumberReading)->Unit(benchmark::kMillisecond);
  cases.push_back({"process-read-sources", "process-read-sources/trapeze", "process-read-sources/from_chars", "trapeze/from_chars"});
}
