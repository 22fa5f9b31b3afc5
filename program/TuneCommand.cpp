/* trapeze tune: a model's fields searched for the lowest cost of its run. Independent seeded
 * searches run in worker processes of their own (the run library runs a model inside its
 * folder, one run at a time in a process); each tells the program its runs and its best
 * point over a pipe, and the best of them is written. */
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CommandLine.h"
#include "FileSet.h"
#include "ModelController.h"
#include "OutputTargets.h"
#include "Plot.h"
#include "Signals.h"
#include "TuneModel.h"
#include "TuneSearch.h"
#include "TuneCommand.h"

namespace {

struct TuneArguments {
  std::string model, out, plot;
  std::vector<std::string> varied, costs;
  long runs = 200;
  long workers = 0; /* 0: one per core */
  unsigned long seed = 1;
};

// The whole text must be the number: "12x" stops before its end and is refused, as are an empty
// text and a number too large for long. `count` may already be overwritten when a value below
// `low` is refused, so callers give up on false.
bool readCount(const std::string& text, long low, long& count) {
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), count);
  return status == std::errc() && end == text.data() + text.size() && count >= low;
}

/* The words after MODEL.json, options only once CommandLine has arranged them. */
bool readArguments(const std::vector<std::string>& words, TuneArguments& arguments, std::string& problem) {
  arguments.model = words[1];
  // Words are taken in pairs, an option and its value. The tests for --runs and --workers hold
  // only for a bad value; a good one has been stored by readCount by then and matches none of the
  // tests after it.
  for (size_t at = 2; at + 1 < words.size(); at += 2) {
    const std::string &option = words[at], &value = words[at + 1];
    if (option == "--vary") arguments.varied.push_back(value);
    else if (option == "--cost") arguments.costs.push_back(value);
    else if (option == "-o") arguments.out = value;
    else if (option == "--plot") arguments.plot = value;
    else if (option == "--runs" && !readCount(value, 1, arguments.runs)) return problem = "--runs takes a whole number, 1 or more", false;
    else if (option == "--workers" && !readCount(value, 1, arguments.workers)) return problem = "--workers takes a whole number, 1 or more", false;
    else if (option == "--seed") {
      // readCount fills a long, so the seed is read into one and converted once it is known not to
      // be negative.
      long seed = 0;
      if (!readCount(value, 0, seed)) return problem = "--seed takes a whole number, 0 or more", false;
      arguments.seed = static_cast<unsigned long>(seed);
    }
  }
  if (arguments.varied.empty()) return problem = "takes at least one --vary NAME=LOW:HIGH", false;
  if (arguments.costs.empty()) return problem = "takes at least one --cost KIND:SIGNAL", false;
  if (arguments.out.empty() || arguments.out == "-") return problem = "takes -o TUNED.json, a file", false;
  if (arguments.model == "-") return problem = "reads its model at every run: MODEL.json is a file, not -", false;
  return true;
}


/* What one worker found, as it tells it. */
struct WorkerResult {
  SearchResult search;
  long runsSeen = 0; /* as reported so far, for the progress line */
  // Set to -1 by collectWorkers once the pipe has ended, which takes the worker out of the
  // polling.
  int descriptor = -1;
  pid_t pid = -1;
  // The start of a line whose newline has not been read yet.
  std::string pending;
};

// The order is found, runs, stopped, cost, then the best point's values; readResultLine takes the
// fields by position, so both must change together.
std::string resultLine(const SearchResult& result) {
  std::string line = "best " + std::to_string(result.found) + " " + std::to_string(result.runs) + " " +
                     std::to_string(result.stopped) + " " + ExactNumber(result.bestCost);
  for (double value : result.best) line += " " + ExactNumber(value);
  return line + "\n";
}

// With a `count` of 1, "best 1 50 0 0.25 3.5" gives five numbers: found, 50 runs, not stopped,
// cost 0.25 and the point 3.5. `result` is written only after the number of fields is checked, so
// a refused line leaves it as it was.
bool readResultLine(const std::string& line, size_t count, SearchResult& result) {
  std::vector<double> numbers;
  // Skips the five characters of "best ", which collectWorkers has matched before calling.
  const char* at = line.c_str() + 5;
  const char* end = line.c_str() + line.size();
  while (at < end) {
    double value = 0;
    auto [stop, status] = std::from_chars(at, end, value);
    if (status != std::errc()) return false;
    numbers.push_back(value);
    at = stop + (stop < end ? 1 : 0);
  }
  // The test for fewer than 4 comes first so that numbers[0] exists when it is read.
  if (numbers.size() < 4 || numbers.size() != 4 + (numbers[0] != 0 ? count : 0)) return false;
  result.found = numbers[0] != 0;
  result.runs = long(numbers[1]);
  result.stopped = numbers[2] != 0;
  result.bestCost = numbers[3];
  result.best.assign(numbers.begin() + 4, numbers.end());
  return true;
}

// write may take just part of the text, so the loop goes on from what was taken and repeats a call
// a signal interrupted. After another error the rest is dropped without a report.
void writeAll(int descriptor, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t wrote = write(descriptor, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += size_t(wrote);
  }
}

/* A worker process: one seeded search, its runs and its result told over `descriptor`. */
[[noreturn]] void runWorker(TuneProblem& problem, int index, long runs, unsigned long seed, int descriptor) {
  problem.trialFolder.clear(); /* the program's is its own: each worker makes one */
  SearchProgress progress = [descriptor](long count, double, bool) { writeAll(descriptor, "run " + std::to_string(count) + "\n"); };
  // The index is added to the seed, so workers of one command search differently: seed 1 gives 1,
  // 2, 3 and so on. The same seed and shares give each worker the same numbers again.
  SearchResult result = SearchFrom(problem, SearchStart(problem, index, seed), runs, seed + static_cast<unsigned long>(index), progress);
  writeAll(descriptor, resultLine(result));
  close(descriptor);
  RemoveTrialFolder(problem);
  // _exit does not flush the C streams, and it skips the exit handlers and static destructors
  // copied from the parent, so the flush is done by hand.
  std::fflush(nullptr);
  _exit(result.error.empty() ? 0 : 1);
}

bool startWorker(TuneProblem& problem, int index, long runs, unsigned long seed, WorkerResult& worker, std::string& error) {
  int ends[2];
  if (pipe(ends) != 0) return error = std::string("cannot make a pipe: ") + std::strerror(errno), false;
  // Text still buffered at the fork would be copied into the child and printed a second time by
  // the flush in runWorker.
  std::fflush(nullptr);
  worker.pid = fork();
  if (worker.pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return error = std::string("cannot start a worker: ") + std::strerror(errno), false;
  }
  if (worker.pid == 0) {
    close(ends[0]);
    // runWorker does not return, so the child never reaches the parent's lines below.
    runWorker(problem, index, runs, seed, ends[1]);
  }
  // The read end reports its end only when no process holds the write end. The parent closes its
  // copy here, before the next fork can hand it to another worker; otherwise collectWorkers would
  // wait for ever.
  close(ends[1]);
  worker.descriptor = ends[0];
  return true;
}

/* Reads what the workers say until every one has ended; the progress line on a terminal. */
void collectWorkers(std::vector<WorkerResult>& workers, long budget, size_t count) {
  const bool terminal = isatty(STDERR_FILENO) == 1;
  bool forwarded = false;
  for (;;) {
    std::vector<pollfd> open;
    for (const WorkerResult& worker : workers)
      if (worker.descriptor >= 0) open.push_back({worker.descriptor, POLLIN, 0});
    // Every pipe has ended, so nothing more can arrive.
    if (open.empty()) break;
    if (!forwarded && CaughtStopSignal() != 0) { /* the workers stop at their next run, each with its best */
      for (const WorkerResult& worker : workers) kill(worker.pid, SIGINT);
      forwarded = true;
    }
    // The timeout of 200 ms brings the loop back to the check for a stop signal even while the
    // workers are silent; a poll that a signal interrupts goes back there too.
    if (poll(open.data(), open.size(), 200) <= 0) continue;
    for (WorkerResult& worker : workers) {
      if (worker.descriptor < 0) continue;
      char buffer[4096];
      ssize_t got = read(worker.descriptor, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) continue;
      // Zero is the end of the pipe, reached when the worker has closed its end or died; other
      // errors are treated the same way.
      if (got <= 0) {
        close(worker.descriptor);
        worker.descriptor = -1;
        continue;
      }
      worker.pending.append(buffer, size_t(got));
      // A read can stop in the middle of a line, so only text up to a newline is taken: "run 1"
      // followed by "2\n" is read as run 12. Each line is erased once handled, and the rest waits
      // for the next read.
      for (size_t line; (line = worker.pending.find('\n')) != std::string::npos; worker.pending.erase(0, line + 1)) {
        std::string text = worker.pending.substr(0, line);
        if (text.rfind("run ", 0) == 0) worker.runsSeen = std::strtol(text.c_str() + 4, nullptr, 10);
        else if (text.rfind("best ", 0) == 0) readResultLine(text, count, worker.search);
      }
    }
    if (terminal) {
      long runs = 0;
      for (const WorkerResult& worker : workers) runs += worker.runsSeen;
      std::fprintf(stderr, "\rtune: %ld of %ld runs", runs, budget);
    }
  }
  if (terminal) std::fprintf(stderr, "\n");
  // The workers are reaped only after the loop. Until then an ended worker keeps its pid, so the
  // SIGINT passed on above cannot reach an unrelated process that was given the same number.
  for (WorkerResult& worker : workers) {
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {}
  }
}

/* The searches, in workers or, for one, in this process; the best of them. */
SearchResult searchAll(TuneProblem& problem, const TuneArguments& arguments, std::string& error) {
  // hardware_concurrency may return 0 when the number is not known, hence the floor of 1. The cap
  // by runs below gives each worker at least one run.
  long workers = arguments.workers > 0 ? arguments.workers : long(std::max(1u, std::thread::hardware_concurrency()));
  workers = std::min(workers, arguments.runs);
  if (workers == 1) {
    const bool terminal = isatty(STDERR_FILENO) == 1;
    SearchProgress progress = [&](long runs, double, bool) {
      if (terminal) std::fprintf(stderr, "\rtune: %ld of %ld runs", runs, arguments.runs);
    };
    // One search needs no pipe or fork. It has the start and the seed that worker 0 would have,
    // with the whole budget.
    SearchResult result = SearchFrom(problem, SearchStart(problem, 0, arguments.seed), arguments.runs, arguments.seed, progress);
    if (terminal) std::fprintf(stderr, "\n");
    error = result.error;
    return result;
  }
  std::vector<WorkerResult> results(static_cast<size_t>(workers));
  for (long k = 0; k < workers; ++k) {
    // The remainder goes one run each to the first workers, so the shares add up to the budget:
    // 200 runs over 3 workers are 67, 67 and 66.
    long share = arguments.runs / workers + (k < arguments.runs % workers ? 1 : 0);
    if (!startWorker(problem, int(k), share, arguments.seed, results[size_t(k)], error)) {
      // Worker k did not start, so the list is cut to those that did. An entry left with pid -1
      // would make kill and waitpid address every process they may reach. The workers already
      // running are still collected, and `error` makes the caller give up afterwards.
      results.resize(size_t(k));
      break;
    }
  }
  // The length of a start point is the number of values readResultLine expects after the cost.
  collectWorkers(results, arguments.runs, SearchStart(problem, 0, arguments.seed).size());
  SearchResult best;
  for (const WorkerResult& worker : results) {
    best.runs += worker.search.runs;
    best.stopped = best.stopped || worker.search.stopped;
    // The first worker with a find is taken whatever its cost, and later ones must be strictly
    // cheaper, so a tie stays with the lower index. Runs are added up over all workers, and one
    // stopped worker marks the whole search as stopped.
    if (worker.search.found && (!best.found || worker.search.bestCost < best.bestCost)) {
      best.found = true;
      best.bestCost = worker.search.bestCost;
      best.best = worker.search.best;
    }
  }
  return best;
}

/* The recorded signals before and after, each panel a recorded element, before drawn faintly. */
bool drawBeforeAndAfter(const TrialResult& before, const TrialResult& after, const std::string& path, std::string& error) {
  const std::vector<std::string>& columns = after.table.columns;
  const size_t width = columns.size(), rows = width == 0 ? 0 : after.table.values.size() / width;
  // Column 0 is not drawn and column 1 is the horizontal axis, so at least a third is needed.
  // Equal columns and equal sizes let one row index serve both tables.
  if (width < 3 || before.table.columns != columns || before.table.values.size() != after.table.values.size())
    return error = "the runs before and after record different signals", false;
  std::string folder;
  if (!MakePictureFolder(folder, error)) return false;
  std::string data;
  for (size_t row = 0; row < rows; ++row) {
    // A row of the data file is the axis value, then the signals before, then the same signals
    // after.
    data += ExactNumber(after.table.values[row * width + 1]);
    for (const RecordedTable* table : {&before.table, &after.table})
      for (size_t c = 2; c < width; ++c) data += " " + ExactNumber(table->values[row * width + c]);
    data += "\n";
  }
  FileSet rowsSet{{{folder + "/rows.dat", data}}, {}, false};
  if (WriteFileSet(rowsSet, error) != FileSetOutcome::Written) {
    RemovePictureFolder(folder);
    return false;
  }
  const size_t panels = width - 2;
  // Each panel is 220 high, with room for at least two: one panel gives 440, three give 660.
  std::string commands = PictureTerminal(path, 900, int(std::max<size_t>(2, panels)) * 220) + "set multiplot layout " +
                         std::to_string(panels) + ",1\nset key outside right\nset autoscale xfix\n";
  const std::string rowsFile = QuoteForGnuplot(folder + "/rows.dat");
  // With 2 panels the signals before are in the file's columns 2 and 3 and those after in 4 and 5,
  // so panel c = 1 plots 1:3 faintly and 1:5 over it.
  for (size_t c = 0; c < panels; ++c)
    commands += "plot " + rowsFile + " using 1:" + std::to_string(2 + c) + " with lines lc rgb '#b0b0b0' title " +
                QuoteForGnuplot(columns[2 + c] + " before") + ", '' using 1:" + std::to_string(2 + panels + c) +
                " with lines lw 2 title " + QuoteForGnuplot(columns[2 + c] + " after") + "\n";
  commands += "unset multiplot\n";
  bool drawn = DrawPicture(folder, commands, path, error);
  RemovePictureFolder(folder);
  return drawn;
}

std::string describeCost(const TrialResult& trial) { return trial.ran ? ExactNumber(trial.cost) : "none (" + trial.message + ")"; }

ExitCode writeTuned(const TuneArguments& arguments, const CheckedModel& plan, const TuneProblem& problem,
                    const SearchResult& best, std::string& error) {
  FileSetOutcome outcome = WriteTunedModel(plan, problem, best.best, std::filesystem::absolute(arguments.out).string(), error);
  // A refused write counts as an error of the model, another failure as an error while running.
  return outcome == FileSetOutcome::Written ? ExitSuccess : outcome == FileSetOutcome::Refused ? ExitModelError : ExitBlockError;
}

ExitCode tune(const TuneArguments& arguments, const CheckedModel& plan, TuneProblem& problem) {
  std::string error;
  TrialResult before = RunWithOverrides(problem, "");
  // The signals can be checked only against recorded columns. When the first run gives none, the
  // check is left out and the search goes ahead.
  if (!before.table.columns.empty() && !CheckCostSignals(problem.costs, before.table.columns, error))
    return SayProblem("tune: " + error, ExitModelError);
  SearchResult best = searchAll(problem, arguments, error);
  if (!error.empty()) return SayProblem("tune: " + error, ExitBlockError);
  if (!best.found) {
    // The workers send no messages back, so the first start point is run again here to have one to
    // show.
    TrialResult first = RunTrial(problem, SearchStart(problem, 0, arguments.seed));
    return SayProblem("tune: no run of the " + std::to_string(best.runs) + " finished; the first: " + first.message, ExitBlockError);
  }
  /* the best run once more, for its rows; a search a signal stopped keeps the cost it found,
   * as a run now would stop at once too */
  TrialResult after;
  if (!best.stopped) after = RunTrial(problem, best.best);
  else after.ran = true, after.cost = best.bestCost;
  std::printf("cost before %s\ncost after %s\n", describeCost(before).c_str(), describeCost(after).c_str());
  for (size_t i = 0; i < problem.fields.size(); ++i)
    std::printf("%s %s (was %s)\n", problem.fields[i].name.c_str(), ExactNumber(best.best[i]).c_str(),
                ExactNumber(problem.fields[i].start).c_str());
  // The file names are built from the output's name without folder and extension: for
  // out/best.json that is "best".
  for (const VariedFileSet& files : VariedFilesAt(problem, best.best, std::filesystem::path(arguments.out).stem().string()))
    for (const std::string& name : files.names) std::printf("%s %s: %s\n", files.block.c_str(), files.parameter.c_str(), name.c_str());
  std::printf("runs %ld\n", best.runs);
  std::fflush(stdout);
  ExitCode code = writeTuned(arguments, plan, problem, best, error);
  if (code != ExitSuccess) return SayProblem("tune: " + error, code);
  // This returns before the drawing because `after` has no rows when its run was left out.
  if (best.stopped) {
    SayHostMessage("tune: stopped by a signal after " + std::to_string(best.runs) + " runs; the best found so far is written" +
                   (arguments.plot.empty() ? "" : ", no picture drawn"));
    return ExitSuccess;
  }
  // Without a finished run before, there is nothing to compare, so the picture is left out without
  // an error.
  if (!arguments.plot.empty() && before.ran && !drawBeforeAndAfter(before, after, std::filesystem::absolute(arguments.plot).string(), error))
    return SayProblem("tune: " + error, ExitBlockError);
  return ExitSuccess;
}

} // namespace

ExitCode TuneCommand(const std::vector<std::string>& words, DeliverableShelf& shelf) {
  TuneArguments arguments;
  std::string problemText;
  if (!readArguments(words, arguments, problemText)) return SayVerbUsage("tune", problemText);
  CheckedModel plan;
  TuneProblem problem;
  // The problem keeps a pointer to the caller's shelf, which must outlive it.
  problem.shelf = &shelf;
  std::string error;
  std::string out = std::filesystem::absolute(arguments.out).string();
  std::string plot = arguments.plot.empty() ? "" : std::filesystem::absolute(arguments.plot).string();
  ExitCode code = ExitModelError;
  // CheckOutputTargets needs the plan that ReadTuneProblem fills, so it comes second and is
  // skipped when reading fails. A message starting with "--" is about an option and gets the
  // command's name in front; others are said as they are.
  if (!ReadTuneProblem(arguments.model, arguments.varied, arguments.costs, plan, problem, error) || !CheckOutputTargets(plan, out, plot, error))
    SayProblem(error.rfind("--", 0) == 0 ? "tune: " + error : error, ExitModelError);
  else {
    CatchStopSignals();
    code = tune(arguments, plan, problem);
    // Reached whatever tune returned, as its early returns leave the trial folder in place.
    RemoveTrialFolder(problem);
  }
  ReleaseModel(plan);
  // The signal is acted on last, once the trial folder is removed and the model released, so that
  // stopping leaves neither behind.
  if (int signal = CaughtStopSignal(); signal != 0) EndBySignal(signal);
  return code;
}
