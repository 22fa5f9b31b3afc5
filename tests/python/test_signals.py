"""Ctrl-C during a long run or evaluation: the call looks at Python's signals between blocks
of steps or rows and raises KeyboardInterrupt soon, not when the work would have ended."""
import json
import os
import shutil
import signal
import subprocess
import sys
import time

import pytest

from conftest import example

POINTS = 200001  # a slow centre of gravity: the whole call would take minutes

CHILD = """
import sys, numpy as np, trapeze
if sys.argv[1] == "run":
    work = lambda: trapeze.run("slow.json")
else:  # names relative to the current folder: the block's names are at most 79 characters
    c = trapeze.Controller.mamdani(["error.txt", "rate.txt"], "rules.txt", "valve.txt", method=5, points=%d)
    rows = np.tile([[-4.5, 0.5]], (200000, 1))
    work = (lambda: c.evaluate(rows)) if sys.argv[1] == "evaluate" else (lambda: c.firing(rows))
print("ready", flush=True)
try:
    work()
except KeyboardInterrupt:
    print("interrupted", flush=True)
    sys.exit(3)
print("finished", flush=True)
""" % POINTS


@pytest.fixture
def mamdani(tmp_path):
    folder = tmp_path / "mamdani"
    shutil.copytree(example("mamdani"), folder)
    model = json.loads((folder / "controller.json").read_text())
    model["steps"] = 1000000
    for block in model["blocks"]:
        if block["name"] == "chain":
            block["parameters"][7] = POINTS
    model["blocks"] = [b for b in model["blocks"] if b["name"] in ("error", "rate", "chain")]
    model["lines"] = [line for line in model["lines"] if line[1].startswith("chain")]
    model["record"] = ["chain"]
    (folder / "slow.json").write_text(json.dumps(model))
    return folder


@pytest.mark.parametrize("work", ["run", "evaluate", "firing"])
def test_ctrl_c_raises_keyboard_interrupt_during_a_long_call(mamdani, work):
    child = subprocess.Popen([sys.executable, "-c", CHILD, work], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, cwd=mamdani, env=os.environ)
    try:
        assert child.stdout.readline() == "ready\n", child.stderr.read()
        time.sleep(0.5)  # inside the call
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)  # the watchdog: the whole call would take minutes
    finally:
        child.kill()
    assert (child.returncode, out) == (3, "interrupted\n"), err
