/* Trapeze for Python: tune, as `trapeze tune` searches: one seeded search of a model's fields
 * for the lowest cost of its run, the cost of the model as it is, and the tuned model written.
 * The package's trapeze.tune runs the searches on worker processes or a Dask cluster and
 * keeps the best, as the program's workers do. */
#include <pybind11/stl.h>

#include "Binding.h"
#include "Deliverables.h"
#include "TuneModel.h"

namespace {

/* A model read for tuning, released when it goes. */
struct Tuning {
  CheckedModel plan;
  TuneProblem problem;
  Tuning(const py::handle& model, const std::vector<std::string>& varied, const std::vector<std::string>& costs) {
    std::string error;
    problem.shelf = &ProcessShelf();
    if (!ReadTuneProblem(FilePath(model), varied, costs, plan, problem, error)) {
      release();
      RaiseError(Errors().model, error);
    }
  }
  ~Tuning() { release(); }
  Tuning(const Tuning&) = delete;
  void release() {
    RemoveTrialFolder(problem);
    ReleaseModel(plan);
  }
};

/* Ctrl-C while a search runs without the GIL: it ends at the run under way. */
bool interrupted() { return IsInterrupted(); }

py::dict resultOf(const SearchResult& result) {
  py::dict found;
  found["found"] = result.found;
  found["cost"] = result.bestCost;
  found["values"] = result.best;
  found["runs"] = result.runs;
  return found;
}

/* The search number `index` of a seeded set, of at most `runs` runs. */
py::dict search(const py::handle& model, const std::vector<std::string>& varied, const std::vector<std::string>& costs,
                long runs, unsigned long seed, int index) {
  if (runs < 1 || index < 0) RaiseError(PyExc_ValueError, "runs is 1 or more, index 0 or more");
  Tuning tuning(model, varied, costs);
  SearchResult result;
  {
    py::gil_scoped_release free;
    result = SearchFrom(tuning.problem, SearchStart(tuning.problem, index, seed), runs,
                        seed + static_cast<unsigned long>(index), {}, interrupted);
  }
  if (PyErr_Occurred() != nullptr) throw py::error_already_set();
  if (!result.error.empty()) RaiseError(Errors().error, result.error);
  return resultOf(result);
}

/* The cost of the model as it is (values None) or at `values`; None when the run fails. */
py::object costAt(const py::handle& model, const std::vector<std::string>& varied, const std::vector<std::string>& costs,
                  const py::object& values) {
  Tuning tuning(model, varied, costs);
  TrialResult trial;
  {
    std::vector<double> at = values.is_none() ? std::vector<double>() : values.cast<std::vector<double>>();
    py::gil_scoped_release free;
    trial = values.is_none() ? RunWithOverrides(tuning.problem, "") : RunTrial(tuning.problem, at);
  }
  return trial.ran ? py::object(py::float_(trial.cost)) : py::object(py::none());
}

/* The field names of the varied fields, in the order of a search's values. */
std::vector<std::string> fieldNames(const py::handle& model, const std::vector<std::string>& varied,
                                    const std::vector<std::string>& costs) {
  Tuning tuning(model, varied, costs);
  std::vector<std::string> names;
  for (const VariedField& field : tuning.problem.fields) names.push_back(field.name);
  return names;
}

void writeTunedModel(const py::handle& model, const std::vector<std::string>& varied, const std::vector<std::string>& costs,
           const std::vector<double>& values, const py::handle& out) {
  Tuning tuning(model, varied, costs);
  std::string error;
  FileSetOutcome outcome = WriteTunedModel(tuning.plan, tuning.problem, values, FilePath(out), error);
  if (outcome != FileSetOutcome::Written) RaiseError(outcome == FileSetOutcome::Refused ? Errors().model : Errors().file, error);
}

} // namespace

void BindTune(py::module_& module) {
  module.def("tune_search", &search, py::arg("model"), py::arg("vary"), py::arg("cost"), py::arg("runs"),
             py::arg("seed"), py::arg("index"));
  module.def("tune_cost", &costAt, py::arg("model"), py::arg("vary"), py::arg("cost"), py::arg("values"));
  module.def("tune_fields", &fieldNames, py::arg("model"), py::arg("vary"), py::arg("cost"));
  module.def("tune_write", &writeTunedModel, py::arg("model"), py::arg("vary"), py::arg("cost"), py::arg("values"), py::arg("out"));
}
