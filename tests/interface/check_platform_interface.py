#!/usr/bin/python3
"""Checks that deliverables reach the platform only through its documented interface.

Every platform name a deliverable leaves undefined (the names the platform library defines)
must be declared in the platform's interface headers, so that a build against the real
platform, which has only those, finds nothing missing. Exit 0 when all are, 1 otherwise
with one line per name that is not, 2 when a tool or file fails.
usage: check_platform_interface.py PLATFORM.so --headers H... --deliverables D...
"""
import re
import subprocess
import sys


def declared_names(headers):
    """Names of the functions the headers declare, comments left out."""
    names = set()
    for header in headers:
        with open(header, encoding="utf-8") as file:
            text = re.sub(r"/\*.*?\*/|//[^\n]*", " ", file.read(), flags=re.S)
        names.update(re.findall(r"\b([A-Za-z_]\w*)\s*\(", text))
    return names


def dynamic_names(library, which):
    """Names of the dynamic symbols, demangled and without their parameter lists."""
    listing = subprocess.run(["nm", "-DC", which, library], capture_output=True, text=True, check=True)
    names = set()
    for line in listing.stdout.splitlines():
        symbol = re.match(r"\s*(?:[0-9a-fA-F]+\s+)?\w\s+(.*)", line)  # [address] type name
        if symbol:
            names.add(symbol.group(1).split("(")[0].split("@")[0].strip())
    return names


def main(arguments):
    if "--headers" not in arguments or "--deliverables" not in arguments:
        print(__doc__.splitlines()[-1], file=sys.stderr)
        return 2
    platform = arguments[0]
    headers = arguments[arguments.index("--headers") + 1:arguments.index("--deliverables")]
    deliverables = arguments[arguments.index("--deliverables") + 1:]
    try:
        documented = declared_names(headers)
        provided = dynamic_names(platform, "--defined-only")
        faults = []
        for deliverable in deliverables:
            used = dynamic_names(deliverable, "--undefined-only") & provided
            faults += [f"{deliverable}: {name} is not in the platform interface" for name in sorted(used - documented)]
    except (OSError, subprocess.CalledProcessError) as failure:
        print(f"check_platform_interface: {failure}", file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    print(f"checked {len(deliverables)} deliverables against {len(documented)} declared names")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
