"""The README's Python example, run where it says, prints what it says."""
import os
import re
import subprocess
import sys

from conftest import SOURCE, example


def readme_example(place=0):
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as file:
        section = file.read().split("## Use it from Python", 1)[-1].split("\n## ", 1)[0]
    return re.findall(r"```python\n(.*?)```", section, flags=re.S)[place]


def test_the_readme_example_prints_its_comments():
    code = readme_example()
    assert len(code.strip().splitlines()) <= 5
    done = subprocess.run([sys.executable, "-c", code], cwd=example("mamdani"), capture_output=True, text=True,
                          check=True)
    lines = done.stdout.splitlines()
    assert lines[0] == re.search(r"# one vector: (\S+)", code).group(1)
    assert lines[1] == "[19.18421053 68.2320442 ]"
    assert lines[2].startswith("[19.18421053 19.18421053 44.72006745")


def test_the_readme_controller_built_in_code_prints_its_comments(tmp_path):
    code = readme_example(1)
    done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True, text=True, check=True)
    said = [line.split("# ", 1)[1].split(": ", 1)[-1].split(", for")[0] for line in code.splitlines()
            if line.startswith("print(")]
    assert " ".join(done.stdout.split()) == " ".join(" ".join(said).split())
    assert (tmp_path / "heater" / "rules.txt").read_text(encoding="utf-8") == "1\ncold 100.0\nok 40.0\nhot 0.0\n"
