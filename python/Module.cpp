/* Trapeze for Python: the extension module _trapeze, which the package trapeze wraps. */
#include "Binding.h"
#include "trapeze.h"

namespace {
// Null until DefineErrors fills it while the module is imported; the bindings read it through
// Errors().
ErrorClasses classes{};

/* A new exception class trapeze.NAME deriving from Error and `builtin` (none: Exception). */
PyObject* makeError(py::module_& module, const char* name, PyObject* builtin, const char* doc) {
  std::string qualified = std::string("trapeze.") + name;
  // Two bases let a caller catch a FileError either as trapeze.Error or as OSError.
  py::tuple bases = builtin == nullptr ? py::make_tuple(py::handle(PyExc_Exception))
                                       : py::make_tuple(py::handle(classes.error), py::handle(builtin));
  PyObject* kind = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases.ptr(), nullptr);
  if (kind == nullptr) throw py::error_already_set();
  module.add_object(name, py::handle(kind)); /* the module holds the reference for good */
  return kind;
}
}

const ErrorClasses& Errors() { return classes; }

void DefineErrors(py::module_& module) {
  // Error comes first, since makeError takes classes.error as a base of each class after it.
  classes.error = makeError(module, "Error", nullptr, "Every error that Trapeze raises.");
  classes.file = makeError(module, "FileError", PyExc_OSError, "A data file cannot be opened; .filename names it.");
  /* the message as the block gave it, not OSError's "[Errno N] ...: 'filename'" */
  py::handle(classes.file).attr("__str__") = py::module_::import("builtins").attr("BaseException").attr("__str__");
  classes.format = makeError(module, "FormatError", PyExc_ValueError, "A data file or a code cannot be used.");
  classes.noResult = makeError(module, "NoResultError", PyExc_ArithmeticError,
                               "An evaluation gives no output, such as when no rule is active.");
  classes.model = makeError(module, "ModelError", PyExc_ValueError, "A model file or its overrides cannot be used.");
  classes.block = makeError(module, "BlockError", PyExc_RuntimeError, "A block stopped a run.");
}

// Never returns, so callers need no return after it; the GIL must be held.
void RaiseError(PyObject* kind, const std::string& message) {
  PyErr_SetObject(kind, HostText(message).ptr());
  throw py::error_already_set();
}

// Decodes as Python decodes file names, so bytes that are not valid text still come through and
// match what FilePath encodes.
py::str HostText(const std::string& text) {
  PyObject* decoded = PyUnicode_DecodeFSDefaultAndSize(text.data(), py::ssize_t(text.size()));
  if (decoded == nullptr) throw py::error_already_set();
  // The decoder returned a new reference; it is taken over here, not counted again.
  return py::reinterpret_steal<py::str>(decoded);
}

std::string FilePath(const py::handle& path) {
  std::string bytes = py::bytes(py::module_::import("os").attr("fsencode")(path));
  // A C path ends at its first NUL, so "a\0b" would open "a".
  if (bytes.find('\0') != std::string::npos) RaiseError(PyExc_ValueError, "embedded null byte");
  return bytes;
}

// Takes the GIL itself, as runs call it after giving the GIL up. When it returns true, the
// handler's exception is left pending for the binding to throw.
bool IsInterrupted() {
  py::gil_scoped_acquire held;
  return PyErr_CheckSignals() != 0;
}

PYBIND11_MODULE(_trapeze, module) {
  module.doc() = "Trapeze's fuzzy controllers and model runs (the package trapeze wraps this module)";
  module.attr("__version__") = trapeze_libversion();
  DefineErrors(module);
  BindController(module);
  BindRun(module);
  BindFit(module);
  BindTune(module);
}
