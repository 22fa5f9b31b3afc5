"""Fixtures of the Python module's tests: the examples' folders, and the host run on a model
for the results the module must give to the bit."""
import csv
import os
import shutil
import subprocess

import numpy as np
import pytest

SOURCE = os.environ.get("TRAPEZE_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
HOST = os.environ.get("TRAPEZE_HOST", "")


def example(*parts):
    return os.path.join(SOURCE, "examples", *parts)


def read_csv(text):
    """A CSV of the host as a dict of arrays, as trapeze.run returns it."""
    rows = list(csv.reader(text.splitlines()))
    values = np.array([[float(v) for v in row] for row in rows[1:]]).reshape(-1, len(rows[0]))
    table = {name: values[:, i] for i, name in enumerate(rows[0])}
    table["step"] = table["step"].astype(np.int64)
    return table


def host_run(model):
    """The host's CSV of a model file, read as a dict of arrays."""
    done = subprocess.run([HOST, "run", model], capture_output=True, text=True, check=True)
    return read_csv(done.stdout)


def assert_same_bits(found, expected):
    """Two dicts of arrays with the same names and the same values to the bit."""
    assert list(found) == list(expected)
    for name in expected:
        assert found[name].dtype == expected[name].dtype, name
        assert found[name].tobytes() == expected[name].tobytes(), name


@pytest.fixture
def tank(tmp_path):
    """A copy of the tank example in a folder of its own, free to change."""
    folder = tmp_path / "tank"
    shutil.copytree(example("tank"), folder)
    return folder
