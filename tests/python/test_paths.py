"""Paths as open() takes them, wherever the module takes one: str, bytes (also bytes that are
not UTF-8) and os.PathLike, and an embedded null byte refused with ValueError."""
import os
import pathlib
import shutil

import numpy as np
import pytest

import trapeze
from conftest import SOURCE, example

FOLDER = b"caf\xe9-\xff"  # a folder name that is not UTF-8
TIPPER = f"{SOURCE}/tests/fis/controllers/tipper.fis"


@pytest.fixture
def odd(tmp_path):
    """The Sugeno example and a .fis file in a folder whose name is not UTF-8; its path as bytes."""
    folder = os.fsencode(tmp_path) + b"/" + FOLDER
    os.mkdir(folder)
    for name in ("error.txt", "rate.txt", "rules.txt", "controller.json"):
        shutil.copy(example("sugeno", name), os.fsdecode(folder + b"/" + name.encode()))
    shutil.copy(TIPPER, os.fsdecode(folder + b"/tipper.fis"))
    return folder


def opened(kind, folder):
    """Each function that takes a path, given paths of `kind` in `folder` (bytes)."""
    def path(name):
        whole = folder + b"/" + name
        return {"bytes": whole, "str": os.fsdecode(whole), "pathlike": pathlib.Path(os.fsdecode(whole))}[kind]
    return {
        "sugeno": lambda: trapeze.Controller.sugeno([path(b"error.txt"), path(b"rate.txt")], path(b"rules.txt")),
        "from_fis": lambda: trapeze.Controller.from_fis(path(b"tipper.fis")),
        "run": lambda: trapeze.run(path(b"controller.json")),
    }


@pytest.mark.filterwarnings("ignore::UserWarning")
@pytest.mark.parametrize("kind", ["bytes", "str", "pathlike"])
def test_every_path_is_taken_as_open_takes_it(odd, kind):
    found = {name: call() for name, call in opened(kind, odd).items()}
    expected = {name: call() for name, call in opened("bytes", os.fsencode(example("sugeno"))).items()
                if name != "from_fis"}
    rows = np.array([[-4.5, 0.5], [3, 2]])
    assert found["sugeno"].evaluate(rows).tobytes() == expected["sugeno"].evaluate(rows).tobytes()
    assert found["run"]["chain"].tobytes() == expected["run"]["chain"].tobytes()
    tipper = trapeze.Controller.from_fis(TIPPER)
    assert found["from_fis"].inputs == tipper.inputs
    assert found["from_fis"].evaluate([[3, 7]]).tobytes() == tipper.evaluate([[3, 7]]).tobytes()


@pytest.mark.filterwarnings("ignore::UserWarning")
@pytest.mark.parametrize("kind", ["bytes", "str"])
def test_an_embedded_null_byte_is_a_value_error_as_in_open(tmp_path, kind):
    null = {"bytes": os.fsencode(tmp_path) + b"/rules.txt\0x", "str": f"{tmp_path}/rules.txt\0x"}[kind]
    (tmp_path / "rules.txt").write_text("2\n")
    with pytest.raises(ValueError, match="embedded null byte"):
        open(null)
    for call in (lambda: trapeze.Controller.sugeno([null], null), lambda: trapeze.Controller.sugeno(null, "rules.txt"),
                 lambda: trapeze.Controller.mamdani(["a.txt"], null, "d.txt"), lambda: trapeze.Controller.from_fis(null),
                 lambda: trapeze.run(null)):
        with pytest.raises(ValueError, match="embedded null byte"):
            call()


def test_a_path_of_another_type_is_a_type_error_as_in_open():
    with pytest.raises(TypeError):
        open(3.5)
    for call in (lambda: trapeze.Controller.sugeno([3.5], "rules.txt"), lambda: trapeze.run(3.5)):
        with pytest.raises(TypeError):
            call()


def test_a_message_naming_a_path_that_is_not_utf8_keeps_its_bytes(odd):
    missing = odd + b"/missing.json"
    with pytest.raises(trapeze.ModelError) as raised:
        trapeze.run(missing)
    assert os.fsdecode(missing) in str(raised.value)


def test_an_overridden_file_name_with_a_null_byte_is_refused_not_cut():
    with pytest.raises(trapeze.ModelError, match=r'"chain": parameter 2: a text holds no NUL character'):
        trapeze.run(example("sugeno", "controller.json"), {"chain": {"parameters": ["error.txt rate.txt", "rules.txt\0x"]}})
