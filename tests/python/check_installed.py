#!/usr/bin/python3
"""The module as cmake --install left it under a prefix: imported from the interpreter's own
package folder there, its controllers and runs working with the installed deliverables.

usage: check_installed.py TREE PACKAGES SOURCE   (PACKAGES relative to TREE)
"""
import os
import subprocess
import sys

CHECK = """
import os, sys, trapeze
tree, source = sys.argv[1], sys.argv[2]
assert trapeze.__file__.startswith(tree), trapeze.__file__
sugeno = os.path.join(source, "examples", "sugeno")
c = trapeze.Controller.sugeno([sugeno + "/error.txt", sugeno + "/rate.txt"], sugeno + "/rules.txt")
assert c(-2.5, 0) == (20 * 0.25 + 35 * 0.25 + 65 * 0.25 + 50 * 0.5) / 1.5
columns = trapeze.run(os.path.join(source, "examples", "tank", "tank.json"))
assert len(columns["level"]) == 310
print("installed module: all checks passed")
"""


def main():
    tree, packages, source = sys.argv[1:4]
    environment = dict(os.environ, PYTHONPATH=os.path.join(tree, packages))
    done = subprocess.run([sys.executable, "-c", CHECK, tree, source], env=environment, cwd=tree)
    sys.exit(done.returncode)


main()
