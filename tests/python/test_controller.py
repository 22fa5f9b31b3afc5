"""trapeze.Controller: the ChainSet and ChainVal blocks' controllers on arrays."""
import os
import threading
import time

import numpy as np
import pytest

import trapeze
from conftest import example, read_csv

MAMDANI = example("mamdani")
SUGENO = example("sugeno")


def mamdani(**settings):
    return trapeze.Controller.mamdani([f"{MAMDANI}/error.txt", f"{MAMDANI}/rate.txt"], f"{MAMDANI}/rules.txt",
                                      f"{MAMDANI}/valve.txt", **settings)


def sugeno():
    return trapeze.Controller.sugeno([f"{SUGENO}/error.txt", f"{SUGENO}/rate.txt"], f"{SUGENO}/rules.txt")


def block_run(folder):
    """The inputs and the chain block's outputs of an example, as the host wrote them."""
    with open(f"{folder}/controller.expected.csv", encoding="utf-8") as file:
        table = read_csv(file.read())
    inputs = np.array([[-10, -7, -4.5, -2, 0, 1.5, 3, 5, 8, 10], [-2, -1.5, 0.5, -0.25, 0, 1, 2, -1, 0.75, 2]]).T
    return inputs, table["chain"]


@pytest.mark.parametrize("make, folder", [(mamdani, MAMDANI), (sugeno, SUGENO)])
def test_evaluate_gives_the_blocks_outputs_to_the_bit(make, folder):
    inputs, outputs = block_run(folder)
    found = make().evaluate(inputs)
    assert found.shape == (10,) and found.dtype == np.float64
    assert found.tobytes() == outputs.tobytes()


@pytest.mark.parametrize("make, folder", [(mamdani, MAMDANI), (sugeno, SUGENO)])
def test_a_call_on_one_vector_is_the_row_of_evaluate(make, folder):
    inputs, outputs = block_run(folder)
    controller = make()
    for row, expected in zip(inputs, outputs):
        assert controller(*row) == expected
        assert controller(row) == expected
        assert controller(list(row)) == expected


def test_evaluate_takes_any_array_of_numbers_and_no_rows():
    controller = mamdani()
    inputs, outputs = block_run(MAMDANI)
    assert controller.evaluate(inputs.astype(np.float32).astype(np.float64)).shape == (10,)
    assert controller.evaluate(np.asfortranarray(inputs)).tobytes() == outputs.tobytes()
    assert controller.evaluate(inputs[::2]).tobytes() == outputs[::2].tobytes()
    assert controller.evaluate(inputs.tolist()).tobytes() == outputs.tobytes()
    assert controller.evaluate(np.empty((0, 2))).shape == (0,)


def test_the_names_of_inputs_terms_and_conclusions():
    controller = mamdani()
    assert controller.kind == "mamdani" and controller.rule_count == 6
    assert controller.inputs == ("error", "rate")
    assert controller.terms == (("negative", "zero", "positive"), ("falling", "rising"))
    assert controller.conclusions == ("close", "hold", "open")
    assert sugeno().kind == "sugeno" and sugeno().conclusions == ()
    assert "mamdani" in repr(controller) and "'error', 'rate'" in repr(controller)


def test_firing_strengths_of_one_vector_and_of_rows():
    controller = sugeno()
    # error -2.5 is negative and zero at 0.5; rate 0 is falling and rising at 0.5; products
    assert controller.firing([-2.5, 0]).tolist() == [0.25, 0.25, 0.25, 0.25, 0.5, 0.0]
    assert controller(-2.5, 0) == (20 * 0.25 + 35 * 0.25 + 65 * 0.25 + 50 * 0.5) / 1.5
    rows = controller.firing([[-2.5, 0], [-10, -2], [20, 0]])
    assert rows.shape == (3, 6)
    assert rows[1].tolist() == [1, 0, 0, 0, 0, 0]
    assert rows[2].tolist() == [0] * 6  # no rule active: strengths, not an error


def test_mamdani_firing_strengths_are_activations_weighted_by_the_weighting_norm():
    # error -10 is negative, rate 2 rising: "negative rising hold 0.5" fires min(1, 0.5)
    assert mamdani().firing([-10, 2]).tolist() == [0, 0.5, 0, 0, 0, 0]
    # every premise at 0.5, the minimum conjoins them, the product weighs them
    assert mamdani(weighting=2).firing([-2.5, 0]).tolist() == [0.5, 0.25, 0.4, 0.4, 0.5, 0]


def test_mamdani_settings_reach_the_controller():
    inputs, _ = block_run(MAMDANI)
    centroid, middle = mamdani().evaluate(inputs), mamdani(method=2).evaluate(inputs)
    assert not np.array_equal(centroid, middle)
    assert mamdani(method=5, points=101, aggregation=-1, weighting=1, conjunction=1).evaluate(inputs).tobytes() == \
        centroid.tobytes()


def test_no_rule_active_raises_with_the_blocks_message_and_the_row():
    controller = sugeno()
    with pytest.raises(trapeze.NoResultError, match=r"^\[ChainVal\] : The output cannot be computed - No rule is active\.$"):
        controller(20, 0)
    with pytest.raises(trapeze.NoResultError) as raised:
        controller.evaluate([[0, 0], [20, 0], [0, 0]])
    assert raised.value.row == 1


def test_no_result_nan_marks_the_rows_without_output():
    found = sugeno().evaluate([[20, 0], [0, 0], [20, 5], [-2.5, 0]], no_result="nan")
    assert np.isnan(found[[0, 2]]).all()
    assert found[1] == sugeno()(0, 0) and found[3] == sugeno()(-2.5, 0)
    with pytest.raises(ValueError, match="no_result"):
        sugeno().evaluate([[0, 0]], no_result="ignore")
    for word in ("error", "raise"):  # eval's word, and the older name for it
        with pytest.raises(trapeze.NoResultError):
            sugeno().evaluate([[20, 0], [0, 0]], no_result=word)


@pytest.mark.parametrize("make", [mamdani, sugeno])
def test_evaluate_on_any_threads_gives_one_evaluations_bits(make):
    controller = make()
    grid = np.random.default_rng(5).uniform(-12, 12, size=(20000, 2))
    grid[::97] = [np.nan, 0.0]
    grid[::89] = [np.inf, -np.inf]

    def one(row):
        try:
            return controller(*row)
        except trapeze.NoResultError:
            return np.nan
    expected = np.array([one(row) for row in grid])
    for threads in (1, 0, 3):
        found = controller.evaluate(grid, no_result="nan", threads=threads)
        assert np.isnan(found).tolist() == np.isnan(expected).tolist()
        assert found[~np.isnan(found)].tobytes() == expected[~np.isnan(expected)].tobytes()
    with pytest.raises(ValueError, match="threads"):
        controller.evaluate(grid, threads=-2)


def test_a_forked_child_evaluates_without_its_parents_threads():
    controller = mamdani()
    grid = np.random.default_rng(7).uniform(-10, 10, size=(50000, 2))
    expected = controller.evaluate(grid, no_result="nan")  # the pool's threads started in the parent
    child = os.fork()
    if child == 0:
        os._exit(0 if controller.evaluate(grid, no_result="nan").tobytes() == expected.tobytes() else 1)
    for _ in range(600):
        done, status = os.waitpid(child, os.WNOHANG)
        if done:
            break
        time.sleep(0.05)
    else:
        os.kill(child, 9)
        os.waitpid(child, 0)
        pytest.fail("the child waited for threads it does not have")
    assert os.waitstatus_to_exitcode(status) == 0


@pytest.mark.parametrize("open_controller, kind, message", [
    (lambda: trapeze.Controller.sugeno([f"{SUGENO}/missing.txt"], f"{SUGENO}/rules.txt"),
     trapeze.FileError, r"^\[ChainVal\] : The file cannot be opened$"),
    (lambda: trapeze.Controller.sugeno([f"{SUGENO}/error.txt"], f"{SUGENO}/rules.txt"),
     trapeze.FormatError, "^\\[ChainVal\\] : The number of premises"),
    (lambda: mamdani(aggregation=7), trapeze.FormatError, r"^\[ChainSet\] : Unknown conorm$"),
    (lambda: mamdani(conjunction=0), trapeze.FormatError, r"^\[ChainSet\] : Unknown norm$"),
    (lambda: trapeze.Controller.mamdani([f"{MAMDANI}/error.txt", f"{MAMDANI}/rate.txt"], f"{MAMDANI}/rules.txt",
                                        f"{MAMDANI}/error.txt"),
     trapeze.FormatError, r"^\[ChainSet\] : "),
])
def test_a_controller_that_cannot_open_raises_the_blocks_message(open_controller, kind, message):
    with pytest.raises(kind, match=message):
        open_controller()


@pytest.mark.parametrize("partitions, message", [
    ([], "at least one partition file"),
    ([f"{SUGENO}/error.txt", "with space.txt"], "holds no space"),
    ([f"{SUGENO}/error.txt", ""], "not empty"),
])
def test_partition_lists_the_block_cannot_hold_are_refused(partitions, message):
    with pytest.raises(ValueError, match=message):
        trapeze.Controller.sugeno(partitions, f"{SUGENO}/rules.txt")


def test_paths_may_be_path_objects(tmp_path):
    import pathlib
    controller = trapeze.Controller.sugeno([pathlib.Path(SUGENO, "error.txt"), pathlib.Path(SUGENO, "rate.txt")],
                                           pathlib.Path(SUGENO, "rules.txt"))
    assert controller.inputs == ("error", "rate")


@pytest.mark.parametrize("call", [
    lambda c: c(1.0),
    lambda c: c(1.0, 2.0, 3.0),
    lambda c: c([[1.0, 2.0]]),
    lambda c: c.evaluate([1.0, 2.0, 3.0]),
    lambda c: c.evaluate(np.zeros((3, 3))),
    lambda c: c.evaluate(np.zeros((2, 2, 3))),
    lambda c: c.evaluate(3.0),
    lambda c: c.firing([1.0, 2.0, 3.0]),
])
def test_inputs_of_the_wrong_shape_are_refused(call):
    with pytest.raises(ValueError):
        call(sugeno())


def test_values_that_are_no_numbers_are_refused():
    with pytest.raises((TypeError, ValueError)):
        sugeno().evaluate([["a", "b"]])


def test_one_controller_serves_many_threads_in_turn():
    controller = mamdani()
    inputs = np.random.default_rng(5).uniform(-1, 1, size=(20000, 2)) * [10, 2]
    expected = controller.evaluate(inputs)
    found = [None] * 4

    def evaluate(i):
        found[i] = controller.evaluate(inputs)

    threads = [threading.Thread(target=evaluate, args=(i,)) for i in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(result.tobytes() == expected.tobytes() for result in found)
