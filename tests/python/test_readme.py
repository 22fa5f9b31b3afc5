"""The README's Python example, run where it says, prints what it says."""
import os
import re
import subprocess
import sys

from conftest import SOURCE, example


def readme_example():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as file:
        section = file.read().split("## Use it from Python", 1)[-1]
    return re.search(r"```python\n(.*?)```", section, flags=re.S).group(1)


def test_the_readme_example_prints_its_comments():
    code = readme_example()
    assert len(code.strip().splitlines()) <= 5
    done = subprocess.run([sys.executable, "-c", code], cwd=example("mamdani"), capture_output=True, text=True,
                          check=True)
    lines = done.stdout.splitlines()
    assert lines[0] == re.search(r"# one vector: (\S+)", code).group(1)
    assert lines[1] == "[19.18421053 68.2320442 ]"
    assert lines[2].startswith("[19.18421053 19.18421053 44.72006745")
