"""Trapeze from Python: its fuzzy controllers and whole model runs, with NumPy arrays.

    import trapeze
    c = trapeze.Controller.mamdani(["error.txt", "rate.txt"], "rules.txt", "valve.txt")
    c = trapeze.Controller.from_fis("tipper.fis")
    c = trapeze.Controller.from_model("tank.json", "controller")
    c = trapeze.Controller.build({"x": [("low", -inf, -inf, 0, 1), ("high", 0, 1, inf, inf)]},
                                 [("low", 0), ("high", 10)])   # Sugeno, no files
    u = c.evaluate(x)                         # x of shape (..., 2): u of shape (...)
    u = c(error=0.5, rate=-0.1)               # by the names c.inputs lists
    columns = trapeze.run("tank.json", {"inflow": {"gain": 0.006}})
    results = trapeze.sweep("tank.json", [{"inflow": {"gain": g}} for g in gains])
    c.to_files("folder"); c.to_fis("c.fis"); pickle.dumps(c)   # kept as its files' texts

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

__all__ = ["Controller", "run", "sweep", "tune", "fit", "Error", "FileError", "FormatError", "NoResultError",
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


def _token(value, what):
    """A name as the files hold one: a word without white space."""
    text = str(value)
    if not text or any(c.isspace() for c in text):
        raise ValueError(f"{what}: {text!r} is no name of a data file (a word without spaces)")
    return text


def _number(value, what):
    try:
        return repr(float(value))  # the shortest text that reads back exactly; inf and -inf as such
    except (TypeError, ValueError):
        raise ValueError(f"{what}: {value!r} is not a number") from None


def _partition_text(terms, what):
    lines = [str(len(terms))]
    for term in terms:
        if len(term) != 5:
            raise ValueError(f"{what}: a term is (name, a, b, c, d), not {tuple(term)!r}")
        name, *corners = term
        lines.append(" ".join([_token(name, what)] + [_number(corner, what) for corner in corners]))
    return "\n".join(lines) + "\n"


def _rule_text(rules, premises, mamdani):
    lines, symbols = [], []
    for rule in rules:
        rule = tuple(rule)
        extent = (premises + 1, premises + 2) if mamdani else (premises + 1,)
        if len(rule) not in extent:
            shape = "(terms..., symbol[, weight])" if mamdani else "(terms..., value)"
            raise ValueError(f"rules: a rule is {premises} term names (or '*') then {shape}, not {rule!r}")
        words = [_token("*" if term is None else term, "rules") for term in rule[:premises]]
        if mamdani:
            symbol = _token(rule[premises], "rules")
            symbols += [] if symbol in symbols else [symbol]
            words += [symbol] + [_number(weight, "rules") for weight in rule[premises + 1:]]
        else:
            words.append(_number(rule[premises], "rules"))
        lines.append(" ".join(words))
    head = f"{premises} {len(symbols)}" if mamdani else f"{premises}"
    return "\n".join([head] + lines) + "\n"


def _build(inputs, rules, output=None, **codes):
    """A controller built in code: `inputs` a dict from input names to their terms, each
    (name, a, b, c, d) (-inf and inf allowed as outer corners); `rules` a list of tuples, one
    term name (or "*") per input, then for Mamdani the conclusion symbol and an optional
    weight, for Sugeno the output value. With `output`, the terms of the defuzzification
    (name, a, b, c, d), the controller is Mamdani and takes the codes of Controller.mamdani
    (method, points, aggregation, weighting, conjunction); Sugeno without. Checked as the
    files are, with the same messages."""
    if not isinstance(inputs, dict):
        raise TypeError("inputs: a dict from input names to lists of terms (name, a, b, c, d)")
    partitions = {name: _partition_text(list(terms), f"inputs[{name!r}]") for name, terms in inputs.items()}
    mamdani = output is not None
    if codes and not mamdani:
        raise TypeError(f"{sorted(codes)}: codes of a Mamdani controller, which an output's terms make")
    defuzzification = _partition_text(list(output), "output") if mamdani else None
    return Controller.from_texts(partitions, _rule_text(rules, len(partitions), mamdani), defuzzification, **codes)


def _to_fis(self, path, output="output"):
    """Writes the controller as a .fis file (FCL or FLL for a path ending .fcl or .fll), as
    `trapeze export` writes a block, its output named `output`; what the file does not carry
    is warned of."""
    for warning in self._to_fis(path, output):
        _warnings.warn(f"{_os.fsdecode(path)}: {warning}", UserWarning, stacklevel=2)


Controller.build = staticmethod(_build)
Controller.to_fis = _to_fis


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
    """sweep and tune, imported on first use: their process pools cost an import that most
    uses never need."""
    if name == "sweep":
        from ._sweep import sweep as found
    elif name == "tune":
        from ._tune import tune as found
    else:
        raise AttributeError(f"module 'trapeze' has no attribute {name!r}")
    globals()[name] = found
    return found


def __dir__():
    return sorted(set(globals()) | {"sweep", "tune"})
