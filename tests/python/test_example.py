"""The notebook-style example runs as a script, its sweep on local worker processes."""
import subprocess
import sys

from conftest import example


def test_the_gain_tuning_example_finds_its_fastest_gain():
    done = subprocess.run([sys.executable, example("python", "tune_gain.py"), "6"], capture_output=True, text=True,
                          check=True)
    lines = done.stdout.splitlines()
    assert lines[0] == "k = 1: settles in 59 s"
    assert len([line for line in lines if line.startswith("k = ") and line.endswith(" s")]) == 7
    assert any(line.startswith("fastest: k = ") for line in lines)
