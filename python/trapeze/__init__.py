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
import json
import os
import warnings

import numpy as np

from ._trapeze import (BlockError, Controller, Error, FileError, FormatError, ModelError,
                       NoResultError, __version__)
from . import _trapeze

__all__ = ["Controller", "run", "sweep", "Error", "FileError", "FormatError", "NoResultError",
           "ModelError", "BlockError", "__version__"]


def _plain(value):
    """NumPy scalars and arrays, and paths, as JSON takes them."""
    if isinstance(value, np.generic):
        return value.item()
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, os.PathLike):
        return os.fspath(value)
    raise TypeError(f"overrides: {type(value).__name__} is not a value of a model file")


def _overrides_text(overrides):
    if overrides is None:
        return ""
    if not isinstance(overrides, dict):
        raise TypeError("overrides: a dict from block names to dicts of the fields they replace")
    try:
        return json.dumps(overrides, default=_plain, allow_nan=False)
    except ValueError as error:  # NaN and infinities have no JSON spelling
        raise ModelError(f"overrides: {error}") from None


def _model_path(model):
    path = os.fsdecode(model)
    return os.path.join(".", path) if path == "-" else path  # a file named "-", not standard input


def run(model, overrides=None):
    """Runs the model file `model` in this process, as `trapeze run` does, and returns the
    recorded columns as a dict of NumPy arrays named as in the CSV: "step" (int64), "time",
    then one per recorded element ("block", "block[i]", "block:N[i]").

    `overrides` replaces fields of blocks in the model file's own terms, a dict from block
    names to the fields replaced: {"k": {"gain": 2.5}}, or {"ctl": {"parameters": [...]}}.
    Relative data-file names are taken in the model's folder, which the process enters for
    the run; runs in one process take turns.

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
        warnings.warn(message, RuntimeWarning, stacklevel=2)
    return table


def _columns(names, rows):
    table = {name: np.ascontiguousarray(rows[:, i]) for i, name in enumerate(names)}
    if "step" in table:
        table["step"] = table["step"].astype(np.int64)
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
        warnings.warn(f"{os.fsdecode(path)}: {difference}", UserWarning, stacklevel=2)
    return controller


Controller.from_fis = staticmethod(_from_fis)

from ._sweep import sweep  # noqa: E402  (it runs through run above)
