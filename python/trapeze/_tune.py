"""Trapeze from Python: tune, the search `trapeze tune` makes of a model's fields for the
lowest cost of its run, its seeded searches on worker processes of this machine or of a
Dask distributed cluster, the best of them kept."""
import concurrent.futures
import multiprocessing
import os

from . import _trapeze


def _search(model, vary, cost, runs, seed, index):
    return _trapeze.tune_search(model, vary, cost, runs, seed, index)


def _listed(value):
    return [value] if isinstance(value, str) else list(value)


def tune(model, vary, cost, runs=200, workers=None, seed=1, client=None, output=None):
    """Searches the fields `vary` names (each as `trapeze tune --vary` writes it:
    "k.gain=0.25:12", "controller:terms", "controller:conclusions") for the lowest sum of
    the costs `cost` ("iae:setpoint-level", "0.01*tv:valve") over the model's run, with at
    most `runs` runs in all, shared among `workers` independent searches as the program
    shares them: the first from the model's own values, the others from points drawn with
    `seed`, the best kept. The same seed and workers give what `trapeze tune` gives.

    With no client the searches run on worker processes of this machine (one per CPU
    unless `workers` says; started afresh, so a script calls tune under
    `if __name__ == "__main__":`); a client is a concurrent.futures.Executor or a Dask
    distributed Client whose workers see the model's files at the same absolute path.
    With `output`, the tuned model is written there, its tuned data files beside it.

    Returns a dict: cost_before (None when the model's own run fails), cost_after, values
    (each varied field's tuned value by its name), best (every varied value in order, the
    gaps of tuned terms and the conclusions after the fields) and runs."""
    model = os.path.abspath(os.fsdecode(model))
    vary, cost = _listed(vary), _listed(cost)
    fields = _trapeze.tune_fields(model, vary, cost)  # refuses what cannot be tuned, before any worker starts
    if workers is None:
        workers = sum(client.nthreads().values()) if client is not None and hasattr(client, "nthreads") else os.cpu_count()
    workers = max(1, min(int(workers or 1), int(runs)))
    shares = [runs // workers + (1 if k < runs % workers else 0) for k in range(workers)]
    arguments = ([model] * workers, [vary] * workers, [cost] * workers, shares, [seed] * workers, list(range(workers)))
    if isinstance(client, concurrent.futures.Executor):
        results = list(client.map(_search, *arguments))
    elif client is not None:
        results = client.gather(client.map(_search, *arguments, pure=False))
    elif workers == 1:
        results = [_search(*(column[0] for column in arguments))]
    else:
        context = multiprocessing.get_context("spawn")  # no fork of a process that may run threads
        with concurrent.futures.ProcessPoolExecutor(max_workers=workers, mp_context=context) as pool:
            results = list(pool.map(_search, *arguments))
    found = [result for result in results if result["found"]]
    if not found:
        raise _trapeze.BlockError(f"no run of the {sum(r['runs'] for r in results)} finished")
    best = min(found, key=lambda result: result["cost"])  # the first of equals, as the program keeps
    if output is not None:
        _trapeze.tune_write(model, vary, cost, best["values"], output)
    return {"cost_before": _trapeze.tune_cost(model, vary, cost, None), "cost_after": best["cost"],
            "values": dict(zip(fields, best["values"])), "best": list(best["values"]),
            "runs": sum(result["runs"] for result in results)}
