"""The module is built for, and imported by, the interpreter that runs these tests."""
import os
import re
import sysconfig

import trapeze
from conftest import SOURCE


def test_the_extension_has_the_suffix_of_this_interpreter():
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    assert trapeze._trapeze.__file__.endswith(suffix)
    assert os.environ.get("TRAPEZE_PYTHON_SUFFIX", suffix) == suffix  # the one the build chose


def test_the_package_is_imported_from_the_build_tree():
    folder = os.path.dirname(trapeze.__file__)
    assert os.path.basename(os.path.dirname(folder)) == "python"
    assert os.path.dirname(trapeze._trapeze.__file__) == folder


def test_the_version_is_the_one_the_c_header_states():
    with open(os.path.join(SOURCE, "fuzzycore", "trapeze.h"), encoding="utf-8") as header:
        stated = re.search(r'#define TRAPEZE_VERSION "([^"]+)"', header.read()).group(1)
    assert trapeze.__version__ == stated


def test_every_error_is_a_trapeze_error_and_the_builtin_it_stands_for():
    for kind, builtin in [(trapeze.FileError, OSError), (trapeze.FormatError, ValueError),
                          (trapeze.ModelError, ValueError), (trapeze.NoResultError, ArithmeticError),
                          (trapeze.BlockError, RuntimeError)]:
        assert issubclass(kind, trapeze.Error) and issubclass(kind, builtin)
        assert kind.__module__ == "trapeze"
