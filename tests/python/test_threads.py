"""Runs and controllers on several threads of one process: each run takes its model's file
names in the model's folder without changing the process's current folder, so that no thread
sees another's folder, and runs go on at once."""
import os
import shutil
import threading

import numpy as np

import trapeze
from conftest import example

STEPS = 2000
INPUTS = np.column_stack([np.linspace(-10, 10, STEPS), np.linspace(-2, 2, STEPS)])


def sugeno_folder(folder, offset):
    """The Sugeno example's files in `folder`, every conclusion moved by `offset`, and a model
    of its ChainVal block over a ramp of both inputs."""
    folder.mkdir()
    for name in ("error.txt", "rate.txt"):
        shutil.copy(example("sugeno", name), folder / name)
    with open(example("sugeno", "rules.txt"), encoding="utf-8") as file:
        lines = file.read().splitlines()
    moved = [" ".join(line.split()[:-1] + [str(float(line.split()[-1]) + offset)]) for line in lines[1:]]
    (folder / "rules.txt").write_text("\n".join(lines[:1] + moved) + "\n")
    (folder / "model.json").write_text(
        '{"steps": %d, "blocks": [{"name": "e", "source": %s}, {"name": "r", "source": %s},'
        ' {"name": "chain", "sfunction": "ChainVal", "parameters": ["error.txt rate.txt", "rules.txt"]}],'
        ' "lines": [["e", "chain:1"], ["r", "chain:2"]], "record": ["chain"]}'
        % (STEPS, INPUTS[:, 0].tolist(), INPUTS[:, 1].tolist()))
    return folder


def in_threads(*work):
    """Runs each callable on a thread of its own, all at once; the first exception is raised."""
    failures = []

    def guarded(function):
        try:
            function()
        except BaseException as failure:  # noqa: B902  (reported on the main thread)
            failures.append(failure)

    threads = [threading.Thread(target=guarded, args=(function,)) for function in work]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if failures:
        raise failures[0]


def test_a_run_never_moves_the_folder_another_thread_opens_files_in(tmp_path, monkeypatch):
    ran = sugeno_folder(tmp_path / "ran", 100)
    here = sugeno_folder(tmp_path / "here", 0)
    monkeypatch.chdir(here)
    expected_run = trapeze.run(ran / "model.json")["chain"]
    expected = trapeze.Controller.sugeno(["error.txt", "rate.txt"], "rules.txt").evaluate(INPUTS[::5])
    assert expected.tobytes() != expected_run[::5].tobytes(), "the two folders give other values"
    wrong = []

    def run():
        for _ in range(40):
            if trapeze.run(ran / "model.json")["chain"].tobytes() != expected_run.tobytes():
                wrong.append("run")

    def open_here():
        for _ in range(400):
            controller = trapeze.Controller.sugeno(["error.txt", "rate.txt"], "rules.txt")
            if controller.evaluate(INPUTS[::5]).tobytes() != expected.tobytes():
                wrong.append("controller")
            if os.getcwd() != str(here):
                wrong.append("folder")

    in_threads(run, run, open_here)
    assert wrong == []
    assert os.getcwd() == str(here)


def test_runs_of_models_in_several_folders_at_once_each_read_their_own_files(tmp_path):
    folders = [sugeno_folder(tmp_path / f"model{k}", 10 * k) for k in range(4)]
    expected = [trapeze.run(folder / "model.json")["chain"].tobytes() for folder in folders]
    found = [[] for _ in folders]

    def runs(k):
        return lambda: found[k].extend(trapeze.run(folders[k] / "model.json")["chain"].tobytes() for _ in range(20))

    in_threads(*(runs(k) for k in range(len(folders))))
    for k, results in enumerate(found):
        assert results == [expected[k]] * 20, folders[k]
