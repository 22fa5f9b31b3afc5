#!/usr/bin/python3
"""Controller.evaluate on 10^6 points of the 2 x 5 bench controller (centre of gravity on 101
points), against the C API's trapeze_evaluate_batch on the same points and against a
vectorised NumPy version of the same controller. Each time is the median of five runs; the
rows are printed as the bench's table prints its own: case, first ns, second ns (per point),
first / second, what the ratio compares.

usage: PYTHONPATH=BUILD/python /usr/bin/python3 bench/evaluate_bench.py BUILD/fuzzycore/libtrapeze.so
"""
import ctypes
import os
import statistics
import sys
import tempfile
import time

import numpy as np

import trapeze

POINTS = 1_000_000
RUNS = 5


def partition(prefix, low, high, n):
    """The bench's grid partition: n overlapping trapezoids, the outer two shoulders."""
    spacing = (high - low) / (n - 1)
    terms = []
    for i in range(n):
        centre = low + spacing * i
        a = low if i == 0 else centre - spacing
        b = low if i == 0 else centre - 0.2 * spacing
        c = high if i == n - 1 else centre + 0.2 * spacing
        d = high if i == n - 1 else centre + spacing
        terms.append((f"{prefix}{i}", a, b, c, d))
    return terms


def write_controller(folder):
    inputs = [partition(f"in{j}t", -10, 10, 5) for j in range(2)]
    output = partition("outt", 0, 100, 5)
    files = []
    for name, terms in [("p0.txt", inputs[0]), ("p1.txt", inputs[1]), ("output.txt", output)]:
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write(f"{len(terms)}\n" + "".join(f"{t[0]} {t[1]!r} {t[2]!r} {t[3]!r} {t[4]!r}\n" for t in terms))
        files.append(path)
    # the full grid, input 0's term changing fastest, concluding on the term of the terms' sum
    rules = [(a, b, ((a + b) * 4 + 4) // 8) for b in range(5) for a in range(5)]
    path = os.path.join(folder, "rules.txt")
    with open(path, "w", encoding="utf-8") as file:
        file.write("2 5\n" + "".join(f"in0t{a} in1t{b} outt{s}\n" for a, b, s in rules))
    files.append(path)
    return files, inputs, output, rules


def grade(x, a, b, c, d):
    """TrapezoidGrade on an array, as the core computes it."""
    with np.errstate(divide="ignore", invalid="ignore"):
        rising = 1.0 if a == b else (x - a) / (b - a)
        falling = 1.0 if c == d else (d - x) / (d - c)
    return np.where(a > x, 0.0, np.where(x <= b, rising, np.where(x <= c, 1.0, np.where(x <= d, falling, 0.0))))


def numpy_controller(inputs, output, rules, points=101):
    """The same controller written with NumPy's array operations, 65,536 points at a time."""
    low, high = min(t[1] for t in output), max(t[4] for t in output)
    step = (high - low) / (points - 1)
    abscissae, x = [], low
    while x <= high:
        abscissae.append(x)
        x = x + step
    abscissae = np.array(abscissae)
    shapes = np.array([grade(abscissae, *t[1:]) for t in output])  # (terms, points)

    def evaluate(rows):
        result = np.empty(len(rows))
        for start in range(0, len(rows), 65536):
            block = rows[start:start + 65536]
            grades = [[grade(block[:, j], *t[1:]) for t in inputs[j]] for j in range(2)]
            aggregates = np.zeros((len(block), len(output)))
            for a, b, s in rules:
                aggregates[:, s] = np.maximum(aggregates[:, s], np.minimum(grades[0][a], grades[1][b]))
            clipped = np.minimum(shapes[None, :, :], aggregates[:, :, None]).max(axis=1)
            result[start:start + len(block)] = (clipped * abscissae).sum(axis=1) / clipped.sum(axis=1)
        return result
    return evaluate


def median_ns(run):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1e9 / POINTS


def c_api(library, files):
    lib = ctypes.CDLL(library)
    lib.trapeze_open_mamdani.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                         ctypes.c_char_p, ctypes.c_int, ctypes.c_double, ctypes.POINTER(ctypes.c_void_p)]
    lib.trapeze_evaluate_batch.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p,
                                           ctypes.POINTER(ctypes.c_size_t)]
    lib.trapeze_close.argtypes = [ctypes.c_void_p]
    handle = ctypes.c_void_p()
    status = lib.trapeze_open_mamdani(f"{files[0]} {files[1]}".encode(), files[3].encode(), -1, 1, 1, files[2].encode(),
                                      5, 101.0, ctypes.byref(handle))
    if status != 0:
        sys.exit("evaluate_bench: the C API did not open the controller")

    def evaluate(rows, outputs):
        done = ctypes.c_size_t()
        lib.trapeze_evaluate_batch(handle, rows.ctypes.data, len(rows), outputs.ctypes.data, ctypes.byref(done))
    return evaluate, lambda: lib.trapeze_close(handle)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        files, inputs, output, rules = write_controller(folder)
        controller = trapeze.Controller.mamdani(files[:2], files[3], files[2])
        rows = np.random.default_rng(20240611).uniform(-10, 10, size=(POINTS, 2))
        ours = controller.evaluate(rows)
        theirs = numpy_controller(inputs, output, rules)(rows)
        batch, close = c_api(sys.argv[1], files)
        outputs = np.empty(POINTS)
        batch(rows, outputs)
        if outputs.tobytes() != ours.tobytes():
            sys.exit("evaluate_bench: Controller.evaluate and the C API do not give the same bits")
        python_ns = median_ns(lambda: controller.evaluate(rows))
        one_thread_ns = median_ns(lambda: controller.evaluate(rows, threads=1))
        c_ns = median_ns(lambda: batch(rows, outputs))
        numpy_ns = median_ns(lambda: numpy_controller(inputs, output, rules)(rows))
        close()
    print(f"# NumPy's largest difference from Controller.evaluate: {np.max(np.abs(theirs - ours)):.3g}")
    print("# case first_ns second_ns first/second compared")
    print(f"python-evaluate-2x5-cog101 {numpy_ns:.1f} {python_ns:.1f} {numpy_ns / python_ns:.2f} numpy/evaluate")
    print(f"python-evaluate-2x5-cog101-1thread {numpy_ns:.1f} {one_thread_ns:.1f} {numpy_ns / one_thread_ns:.2f} "
          "numpy/evaluate")
    print(f"python-evaluate-vs-c-2x5-cog101 {python_ns:.1f} {c_ns:.1f} {python_ns / c_ns:.2f} evaluate/c-api-batch")


if __name__ == "__main__":
    main()
