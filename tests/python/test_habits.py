"""trapeze.Controller as NumPy code expects it: inputs by name, arrays of any leading shape,
controllers built in code and written out, pickled and copied."""
import copy
import json
import pickle
import shutil
import subprocess
import warnings

import numpy as np
import pytest

import trapeze
from conftest import HOST, example

MAMDANI = example("mamdani")
SUGENO = example("sugeno")
INF = float("inf")

ERROR = [("negative", -10, -10, -5, 0), ("zero", -5, 0, 0, 5), ("positive", 0, 5, 10, 10)]
RATE = [("falling", -2, -2, -1, 1), ("rising", -1, 1, 2, 2)]
VALVE = [("open", 50, 75, 100, 100), ("close", 0, 0, 25, 50), ("hold", 25, 45, 55, 75)]
MAMDANI_RULES = [("negative", "falling", "close"), ("negative", "rising", "hold", 0.5), ("zero", "falling", "close", 0.8),
                 ("zero", "rising", "open", 0.8), ("zero", "*", "hold"), ("positive", None, "open")]
SUGENO_RULES = [("negative", "falling", 0), ("negative", "rising", 20), ("zero", "falling", 35),
                ("zero", "rising", 65), ("zero", "*", 50), ("positive", "*", 100)]
GRID = np.stack(np.meshgrid(np.linspace(-12, 12, 25), np.linspace(-2.5, 2.5, 11)), axis=-1).reshape(-1, 2)


def mamdani(**codes):
    return trapeze.Controller.mamdani([f"{MAMDANI}/error.txt", f"{MAMDANI}/rate.txt"], f"{MAMDANI}/rules.txt",
                                      f"{MAMDANI}/valve.txt", **codes)


def sugeno():
    return trapeze.Controller.sugeno([f"{SUGENO}/error.txt", f"{SUGENO}/rate.txt"], f"{SUGENO}/rules.txt")


def same_outputs(first, second, rows=GRID):
    found = first.evaluate(rows, no_result="nan"), second.evaluate(rows, no_result="nan")
    return np.array_equal(np.isnan(found[0]), np.isnan(found[1])) and \
        found[0][~np.isnan(found[0])].tobytes() == found[1][~np.isnan(found[1])].tobytes()


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


# ---- inputs by name ----

def test_a_call_takes_the_inputs_by_name_place_or_both():
    controller = mamdani()
    expected = controller(-4.5, 0.5)
    assert controller(error=-4.5, rate=0.5) == expected
    assert controller(rate=0.5, error=-4.5) == expected
    assert controller(-4.5, rate=0.5) == expected


@pytest.mark.parametrize("call, message", [
    (lambda c: c(error=1.0), "no value for input 'rate'"),
    (lambda c: c(error=1.0, rate=0.0, speed=2.0), "no input named 'speed'; the inputs are \\('error', 'rate'\\)"),
    (lambda c: c(1.0, error=1.0), "input 'error' given twice"),
    (lambda c: c(1.0, 2.0, 3.0, rate=1.0), "one value per input"),
])
def test_names_that_are_no_inputs_are_refused(call, message):
    with pytest.raises(TypeError, match=message):
        call(mamdani())


def test_evaluate_takes_columns_by_name_broadcast_together():
    controller = mamdani()
    errors = np.linspace(-10, 10, 7)
    expected = controller.evaluate(np.stack([errors, np.full(7, 0.5)], axis=-1))
    assert controller.evaluate({"rate": 0.5, "error": errors, "ignored": "x"}).tobytes() == expected.tobytes()
    assert controller.evaluate({"error": errors, "rate": np.full(7, 0.5)}).tobytes() == expected.tobytes()
    table = controller.evaluate({"error": errors[:, None], "rate": np.array([-1.0, 0.5])})
    assert table.shape == (7, 2) and table[:, 1].tobytes() == expected.tobytes()
    assert controller.firing({"error": -2.5, "rate": 0}).tolist() == controller.firing([-2.5, 0]).tolist()
    with pytest.raises(ValueError, match="no column 'rate'"):
        controller.evaluate({"error": errors})
    with pytest.raises(ValueError, match="do not broadcast"):
        controller.evaluate({"error": errors, "rate": [1.0, 2.0]})


def test_a_dataframe_is_read_by_its_column_names():
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame({"rate": [0.5, -1.0], "error": [-4.5, 3.0]})
    assert mamdani().evaluate(frame).tolist() == [mamdani()(-4.5, 0.5), mamdani()(3.0, -1.0)]


def named_model(folder, feeds):
    """The mamdani example's chain block in a model whose sources `feeds` feed its ports."""
    for name in ("error.txt", "rate.txt", "rules.txt", "valve.txt"):
        shutil.copy(f"{MAMDANI}/{name}", folder / name)
    model = {"steps": 1, "blocks": [{"name": feed, "source": [0]} for feed in feeds] + [
        {"name": "chain", "sfunction": "ChainSet",
         "parameters": ["error.txt rate.txt", "rules.txt", -1, 1, 1, "valve.txt", 5, 101]}],
        "lines": [[feed, f"chain:{port}"] for port, feed in enumerate(feeds, 1)], "record": ["chain"]}
    (folder / "model.json").write_text(json.dumps(model), encoding="utf-8")
    return folder / "model.json"


def test_a_model_block_names_its_inputs_after_their_feeds_as_eval_does(tmp_path):
    model = named_model(tmp_path, ["temperature", "slope"])
    controller = trapeze.Controller.from_model(model, "chain")
    assert controller.inputs == ("temperature", "slope")
    assert same_outputs(controller, mamdani())
    rows = "slope,temperature\n0.5,-4.5\n-2,3\n"
    done = subprocess.run([HOST, "eval", str(model), "chain"], input=rows, capture_output=True, text=True, check=True)
    assert done.stdout.splitlines()[0] == "temperature,slope,chain"
    assert [float(line.split(",")[-1]) for line in done.stdout.splitlines()[1:]] == \
        [controller(temperature=-4.5, slope=0.5), controller(slope=-2, temperature=3)]


@pytest.mark.parametrize("block, kind, message", [
    ("nowhere", trapeze.ModelError, "no block nowhere"),
    ("temperature", trapeze.ModelError, "not a ChainSet or ChainVal block"),
])
def test_a_model_block_that_is_no_controller_is_refused(tmp_path, block, kind, message):
    with pytest.raises(kind, match=message):
        trapeze.Controller.from_model(named_model(tmp_path, ["temperature", "slope"]), block)


def test_a_model_blocks_missing_file_is_named(tmp_path):
    model = named_model(tmp_path, ["temperature", "slope"])
    (tmp_path / "valve.txt").unlink()
    with pytest.raises(trapeze.FileError) as raised:
        trapeze.Controller.from_model(model, "chain")
    assert raised.value.filename == str(tmp_path / "valve.txt")


# ---- broadcasting ----

@pytest.mark.parametrize("shape", [(), (4,), (3, 4), (2, 3, 4), (0,), (5, 0)])
def test_evaluate_keeps_the_leading_shape(shape):
    controller = sugeno()
    rows = np.random.default_rng(3).uniform(-10, 10, size=shape + (2,)) * [1, 0.2]
    found = controller.evaluate(rows, no_result="nan")
    assert found.shape == shape
    flat = controller.evaluate(rows.reshape(-1, 2), no_result="nan")
    assert np.array_equal(found.reshape(-1), flat, equal_nan=True)
    assert controller.firing(rows).shape == shape + (6,)


def test_one_input_takes_a_1d_array_as_points():
    controller = trapeze.Controller.build({"x": [("low", -INF, -INF, 0, 1), ("high", 0, 1, INF, INF)]},
                                          [("low", 0), ("high", 10)])
    assert controller.evaluate([-1, 0.5, 2]).tolist() == [0, 5, 10]
    assert controller.evaluate([[-1], [2]]).tolist() == [0, 10]
    assert controller.evaluate(np.full((2, 3, 1), 2.0)).shape == (2, 3)


# ---- controllers built in code ----

@pytest.mark.parametrize("built, opened", [
    (lambda: trapeze.Controller.build({"error": ERROR, "rate": RATE}, MAMDANI_RULES, VALVE), mamdani),
    (lambda: trapeze.Controller.build({"error": ERROR, "rate": RATE}, MAMDANI_RULES, VALVE, method=2, weighting=2),
     lambda: mamdani(method=2, weighting=2)),
    (lambda: trapeze.Controller.build({"error": ERROR, "rate": RATE}, SUGENO_RULES), sugeno),
    (lambda: trapeze.Controller.from_texts({"error": read(f"{SUGENO}/error.txt"), "rate": read(f"{SUGENO}/rate.txt")},
                                           read(f"{SUGENO}/rules.txt")), sugeno),
    (lambda: trapeze.Controller.from_texts([read(f"{MAMDANI}/error.txt"), read(f"{MAMDANI}/rate.txt")],
                                           read(f"{MAMDANI}/rules.txt"), read(f"{MAMDANI}/valve.txt")), mamdani),
])
def test_a_controller_built_in_code_is_the_one_its_files_give(built, opened):
    controller, files = built(), opened()
    assert controller.kind == files.kind and controller.terms == files.terms and \
        controller.conclusions == files.conclusions and controller.rule_count == files.rule_count
    assert same_outputs(controller, files)


def test_inputs_built_in_code_take_their_given_names_and_texts_in_a_list_input1():
    assert trapeze.Controller.build({"e": ERROR, "de": RATE}, SUGENO_RULES).inputs == ("e", "de")
    listed = trapeze.Controller.from_texts([read(f"{SUGENO}/error.txt"), read(f"{SUGENO}/rate.txt")],
                                           read(f"{SUGENO}/rules.txt"))
    assert listed.inputs == ("input1", "input2")


@pytest.mark.parametrize("make, kind, message", [
    (lambda: trapeze.Controller.build({"error": ERROR}, SUGENO_RULES), ValueError, "a rule is 1 term names"),
    (lambda: trapeze.Controller.from_texts({"error": read(f"{SUGENO}/error.txt")}, read(f"{SUGENO}/rules.txt")),
     trapeze.FormatError, r"^\[ChainVal\] : The number of premises"),
    (lambda: trapeze.Controller.build({"error": ERROR}, [("nowhere", 0)]), trapeze.FormatError, r"^\[ChainVal\] : "),
    (lambda: trapeze.Controller.build({"error": [("low", 1, 0, 2, 3)], "rate": RATE}, SUGENO_RULES),
     trapeze.FormatError, r"^\[ChainVal\] : "),
    (lambda: trapeze.Controller.build({"error": ERROR, "rate": RATE}, MAMDANI_RULES, VALVE[:2]),
     trapeze.FormatError, r"^\[ChainSet\] : "),
    (lambda: trapeze.Controller.build({"error": ERROR, "rate": RATE}, MAMDANI_RULES, VALVE, aggregation=7),
     trapeze.FormatError, r"^\[ChainSet\] : Unknown conorm$"),
    (lambda: trapeze.Controller.from_texts({"error": "3\nnegative -10 -10\n"}, "1\nnegative 0\n"),
     trapeze.FormatError, r"^\[ChainVal\] : "),
    (lambda: trapeze.Controller.build({"error": [("low", -1, 0, 1)]}, [("low", 0)]), ValueError, r"\(name, a, b, c, d\)"),
    (lambda: trapeze.Controller.build({"error": [("two words", -1, 0, 0, 1)]}, [("two words", 0)]), ValueError,
     "without spaces"),
    (lambda: trapeze.Controller.build({"error": [("low", "x", 0, 0, 1)]}, [("low", 0)]), ValueError, "not a number"),
    (lambda: trapeze.Controller.build({"error": ERROR}, [("zero", "one", 0)]), ValueError, "a rule is 1 term names"),
    (lambda: trapeze.Controller.build({"error": ERROR}, [("zero", 0)], method=2), TypeError, "Mamdani"),
    (lambda: trapeze.Controller.from_texts({}, "1\n"), ValueError, "at least one partition"),
    (lambda: trapeze.Controller.from_texts({"e": "1\nlow 0 0 0 0\0"}, "1\nlow 0\n"), ValueError, "null character"),
    (lambda: trapeze.Controller.from_texts("1\nlow 0 0 0 0\n", "1\nlow 0\n"), TypeError, "dict"),
])
def test_what_built_in_code_cannot_be_is_refused_as_its_files_are(make, kind, message):
    with pytest.raises(kind, match=message):
        make()


@pytest.mark.parametrize("make", [mamdani, sugeno, lambda: trapeze.Controller.build({"e": ERROR, "de": RATE}, SUGENO_RULES)])
def test_to_files_writes_files_that_open_as_the_controller(tmp_path, make):
    controller = make()
    paths = controller.to_files(tmp_path / "made")
    names = [f"{name}.txt" for name in controller.inputs] + ["rules.txt"] + (["output.txt"] if controller.kind == "mamdani" else [])
    assert paths == [str(tmp_path / "made" / name) for name in names]
    if controller.kind == "mamdani":
        reopened = trapeze.Controller.mamdani(paths[:-2], paths[-2], paths[-1])
    else:
        reopened = trapeze.Controller.sugeno(paths[:-1], paths[-1])
    assert reopened.inputs == controller.inputs and same_outputs(reopened, controller)


def test_to_files_names_a_file_after_its_input_only_where_that_makes_a_file_name(tmp_path):
    controller = trapeze.Controller.build({"../up": ERROR, "rules": RATE}, SUGENO_RULES)
    paths = controller.to_files(tmp_path)
    assert [p.rsplit("/", 1)[1] for p in paths] == ["input1.txt", "input2.txt", "rules.txt"]
    assert not (tmp_path.parent / "up.txt").exists()


def test_to_files_into_a_path_it_cannot_write_raises_and_writes_nothing(tmp_path):
    (tmp_path / "file").write_text("", encoding="utf-8")
    with pytest.raises(trapeze.FileError, match="nothing written"):
        sugeno().to_files(tmp_path / "file" / "inside")


def test_to_fis_writes_what_from_fis_reads_back(tmp_path):
    controller = mamdani(weighting=2)
    controller.to_fis(tmp_path / "valve.fis", output="valve")
    text = read(tmp_path / "valve.fis")
    assert "Name='valve'" in text and "Name='error'" in text
    back = trapeze.Controller.from_fis(tmp_path / "valve.fis")
    assert back.inputs == ("error", "rate") and same_outputs(back, controller)


def test_to_fis_refuses_what_fis_cannot_say_and_writes_nothing(tmp_path):
    with pytest.raises(trapeze.FormatError, match="no .fis equivalent.*nothing written"):
        mamdani().to_fis(tmp_path / "valve.fis")  # weights under the minimum
    assert not (tmp_path / "valve.fis").exists()


# ---- pickling and copying ----

@pytest.mark.parametrize("make", [
    mamdani, sugeno, lambda: mamdani(method=2, aggregation=-2, weighting=2, conjunction=3, points=31),
    lambda: trapeze.Controller.build({"e": ERROR, "de": RATE}, SUGENO_RULES),
])
def test_a_controller_pickles_and_copies_as_itself(make):
    controller = make()
    controller.note = {"made": "here"}
    for twin in (pickle.loads(pickle.dumps(controller)), copy.copy(controller), copy.deepcopy(controller)):
        assert twin is not controller and repr(twin) == repr(controller)
        assert twin.inputs == controller.inputs and twin.terms == controller.terms
        assert twin.note == {"made": "here"}
        assert same_outputs(twin, controller)


def test_a_pickled_controller_needs_no_files(tmp_path):
    folder = tmp_path / "gone"
    shutil.copytree(SUGENO, folder)
    controller = trapeze.Controller.sugeno([folder / "error.txt", folder / "rate.txt"], folder / "rules.txt")
    shutil.rmtree(folder)
    assert same_outputs(pickle.loads(pickle.dumps(controller)), sugeno())


def test_a_fitted_controller_pickles_with_its_figures():
    x = np.linspace(-1, 1, 50)
    controller = trapeze.fit({"x": x, "y": x * x}, ["x"], "y", terms=4)
    twin = pickle.loads(pickle.dumps(controller))
    assert twin.fit == controller.fit and same_outputs(twin, controller, x)


def test_a_state_that_is_no_controllers_is_refused():
    with pytest.raises(ValueError, match="not the state"):
        trapeze.Controller.__new__(trapeze.Controller).__setstate__((1, 2))


def test_infinite_shoulders_evaluate_out_to_the_largest_numbers():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        controller = trapeze.Controller.build({"x": [("low", -INF, -INF, 0, 1), ("high", 0, 1, INF, INF)]},
                                              [("low", 0), ("high", 10)])
    assert controller.evaluate([-1e308, -1, 0.5, 2, 1e308]).tolist() == [0, 0, 5, 10, 10]
