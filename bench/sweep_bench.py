#!/usr/bin/python3
"""Throughput of a sweep of the tank model: 1,000 variants of the plant's inflow gain run
in this process, on 1, 2 and 4 local worker processes and on a Dask LocalCluster of 1, 2 and
4 worker processes. The workers are started and warmed before the clock starts; each rate is
the best of three sweeps, and the table gives runs per second and the speed-up over one
worker.

usage: PYTHONPATH=build/python /usr/bin/python3 bench/sweep_bench.py [VARIANTS] [WORKERS...]
"""
import concurrent.futures
import multiprocessing
import os
import sys
import time

import trapeze

MODEL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "tank", "tank.json")


def variants(count):
    return [{"inflow": {"gain": 0.004 + 0.002 * i / max(1, count - 1)}} for i in range(count)]


REPEATS = 3  # the best of three: the machine may be shared


def timed(sweep_once):
    best, results = float("inf"), None
    for _ in range(REPEATS):
        started = time.perf_counter()
        results = sweep_once()
        best = min(best, time.perf_counter() - started)
    return best, results


def local_rate(workers, work):
    context = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers, mp_context=context) as pool:
        trapeze.sweep(MODEL, work[:workers * 2], client=pool, max_workers=workers)  # started and warm
        seconds, results = timed(lambda: trapeze.sweep(MODEL, work, client=pool, max_workers=workers))
    assert len(results) == len(work)
    return len(work) / seconds


def dask_rate(workers, work):
    import distributed
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        trapeze.sweep(MODEL, work[:workers * 2], client=client)
        seconds, results = timed(lambda: trapeze.sweep(MODEL, work, client=client))
    assert len(results) == len(work)
    return len(work) / seconds


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    counts = [int(w) for w in sys.argv[2:]] or [1, 2, 4]
    work = variants(count)
    seconds, _ = timed(lambda: [trapeze.run(MODEL, variant) for variant in work])
    print(f"{count} variants of {os.path.relpath(MODEL)}, {os.cpu_count()} CPUs")
    print(f"in this process, one run after another: {count / seconds:8.1f} runs/s")
    print(f"{'workers':>7} {'local runs/s':>13} {'speed-up':>9} {'dask runs/s':>12} {'speed-up':>9}")
    first = None
    for workers in counts:
        local, dask = local_rate(workers, work), dask_rate(workers, work)
        first = first or (local, dask)
        print(f"{workers:7d} {local:13.1f} {local / first[0]:9.2f} {dask:12.1f} {dask / first[1]:9.2f}")


if __name__ == "__main__":
    main()
