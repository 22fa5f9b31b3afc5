"""trapeze.fit: a controller learnt from columns, as `trapeze fit` learns it."""
import subprocess

import numpy as np
import pytest

import trapeze
from conftest import HOST


def plant(rows, seed=4):
    rng = np.random.default_rng(seed)
    a, b = rng.uniform(-2, 2, rows), rng.uniform(-2, 2, rows)
    return {"a": a, "b": b, "y": np.sin(a) * np.cos(b) + rng.normal(0, 0.02, rows)}


def test_the_fitted_controller_is_the_one_the_command_writes(tmp_path, monkeypatch):
    data = plant(300)
    controller = trapeze.fit(data, ["a", "b"], "y", terms={"a": 5}, tune=True, trials=40)
    x = np.column_stack([data["a"], data["b"]])
    outputs = controller.evaluate(x)
    assert controller.fit["rules"] == 15 and controller.fit["rmse_train"] <= controller.fit["rmse_start"]
    assert controller.terms[1] == ("low", "medium", "high")
    table = tmp_path / "data.csv"
    np.savetxt(table, np.column_stack([data["a"], data["b"], data["y"]]), delimiter=",", header="a,b,y", comments="",
               fmt="%.17g")
    done = subprocess.run([HOST, "fit", str(table), "--inputs", "a,b", "--output", "y", "--terms", "a=5", "--tune",
                           "--trials", "40", "-o", str(tmp_path / "fitted")], capture_output=True, text=True, check=True)
    assert f"rmse train {controller.fit['rmse_train']!r}\n" in done.stdout
    monkeypatch.chdir(tmp_path / "fitted")  # the block's list takes names of 79 characters at most
    written = trapeze.Controller.sugeno(["a.partition.txt", "b.partition.txt"], "y.rules.txt")
    assert written.evaluate(x).tobytes() == outputs.tobytes()


def test_held_out_rows_are_measured_only():
    data, test = plant(200), plant(50, seed=8)
    plain = trapeze.fit(data, ["a", "b"], "y")
    tested = trapeze.fit(data, ["a", "b"], "y", test=test)
    x = np.column_stack([test["a"], test["b"]])
    assert tested.evaluate(x).tobytes() == plain.evaluate(x).tobytes()
    assert plain.fit["rmse_test"] is None and 0 < tested.fit["rmse_test"] < 0.2
    assert trapeze.fit(data, ["a", "b"], "y", validate=0.25, seed=3).fit["rmse_test"] > 0


@pytest.mark.parametrize("options, message", [
    ({"inputs": ["a", "c"]}, "data: no column 'c'"),
    ({"terms": 1}, "a: a partition takes 2 terms or more"),
    ({"shape": "round"}, "shape: 'triangle' or 'trapezoid', not 'round'"),
    ({"terms": 20, "ridge": 0}, "200 rows for 400 rules: without a ridge, a fit needs a row a rule at least"),
])
def test_what_it_cannot_fit_raises_the_reason(options, message):
    arguments = {"inputs": ["a", "b"], "output": "y", **options}
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        trapeze.fit(plant(200), **arguments)
