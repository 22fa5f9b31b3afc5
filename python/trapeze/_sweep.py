"""Trapeze from Python: many runs of one model, each with its own overrides, on worker
processes of this machine (concurrent.futures) or of a Dask distributed cluster."""
import concurrent.futures
import multiprocessing
import os

import numpy as np

from . import run

# Batches per worker: enough to even out the workers, few enough that a task's own cost
# stays small beside its runs.
BATCHES_PER_WORKER = 4


def _run_batch(model, variants):
    """The results of one batch of variants, in order, packed for the way back: runs with
    the same columns as one (runs, columns, steps) array and the column names, which cost
    one array to send rather than one per column and run."""
    results = [run(model, variant) for variant in variants]
    names = list(results[0])
    if any(list(result) != names or len(result["step"]) != len(results[0]["step"]) for result in results):
        return None, results
    return names, np.stack([np.stack([result[name].astype(np.float64) for name in names]) for result in results])


def _unpack(batch):
    """The dicts of one batch, each column a contiguous view of the batch's array."""
    names, packed = batch
    if names is None:
        return packed
    results = []
    for run_columns in packed:
        result = dict(zip(names, run_columns))
        result["step"] = result["step"].astype(np.int64)
        results.append(result)
    return results


def _batches(variants, workers):
    count = max(1, min(len(variants), workers * BATCHES_PER_WORKER))
    size = -(-len(variants) // count)
    return [variants[at:at + size] for at in range(0, len(variants), size)]


def _gather(batches):
    return [result for batch in batches for result in _unpack(batch)]


def _on_executor(executor, model, variants, workers):
    batches = _batches(variants, workers)
    return _gather(executor.map(_run_batch, [model] * len(batches), batches))


def _on_dask(client, model, variants):
    workers = max(1, sum(client.nthreads().values()))
    batches = _batches(variants, workers)
    # every batch is computed afresh: a data file may have changed since the last sweep
    futures = client.map(_run_batch, [model] * len(batches), batches, pure=False)
    return _gather(client.gather(futures))


def sweep(model, variants, client=None, *, max_workers=None):
    """Runs the model file once per variant and returns one result per variant, in order,
    each the dict that run() returns. A variant is the overrides of one run, a dict from
    block names to the fields they replace: [{"k": {"gain": g}} for g in gains].

    With no client the runs spread over max_workers processes of this machine (the CPU
    count unless given; started afresh, so a script calls sweep under
    `if __name__ == "__main__":`). A client is a concurrent.futures.Executor, or a Dask
    distributed Client whose workers import trapeze and see the model's files at the same
    absolute path. The first variant that fails raises its error, as run() does.
    """
    model = os.path.abspath(os.fsdecode(model))
    variants = list(variants)
    if not variants:
        return []
    if isinstance(client, concurrent.futures.Executor):
        return _on_executor(client, model, variants, max_workers or os.cpu_count() or 1)
    if client is not None:
        return _on_dask(client, model, variants)
    workers = min(max_workers or os.cpu_count() or 1, len(variants))
    context = multiprocessing.get_context("spawn")  # no fork of a process that may run threads
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers, mp_context=context) as pool:
        return _on_executor(pool, model, variants, workers)
