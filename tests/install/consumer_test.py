#!/usr/bin/python3
"""Builds the README's example "Use it from C or C++" against an installed tree, as a user
of the library would, runs it on the Mamdani example's inputs and checks every output
against the ChainSet block's, run by the installed host, to the bit.

usage: consumer_test.py WAY TREE LIBDIR WORK SOURCE
WAY: c-cmake (C, the CMake package, Trapeze::core), c-cmake-static (C, the CMake package,
Trapeze::core_static), cxx-cmake (C++, the CMake package, Trapeze::core_static), c-pkgconfig
(C, pkg-config only) or c-pkgconfig-static (C, pkg-config --static, the static library).
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys

PROJECTS = {
    "c-cmake": ("C", "consumer.c", "Trapeze::core"),
    "c-cmake-static": ("C", "consumer.c", "Trapeze::core_static"),
    "cxx-cmake": ("CXX", "consumer.cpp", "Trapeze::core_static"),
}


def readme_example(source):
    """The first C block of the README's section "Use it from C or C++"."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as file:
        text = file.read()
    section = text.split("## Use it from C or C++", 1)[-1]
    found = re.search(r"```c\n(.*?)```", section, flags=re.S)
    if not found:
        sys.exit("consumer: the README has no C example under 'Use it from C or C++'")
    return found.group(1)


def run(command, **options):
    done = subprocess.run(command, capture_output=True, text=True, **options)
    if done.returncode != 0:
        sys.exit(f"consumer: {' '.join(command)} failed:\n{done.stdout}{done.stderr}")
    return done.stdout


def build_with_cmake(way, tree, work, example):
    language, source, target = PROJECTS[way]
    with open(os.path.join(work, source), "w", encoding="utf-8") as file:
        file.write(example)
    with open(os.path.join(work, "CMakeLists.txt"), "w", encoding="utf-8") as file:
        file.write(f"cmake_minimum_required(VERSION 3.20)\nproject(consumer LANGUAGES {language})\n"
                   f"find_package(Trapeze 1 REQUIRED)\nadd_executable(consumer {source})\n"
                   f"target_link_libraries(consumer PRIVATE {target})\n")
    run(["cmake", "-S", work, "-B", os.path.join(work, "build"), f"-DCMAKE_PREFIX_PATH={tree}"])
    run(["cmake", "--build", os.path.join(work, "build")])
    return os.path.join(work, "build", "consumer")


def build_with_pkgconfig(tree, libdir, work, example, static):
    """As the README says: pkg-config's flags, and an rpath to its libdir for the shared library;
    with --static, the archive and what it needs, with no shared libtrapeze beside it."""
    with open(os.path.join(work, "consumer.c"), "w", encoding="utf-8") as file:
        file.write(example)
    environment = dict(os.environ, PKG_CONFIG_PATH=os.path.join(tree, libdir, "pkgconfig"))
    found = run(["pkg-config", "--variable=libdir", "trapeze"], env=environment).strip()
    program = os.path.join(work, "consumer")
    if static:
        flags = run(["pkg-config", "--static", "--cflags", "--libs", "trapeze"], env=environment).split()
        flags = ["-l:libtrapeze.a" if flag == "-ltrapeze" else flag for flag in flags]
    else:
        flags = run(["pkg-config", "--cflags", "--libs", "trapeze"], env=environment).split()
        flags.append(f"-Wl,-rpath,{found}")
    run(["cc", "-std=c99", "-Wall", "-Wextra", "-Werror", os.path.join(work, "consumer.c"), *flags, "-o", program])
    if static and "libtrapeze.so" in run(["ldd", program]):
        sys.exit("consumer c-pkgconfig-static: the program links the shared libtrapeze")
    return program


def block_outputs(tree, folder):
    """The model's inputs, and the chain block's output at every step, run from standard input."""
    with open(os.path.join(folder, "controller.json"), encoding="utf-8") as file:
        model_text = file.read()
    sources = {block["name"]: block["source"] for block in json.loads(model_text)["blocks"] if "source" in block}
    rows = run([os.path.join(tree, "bin", "trapeze"), "run", "-"], input=model_text, cwd=folder).splitlines()
    column = rows[0].split(",").index("chain")
    return list(zip(sources["error"], sources["rate"])), [float(row.split(",")[column]) for row in rows[1:]]


def main(way, tree, libdir, work, source):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    example = readme_example(source)
    if way.startswith("c-pkgconfig"):
        program = build_with_pkgconfig(tree, libdir, work, example, static=way.endswith("-static"))
    else:
        program = build_with_cmake(way, tree, work, example)
    folder = os.path.join(source, "examples", "mamdani")
    inputs, expected = block_outputs(tree, folder)
    lines = "".join(f"{error} {rate}\n" for error, rate in inputs)
    outputs = [float(value) for value in run([program], input=lines, cwd=folder).split()]
    bits = lambda values: [struct.pack("<d", value) for value in values]
    if bits(outputs) != bits(expected):
        sys.exit(f"consumer {way}: outputs {outputs}\n  differ from the block's {expected}")
    print(f"consumer {way}: every output is the block's")


if __name__ == "__main__":
    if len(sys.argv) != 6 or sys.argv[1] not in (*PROJECTS, "c-pkgconfig", "c-pkgconfig-static"):
        sys.exit(__doc__)
    main(*sys.argv[1:])
