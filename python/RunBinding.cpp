/* Trapeze for Python: whole model runs in the process, through the host's own model reader
 * and run. Runs on several threads go on at once: each takes its model's relative file names
 * in the model's folder as the platform's current folder of its own thread, and the process's
 * current folder is never changed. */
#include <dlfcn.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Binding.h"
#include "Simulation.h"
#include "standin.h"

namespace {

/* The deliverables beside the extension: the build's folder when it lies in its build,
 * lib/trapeze under its install prefix otherwise. */
std::string findDeliverables() {
  Dl_info place{};
  if (dladdr(reinterpret_cast<void*>(&findDeliverables), &place) == 0 || place.dli_fname == nullptr) return "";
  std::filesystem::path folder = std::filesystem::absolute(place.dli_fname).parent_path();
  std::error_code failed;
  std::filesystem::path built = (folder / TRAPEZE_BUILD_DELIVERABLES).lexically_normal();
  if (std::filesystem::is_directory(built, failed)) return built.string();
  return (folder / TRAPEZE_INSTALLED_DELIVERABLES).lexically_normal().string();
}

} // namespace

/* The deliverables loaded once for the process, kept loaded while it lives; made by the
 * first run, the others waiting for it. */
DeliverableShelf& ProcessShelf() {
  static DeliverableShelf shelf = [] {
    RegisterComputeFunction();
    DeliverableShelf made;
    made.folders.push_back(findDeliverables());
    return made;
  }();
  return shelf;
}

namespace {

/* What a run gives Python: its exit code, its messages, the block's message that stopped
 * it, and its rows. */
struct RunOutcome {
  int code = ExitSuccess;
  std::vector<std::string> messages;
  std::string blockFailure;
  RecordedTable table;
  bool interrupted = false; /* a signal handler of Python raised: its exception is pending */
};

void runModel(const std::string& path, const std::string& overrides, RunOutcome& outcome) {
  CheckedModel model;
  std::string error;
  if (!ReadModelFileWithOverrides(path, overrides, model, error)) {
    ReleaseModel(model);
    outcome.code = ExitModelError;
    outcome.messages.push_back(error);
    return;
  }
  RunOptions options;
  options.out = ""; /* no CSV: the rows stay in the table */
  options.table = &outcome.table;
  options.messages = &outcome.messages;
  options.blockFailure = &outcome.blockFailure;
  options.checkLeftovers = false; /* other threads of the process open and close files */
  options.stopAsked = IsInterrupted;
  RunEnd end;
  outcome.code = RunModelInItsFolder(model, ProcessShelf(), options, end);
  outcome.interrupted = end.stopAsked;
  ReleaseModel(model);
}

/* Runs the model file at `model` (a path as open() takes it), its blocks' fields replaced by
 * `overrides` (JSON text, or empty): (exit code, messages, block failure, column names, rows
 * as an (n, columns) array). Ctrl-C ends the run within a fraction of a second and raises
 * KeyboardInterrupt, as Python's signal handlers say. */
py::tuple run(const py::object& model, const std::string& overrides) {
  std::string path = FilePath(model);
  RunOutcome outcome;
  {
    py::gil_scoped_release free;
    runModel(path, overrides, outcome);
  }
  if (outcome.interrupted) throw py::error_already_set();
  py::list messages;
  for (const std::string& message : outcome.messages) messages.append(HostText(message));
  py::ssize_t columns = py::ssize_t(outcome.table.columns.size());
  py::ssize_t rows = columns == 0 ? 0 : py::ssize_t(outcome.table.values.size()) / columns;
  py::array_t<double> values({rows, columns});
  std::copy(outcome.table.values.begin(), outcome.table.values.end(), values.mutable_data());
  return py::make_tuple(outcome.code, messages, HostText(outcome.blockFailure), outcome.table.columns, values);
}

} // namespace

void BindRun(py::module_& module) {
  using namespace pybind11::literals;
  module.def("_run", &run, "model"_a, "overrides"_a,
             "Runs a model file in the process: (exit code, messages, block failure, columns, rows).");
  module.attr("_MODEL_ERROR") = int(ExitModelError);
  module.attr("_BLOCK_ERROR") = int(ExitBlockError);
}
