"""trapeze.sweep: many runs of one model, on local processes or a Dask cluster."""
import concurrent.futures

import pytest

import trapeze
from conftest import assert_same_bits

GAINS = [0.004, 0.0045, 0.005, 0.0055, 0.006]


def variants():
    return [{"inflow": {"gain": gain}} for gain in GAINS]


def expected(tank):
    return [trapeze.run(tank / "tank.json", variant) for variant in variants()]


def assert_same_results(found, wanted):
    assert len(found) == len(wanted)
    for result, one in zip(found, wanted):
        assert_same_bits(result, one)


def test_a_local_sweep_gives_one_run_per_variant_in_order(tank):
    assert_same_results(trapeze.sweep(tank / "tank.json", variants(), max_workers=2), expected(tank))


def test_a_sweep_runs_on_an_executor_given_as_client(tank):
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        assert_same_results(trapeze.sweep(tank / "tank.json", variants(), client=pool), expected(tank))


def test_no_variants_give_no_results(tank):
    assert trapeze.sweep(tank / "tank.json", []) == []


def test_the_first_failing_variant_raises_its_error(tank):
    bad = variants()
    bad[3] = {"inflow": {"delay": 1}}
    with pytest.raises(trapeze.ModelError, match=r'"inflow": no field "delay"'):
        trapeze.sweep(tank / "tank.json", bad, max_workers=2)


@pytest.fixture(scope="module")
def dask_client():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        yield client


def test_a_sweep_on_a_dask_cluster_gives_one_run_per_variant_in_order(tank, dask_client):
    assert len(dask_client.nthreads()) == 2
    assert_same_results(trapeze.sweep(tank / "tank.json", variants() * 3, client=dask_client), expected(tank) * 3)


def test_a_failing_variant_on_a_dask_cluster_raises_its_error(tank, dask_client):
    bad = variants()
    bad[0] = {"controller": {"parameters": ["error.txt change.txt", "none.txt", -1, 1, 1, "move.txt", 5, 241]}}
    with pytest.raises(trapeze.BlockError, match=r"^\[ChainSet\] : The file cannot be opened$"):
        trapeze.sweep(tank / "tank.json", bad, client=dask_client)
