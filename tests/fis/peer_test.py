"""Imported .fis, FLL and FCL controllers against the peers that read the same files: GNU
Octave's fuzzy-logic-toolkit (evalfis with 101 points, .fis only) and fuzzylite's own importers
(the fuzzylite command). Every controller is run on a few hundred inputs through trapeze eval.

With --approximate, the evaluator of the original controllers (original_eval, the one the
import measures against) is held to the peers, and the difference each import states is
checked to be no smaller than the one the peers see.

usage: peer_test.py TRAPEZE OWN-CONTROLLERS-FOLDER ORIGINAL-EVAL
"""
import csv
import itertools
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import unittest

TRAPEZE = None
OWN = None
ORIGINAL_EVAL = None
OCTAVE_CORPUS = "/usr/share/octave/packages"
FUZZYLITE_CORPUS = "/usr/share/doc/fuzzylite/examples"
OCTAVE_TIPPER = os.path.join(OCTAVE_CORPUS, "fuzzy-logic-toolkit-0.4.6", "mamdani_tip_calculator.fis")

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

# Mamdani against fuzzylite on an FLL file: fuzzylite samples N midpoints of the range, Trapeze
# N + 1 points of the same step from end to end, as the import warns (seen: 3.1e-3 of the range
# with N = 100, shoulders and point lists included).
MAMDANI_FLL_BOUND = 5e-3  # as a share of the output range
# Smallest and largest of the maxima: Trapeze finds them exactly, fuzzylite on its grid of N
# samples, so they differ by less than one sample (seen: 1e-3 of the range with N = 1000).
MAXIMA_FLL_BOUND = 1.5e-3  # as a share of the output range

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


# Every FLL file fuzzylite ships: the dimmers imported, the others refused for this reason.
FLL_IMPORTED = ("SimpleDimmer.fll",)
FLL_REFUSALS = {
    "ObstacleAvoidance.fll": ["a RuleBlock whose operators differ", "membership function 'Ramp'",
                              "implication 'AlgebraicProduct' is not mapped"],
    "tipper.fll": ["lock-range: true on input 'service'"],
    "investment_portfolio.fll": ["NOT is not mapped (input 'Age')"],
    "mamdani_tip_calculator.fll": ["aggregation 'AlgebraicSum' is not mapped"],
    "SimpleDimmerChained.fll": ["output 'InversePower' is defuzzified or aggregated otherwise"],
    "SimpleDimmerInverse.fll": ["output 'InversePower' is defuzzified or aggregated otherwise"],
    "AllTerms.fll": ["membership function 'Sigmoid' is not mapped"],
    "Laundry.fll": ["NOT is not mapped (input 'Dirt')"],
    "approximation.fll": ["the hedge 'any' is not mapped"],
    "linear_tip_calculator.fll": ["conjunction 'Minimum' is not mapped for the Sugeno rule"],
    "heart_disease_risk.fll": ["conjunction 'Minimum' is not mapped for the Sugeno rule"],
    "cubic_approximator.fll": ["Sugeno output 'Linear' is not mapped"],
    "sugeno_tip_calculator.fll": ["the hedge 'extremely' is not mapped"],
    "tsukamoto.fll": ["membership function 'Bell' is not mapped"],
}


# Every FCL file fuzzylite ships: the dimmers imported, the others refused for this reason.
FCL_IMPORTED = ("SimpleDimmer.fcl",)
FCL_REFUSALS = {
    "tipper.fcl": ["METHOD 'COGS' where an earlier block has 'COG'"],
    "ObstacleAvoidance.fcl": ["METHOD 'COGS' where an earlier block has 'COG'", "ACT 'PROD' is not mapped",
                              "membership function 'Ramp'"],
    "Laundry.fcl": ["NOT is not mapped (input 'Dirt')"],
    "mamdani_tip_calculator.fcl": ["ACCU 'ASUM' is not mapped"],
    "investment_portfolio.fcl": ["NOT is not mapped (input 'Age')"],
    "SimpleDimmerInverse.fcl": ["a premise on output 'Power'"],
    "SimpleDimmerChained.fcl": ["a premise on output 'Power'"],
    "AllTerms.fcl": ["membership function 'Sigmoid' is not mapped"],
    "heart_disease_risk.fcl": ["AND 'MIN' is not mapped for the Sugeno rule"],
    "linear_tip_calculator.fcl": ["AND 'MIN' is not mapped for the Sugeno rule"],
    "sugeno_tip_calculator.fcl": ["the hedge 'extremely' is not mapped"],
    "cubic_approximator.fcl": ["Sugeno output 'Linear' is not mapped"],
    "approximation.fcl": ["the hedge 'any' is not mapped"],
    "tsukamoto.fcl": ["membership function 'Bell' is not mapped"],
}


# What a file refused for a smooth shape is refused for once --approximate maps that shape.
APPROXIMATE_REFUSALS = {
    "AllTerms.fis": ["membership function 'rampmf' is not mapped"],
    "AllTerms.fll": ["membership function 'Ramp' is not mapped"],
    "AllTerms.fcl": ["membership function 'Ramp' is not mapped"],
    "tsukamoto.fis": ["Sugeno output 'rampmf' is not mapped"],
    "tsukamoto.fll": ["Sugeno output 'Ramp' is not mapped"],
    "tsukamoto.fcl": ["Sugeno output 'Ramp' is not mapped"],
}


def corpus(extension=".fis"):
    files = []
    for root in (OCTAVE_CORPUS, FUZZYLITE_CORPUS):
        for folder, _, names in os.walk(root):
            files += [os.path.join(folder, name) for name in sorted(names) if name.endswith(extension)]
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
    """The Range of every input and output, in file order, as the file gives them."""
    if path.endswith(".fll"):
        return read_fll_ranges(path)
    if path.endswith(".fcl"):
        return read_fcl_ranges(path)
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


def read_fll_ranges(path):
    ranges = {"InputVariable": [], "OutputVariable": []}
    section = None
    with open(path) as file:
        for line in file:
            words = line.split("#")[0].split()
            if words and words[0].rstrip(":") in ranges:
                section = words[0].rstrip(":")
            elif words[:1] == ["RuleBlock:"]:
                section = None
            elif section and words[:1] == ["range:"]:
                ranges[section].append((float(words[1]), float(words[2])))
    return ranges["InputVariable"], ranges["OutputVariable"]


def read_fcl_ranges(path):
    ranges = {"FUZZIFY": [], "DEFUZZIFY": []}
    section = None
    with open(path) as file:
        for line in file:
            words = line.split("//")[0].split()
            if words and words[0].upper() in ranges:
                section = words[0].upper()
            elif section and words[:1] == ["RANGE"]:
                low, high = line.split("(")[1].split(")")[0].split("..")
                ranges[section].append((float(low), float(high)))
    return ranges["FUZZIFY"], ranges["DEFUZZIFY"]


def inputs_for(ranges):
    """A few hundred inputs inside the ranges (at their ends some controllers have no rule active)."""
    per_axis = 301 if len(ranges) == 1 else 18
    axes = [[low + (high - low) * (k + 0.5) / per_axis for k in range(per_axis)] for low, high in ranges]
    return [list(row) for row in itertools.product(*axes)]


def trapeze_outputs(model, inputs, no_result="error"):
    """Each row's outputs; with no_result="nan", NaN where no rule fires."""
    sources, blocks = read_model(model)
    table = ",".join(source["name"] for source in sources) + "\n"
    table += "".join(",".join(repr(x) for x in row) + "\n" for row in inputs)
    columns = []
    for block in blocks:
        result = run([TRAPEZE, "eval", model, block["name"], "--no-result", no_result], stdin=table)
        if result.returncode != 0:
            raise AssertionError(f"trapeze eval {block['name']}: {result.stderr}")
        rows = list(csv.reader(result.stdout.splitlines()))[1:]
        columns.append([float(row[-1]) if row[-1] else math.nan for row in rows])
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
    result = run(["fuzzylite", "-i", path, "-if", os.path.splitext(path)[1][1:], "-o", out, "-of", "fld", "-d", data,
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
        text = file.read()
    return "'sugeno'" in text.replace(" ", "").lower() or "WeightedAverage" in text or "COGS" in text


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


def check_refused_even_approximated(test, path, folder, reasons):
    result = run([TRAPEZE, "import", path, "-o", folder, "--approximate"])
    test.assertEqual(result.returncode, 2, result.stderr)
    test.assertFalse(os.listdir(folder), "nothing is written for a refused file")
    reasons = reasons + APPROXIMATE_REFUSALS.get(os.path.basename(path), [])
    test.assertTrue(any(reason in result.stderr for reason in reasons), result.stderr)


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
                if path != OCTAVE_TIPPER:  # approximated: ApproximationTest checks it
                    check_refused_even_approximated(self, path, folder, reasons)


class FormatCorpusTest(unittest.TestCase):
    def check_corpus(self, extension, imported, refusals):
        files = corpus(extension)
        self.assertGreater(len(files), 15)
        for path in files:
            name = os.path.basename(path)
            with self.subTest(path=path), tempfile.TemporaryDirectory() as folder:
                result, model = import_fis(path, folder)
                if name in imported:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    bound = SUGENO_BOUND if is_sugeno(path) else MAMDANI_FLL_BOUND
                    self.assertLess(Peers(path, folder).against_fuzzylite(), bound)
                    continue
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertFalse(os.listdir(folder), "nothing is written for a refused file")
                self.assertTrue(any(reason in result.stderr for reason in refusals[name]), result.stderr)
                self.assertIn(f"{path}: line ", result.stderr)
                check_refused_even_approximated(self, path, folder, refusals[name])

    def test_every_shipped_fll_file_is_imported_and_agrees_or_refused_for_its_reason(self):
        self.check_corpus(".fll", FLL_IMPORTED, FLL_REFUSALS)

    def test_every_shipped_fcl_file_is_imported_and_agrees_or_refused_for_its_reason(self):
        self.check_corpus(".fcl", FCL_IMPORTED, FCL_REFUSALS)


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


class OwnFllControllersTest(unittest.TestCase):
    def against_fuzzylite(self, name):
        with tempfile.TemporaryDirectory() as folder:
            return Peers(os.path.join(OWN, name), folder).against_fuzzylite()

    def test_mamdani_shapes_point_lists_weights_an_or_rule_and_two_outputs_agree(self):
        self.assertLess(self.against_fuzzylite("heater.fll"), MAMDANI_FLL_BOUND)

    def test_mamdani_with_the_bounded_difference_and_a_finer_centroid_agrees(self):
        self.assertLess(self.against_fuzzylite("mixer.fll"), MAMDANI_FLL_BOUND)

    def test_smallest_of_maxima_agrees_within_one_sample(self):
        self.assertLess(self.against_fuzzylite("valve.fll"), MAXIMA_FLL_BOUND)

    def test_sugeno_constants_agree(self):
        self.assertLess(self.against_fuzzylite("tipper.fll"), SUGENO_BOUND)


class OwnFclControllersTest(unittest.TestCase):
    # fuzzylite reads COG as Centroid 100, LM and RM on the same grid of 100 samples
    def against_fuzzylite(self, name):
        with tempfile.TemporaryDirectory() as folder:
            return Peers(os.path.join(OWN, name), folder).against_fuzzylite()

    def test_mamdani_point_lists_shapes_weights_an_or_rule_and_two_outputs_agree(self):
        self.assertLess(self.against_fuzzylite("heater.fcl"), MAMDANI_FLL_BOUND)

    def test_the_right_most_maximum_agrees_within_one_of_fuzzylites_samples(self):
        self.assertLess(self.against_fuzzylite("valve.fcl"), 1.5e-2)

    def test_singletons_each_concluding_one_rule_agree(self):
        self.assertLess(self.against_fuzzylite("tipper.fcl"), SUGENO_BOUND)


EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
EXAMPLE_MODELS = ["mamdani/controller.json", "python/tank-gain.json", "sugeno/controller.json",
                  "tank-sugeno/tank-sugeno.json", "tank/tank-limits.json", "tank/tank.json"]
# What an exported format cannot say, by model.
EXPORT_REFUSALS = {"mamdani/controller.json": "weighting norm 1 with weights other than 1 has no"}


def controller_blocks(model):
    with open(model) as file:
        return [block["name"] for block in json.load(file)["blocks"] if block.get("sfunction") in ("ChainSet", "ChainVal")]


def eval_block(model, block, inputs):
    table = "".join(",".join(repr(x) for x in row) + "\n" for row in inputs)
    result = run([TRAPEZE, "eval", model, block, "--no-header"], stdin=table)
    if result.returncode != 0:
        raise AssertionError(f"trapeze eval {model} {block}: {result.stderr}")
    return [[float(row[-1])] for row in list(csv.reader(result.stdout.splitlines()))[1:]]


class ExportTest(unittest.TestCase):
    def check_examples(self, extension, mamdani_bound):
        for name in EXAMPLE_MODELS:
            model = os.path.join(EXAMPLES, name)
            for block in controller_blocks(model):
                with self.subTest(model=name, block=block), tempfile.TemporaryDirectory() as folder:
                    path = os.path.join(folder, block + extension)
                    result = run([TRAPEZE, "export", model, block, "-o", path])
                    if name in EXPORT_REFUSALS:
                        self.assertEqual(result.returncode, 2)
                        self.assertIn(EXPORT_REFUSALS[name], result.stderr)
                        self.assertFalse(os.path.exists(path))
                        continue
                    self.assertEqual(result.returncode, 0, result.stderr)
                    input_ranges, output_ranges = read_ranges(path)
                    inputs = inputs_for(input_ranges)
                    scale = 1.0 if is_sugeno(path) else output_ranges[0][1] - output_ranges[0][0]
                    ours = eval_block(model, block, inputs)
                    theirs = fuzzylite_outputs(path, inputs, folder)
                    bound = SUGENO_BOUND if is_sugeno(path) else mamdani_bound
                    self.assertLess(largest_difference(ours, theirs, [scale]), bound)

    def test_every_example_controller_exported_as_fll_is_read_by_fuzzylite_and_agrees(self):
        self.check_examples(".fll", MAMDANI_FLL_BOUND)

    def test_every_example_controller_exported_as_fcl_is_read_by_fuzzylite_and_agrees(self):
        self.check_examples(".fcl", MAMDANI_FLL_BOUND)

    def test_an_import_exported_and_imported_again_gives_the_same_files(self):
        for name in ("heater.fll", "mixer.fll", "tipper.fll", "valve.fll", "heater.fcl", "tipper.fcl", "valve.fcl",
                     "heater.fis", "tipper.fis"):
            with self.subTest(name=name), tempfile.TemporaryDirectory() as folder:
                first, second = os.path.join(folder, "first"), os.path.join(folder, "second")
                result, model = import_fis(os.path.join(OWN, name), first)
                self.assertEqual(result.returncode, 0, result.stderr)
                for block in controller_blocks(model):
                    exported = os.path.join(folder, block + os.path.splitext(name)[1])
                    result = run([TRAPEZE, "export", model, block, "-o", exported])
                    self.assertEqual(result.returncode, 0, result.stderr)
                    result = run([TRAPEZE, "import", exported, "-o", second] + (["--points", "101"] if name.endswith("fll") else []))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    for file in os.listdir(second):
                        if not file.endswith(".json"):
                            with open(os.path.join(first, file)) as a, open(os.path.join(second, file)) as b:
                                self.assertEqual(a.read(), b.read(), file)


# The peers against which each approximated file is checked, with the bound of their own
# sampling against the format's definition (as a share of the output range; Sugeno absolute):
# Octave computes what .fis defines; fuzzylite samples a .fis centroid and an FCL COG on 100
# midpoints, and computes FLL exactly as FLL defines it.
APPROXIMATED = [
    ("smooth.fis", [("octave", 1e-12), ("fuzzylite", MAMDANI_FUZZYLITE_BOUND)]),
    ("smooth.fll", [("fuzzylite", 1e-12)]),
    ("smooth.fcl", [("fuzzylite", MAMDANI_FLL_BOUND)]),
    (OCTAVE_TIPPER, [("octave", 1e-12), ("fuzzylite", MAMDANI_FUZZYLITE_BOUND)]),
]


def original_outputs(path, inputs):
    table = "".join(" ".join(repr(x) for x in row) + "\n" for row in inputs)
    result = run([ORIGINAL_EVAL, path], stdin=table)
    if result.returncode != 0:
        raise AssertionError(f"original_eval {path}: {result.stderr}")
    return [[float(x) for x in line.split()] for line in result.stdout.splitlines()]


def peer_outputs(peer, path, inputs, folder):
    return (octave_outputs if peer == "octave" else fuzzylite_outputs)(path, inputs, folder)


def stated_differences(stderr):
    return [float(value) for value in re.findall(r": approximation .*?: largest (\S+) \(", stderr)]


class ApproximationTest(unittest.TestCase):
    def path(self, name):
        return name if os.path.isabs(name) else os.path.join(OWN, name)

    def test_the_original_is_evaluated_as_the_peers_evaluate_it(self):
        cases = [(name, peers) for name, peers in APPROXIMATED]
        cases += [("heater.fis", [("octave", 1e-12)]), ("heater.fll", [("fuzzylite", 1e-12)]),
                  ("heater.fcl", [("fuzzylite", MAMDANI_FLL_BOUND)]), ("tipper.fcl", [("fuzzylite", 1e-12)])]
        for name, peers in cases:
            path = self.path(name)
            input_ranges, output_ranges = read_ranges(path)
            inputs = inputs_for(input_ranges)
            scales = [1.0 if is_sugeno(path) else high - low for low, high in output_ranges]
            ours = original_outputs(path, inputs)
            for peer, bound in peers:
                with self.subTest(name=name, peer=peer), tempfile.TemporaryDirectory() as folder:
                    self.assertLess(largest_difference(ours, peer_outputs(peer, path, inputs, folder), scales), bound)

    def test_without_the_option_a_smooth_shape_is_refused_naming_it(self):
        for name, _ in APPROXIMATED:
            with self.subTest(name=name), tempfile.TemporaryDirectory() as folder:
                result, _ = import_fis(self.path(name), folder)
                self.assertEqual(result.returncode, 2)
                self.assertIn("approximates it with --approximate; nothing written", result.stderr)
                self.assertFalse(os.listdir(folder))

    def test_the_stated_difference_is_never_smaller_than_what_the_peers_see(self):
        for name, peers in APPROXIMATED:
            path = self.path(name)
            with tempfile.TemporaryDirectory() as folder:
                result = run([TRAPEZE, "import", path, "-o", folder, "--approximate"])
                self.assertEqual(result.returncode, 0, result.stderr)
                stated = stated_differences(result.stderr)
                model = os.path.join(folder, os.path.splitext(os.path.basename(path))[0] + ".json")
                input_ranges, output_ranges = read_ranges(path)
                self.assertEqual(len(stated), len(output_ranges), result.stderr)
                inputs = inputs_for(input_ranges)
                ours = trapeze_outputs(model, inputs, no_result="nan")
                for peer, bound in peers:
                    theirs = peer_outputs(peer, path, inputs, folder)
                    for o, (low, high) in enumerate(output_ranges):
                        scale = 1.0 if is_sugeno(path) else high - low
                        # where either gives no output, the import does not measure either
                        seen = max(abs(a[o] - b[o]) for a, b in zip(ours, theirs) if math.isfinite(a[o] - b[o]))
                        with self.subTest(name=name, peer=peer, output=o):
                            self.assertLessEqual(seen, stated[o] * (1 + 1e-9) + bound * scale)

    def test_a_cogs_singleton_of_several_rules_is_refused_or_measured(self):
        with tempfile.TemporaryDirectory() as folder:
            path = self.path("shared.fcl")
            refused, _ = import_fis(path, folder)
            self.assertEqual(refused.returncode, 2)
            self.assertIn("line 33: the singleton 'middle' of output 'y' concludes the rules of lines 32 and 33", refused.stderr)
            result = run([TRAPEZE, "import", path, "-o", folder, "--approximate"])
            self.assertEqual(result.returncode, 0, result.stderr)
            stated = stated_differences(result.stderr)
            model = os.path.join(folder, "shared.json")
            inputs = inputs_for([(0, 10)])
            ours, original = trapeze_outputs(model, inputs), original_outputs(path, inputs)
            seen = max(abs(a[0] - b[0]) for a, b in zip(ours, original))
            self.assertGreater(seen, 0.05)  # the two accumulations differ where all three rules fire
            self.assertLessEqual(seen, stated[0] * (1 + 1e-9))


if __name__ == "__main__":
    TRAPEZE, OWN, ORIGINAL_EVAL = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
