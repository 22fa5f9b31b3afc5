"""Trapeze from Python: its fuzzy controllers and whole model runs, with NumPy arrays.

    import trapeze
    c = trapeze.Controller.mamdani(["error.txt", "rate.txt"], "rules.txt", "valve.txt")
    c = trapeze.Controller.from_fis("tipper.fis")
    u = c.evaluate(x)                         # x of shape (n, 2): u of shape (n,)
    columns = trapeze.run("tank.json", {"inflow": {"gain": 0.006}})
    results = trapeze.sweep("tank.json", [{"inflow": {"gain": g}} for g in gains])

Controllers evaluate with the ChainSet and ChainVal blocks' arithmetic, to the bit, without
the GIL. Errors are exceptions of this module carrying the block's or the host's message:
FileError (an OSError), FormatError and ModelError (ValueErrors), NoResultError (an
ArithmeticError) and BlockError (a RuntimeError), all subclasses of trapeze.Error.
"""
import json as _json
import os as _os
import warnings as _warnings

import numpy as _np

from ._trapeze import (BlockError, Controller, Error, FileError, FormatError, ModelError,
                       NoResultError, __version__)
from . import _trapeze

__all__ = ["Controller", "run", "sweep", "fit", "Error", "FileError", "FormatError", "NoResultError",
           "ModelError", "BlockError", "__version__"]


def _plain(value):
    """NumPy scalars and arrays, and paths, as JSON takes them."""
    if isinstance(value, _np.generic):
        return value.item()
    if isinstance(value, _np.ndarray):
        return value.tolist()
    if isinstance(value, _os.PathLike):
        return _os.fspath(value)
    raise TypeError(f"overrides: {type(value).__name__} is not a value of a model file")


def _overrides_text(overrides):
    if overrides is None:
        return ""
    if not isinstance(overrides, dict):
        raise TypeError("overrides: a dict from block names to dicts of the fields they replace")
    try:
        return _json.dumps(overrides, default=_plain, allow_nan=False)
    except ValueError as error:  # NaN and infinities have no JSON spelling
        raise ModelError(f"overrides: {error}") from None


def _model_path(model):
    path = _os.fsencode(model)  # str, bytes or os.PathLike, as open() takes them
    return b"./-" if path == b"-" else path  # a file named "-", not standard input


def run(model, overrides=None):
    """Runs the model file `model` in this process, as `trapeze run` does, and returns the
    recorded columns as a dict of NumPy arrays named as in the CSV: "step" (int64), "time",
    then one per recorded element ("block", "block[i]", "block:N[i]").

    `overrides` replaces fields of blocks in the model file's own terms, a dict from block
    names to the fields replaced: {"k": {"gain": 2.5}}, or {"ctl": {"parameters": [...]}}.
    Relative data-file names are taken in the model's folder; the process's current folder
    is left as it is, and runs on several threads go on at once.

    Raises ModelError for a model that cannot be used and BlockError when a block stops the
    run, with the block's message; its .columns holds the steps done before, its .messages
    every message of the run, the host's line saying where the block failed among them.
    """
    code, messages, block_failure, columns, rows = _trapeze._run(_model_path(model), _overrides_text(overrides))
    table = _columns(columns, rows)
    if code == _trapeze._MODEL_ERROR:
        raise _failure(ModelError, messages[0] if messages else "the model cannot be used", messages, table)
    if code != 0:
        raise _failure(BlockError, block_failure or (messages[0] if messages else "the run failed"), messages, table)
    for message in messages:
        _warnings.warn(message, RuntimeWarning, stacklevel=2)
    return table


def _columns(names, rows):
    table = {name: _np.ascontiguousarray(rows[:, i]) for i, name in enumerate(names)}
    if "step" in table:
        table["step"] = table["step"].astype(_np.int64)
    return table


def _failure(kind, message, messages, table):
    error = kind(message)
    error.messages = list(messages)
    error.columns = table
    return error


def _from_fis(path, output=None, points=101):
    """A controller of one output of a .fis file, mapped as `trapeze import` maps it: the
    output by name or index (needed when the system has several), `points` sampling points
    of the centre of gravity. What differs from the .fis semantics is warned of; what
    cannot be mapped raises FormatError with its line."""
    controller, differences = Controller._from_fis(path, output, points)
    for difference in differences:
        _warnings.warn(f"{_os.fsdecode(path)}: {difference}", UserWarning, stacklevel=2)
    return controller


Controller.from_fis = staticmethod(_from_fis)


def _column(data, name):
    try:
        column = data[name]
    except (KeyError, IndexError, ValueError):
        raise ValueError(f"data: no column {name!r}") from None
    return _np.ascontiguousarray(column, dtype=_np.float64)


def fit(data, inputs, output, terms=3, shape="triangle", spacing="uniform", ridge=None, tune=False,
        trials=None, test=None, validate=None, seed=1):
    """A zero-order Sugeno controller (the ChainVal block's) learnt from `data`, as
    `trapeze fit` learns it: `data` holds the columns `inputs` (a list of names) and `output`
    by name (a dict of arrays, a pandas DataFrame, a NumPy structured array). `terms` is a
    count for every input or a dict from input names to counts (3 for one not named);
    `shape` "triangle" or "trapezoid"; `spacing` "uniform" or "quantiles"; `ridge` the
    ridge (None: the default); `tune` moves the corners, for at most `trials` trials.
    `test` (data of the same columns) or `validate` (a fraction of the rows held out at
    random, chosen by `seed`) is only measured.

    Returns the Controller, its .fit a dict: rules, silent_rules (from 0), ridge,
    rmse_train, rmse_test (None without test rows) and, tuned, rmse_start and trials, each
    RMSE that of the controller's own outputs. Raises ValueError for what it cannot fit."""
    if isinstance(inputs, str):
        inputs = [inputs]
    inputs = list(inputs)
    if isinstance(terms, dict):
        unknown = set(terms) - set(inputs)
        if unknown:
            raise ValueError(f"terms: {sorted(unknown)} not among the inputs")
        counts = [int(terms.get(name, 3)) for name in inputs]
    else:
        counts = [int(terms)] * len(inputs)
    if test is not None and validate is not None:
        raise ValueError("test or validate, not both")
    if validate is not None and not 0 < validate < 1:
        raise ValueError("validate: a fraction between 0 and 1")
    test_inputs = [] if test is None else [_column(test, name) for name in inputs]
    test_output = None if test is None else _column(test, output)
    controller, report = _trapeze._fit([_column(data, name) for name in inputs], _column(data, output), test_inputs,
                                       test_output, validate or 0.0, inputs, output, counts, shape, spacing,
                                       -1.0 if ridge is None else float(ridge), bool(tune), int(trials or 0),
                                       int(seed))
    controller.fit = report
    return controller


def __getattr__(name):
    """sweep, imported on first use: its process pools cost an import that most uses never need."""
    if name != "sweep":
        raise AttributeError(f"module 'trapeze' has no attribute {name!r}")
    from ._sweep import sweep
    globals()["sweep"] = sweep
    return sweep


def __dir__():
    return sorted(set(globals()) | {"sweep"})
