"""trapeze.tune: the search `trapeze tune` makes, on local processes, an executor or a Dask
cluster, giving what the program gives for the same seed and workers."""
import concurrent.futures
import re
import subprocess

import pytest

import trapeze
from conftest import HOST

# A gain whose cost is a parabola: e = k - 3 at every step, ise = 40 (k - 3)^2.
PARABOLA = """{"steps": 40, "blocks": [
  {"name": "one", "constant": 1}, {"name": "scale", "gain": 0.9}, {"name": "three", "constant": 3},
  {"name": "e", "sum": "+-"}], "lines": [["one", "scale"], ["scale", "e:1"], ["three", "e:2"]], "record": ["e"]}"""


@pytest.fixture
def parabola(tmp_path):
    path = tmp_path / "parabola.json"
    path.write_text(PARABOLA)
    return path


def program_tune(model, out, workers):
    done = subprocess.run([HOST, "tune", str(model), "--vary", "scale.gain=-10:10", "--cost", "2*ise:e", "--workers",
                           str(workers), "--seed", "7", "-o", str(out)], capture_output=True, text=True, check=True)
    return float(re.search(r"^cost after (\S+)$", done.stdout, re.M).group(1)), done.stdout


def test_a_local_tune_finds_the_lowest_point_and_writes_what_the_program_writes(parabola, tmp_path):
    result = trapeze.tune(parabola, "scale.gain=-10:10", "2*ise:e", workers=2, seed=7, output=tmp_path / "py.json")
    assert result["values"]["scale.gain"] == pytest.approx(3.0, abs=1e-6)
    assert result["cost_before"] == pytest.approx(2 * 40 * (0.9 - 3) ** 2)
    cost, _ = program_tune(parabola, tmp_path / "cli.json", 2)
    assert result["cost_after"] == cost
    assert (tmp_path / "py.json").read_text() == (tmp_path / "cli.json").read_text()
    assert parabola.read_text() == PARABOLA


def test_a_tune_runs_on_an_executor_given_as_client(parabola):
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        on_pool = trapeze.tune(parabola, "scale.gain=-10:10", "2*ise:e", workers=3, seed=7, client=pool)
    assert on_pool == trapeze.tune(parabola, "scale.gain=-10:10", "2*ise:e", workers=3, seed=7)


def test_what_cannot_be_tuned_is_refused_before_any_search(parabola):
    with pytest.raises(trapeze.ModelError, match=r"--vary scale.gian: no numeric field of that name; did you mean scale.gain\?"):
        trapeze.tune(parabola, "scale.gian=0:1", "ise:e")
    with pytest.raises(trapeze.ModelError, match=r"KIND iae, ise, itae or tv"):
        trapeze.tune(parabola, "scale.gain=0:1", "rms:e")


def test_a_tune_on_a_dask_cluster_gives_what_local_workers_give(parabola):
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        on_dask = trapeze.tune(parabola, "scale.gain=-10:10", "2*ise:e", seed=7, client=client)
    assert on_dask == trapeze.tune(parabola, "scale.gain=-10:10", "2*ise:e", workers=2, seed=7)
