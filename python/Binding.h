/* Trapeze for Python: what the parts of the extension share. Every error reaches Python as
 * an exception of the module's own, carrying the block's or the host's message text. */
#pragma once
#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

/* The module's exceptions, each a subclass of Error and of the built-in one it stands for. */
struct ErrorClasses {
  PyObject* error;    /* Error(Exception): every error of the module */
  PyObject* file;     /* FileError(Error, OSError): a data file cannot be opened */
  PyObject* format;   /* FormatError(Error, ValueError): a data file or a code cannot be used */
  PyObject* noResult; /* NoResultError(Error, ArithmeticError): an evaluation gives no output */
  PyObject* model;    /* ModelError(Error, ValueError): a model file cannot be used */
  PyObject* block;    /* BlockError(Error, RuntimeError): a block stopped a run */
};

/* The classes, made once by DefineErrors. */
const ErrorClasses& Errors();

/* Makes the exception classes and adds them to the module. */
void DefineErrors(py::module_& module);

/* Raises `kind` with `message`, a path in it decoded as the file system's names are; never
 * returns. */
[[noreturn]] void RaiseError(PyObject* kind, const std::string& message);

/* A text of the host as Python's str, a path in it decoded as the file system's names are
 * (bytes that are not UTF-8 kept as os.fsdecode keeps them). */
py::str HostText(const std::string& text);

/* A path as open() takes one: str, bytes or os.PathLike, as the file system's bytes. Raises
 * ValueError for an embedded null byte and TypeError for anything else, as open() does. */
std::string FilePath(const py::handle& path);

/* True when a signal handler of Python raised (KeyboardInterrupt for Ctrl-C), its exception
 * then pending for this thread: asked between blocks of work done without the GIL, which it
 * takes for the asking. */
bool IsInterrupted();

struct ExchangeController;
struct ExchangeOutput;

/* A Controller of one output of a plan, opened from the texts of its files. */
py::object OpenPlanController(const ExchangeController& plan, const ExchangeOutput& output);

void BindController(py::module_& module);
void BindFit(py::module_& module);
void BindRun(py::module_& module);
void BindTune(py::module_& module);

struct DeliverableShelf;

/* The deliverables every run of the process uses, loaded at the first. */
DeliverableShelf& ProcessShelf();
