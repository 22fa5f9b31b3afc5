"""The module's surface: FileError names the file that could not be opened, and `import
trapeze` exposes only the module's own names, its sweep machinery imported on first use."""
import errno
import os
import subprocess
import sys

import pytest

import trapeze
from conftest import example


@pytest.mark.parametrize("partitions, rules, filename, code", [
    (["error.txt", "nope.txt"], "rules.txt", "nope.txt", errno.ENOENT),
    (["error.txt", "rate.txt"], "missing.txt", "missing.txt", errno.ENOENT),
    (["error.txt", "."], "rules.txt", ".", None),  # a folder opens, but is not a data file
])
def test_a_file_error_names_the_first_file_that_cannot_be_opened(monkeypatch, partitions, rules, filename, code):
    monkeypatch.chdir(example("sugeno"))
    with pytest.raises(trapeze.FileError) as raised:
        trapeze.Controller.sugeno(partitions, rules)
    assert str(raised.value) == "[ChainVal] : The file cannot be opened"
    assert (raised.value.filename, raised.value.errno) == (filename, code)
    assert isinstance(raised.value, OSError)


def test_a_fis_file_that_cannot_be_read_is_named_too(tmp_path):
    missing = tmp_path / "missing.fis"
    with pytest.raises(trapeze.FileError) as raised:
        trapeze.Controller.from_fis(missing)
    assert (raised.value.filename, raised.value.errno) == (str(missing), errno.ENOENT)


def test_import_exposes_only_the_modules_names_and_imports_sweep_on_first_use():
    probe = ("import sys, trapeze; print(sorted(n for n in dir(trapeze) if not n.startswith('_')));"
             "print('trapeze._sweep' in sys.modules, 'multiprocessing' in sys.modules);"
             "print(trapeze.sweep.__module__, 'trapeze._sweep' in sys.modules)")
    done = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True, check=True, env=os.environ)
    names, before, after = done.stdout.splitlines()
    assert names == str(sorted(name for name in trapeze.__all__ if not name.startswith("_")))
    assert before == "False False"
    assert after == "trapeze._sweep True"
