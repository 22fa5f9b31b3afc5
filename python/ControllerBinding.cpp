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
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Binding.h"
#include "BlockDialogs.h"
#include "ControllerFormats.h"
#include "DialogValues.h"
#include "ExchangeController.h"
#include "FileSet.h"
#include "FisExport.h"
#include "FisImport.h"
#include "ModelFile.h"
#include "TextReader.h"
#include "trapeze.h"

namespace {

using InputArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

/* What a controller is opened from, kept so that it opens again (a copy, a pickle) and can be
 * written out: the texts of its files and the block's codes. */
struct ControllerTexts {
  bool mamdani = true;
  std::vector<std::string> partitions;
  std::string rules;
  std::string defuzzification; /* Mamdani only, as are the codes */
  int aggregation = -1, weighting = 1, conjunction = 1, method = 5;
  double points = 101;
};

struct PyController {
  trapeze_controller* handle = nullptr;
  ControllerTexts texts;
  int inputCount = 0;
  int ruleCount = 0;
  std::vector<std::string> inputNames;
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

/* Takes over a handle the C interface opened from `files`, or raises why it did not open; its
 * inputs named as the handle names them. */
std::unique_ptr<PyController> adopt(trapeze_controller* handle, int status, const std::vector<std::string>& files = {}) {
  auto controller = std::make_unique<PyController>();
  controller->handle = handle;
  int reason = 0;
  std::string unopenable = status == TRAPEZE_CANTOPEN ? findUnopenable(files, reason) : "";
  if (!unopenable.empty()) raiseFileError(trapeze_errmsg(handle), unopenable, reason); /* the destructor closes it */
  if (status != TRAPEZE_OK) raiseFailure(handle, status);
  trapeze_input_count(handle, &controller->inputCount);
  trapeze_rule_count(handle, &controller->ruleCount);
  for (int j = 0; j < controller->inputCount; ++j) {
    const char* name = nullptr;
    trapeze_input_name(handle, j, &name);
    controller->inputNames.push_back(name);
  }
  return controller;
}

/* Opens a controller from the texts of its files, its inputs named `names` (none: input1,
 * input2...), with the checks and messages its files get. */
std::unique_ptr<PyController> openTexts(ControllerTexts texts, const std::vector<std::string>& names) {
  if (!names.empty() && names.size() != texts.partitions.size())
    RaiseError(PyExc_ValueError, "names: one per partition, " + std::to_string(texts.partitions.size()) + " partitions, " +
                                     std::to_string(names.size()) + " names");
  std::vector<const char*> partitions;
  for (const std::string& text : texts.partitions) partitions.push_back(text.c_str());
  trapeze_controller* handle = nullptr;
  int status;
  {
    py::gil_scoped_release free;
    status = texts.mamdani ? trapeze_open_mamdani_texts(partitions.data(), int(partitions.size()), texts.rules.c_str(),
                                                        texts.aggregation, texts.weighting, texts.conjunction,
                                                        texts.defuzzification.c_str(), texts.method, texts.points, &handle)
                           : trapeze_open_sugeno_texts(partitions.data(), int(partitions.size()), texts.rules.c_str(), &handle);
  }
  std::unique_ptr<PyController> controller = adopt(handle, status);
  if (!names.empty()) controller->inputNames = names;
  controller->texts = std::move(texts);
  return controller;
}

/* The text of a file the controller opened, kept with it; raises FileError when it cannot be read. */
std::string keptText(const std::string& file) {
  std::string text, error;
  errno = 0;
  if (!ReadRegularFile(file, text, error)) raiseFileError(file + ": " + error, file, errno);
  return text;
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
  std::unique_ptr<PyController> controller = adopt(handle, status, files);
  ControllerTexts& texts = controller->texts;
  for (size_t j = 0; j + 2 < files.size(); ++j) texts.partitions.push_back(keptText(files[j]));
  texts.rules = keptText(ruleFile), texts.defuzzification = keptText(shapes);
  texts.aggregation = aggregation, texts.weighting = weighting, texts.conjunction = conjunction;
  texts.method = method, texts.points = points;
  return controller;
}

/* ---- a controller block of a model ---- */

/* The texts and codes of a ChainSet or ChainVal block's dialog, its files read in the
 * model's folder; false when the parameters are not those of the block. */
bool readBlockTexts(const CheckedModel& model, const BlockEntry& entry, ControllerKind kind, ControllerTexts& texts,
                    std::vector<std::string>& files) {
  std::string list, rules, defuzzification;
  double aggregation, weighting, conjunction, method, points;
  texts.mamdani = kind == MamdaniController;
  bool read = ReadDialogText(entry, "partitions", list) && ReadDialogText(entry, "rules", rules) &&
              (!texts.mamdani || (ReadDialogText(entry, "defuzzification", defuzzification) &&
                                  ReadDialogNumber(entry, "aggregation", aggregation) &&
                                  ReadDialogNumber(entry, "weighting", weighting) &&
                                  ReadDialogNumber(entry, "conjunction", conjunction) &&
                                  ReadDialogNumber(entry, "method", method) && ReadDialogNumber(entry, "points", points)));
  if (!read) return false;
  std::istringstream names(list);
  for (std::string name; names >> name;) files.push_back(name);
  for (const std::string& file : files) texts.partitions.push_back(keptText(ModelDataPath(model, file)));
  texts.rules = keptText(ModelDataPath(model, rules));
  if (texts.mamdani) {
    texts.defuzzification = keptText(ModelDataPath(model, defuzzification));
    texts.aggregation = TruncateCode(aggregation), texts.weighting = TruncateCode(weighting);
    texts.conjunction = TruncateCode(conjunction), texts.method = TruncateCode(method), texts.points = points;
  }
  return true;
}

/* The controller of the ChainSet or ChainVal block `name` of a model file, opened from its
 * files as the block opens them, its inputs named after the blocks feeding its ports. */
std::unique_ptr<PyController> openModelBlock(const py::object& modelPath, const std::string& name) {
  CheckedModel model;
  std::string error;
  struct Release {
    CheckedModel& model;
    ~Release() { ReleaseModel(model); }
  } release{model};
  std::string path = FilePath(modelPath);
  if (path == "-") path = "./-"; /* a file named "-", not standard input */
  if (!ReadModelFile(path, model, error)) RaiseError(Errors().model, error);
  int index = FindBlock(model, name);
  if (index < 0) RaiseError(Errors().model, model.file + ": no block " + name);
  const BlockEntry& entry = model.blocks[size_t(index)];
  ControllerKind kind;
  if (entry.builtin != nullptr || !FindControllerKind(entry.sfunction.c_str(), &kind))
    RaiseError(Errors().model, entry.place + ": not a ChainSet or ChainVal block");
  ControllerTexts texts;
  std::vector<std::string> files;
  if (!readBlockTexts(model, entry, kind, texts, files))
    RaiseError(Errors().model, entry.place + ": its parameters are not those of a " + entry.sfunction + " block");
  std::vector<std::string> stems;
  for (const std::string& file : files) stems.push_back(std::filesystem::path(file).stem().string());
  return openTexts(std::move(texts), NameControllerInputs(model, entry.name, stems));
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
  ControllerTexts texts;
  std::vector<std::string> names;
  for (const ExchangeVariable& input : plan.inputs) {
    texts.partitions.push_back(planText(files, PartitionFileName(input)));
    names.push_back(input.name);
  }
  texts.rules = planText(files, RuleFileName(output));
  texts.mamdani = output.kind == MamdaniController;
  if (texts.mamdani) {
    texts.defuzzification = planText(files, DefuzzFileName(output));
    texts.aggregation = output.aggregation, texts.weighting = output.weighting, texts.conjunction = output.conjunction;
    texts.method = output.method, texts.points = output.points;
  }
  return openTexts(std::move(texts), names);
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
  std::unique_ptr<PyController> controller = adopt(handle, status, files);
  controller->texts.mamdani = false;
  for (size_t j = 0; j + 1 < files.size(); ++j) controller->texts.partitions.push_back(keptText(files[j]));
  controller->texts.rules = keptText(ruleFile);
  return controller;
}

/* ---- a controller from texts, and written out ---- */

/* A text for the core: one without a null character, which would end it there. */
std::string wholeText(const py::handle& text, const std::string& what) {
  if (!py::isinstance<py::str>(text) && !py::isinstance<py::bytes>(text))
    RaiseError(PyExc_TypeError, what + ": a text (str or bytes), not " + std::string(py::str(text.get_type().attr("__name__"))));
  std::string bytes = text.cast<std::string>();
  if (bytes.find('\0') != std::string::npos) RaiseError(PyExc_ValueError, what + ": a text holds no null character");
  return bytes;
}

/* A controller from the texts of its files: `partitions` a dict from input names to partition
 * texts (or a list of texts, the inputs then input1, input2...), Mamdani when a
 * defuzzification text is given, Sugeno otherwise. */
std::unique_ptr<PyController> openFromTexts(const py::object& partitions, const py::object& rules,
                                            const py::object& defuzzification, int method, double points,
                                            int aggregation, int weighting, int conjunction) {
  ControllerTexts texts;
  std::vector<std::string> names;
  if (py::isinstance<py::str>(partitions) || py::isinstance<py::bytes>(partitions))
    RaiseError(PyExc_TypeError, "partitions: a dict from input names to partition texts, or a list of texts");
  bool named = py::isinstance(partitions, py::module_::import("collections.abc").attr("Mapping"));
  for (const py::handle& item : py::iter(partitions)) {
    if (named) names.push_back(py::str(item));
    texts.partitions.push_back(wholeText(named ? partitions[item] : item, "partitions"));
  }
  if (texts.partitions.empty()) RaiseError(PyExc_ValueError, "partitions: at least one partition, one per input");
  texts.rules = wholeText(rules, "rules");
  texts.mamdani = !defuzzification.is_none();
  if (texts.mamdani) {
    texts.defuzzification = wholeText(defuzzification, "defuzzification");
    texts.aggregation = aggregation, texts.weighting = weighting, texts.conjunction = conjunction;
    texts.method = method, texts.points = points;
  }
  return openTexts(std::move(texts), names);
}

/* The name of input j's partition file among those written: the input's name where it makes
 * one (IsNameCharacter's, and no other file's), else inputJ. */
std::string partitionFileStem(const PyController& controller, size_t j) {
  const std::string& name = controller.inputNames[j];
  bool usable = !name.empty() && name != "rules" && name != "output" &&
                std::all_of(name.begin(), name.end(), IsNameCharacter) &&
                std::count(controller.inputNames.begin(), controller.inputNames.end(), name) == 1;
  return usable ? name : "input" + std::to_string(j + 1);
}

/* The controller's files, each NAME.txt in `folder`: one partition per input, rules.txt and
 * for Mamdani output.txt, in that order. */
FileSet controllerFiles(const PyController& controller, const std::string& folder) {
  FileSet set;
  set.makeFolders = true;
  auto add = [&](const std::string& stem, const std::string& text) {
    set.files.push_back({(std::filesystem::path(folder) / (stem + ".txt")).string(), text});
  };
  for (size_t j = 0; j < controller.texts.partitions.size(); ++j) add(partitionFileStem(controller, j), controller.texts.partitions[j]);
  add("rules", controller.texts.rules);
  if (controller.texts.mamdani) add("output", controller.texts.defuzzification);
  return set;
}

/* Writes the set, or raises FileError with why nothing was written. */
void writeFiles(const FileSet& set) {
  std::string error;
  int reason;
  {
    py::gil_scoped_release free;
    errno = 0;
    FileSetOutcome outcome = WriteFileSet(set, error);
    reason = outcome == FileSetOutcome::Written ? -1 : errno;
  }
  if (reason >= 0) raiseFileError(error + "; nothing written", error.substr(0, error.find(": ")), reason);
}

/* Writes the controller's files into `folder` (made when missing) and returns their paths:
 * the partitions in input order, the rules, a Mamdani controller's defuzzification. */
py::list toFiles(const PyController& controller, const py::object& folder) {
  FileSet set = controllerFiles(controller, FilePath(folder));
  writeFiles(set);
  py::list paths;
  for (const SetFile& file : set.files) paths.append(HostText(file.path));
  return paths;
}

/* Removes a folder and what it holds when the scope ends. */
struct TemporaryFolder {
  std::string path;
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

/* Writes the controller as a .fis file (FCL or FLL for a path ending .fcl or .fll), its inputs
 * named as it names them and its output `output`; returns the warnings of what the file does
 * not carry. */
py::list toFis(const PyController& controller, const py::object& path, const std::string& output) {
  std::string target = FilePath(path);
  TemporaryFolder scratch;
  std::string pattern = (std::filesystem::temp_directory_path() / "trapeze-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) raiseFileError(pattern + ": " + std::strerror(errno), pattern, errno);
  scratch.path = pattern;
  FileSet set = controllerFiles(controller, scratch.path);
  writeFiles(set);
  ControllerDialog block;
  block.kind = controller.texts.mamdani ? MamdaniController : SugenoController;
  block.name = output;
  block.inputNames = controller.inputNames;
  for (size_t j = 0; j < controller.texts.partitions.size(); ++j) block.partitionFiles.push_back(set.files[j].path);
  block.ruleFile = set.files[controller.texts.partitions.size()].path;
  if (controller.texts.mamdani) {
    block.defuzzFile = set.files.back().path;
    block.aggregation = controller.texts.aggregation, block.weighting = controller.texts.weighting;
    block.conjunction = controller.texts.conjunction, block.method = controller.texts.method;
    block.points = controller.texts.points;
  }
  ExchangeController plan;
  std::string error, text;
  std::vector<std::string> warnings;
  if (!ReadControllerDialog(block, plan, error) || !FormatOfPath(target).write(plan, text, warnings, error))
    RaiseError(Errors().format, target + ": " + error + "; nothing written");
  writeFiles(FileSet{{{target, text}}, {}, false});
  return py::list(py::cast(warnings));
}

/* A controller's state, its texts, names and attributes, for pickle and copy. */
py::tuple controllerState(const py::object& self) {
  const PyController& controller = self.cast<const PyController&>();
  const ControllerTexts& texts = controller.texts;
  py::list partitions;
  for (const std::string& text : texts.partitions) partitions.append(py::bytes(text));
  return py::make_tuple(texts.mamdani, py::cast(controller.inputNames), partitions, py::bytes(texts.rules),
                        py::bytes(texts.defuzzification), texts.aggregation, texts.weighting, texts.conjunction,
                        texts.method, texts.points, self.attr("__dict__"));
}

std::pair<std::unique_ptr<PyController>, py::dict> restoreController(const py::tuple& state) {
  if (state.size() != 11) RaiseError(PyExc_ValueError, "not the state of a trapeze.Controller");
  ControllerTexts texts;
  texts.mamdani = state[0].cast<bool>();
  for (const py::handle& text : state[2]) texts.partitions.push_back(text.cast<std::string>());
  texts.rules = state[3].cast<std::string>(), texts.defuzzification = state[4].cast<std::string>();
  texts.aggregation = state[5].cast<int>(), texts.weighting = state[6].cast<int>(), texts.conjunction = state[7].cast<int>();
  texts.method = state[8].cast<int>(), texts.points = state[9].cast<double>();
  return {openTexts(std::move(texts), state[1].cast<std::vector<std::string>>()), state[10].cast<py::dict>()};
}

/* The values as a C-ordered array of doubles; raises what NumPy raises for values that are none. */
InputArray asDoubles(const py::handle& values) {
  using namespace pybind11::literals;
  py::object array = py::module_::import("numpy").attr("asarray")(values, "dtype"_a = "float64");
  return array.cast<InputArray>();
}

/* Input rows as an (n, N) array, and in `shape` the shape of their outputs: an array of shape
 * (..., N) gives (...), and for one input a 1-D array its n points. */
InputArray inputRows(const PyController& controller, InputArray rows, std::vector<py::ssize_t>& shape) {
  if (rows.ndim() == 1 && controller.inputCount == 1) rows = rows.reshape({rows.shape(0), py::ssize_t(1)});
  if (rows.ndim() < 1 || rows.shape(rows.ndim() - 1) != controller.inputCount)
    RaiseError(PyExc_ValueError, "x: an array of shape (..., " + std::to_string(controller.inputCount) +
                                     "), one value per input on the last axis; shape given " +
                                     std::string(py::str(py::tuple(rows.attr("shape")))));
  shape.assign(rows.shape(), rows.shape() + rows.ndim() - 1);
  py::ssize_t count = 1;
  for (py::ssize_t extent : shape) count *= extent;
  return rows.reshape({count, py::ssize_t(controller.inputCount)});
}

/* True for a mapping or a table of named columns (a pandas DataFrame), read by input name. */
bool isNamedColumns(const py::handle& values) {
  return py::isinstance(values, py::module_::import("collections.abc").attr("Mapping")) ||
         (!py::isinstance<py::array>(values) && py::hasattr(values, "columns"));
}

/* The columns of `values` named as the inputs, broadcast together and stacked on a last axis. */
InputArray namedColumns(const PyController& controller, const py::handle& values) {
  py::list columns;
  for (const std::string& name : controller.inputNames) {
    py::str key = HostText(name);
    if (!py::bool_(values.attr("__contains__")(key)))
      RaiseError(PyExc_ValueError, "x: no column " + std::string(py::repr(key)) + "; the inputs are " +
                                       std::string(py::repr(py::tuple(py::cast(controller.inputNames)))));
    columns.append(asDoubles(values[key]));
  }
  py::module_ numpy = py::module_::import("numpy");
  py::object broadcast;
  try {
    broadcast = numpy.attr("broadcast_arrays")(*columns);
  } catch (py::error_already_set& mismatch) {
    RaiseError(PyExc_ValueError, "x: the inputs' columns do not broadcast together: " + std::string(py::str(mismatch.value())));
  }
  using namespace pybind11::literals;
  return asDoubles(numpy.attr("stack")(broadcast, "axis"_a = -1));
}

/* What evaluate takes: an array of shape (..., N), or named columns. */
InputArray inputArray(const PyController& controller, const py::handle& values) {
  return isNamedColumns(values) ? namedColumns(controller, values) : asDoubles(values);
}

/* One input vector: one value per input. */
InputArray inputVector(const PyController& controller, InputArray vector) {
  if (vector.ndim() > 1 || vector.size() != controller.inputCount)
    RaiseError(PyExc_ValueError, "one value per input: " + std::to_string(controller.inputCount) + " values, " +
                                     std::to_string(vector.size()) + " given");
  return vector;
}

/* The input vector of c(x1, x2, ...), c(vector) or c(name=x, ...): positional values first,
 * then the inputs named. */
InputArray callVector(const PyController& controller, const py::args& values, const py::kwargs& named) {
  if (named.empty()) return inputVector(controller, asDoubles(values.size() == 1 ? py::object(values[0]) : py::object(values)));
  std::string inputs = py::repr(py::tuple(py::cast(controller.inputNames)));
  if (values.size() > size_t(controller.inputCount))
    RaiseError(PyExc_TypeError, "one value per input " + inputs + ": " + std::to_string(values.size()) + " given by place");
  py::list vector;
  for (size_t j = 0; j < size_t(controller.inputCount); ++j) vector.append(j < values.size() ? py::object(values[j]) : py::none());
  for (const auto& [key, value] : named) {
    std::string name = py::str(key);
    auto found = std::find(controller.inputNames.begin(), controller.inputNames.end(), name);
    if (found == controller.inputNames.end()) RaiseError(PyExc_TypeError, "no input named '" + name + "'; the inputs are " + inputs);
    size_t j = size_t(found - controller.inputNames.begin());
    if (!vector[j].is_none()) RaiseError(PyExc_TypeError, "input '" + name + "' given twice");
    vector[j] = value;
  }
  for (size_t j = 0; j < size_t(controller.inputCount); ++j)
    if (vector[j].is_none()) RaiseError(PyExc_TypeError, "no value for input '" + controller.inputNames[j] + "'");
  return inputVector(controller, asDoubles(vector));
}

double callController(PyController& controller, const py::args& values, const py::kwargs& named) {
  InputArray vector = callVector(controller, values, named);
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
  /* eval's words, error and nan; raise the older name of error */
  if (noResult != "error" && noResult != "raise" && noResult != "nan")
    RaiseError(PyExc_ValueError, "no_result: 'error' or 'nan' (or 'raise', the same as 'error'), not '" + noResult + "'");
  if (threads < 0) RaiseError(PyExc_ValueError, "threads: 0 for one per processor, or a count, not " + std::to_string(threads));
  std::vector<py::ssize_t> shape;
  InputArray rows = inputRows(controller, inputArray(controller, values), shape);
  size_t count = size_t(rows.shape(0));
  py::array_t<double> outputs{shape};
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
  InputArray given = inputArray(controller, values);
  /* one vector; for one input, a 1-D array of several values is as many rows */
  bool one = given.ndim() == 0 || (given.ndim() == 1 && (controller.inputCount > 1 || given.size() == 1));
  std::vector<py::ssize_t> shape;
  InputArray rows = one ? inputVector(controller, given) : inputRows(controller, given, shape);
  size_t count = one ? 1 : size_t(rows.shape(0));
  py::array_t<double> strengths({py::ssize_t(count), py::ssize_t(controller.ruleCount)});
  bool fired;
  {
    py::gil_scoped_release free;
    std::lock_guard<std::mutex> only(controller.busy);
    fired = fireRows(controller, rows.data(), count, strengths.mutable_data());
  }
  if (!fired) throw py::error_already_set();
  shape.push_back(controller.ruleCount);
  return strengths.reshape(shape);
}

py::tuple inputNames(const PyController& controller) {
  py::tuple names(controller.inputCount);
  for (int j = 0; j < controller.inputCount; ++j) names[j] = HostText(controller.inputNames[size_t(j)]);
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
  return std::string("<trapeze.Controller ") + (controller.texts.mamdani ? "mamdani" : "sugeno") + " inputs=" +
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
      .def_static("from_model", &openModelBlock, "model"_a, "block"_a,
                  "The controller of a ChainSet or ChainVal block of a model file, opened from the block's "
                  "parameters and files (relative names in the model's folder), its inputs named after the blocks "
                  "that feed them, else after their partition files, as eval names them.")
      .def_static("_from_fis", &openFis, "path"_a, "output"_a = py::none(), "points"_a = 101,
                  "(controller, warnings) of one output of a .fis file, as trapeze import maps it.")
      .def_static("from_texts", &openFromTexts, "partitions"_a, "rules"_a, "defuzzification"_a = py::none(),
                  py::arg(keyword(TabChainSetDialog, "method")) = 5, py::arg(keyword(TabChainSetDialog, "points")) = 101,
                  py::arg(keyword(TabChainSetDialog, "aggregation")) = -1,
                  py::arg(keyword(TabChainSetDialog, "weighting")) = 1,
                  py::arg(keyword(TabChainSetDialog, "conjunction")) = 1,
                  "A controller from the texts of its files, read with the same checks and messages: "
                  "`partitions` a dict from input names to partition texts (or a list of texts, the inputs then "
                  "named input1, input2...), the rule text, and for a Mamdani controller the defuzzification "
                  "text with the codes; a Sugeno controller without one.")
      .def("to_files", &toFiles, "folder"_a,
           "Writes the controller's files into `folder` (made when missing), all of them or none: NAME.txt per "
           "input (inputN.txt where the name makes no file name), rules.txt and for Mamdani output.txt; "
           "returns their paths in that order.")
      .def("_to_fis", &toFis, "path"_a, "output"_a)
      .def(py::pickle(&controllerState, &restoreController))
      .def("__call__", &callController,
           "The output for one input vector: c(x1, x2, ...), c([x1, x2, ...]) or by the inputs' names, "
           "c(error=x1, rate=x2).")
      .def("evaluate", &evaluate, "x"_a, "no_result"_a = "error", "threads"_a = 0,
           "The outputs for an array of shape (..., inputs), as an array of shape (...) (for one input a 1-D "
           "array is as many points), or for a dict (or DataFrame) of columns named as c.inputs, broadcast "
           "together; each output the bits of one evaluation, on "
           "`threads` threads (0 for one per processor, 1 for the calling thread alone). A row without output "
           "(no rule active) raises NoResultError, its .row the row (no_result='error', as eval's --no-result "
           "error; 'raise' is the same), or gives NaN with no_result='nan'.")
      .def("firing", &firing, "x"_a,
           "The firing strength of every rule, in rule-file order, for one input vector (rules,) or for an "
           "(n, inputs) array (n, rules).")
      .def_property_readonly("kind", [](const PyController& c) { return c.texts.mamdani ? "mamdani" : "sugeno"; })
      .def_property_readonly("inputs", &inputNames, "The inputs' names: after the blocks that feed them in a model, else their partition files' names "
                             "without extension, the names given in code, or a .fis file's variables'.")
      .def_property_readonly("terms", &termNames, "The term names of each input's partition, one tuple per input.")
      .def_property_readonly("conclusions", &conclusionNames, "A Mamdani controller's conclusion symbols; none for Sugeno.")
      .def_property_readonly("rule_count", [](const PyController& c) { return c.ruleCount; })
      .def("__repr__", &describe);
}
