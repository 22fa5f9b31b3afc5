# %% [markdown]
# # Tuning the tank controller's gain from Python
#
# The tank of `examples/tank` holds its level on a set point that steps from 1 m to 3 m at
# t = 10 s. Here a gain `k` scales the fuzzy controller's valve move (`tank-gain.json`), and
# a sweep runs the closed loop once per gain of a grid, on every core of this machine, to
# find the gain that settles the step fastest.
#
# Run it as a script (`PYTHONPATH=build/python /usr/bin/python3 examples/python/tune_gain.py`)
# or cell by cell in a notebook; give a number of gains as the script's argument.

# %%
import os
import sys

import numpy as np

import trapeze

MODEL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tank-gain.json")
STEP_AT, STEP_TO, STEP_FROM, NEXT_STEP = 10.0, 3.0, 1.0, 110.0


def settling_time(columns, band=0.02):
    """Seconds from the step until the level stays within `band` of the step's size around
    the set point (until the next step); infinite when it never does."""
    time, level = columns["time"], columns["level"]
    window = (time >= STEP_AT) & (time < NEXT_STEP)
    outside = np.abs(level[window] - STEP_TO) > band * abs(STEP_TO - STEP_FROM)
    if outside[-1]:
        return np.inf
    last_outside = time[window][outside].max() if outside.any() else STEP_AT - 1
    return last_outside + 1 - STEP_AT


# %% [markdown]
# One run, with the controller as it stands (k = 1):

# %%
def main(count=48):
    columns = trapeze.run(MODEL)
    print(f"k = 1: settles in {settling_time(columns):.0f} s")

    # %% [markdown]
    # The sweep: one variant per gain, each the overrides of one run.

    # %%
    gains = np.linspace(0.25, 12.0, count)
    results = trapeze.sweep(MODEL, [{"k": {"gain": gain}} for gain in gains])
    settling = np.array([settling_time(columns) for columns in results])
    best = int(np.argmin(settling))
    for gain, seconds in zip(gains, settling):
        print(f"k = {gain:5.3f}: {seconds:5.0f} s")
    print(f"fastest: k = {gains[best]:.3f}, {settling[best]:.0f} s")

    # %% [markdown]
    # The settling times over the grid, drawn when matplotlib is there:

    # %%
    try:
        import matplotlib.pyplot as plt
    except ImportError:
        print("(matplotlib is not installed: no plot)")
        return
    figure, axes = plt.subplots()
    axes.plot(gains, settling, marker="o")
    axes.set_xlabel("gain k")
    axes.set_ylabel("settling time of the 1 m to 3 m step (s)")
    axes.set_title("Tank: settling time over the controller's gain")
    plt.show()


if __name__ == "__main__":  # the sweep's worker processes import this file again
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 48)
