"""trapeze.run: a whole model in the process, as the host runs it."""
import json
import os

import numpy as np
import pytest

import trapeze
from conftest import assert_same_bits, example, host_run

EXAMPLES = ["mamdani/controller.json", "sugeno/controller.json", "tank/tank.json", "gradex/ramp.json",
            "fuzzy-numbers/compare.json"]


@pytest.mark.parametrize("model", EXAMPLES)
def test_a_run_gives_the_hosts_columns_to_the_bit(model):
    assert_same_bits(trapeze.run(example(model)), host_run(example(model)))


def test_the_columns_are_named_as_in_the_csv():
    columns = trapeze.run(example("mamdani", "controller.json"))
    assert list(columns) == ["step", "time", "rules[close]", "rules[hold]", "rules[open]", "rules[index]", "valve", "chain"]
    assert columns["step"].dtype == np.int64 and columns["step"].tolist() == list(range(10))
    assert all(column.flags.c_contiguous for column in columns.values())


def test_overrides_give_the_run_of_the_model_changed_so(tank):
    overrides = {"inflow": {"gain": 0.006}, "level": {"delay": 0.5},
                 "controller": {"parameters": ["error.txt change.txt", "rules.txt", -1, 1, 1, "move.txt", 2, 241]}}
    with open(tank / "tank.json", encoding="utf-8") as file:
        document = json.load(file)
    for block in document["blocks"]:
        block.update(overrides.get(block["name"], {}))
    with open(tank / "changed.json", "w", encoding="utf-8") as file:
        json.dump(document, file)
    found = trapeze.run(tank / "tank.json", overrides)
    assert_same_bits(found, host_run(str(tank / "changed.json")))
    assert found["level"].tobytes() != trapeze.run(tank / "tank.json")["level"].tobytes()


@pytest.mark.parametrize("source, expected", [
    ([5, [6], 7.5], [5, 6, 7.5, 7.5]),
    ([[1, 2], [3, 4]], [1, 2, 3, 4, 3, 4, 3, 4]),
])
def test_an_overridden_source_is_read_as_the_files_are(tmp_path, source, expected):
    model = {"steps": 4, "blocks": [{"name": "x", "source": [0]}], "record": ["x"]}
    (tmp_path / "model.json").write_text(json.dumps(model))
    found = trapeze.run(tmp_path / "model.json", {"x": {"source": source}})
    steps = np.column_stack([found[name] for name in found if name.startswith("x")])  # x, or x[0], x[1]
    assert steps.ravel().tolist() == expected


def test_an_overridden_source_is_refused_as_the_files_are(tmp_path):
    model = {"steps": 1, "blocks": [{"name": "x", "source": [0]}]}
    (tmp_path / "model.json").write_text(json.dumps(model))
    with pytest.raises(trapeze.ModelError, match=r'blocks\[0\] "x": every step of a source has the same width'):
        trapeze.run(tmp_path / "model.json", {"x": {"source": [[1, 2], 3]}})


def test_override_values_may_be_numpy_values(tank):
    plain = trapeze.run(tank / "tank.json", {"inflow": {"gain": 0.006}, "level": {"delay": [2]},
                                             "rise": {"step": {"time": 5, "before": 1, "after": 2.5}}})
    numpy = trapeze.run(tank / "tank.json", {"inflow": {"gain": np.float64(0.006)},
                                             "level": {"delay": np.array([2])},
                                             "rise": {"step": {"time": np.int64(5), "before": 1,
                                                               "after": np.float32(2.5)}}})
    assert_same_bits(numpy, plain)


@pytest.mark.parametrize("overrides, message", [
    ({"pump": {"gain": 2}}, r'overrides: "pump": no block of that name'),
    ({"inflow": {"delay": 2}}, r'overrides: "inflow": no field "delay" to replace'),
    ({"inflow": {"name": "other"}}, r'overrides: "inflow": no field "name" to replace'),
    ({"inflow": 2}, r'overrides: "inflow": an object of the fields it replaces'),
    ({"inflow": {"gain": "much"}}, r'blocks\[\d+\] "inflow": a gain is a number'),
    ({"inflow": {"gain": float("nan")}}, r"overrides: Out of range float values"),
])
def test_overrides_that_cannot_be_used_raise_a_model_error(tank, overrides, message):
    with pytest.raises(trapeze.ModelError, match=message):
        trapeze.run(tank / "tank.json", overrides)


def test_overrides_are_a_dict():
    with pytest.raises(TypeError):
        trapeze.run(example("tank", "tank.json"), [("inflow", {"gain": 1})])


@pytest.mark.parametrize("model, message", [
    ("missing.json", "missing.json: cannot be opened"),
    ("-", "cannot be opened"),  # a file named "-", never standard input
])
def test_a_model_file_that_cannot_be_read_raises_a_model_error(tmp_path, monkeypatch, model, message):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(trapeze.ModelError, match=message):
        trapeze.run(model)


def test_a_block_that_stops_the_run_raises_its_message_with_the_steps_done(tmp_path):
    model = {"steps": 4, "blocks": [{"name": "x", "source": [0, 0, 20, 0]},
                                    {"name": "y", "constant": 0},
                                    {"name": "chain", "sfunction": "ChainVal",
                                     "parameters": [f"{example('sugeno')}/error.txt {example('sugeno')}/rate.txt",
                                                    f"{example('sugeno')}/rules.txt"]}],
             "lines": [["x", "chain:1"], ["y", "chain:2"]], "record": ["chain"]}
    (tmp_path / "model.json").write_text(json.dumps(model))
    with pytest.raises(trapeze.BlockError, match=r"^\[ChainVal\] : The output cannot be computed - No rule is active\.$") as raised:
        trapeze.run(tmp_path / "model.json")
    assert raised.value.columns["step"].tolist() == [0, 1, 2]
    where, message = raised.value.messages  # the host's line saying where, then the block's message
    assert where.endswith('blocks[2] "chain": ChainVal failed at step 2') and message == str(raised.value)


def test_a_missing_data_file_stops_the_run_before_any_step(tank):
    overrides = {"controller": {"parameters": ["error.txt change.txt", "none.txt", -1, 1, 1, "move.txt", 5, 241]}}
    with pytest.raises(trapeze.BlockError, match=r"^\[ChainSet\] : The file cannot be opened$") as raised:
        trapeze.run(tank / "tank.json", overrides)
    assert raised.value.columns == {}


def test_relative_names_are_taken_in_the_models_folder_and_the_current_folder_is_kept(tank, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    here = os.getcwd()
    columns = trapeze.run(os.path.relpath(tank / "tank.json"))
    assert len(columns["level"]) == 310
    assert os.getcwd() == here
    with pytest.raises(trapeze.BlockError):
        trapeze.run(tank / "tank.json", {"controller": {"parameters": ["none.txt", "rules.txt", -1, 1, 1,
                                                                        "move.txt", 5, 241]}})
    assert os.getcwd() == here


def test_a_column_is_named_by_the_name_the_csv_quotes(tmp_path):
    (tmp_path / "p.txt").write_text('2\nlo,w -1 -1 0 1\n"high" 0 1 2 2\n')
    model = {"steps": 1, "blocks": [{"name": "x", "constant": 0.5},
                                     {"name": "g", "sfunction": "Gradex", "parameters": ["p.txt"]}],
             "lines": [["x", "g"]], "record": ["g"]}
    (tmp_path / "model.json").write_text(json.dumps(model))
    columns = trapeze.run(tmp_path / "model.json")
    assert list(columns) == ["step", "time", "g[lo,w]", 'g["high"]', "g[index]"]
    assert columns["g[lo,w]"].tolist() == [0.5] and columns['g["high"]'].tolist() == [0.5]
    assert_same_bits(columns, host_run(str(tmp_path / "model.json")))
