"""Imported .fis controllers against the peers that read the same files: GNU Octave's
fuzzy-logic-toolkit (evalfis with 101 points) and fuzzylite's own .fis importer (the fuzzylite
command). Every controller is run on a few hundred inputs through trapeze eval.

usage: peer_test.py TRAPEZE OWN-CONTROLLERS-FOLDER
"""
import csv
import itertools
import json
import math
import os
import subprocess
import sys
import tempfile
import unittest

TRAPEZE = None
OWN = None
OCTAVE_CORPUS = "/usr/share/octave/packages"
FUZZYLITE_CORPUS = "/usr/share/doc/fuzzylite/examples"

# Bounds seen, with the reason for each:
# Sugeno: the same weighted average, summed in another order (seen: 7.2e-15).
SUGENO_BOUND = 1e-12
# Mamdani against Octave: both sample 101 abscissae of the range; Octave integrates with
# trapz, Trapeze sums the samples, which gives the same centroid when the aggregated set is
# 0 at both ends of the range, as in every controller compared here (seen: 3.8e-15 of the
# output range).
MAMDANI_OCTAVE_BOUND = 1e-12  # as a share of the output range
# Mamdani against fuzzylite: fuzzylite samples 100 midpoints of the range, Trapeze 101
# abscissae from end to end (seen: 3.1e-3 of the output range, with shoulders).
MAMDANI_FUZZYLITE_BOUND = 5e-3  # as a share of the output range

# Every .fis file the two packages ship: imported, or refused for this reason.
CORPUS_REFUSALS = {
    "cubic_approximator.fis": "Sugeno output 'linear' is not mapped",
    "heart_disease_risk.fis": "AndMethod 'min' is not mapped for the Sugeno rule",
    "investment_portfolio.fis": "ImpMethod 'einstein_product' is not mapped",
    "linear_tip_calculator.fis": "AndMethod 'min' is not mapped for the Sugeno rule",
    "mamdani_tip_calculator.fis": "",  # gaussmf (Octave's), probor or sum (fuzzylite's copies)
    "sugeno_tip_calculator.fis": "a hedge (the index 1.3) is not mapped",
    "ObstacleAvoidance.fis": "",  # hybrid, ImpMethod prod or rampmf, by folder
    "tipper.fis": "Type 'hybrid' is not mapped",
    "AllTerms.fis": "",  # sigmf, or an MF17 beyond NumMFs=16 in the original
    "Laundry.fis": "NOT (a negative index) is not mapped",
    "SimpleDimmerChained.fis": "membership function 'cosinemf' is not mapped",
    "SimpleDimmerInverse.fis": "membership function 'cosinemf' is not mapped",
    "approximation.fis": "a hedge (the index 0.99) is not mapped",
    "tsukamoto.fis": "",  # tsukamoto, or gbellmf in the original
}
ANY_OF = {
    "mamdani_tip_calculator.fis": ["membership function 'gaussmf'", "AggMethod 'probor'", "AggMethod 'sum'"],
    "ObstacleAvoidance.fis": ["Type 'hybrid'", "ImpMethod 'prod'", "membership function 'rampmf'"],
    "AllTerms.fis": ["membership function 'sigmf'", "MF17 is beyond NumMFs=16"],
    "tsukamoto.fis": ["Type 'tsukamoto'", "membership function 'gbellmf'"],
}


def corpus():
    files = []
    for root in (OCTAVE_CORPUS, FUZZYLITE_CORPUS):
        for folder, _, names in os.walk(root):
            files += [os.path.join(folder, name) for name in sorted(names) if name.endswith(".fis")]
    return files


def run(arguments, stdin=None):
    return subprocess.run(arguments, input=stdin, capture_output=True, text=True)


def import_fis(path, folder):
    result = run([TRAPEZE, "import", path, "-o", folder])
    return result, os.path.join(folder, os.path.splitext(os.path.basename(path))[0] + ".json")


def read_model(model):
    with open(model) as file:
        text = json.load(file)
    sources = [block for block in text["blocks"] if "source" in block]
    blocks = [block for block in text["blocks"] if "sfunction" in block]
    return sources, blocks


def read_ranges(path):
    """The Range of every input and output, in file order, as the .fis file gives them."""
    ranges = {"Input": [], "Output": []}
    section = None
    with open(path) as file:
        for line in file:
            line = line.strip()
            if line.startswith("["):
                section = "Input" if line.startswith("[Input") else "Output" if line.startswith("[Output") else None
            elif section and line.replace(" ", "").startswith("Range="):
                low, high = line.split("[")[1].split("]")[0].split()
                ranges[section].append((float(low), float(high)))
    return ranges["Input"], ranges["Output"]


def inputs_for(ranges):
    """A few hundred inputs inside the ranges (at their ends some controllers have no rule active)."""
    per_axis = 301 if len(ranges) == 1 else 18
    axes = [[low + (high - low) * (k + 0.5) / per_axis for k in range(per_axis)] for low, high in ranges]
    return [list(row) for row in itertools.product(*axes)]


def trapeze_outputs(model, inputs):
    sources, blocks = read_model(model)
    table = ",".join(source["name"] for source in sources) + "\n"
    table += "".join(",".join(repr(x) for x in row) + "\n" for row in inputs)
    columns = []
    for block in blocks:
        result = run([TRAPEZE, "eval", model, block["name"]], stdin=table)
        if result.returncode != 0:
            raise AssertionError(f"trapeze eval {block['name']}: {result.stderr}")
        rows = list(csv.reader(result.stdout.splitlines()))[1:]
        columns.append([float(row[-1]) for row in rows])
    return [list(row) for row in zip(*columns)]


def octave_outputs(path, inputs, folder):
    data = os.path.join(folder, "octave-inputs.txt")
    with open(data, "w") as file:
        file.writelines(" ".join(repr(x) for x in row) + "\n" for row in inputs)
    script = (f"pkg load fuzzy-logic-toolkit; fis = readfis('{path}'); x = load('{data}');"
              "y = evalfis(x, fis, 101); printf([repmat('%.17g ', 1, columns(y)) '\\n'], y');")
    result = run(["octave-cli", "--no-gui", "--norc", "--quiet", "--eval", script])
    rows = [line.split() for line in result.stdout.splitlines() if line.strip()]
    if len(rows) != len(inputs):
        raise AssertionError(f"octave on {path}: {result.stderr}")
    return [[float(x) for x in row] for row in rows]


def fuzzylite_outputs(path, inputs, folder):
    data, out = os.path.join(folder, "fl-inputs.fld"), os.path.join(folder, "fl-outputs.fld")
    with open(data, "w") as file:
        file.writelines(" ".join(repr(x) for x in row) + "\n" for row in inputs)
    result = run(["fuzzylite", "-i", path, "-if", "fis", "-o", out, "-of", "fld", "-d", data,
                  "-dheader", "false", "-dinputs", "false", "-decimals", "17"])
    if result.returncode != 0:
        raise AssertionError(f"fuzzylite on {path}: {result.stderr}")
    with open(out) as file:
        return [[float(x) for x in line.split()] for line in file if line.strip()]


def largest_difference(first, second, scales):
    worst = 0.0
    for row_a, row_b in zip(first, second):
        for a, b, scale in zip(row_a, row_b, scales):
            worst = max(worst, abs(a - b) / scale)
    return worst


def is_sugeno(path):
    with open(path) as file:
        return "'sugeno'" in file.read().replace(" ", "").lower()


class Peers:
    """Runs one controller through Trapeze and the peers; keeps the differences seen."""

    def __init__(self, path, folder):
        self.path = path
        self.folder = folder
        result, self.model = import_fis(path, folder)
        if result.returncode != 0:
            raise AssertionError(f"import {path}: {result.stderr}")
        input_ranges, output_ranges = read_ranges(path)
        self.inputs = inputs_for(input_ranges)
        self.scales = [1.0 if is_sugeno(path) else high - low for low, high in output_ranges]
        self.trapeze = trapeze_outputs(self.model, self.inputs)

    def against_octave(self):
        return largest_difference(self.trapeze, octave_outputs(self.path, self.inputs, self.folder), self.scales)

    def against_fuzzylite(self):
        return largest_difference(self.trapeze, fuzzylite_outputs(self.path, self.inputs, self.folder), self.scales)


class CorpusTest(unittest.TestCase):
    def test_every_shipped_file_is_imported_and_agrees_or_refused_for_its_reason(self):
        files = corpus()
        self.assertGreater(len(files), 20)
        for path in files:
            name = os.path.basename(path)
            with self.subTest(path=path), tempfile.TemporaryDirectory() as folder:
                result, model = import_fis(path, folder)
                if name in ("SimpleDimmer.fis",):
                    self.assertEqual(result.returncode, 0, result.stderr)
                    peers = Peers(path, folder)
                    bound = SUGENO_BOUND if is_sugeno(path) else MAMDANI_FUZZYLITE_BOUND
                    if "/original/" not in path:  # keys of fuzzylite's own that Octave's reader refuses
                        self.assertLess(peers.against_octave(), SUGENO_BOUND if is_sugeno(path) else MAMDANI_OCTAVE_BOUND)
                    self.assertLess(peers.against_fuzzylite(), bound)
                    continue
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertFalse(os.listdir(folder), "nothing is written for a refused file")
                reasons = ANY_OF.get(name, [CORPUS_REFUSALS[name]])
                self.assertTrue(any(reason in result.stderr for reason in reasons), result.stderr)
                self.assertIn(f"{path}: line ", result.stderr)


class OwnControllersTest(unittest.TestCase):
    def peers(self, name, folder):
        return Peers(os.path.join(OWN, name), folder)

    def test_mamdani_with_min_weights_an_or_rule_and_two_outputs_agrees_with_both(self):
        with tempfile.TemporaryDirectory() as folder:
            peers = self.peers("heater.fis", folder)
            self.assertLess(peers.against_octave(), MAMDANI_OCTAVE_BOUND)
            self.assertLess(peers.against_fuzzylite(), MAMDANI_FUZZYLITE_BOUND)

    def test_mamdani_with_the_product_conjunction_and_a_grid_that_overshoots_agrees_with_both(self):
        with tempfile.TemporaryDirectory() as folder:
            peers = self.peers("mixer.fis", folder)
            self.assertLess(peers.against_octave(), MAMDANI_OCTAVE_BOUND)
            self.assertLess(peers.against_fuzzylite(), MAMDANI_FUZZYLITE_BOUND)

    def test_shoulders_and_bounded_difference_agree_with_fuzzylite(self):
        # Octave's toolkit refuses trapmf shoulders written with a = b
        with tempfile.TemporaryDirectory() as folder:
            self.assertLess(self.peers("shoulders.fis", folder).against_fuzzylite(), MAMDANI_FUZZYLITE_BOUND)

    def test_sugeno_aggregated_by_sum_agrees_with_both(self):
        with tempfile.TemporaryDirectory() as folder:
            peers = self.peers("tipper.fis", folder)
            self.assertLess(peers.against_octave(), SUGENO_BOUND)
            self.assertLess(peers.against_fuzzylite(), SUGENO_BOUND)

    def test_sugeno_aggregated_by_max_agrees_with_fuzzylite(self):
        # Octave's toolkit merges rules of equal constants through the aggregation method
        with tempfile.TemporaryDirectory() as folder:
            self.assertLess(self.peers("dimmer.fis", folder).against_fuzzylite(), SUGENO_BOUND)


if __name__ == "__main__":
    TRAPEZE, OWN = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
