"""Controller.from_fis: a .fis controller mapped as `trapeze import` maps it."""
import json
import os
import subprocess
import warnings

import numpy as np
import pytest

import trapeze
from conftest import HOST, SOURCE

CONTROLLERS = f"{SOURCE}/tests/fis/controllers"


def imported_block(fis, folder, output, monkeypatch):
    """The controller of `output` that `trapeze import` writes, opened from its files (by
    names relative to their folder: the block's list takes names of 79 characters at most)."""
    subprocess.run([HOST, "import", fis, "-o", str(folder)], check=True, capture_output=True)
    monkeypatch.chdir(folder)
    model = json.loads(next(folder.glob("*.json")).read_text())
    block = next(b for b in model["blocks"] if b.get("sfunction") and b["name"] == output)
    p = block["parameters"]
    partitions = p[0].split()
    if block["sfunction"] == "ChainVal":
        return trapeze.Controller.sugeno(partitions, p[1])
    return trapeze.Controller.mamdani(partitions, p[1], p[5], method=p[6], points=p[7], aggregation=p[2],
                                      weighting=p[3], conjunction=p[4])


@pytest.mark.filterwarnings("ignore::UserWarning")
@pytest.mark.parametrize("fis, output", [("tipper.fis", "tip"), ("mixer.fis", "valve"), ("heater.fis", "power"),
                                         ("heater.fis", "fan"), ("dimmer.fis", "power"), ("shoulders.fis", "z")])
def test_a_fis_controller_evaluates_as_the_imported_block(tmp_path, monkeypatch, fis, output):
    controller = trapeze.Controller.from_fis(f"{CONTROLLERS}/{fis}", output=output)
    block = imported_block(f"{CONTROLLERS}/{fis}", tmp_path, output, monkeypatch)
    rows = np.random.default_rng(3).uniform(-1, 11, size=(500, len(controller.inputs)))
    assert controller.evaluate(rows, no_result="nan").tobytes() == block.evaluate(rows, no_result="nan").tobytes()
    # the inputs take the variables' names, which the imported files bear before ".partition.txt"
    assert controller.inputs == tuple(name[:-len(".partition")] for name in block.inputs)
    assert controller.terms == block.terms


@pytest.mark.filterwarnings("ignore::UserWarning")
def test_an_output_is_named_or_numbered_and_needed_only_among_several():
    by_name = trapeze.Controller.from_fis(f"{CONTROLLERS}/heater.fis", output="fan")
    by_index = trapeze.Controller.from_fis(f"{CONTROLLERS}/heater.fis", output=1)
    rows = np.random.default_rng(4).uniform(0, 10, size=(50, len(by_name.inputs)))
    assert by_name.evaluate(rows, no_result="nan").tobytes() == by_index.evaluate(rows, no_result="nan").tobytes()
    assert trapeze.Controller.from_fis(f"{CONTROLLERS}/dimmer.fis").inputs == ("ambient",)
    for output, message in [(None, "several outputs, name one of 'power', 'fan'"), ("heat", "'heat' is none of"),
                            (2, "2 is none of")]:
        with pytest.raises(ValueError, match=message):
            trapeze.Controller.from_fis(f"{CONTROLLERS}/heater.fis", output=output)


def test_what_the_import_warns_of_is_a_python_warning():
    with pytest.warns(UserWarning, match=r"tipper\.fis: line 45: a rule of weight 0"):
        trapeze.Controller.from_fis(f"{CONTROLLERS}/tipper.fis")


def test_only_the_warnings_that_concern_the_output_are_given():
    with warnings.catch_warnings(record=True) as fan:
        warnings.simplefilter("always")
        trapeze.Controller.from_fis(f"{CONTROLLERS}/heater.fis", output="fan")
    assert [str(w.message) for w in fan] == [f"{CONTROLLERS}/heater.fis: line 39: output 'fan': adding the step 0.01 "
                                             "overshoots 1, so the grid takes 100 samples, not 101: the sample at 1 is "
                                             "left out, which changes nothing since every term is 0 there"]
    with warnings.catch_warnings(record=True) as power:
        warnings.simplefilter("always")
        trapeze.Controller.from_fis(f"{CONTROLLERS}/heater.fis", output="power")
    assert power == []


@pytest.mark.parametrize("text, kind, message", [
    (None, trapeze.FileError, r"missing\.fis: cannot be opened: No such file or directory"),
    ("[System]\nName='x'\nNumInputs=1\n", trapeze.FormatError, r"broken\.fis: "),
    ("[System]\nType='tsk'\n", trapeze.FormatError, r"broken\.fis: "),
])
def test_a_fis_file_that_cannot_be_used_raises_with_its_place(tmp_path, text, kind, message):
    path = tmp_path / ("missing.fis" if text is None else "broken.fis")
    if text is not None:
        path.write_text(text)
    with pytest.raises(kind, match=message):
        trapeze.Controller.from_fis(path)


def test_only_a_regular_file_within_the_cap_is_read(tmp_path):
    os.mkfifo(tmp_path / "fifo.fis")
    (tmp_path / "folder.fis").mkdir()
    with open(tmp_path / "huge.fis", "wb") as huge:
        huge.truncate(16 * 2**20 + 1)
    for path, what in [(tmp_path / "fifo.fis", "a FIFO, not a regular file"),
                       (tmp_path / "folder.fis", "a folder, not a regular file"),
                       ("/dev/zero", "a character device, not a regular file"),
                       (tmp_path / "huge.fis", "larger than 16777216 bytes")]:
        with pytest.raises(trapeze.FileError, match=f": cannot be read: {what}$"):
            trapeze.Controller.from_fis(path)


@pytest.mark.parametrize("points", [1, 1000001])
def test_points_are_a_whole_number_from_2_to_a_million(points):
    with pytest.raises(ValueError, match="points"):
        trapeze.Controller.from_fis(f"{CONTROLLERS}/mixer.fis", points=points)
