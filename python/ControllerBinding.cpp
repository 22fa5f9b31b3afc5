/* Trapeze for Python: Controller, over the C interface's controller handle. Arrays in and
 * out, evaluated without the GIL and one call at a time per controller. */
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Binding.h"
#include "BlockDialogs.h"
#include "ExchangeController.h"
#include "FisImport.h"
#include "ModelFile.h"
#include "TextReader.h"
#include "trapeze.h"

namespace {

using InputArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

struct PyController {
  trapeze_controller* handle = nullptr;
  bool mamdani = true;
  int inputCount = 0;
  int ruleCount = 0;
  std::vector<std::string> inputNames; /* names the texts' inputs take; none for a handle's own */
  std::mutex busy; /* a handle serves one thread at a time */
  ~PyController() { trapeze_close(handle); }
};

/* Raises the exception of the handle's last failure, with its message. */
[[noreturn]] void raiseFailure(const trapeze_controller* handle, int status) {
  const char* message = handle != nullptr ? trapeze_errmsg(handle) : "Incorrect memory allocation when creating the project";
  if (status == TRAPEZE_NOMEM) RaiseError(PyExc_MemoryError, message);
  if (status == TRAPEZE_CANTOPEN) RaiseError(Errors().file, message);
  if (status == TRAPEZE_NORESULT) RaiseError(Errors().noResult, message);
  RaiseError(Errors().format, message);
}

/* Raises FileError with `message`, naming `filename`, its errno and strerror `reason`'s when
 * there is one (0: none). */
[[noreturn]] void raiseFileError(const std::string& message, const std::string& filename, int reason) {
  try {
    RaiseError(Errors().file, message);
  } catch (py::error_already_set& raised) {
    raised.value().attr("filename") = HostText(filename);
    if (reason != 0) raised.value().attr("errno") = reason;
    if (reason != 0) raised.value().attr("strerror") = std::strerror(reason);
    throw;
  }
}

/* The first of `files` (in the order the block opens them) that cannot be opened as the blocks
 * open a data file, with the system's reason in `reason` (0 for a file that opened but is not
 * a regular file); empty when each opens. */
std::string findUnopenable(const std::vector<std::string>& files, int& reason) {
  for (const std::string& name : files) {
    errno = 0;
    FILE* file = OpenDataFile(name.c_str());
    reason = errno;
    if (file == nullptr) return name;
    std::fclose(file);
  }
  reason = 0;
  return "";
}

/* Takes over a handle the C interface opened from `files`, or raises why it did not open. */
std::unique_ptr<PyController> adopt(trapeze_controller* handle, int status, bool mamdani,
                                    const std::vector<std::string>& files = {}) {
  auto controller = std::make_unique<PyController>();
  controller->handle = handle;
  int reason = 0;
  std::string unopenable = status == TRAPEZE_CANTOPEN ? findUnopenable(files, reason) : "";
  if (!unopenable.empty()) raiseFileError(trapeze_errmsg(handle), unopenable, reason); /* the destructor closes it */
  if (status != TRAPEZE_OK) raiseFailure(handle, status);
  controller->mamdani = mamdani;
  trapeze_input_count(handle, &controller->inputCount);
  trapeze_rule_count(handle, &controller->ruleCount);
  return controller;
}

/* The block's list of partition files: one name, or a sequence of names; no name holds a
 * space, the list's separator. The names go to `names` too. */
std::string partitionList(const py::object& partitions, std::vector<std::string>& names) {
  py::object pathLike = py::module_::import("os").attr("PathLike");
  bool single = py::isinstance<py::str>(partitions) || py::isinstance<py::bytes>(partitions) ||
                py::isinstance(partitions, pathLike);
  if (single) names.push_back(FilePath(partitions));
  else
    for (const py::handle& item : py::iter(partitions)) names.push_back(FilePath(item));
  if (names.empty()) RaiseError(PyExc_ValueError, "partitions: at least one partition file, one per input");
  std::string list;
  for (const std::string& name : names) {
    if (name.empty() || name.find(' ') != std::string::npos)
      RaiseError(PyExc_ValueError, "partitions: a partition file name is not empty and holds no space: '" + name + "'");
    list += (list.empty() ? "" : " ") + name;
  }
  return list;
}

std::unique_ptr<PyController> openMamdani(const py::object& partitions, const py::object& rules,
                                          const py::object& defuzzification, int method, double points,
                                          int aggregation, int weighting, int conjunction) {
  std::vector<std::string> files;
  std::string list = partitionList(partitions, files), ruleFile = FilePath(rules), shapes = FilePath(defuzzification);
  files.insert(files.end(), {ruleFile, shapes});
  trapeze_controller* handle = nullptr;
  int status;
  {
    py::gil_scoped_release free;
    status = trapeze_open_mamdani(list.c_str(), ruleFile.c_str(), aggregation, weighting, conjunction, shapes.c_str(),
                                  method, points, &handle);
  }
  return adopt(handle, status, true, files);
}

/* ---- a controller from a .fis file ---- */

/* The whole text of a .fis file, read as `trapeze import` reads it (a regular file within
 * the cap); raises FileError when it cannot be read. */
std::string readFisText(const std::string& path) {
  std::string text, error;
  errno = 0;
  if (!ReadRegularFile(path, text, error, FisFileCapacity)) {
    int reason = errno; /* the system's reason, when the message gives it */
    bool said = reason != 0 && error.find(std::strerror(reason)) != std::string::npos;
    raiseFileError(path + ": " + error, path, said ? reason : 0);
  }
  return text;
}

/* The output of the plan that `output` names, by name or by index; None when there is one. */
const ExchangeOutput& chooseOutput(const ExchangeController& plan, const py::object& output) {
  std::string names;
  for (const ExchangeOutput& each : plan.outputs) names += (names.empty() ? "'" : ", '") + each.variable.name + "'";
  if (output.is_none() && plan.outputs.size() == 1) return plan.outputs[0];
  if (output.is_none()) RaiseError(PyExc_ValueError, "output: the system has several outputs, name one of " + names);
  if (py::isinstance<py::int_>(output)) {
    long index = output.cast<long>();
    if (index >= 0 && size_t(index) < plan.outputs.size()) return plan.outputs[size_t(index)];
  } else {
    for (const ExchangeOutput& each : plan.outputs)
      if (each.variable.name == py::str(output).cast<std::string>()) return each;
  }
  RaiseError(PyExc_ValueError, "output: " + std::string(py::repr(output)) + " is none of " + names);
}

/* The text of the file `name` among those the plan writes. */
const std::string& planText(const std::vector<WrittenFile>& files, const std::string& name) {
  for (const WrittenFile& file : files)
    if (file.name == name) return file.text;
  return files.back().text; /* every name asked for is one the plan writes */
}

/* Opens the controller of one output of a plan from the texts of its files. */
std::unique_ptr<PyController> openPlan(const ExchangeController& plan, const ExchangeOutput& output) {
  std::vector<WrittenFile> files = WriteControllerFiles(plan, "system");
  std::vector<const char*> partitions;
  for (const ExchangeVariable& input : plan.inputs) partitions.push_back(planText(files, PartitionFileName(input)).c_str());
  const char* rules = planText(files, RuleFileName(output)).c_str();
  bool mamdani = output.kind == MamdaniController;
  trapeze_controller* handle = nullptr;
  int status = mamdani ? trapeze_open_mamdani_texts(partitions.data(), int(partitions.size()), rules, output.aggregation,
                                                    output.weighting, output.conjunction,
                                                    planText(files, DefuzzFileName(output)).c_str(), output.method,
                                                    output.points, &handle)
                       : trapeze_open_sugeno_texts(partitions.data(), int(partitions.size()), rules, &handle);
  std::unique_ptr<PyController> controller = adopt(handle, status, mamdani);
  for (const ExchangeVariable& input : plan.inputs) controller->inputNames.push_back(input.name);
  return controller;
}

/* The warnings of the import that concern the output at `place` among the system's. */
std::vector<std::string> warningsFor(const ImportReport& report, int place) {
  std::vector<std::string> kept;
  for (size_t k = 0; k < report.warnings.size(); ++k) {
    const std::vector<int>* outputs = k < report.warningOutputs.size() ? &report.warningOutputs[k] : nullptr;
    bool concerns = outputs == nullptr || outputs->empty() || std::find(outputs->begin(), outputs->end(), place) != outputs->end();
    if (concerns) kept.push_back(report.warnings[k]);
  }
  return kept;
}

/* A controller of one output of a .fis file, mapped as `trapeze import` maps it, and the
 * import's warnings that concern that output. */
py::tuple openFis(const py::object& path, const py::object& output, long points) {
  if (points < 2 || points > 1000000) RaiseError(PyExc_ValueError, "points: a whole number from 2 to 1000000");
  std::string name = FilePath(path);
  std::string text = readFisText(name);
  FisSystem system;
  FisProblem problem;
  ExchangeController plan;
  ImportReport report;
  ImportOptions options;
  options.points = double(points);
  auto place = [&](const FisProblem& fault) {
    return name + ": " + (fault.line > 0 ? "line " + std::to_string(fault.line) + ": " : "") + fault.text;
  };
  if (!ReadFisSystem(text, system, problem)) RaiseError(Errors().format, place(problem));
  if (!ImportFisSystem(system, options, plan, report, problem)) RaiseError(Errors().format, place(problem));
  const ExchangeOutput& chosen = chooseOutput(plan, output);
  std::unique_ptr<PyController> controller = openPlan(plan, chosen);
  return py::make_tuple(std::move(controller), warningsFor(report, int(&chosen - plan.outputs.data())));
}

std::unique_ptr<PyController> openSugeno(const py::object& partitions, const py::object& rules) {
  std::vector<std::string> files;
  std::string list = partitionList(partitions, files), ruleFile = FilePath(rules);
  files.push_back(ruleFile);
  trapeze_controller* handle = nullptr;
  int status;
  {
    py::gil_scoped_release free;
    status = trapeze_open_sugeno(list.c_str(), ruleFile.c_str(), &handle);
  }
  return adopt(handle, status, false, files);
}

/* The values as a C-ordered array of doubles; raises what NumPy raises for values that are none. */
InputArray asDoubles(const py::handle& values) {
  using namespace pybind11::literals;
  py::object array = py::module_::import("numpy").attr("ascontiguousarray")(values, "dtype"_a = "float64");
  return array.cast<InputArray>();
}

/* Input rows as an (n, N) array: a 2-D array, or for one input a 1-D one. */
InputArray inputRows(const PyController& controller, InputArray rows) {
  if (rows.ndim() == 1 && controller.inputCount == 1) rows = rows.reshape({rows.shape(0), py::ssize_t(1)});
  if (rows.ndim() != 2 || rows.shape(1) != controller.inputCount)
    RaiseError(PyExc_ValueError, "x: an array of shape (n, " + std::to_string(controller.inputCount) +
                                     "), one column per input; shape given " +
                                     std::string(py::str(py::tuple(rows.attr("shape")))));
  return rows;
}

/* One input vector: one value per input. */
InputArray inputVector(const PyController& controller, InputArray vector) {
  if (vector.ndim() > 1 || vector.size() != controller.inputCount)
    RaiseError(PyExc_ValueError, "one value per input: " + std::to_string(controller.inputCount) + " values, " +
                                     std::to_string(vector.size()) + " given");
  return vector;
}

double callController(PyController& controller, const py::args& values) {
  /* c(x1, x2, ...) or c(vector) */
  InputArray vector = inputVector(controller, asDoubles(values.size() == 1 ? py::object(values[0]) : py::object(values)));
  double output = 0.0;
  int status;
  {
    py::gil_scoped_release free;
    std::lock_guard<std::mutex> only(controller.busy);
    status = trapeze_evaluate(controller.handle, vector.data(), &output);
  }
  if (status != TRAPEZE_OK) raiseFailure(controller.handle, status);
  return output;
}

/* Rows of the first block evaluated between two looks at Python's signals; each next block
 * is sized to take about SignalCheckInterval, as the last block's time per row says, so that
 * Ctrl-C is seen within a fraction of a second however long a row takes, and a fast
 * controller's rows go in a few large blocks. */
constexpr size_t FirstBlockRows = 256;
constexpr std::chrono::milliseconds SignalCheckInterval{50};

/* What an evaluation returns when a signal handler of Python raised meanwhile. */
constexpr int Interrupted = -1;

/* The rows of the next block: as many as would take about SignalCheckInterval, given that the
 * last block of `rows` took `took`; at least one. */
size_t nextBlockRows(size_t rows, std::chrono::steady_clock::duration took) {
  double scale = std::chrono::duration<double>(SignalCheckInterval) / std::max(took, std::chrono::steady_clock::duration(1));
  return size_t(std::clamp(double(rows) * scale, 1.0, 1e12));
}

/* Evaluates a block of rows: a row without output is NaN when `nanWhenNone`, else the status
 * that stopped the block, with *rowsDone the rows before it. */
int evaluateBlock(PyController& controller, const double* rows, size_t count, double* outputs, bool nanWhenNone,
                  size_t* rowsDone) {
  if (!nanWhenNone) return trapeze_evaluate_batch(controller.handle, rows, count, outputs, rowsDone);
  int status = trapeze_evaluate_all(controller.handle, rows, count, outputs, std::numeric_limits<double>::quiet_NaN(), nullptr);
  return status == TRAPEZE_NORESULT ? TRAPEZE_OK : status;
}

/* Evaluates every row into outputs on `threads` threads (0 for one per processor), block by
 * block; a row without output is NaN when `nanWhenNone`, else the status that stopped the
 * rows, with *failedRow set; Interrupted when Python's signal handler raised between two
 * blocks. */
int evaluateRows(PyController& controller, const double* rows, size_t count, double* outputs, bool nanWhenNone,
                 int threads, size_t* failedRow) {
  int status = trapeze_set_threads(controller.handle, threads);
  if (status != TRAPEZE_OK) return status;
  size_t inputs = size_t(controller.inputCount), block = FirstBlockRows;
  for (size_t done = 0; done < count;) {
    if (done > 0 && IsInterrupted()) return Interrupted;
    size_t blockRows = std::min(block, count - done), rowsDone = 0;
    auto started = std::chrono::steady_clock::now();
    status = evaluateBlock(controller, rows + done * inputs, blockRows, outputs + done, nanWhenNone, &rowsDone);
    if (status != TRAPEZE_OK) {
      *failedRow = done + rowsDone;
      return status;
    }
    done += blockRows;
    block = nextBlockRows(blockRows, std::chrono::steady_clock::now() - started);
  }
  return TRAPEZE_OK;
}

py::array_t<double> evaluate(PyController& controller, const py::handle& values, const std::string& noResult,
                             int threads) {
  if (noResult != "raise" && noResult != "nan") RaiseError(PyExc_ValueError, "no_result: 'raise' or 'nan', not '" + noResult + "'");
  if (threads < 0) RaiseError(PyExc_ValueError, "threads: 0 for one per processor, or a count, not " + std::to_string(threads));
  InputArray rows = inputRows(controller, asDoubles(values));
  size_t count = size_t(rows.shape(0));
  py::array_t<double> outputs{py::ssize_t(count)};
  size_t failedRow = 0;
  int status;
  {
    py::gil_scoped_release free;
    std::lock_guard<std::mutex> only(controller.busy);
    status = evaluateRows(controller, rows.data(), count, outputs.mutable_data(), noResult == "nan", threads, &failedRow);
  }
  if (status == TRAPEZE_OK) return outputs;
  if (status == Interrupted) throw py::error_already_set();
  try {
    raiseFailure(controller.handle, status);
  } catch (py::error_already_set& raised) {
    raised.value().attr("row") = failedRow; /* which row gave no output */
    throw;
  }
}

/* The firing strength of every rule for each row: evaluated whether or not it has an output.
 * False when Python's signal handler raised between two blocks of rows. */
bool fireRows(PyController& controller, const double* rows, size_t count, double* strengths) {
  size_t inputs = size_t(controller.inputCount), rules = size_t(controller.ruleCount);
  auto nextCheck = std::chrono::steady_clock::now() + SignalCheckInterval;
  for (size_t r = 0; r < count; ++r) {
    if (r % 64 == 0 && std::chrono::steady_clock::now() >= nextCheck) { /* a clock read every 64 rows */
      if (IsInterrupted()) return false;
      nextCheck = std::chrono::steady_clock::now() + SignalCheckInterval;
    }
    double output = 0.0;
    trapeze_evaluate(controller.handle, rows + r * inputs, &output);
    trapeze_firing_strengths(controller.handle, strengths + r * rules, controller.ruleCount);
  }
  return true;
}

py::array_t<double> firing(PyController& controller, const py::handle& values) {
  InputArray given = asDoubles(values);
  /* one vector; for one input, a 1-D array of several values is as many rows */
  bool one = given.ndim() == 0 || (given.ndim() == 1 && (controller.inputCount > 1 || given.size() == 1));
  InputArray rows = one ? inputVector(controller, given) : inputRows(controller, given);
  size_t count = one ? 1 : size_t(rows.shape(0));
  py::array_t<double> strengths({py::ssize_t(count), py::ssize_t(controller.ruleCount)});
  bool fired;
  {
    py::gil_scoped_release free;
    std::lock_guard<std::mutex> only(controller.busy);
    fired = fireRows(controller, rows.data(), count, strengths.mutable_data());
  }
  if (!fired) throw py::error_already_set();
  if (one) return strengths.reshape({py::ssize_t(controller.ruleCount)});
  return strengths;
}

py::tuple inputNames(const PyController& controller) {
  py::tuple names(controller.inputCount);
  for (int j = 0; j < controller.inputCount; ++j) {
    const char* name = nullptr;
    trapeze_input_name(controller.handle, j, &name);
    names[j] = controller.inputNames.empty() ? py::str(name) : py::str(controller.inputNames[size_t(j)]);
  }
  return names;
}

py::tuple termNames(const PyController& controller) {
  py::tuple inputs(controller.inputCount);
  for (int j = 0; j < controller.inputCount; ++j) {
    int count = 0;
    trapeze_term_count(controller.handle, j, &count);
    py::tuple terms(count);
    for (int t = 0; t < count; ++t) {
      const char* name = nullptr;
      trapeze_term_name(controller.handle, j, t, &name);
      terms[t] = py::str(name);
    }
    inputs[j] = terms;
  }
  return inputs;
}

py::tuple conclusionNames(const PyController& controller) {
  int count = 0;
  trapeze_conclusion_count(controller.handle, &count);
  py::tuple names(count);
  for (int k = 0; k < count; ++k) {
    const char* name = nullptr;
    trapeze_conclusion_name(controller.handle, k, &name);
    names[k] = py::str(name);
  }
  return names;
}

/* The keyword of a controller block's parameter `name`, as the block's dialog table spells it. */
consteval const char* keyword(const BlockDialog& dialog, std::string_view name) {
  return dialog.parameters[ParameterIndex(dialog, name)].name;
}

std::string describe(const PyController& controller) {
  return std::string("<trapeze.Controller ") + (controller.mamdani ? "mamdani" : "sugeno") + " inputs=" +
         std::string(py::repr(inputNames(controller))) + " rules=" + std::to_string(controller.ruleCount) + ">";
}

} // namespace

py::object OpenPlanController(const ExchangeController& plan, const ExchangeOutput& output) {
  return py::cast(openPlan(plan, output));
}

void BindController(py::module_& module) {
  using namespace pybind11::literals;
  py::class_<PyController>(module, "Controller", py::dynamic_attr(),
                           "A fuzzy controller: N crisp inputs, each fuzzified by a partition file of its own, "
                           "then a Mamdani or a Sugeno rule base, one crisp output. Evaluated with the arithmetic "
                           "of the ChainSet and ChainVal blocks, to the bit.")
      .def_static("mamdani", &openMamdani, py::arg(keyword(TabChainSetDialog, "partitions")),
                  py::arg(keyword(TabChainSetDialog, "rules")), py::arg(keyword(TabChainSetDialog, "defuzzification")),
                  py::arg(keyword(TabChainSetDialog, "method")) = 5, py::arg(keyword(TabChainSetDialog, "points")) = 101,
                  py::arg(keyword(TabChainSetDialog, "aggregation")) = -1,
                  py::arg(keyword(TabChainSetDialog, "weighting")) = 1,
                  py::arg(keyword(TabChainSetDialog, "conjunction")) = 1,
                  "A Mamdani controller (the ChainSet block's) from its files: the partition files, one per "
                  "input; the rule file; the defuzzification file; its method (0 to 5) and number of points; the "
                  "aggregation conorm (-1 to -3), the weighting and conjunction norms (1 to 3). File names as "
                  "the block takes them: at most 20 partition files, each name of at most 79 characters "
                  "without spaces; relative names are taken in the current folder.")
      .def_static("sugeno", &openSugeno, py::arg(keyword(TabChainValDialog, "partitions")),
                  py::arg(keyword(TabChainValDialog, "rules")),
                  "A Sugeno controller (the ChainVal block's) from its partition files and rule file.")
      .def_static("_from_fis", &openFis, "path"_a, "output"_a = py::none(), "points"_a = 101,
                  "(controller, warnings) of one output of a .fis file, as trapeze import maps it.")
      .def("__call__", &callController, "The output for one input vector, c(x1, x2, ...) or c([x1, x2, ...]).")
      .def("evaluate", &evaluate, "x"_a, "no_result"_a = "raise", "threads"_a = 0,
           "The outputs for an (n, inputs) array, as an (n,) array, each the bits of one evaluation, on "
           "`threads` threads (0 for one per processor, 1 for the calling thread alone). A row without output "
           "(no rule active) raises NoResultError, its .row the row, or gives NaN with no_result='nan'.")
      .def("firing", &firing, "x"_a,
           "The firing strength of every rule, in rule-file order, for one input vector (rules,) or for an "
           "(n, inputs) array (n, rules).")
      .def_property_readonly("kind", [](const PyController& c) { return c.mamdani ? "mamdani" : "sugeno"; })
      .def_property_readonly("inputs", &inputNames, "The inputs' names: their partition files' names without extension.")
      .def_property_readonly("terms", &termNames, "The term names of each input's partition, one tuple per input.")
      .def_property_readonly("conclusions", &conclusionNames, "A Mamdani controller's conclusion symbols; none for Sugeno.")
      .def_property_readonly("rule_count", [](const PyController& c) { return c.ruleCount; })
      .def("__repr__", &describe);
}
