#!/usr/bin/env python3
"""Layering check: a library under src/ may include only its own headers and those of the
libraries before it in CORVANA_LIBRARY_DIRS (src/CMakeLists.txt, the one place the order is kept).

A file belongs to the library whose folder is the longest prefix of its path (app/shell/menu/X.h
belongs to app/shell/menu, not app/shell). src/app/main.cpp is the top and may include anything.
A source file in no listed library is an error too (add its folder to the list).

Usage: check_layering.py [SOURCE_ROOT]   (default: the repository holding this script)
Exit status 0 when clean, 1 on violations, 2 when the list cannot be read.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".inl", ".ipp", ".cpp", ".cc", ".cxx", ".c")
TOP_FILES = {"app/main.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def read_library_dirs(cmake_file):
    """The words of set(CORVANA_LIBRARY_DIRS ...) in src/CMakeLists.txt, in order."""
    with open(cmake_file, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"#[^\n]*", "", text)  # CMake line comments
    match = re.search(r"\bset\s*\(\s*CORVANA_LIBRARY_DIRS\b([^)]*)\)", text, re.IGNORECASE)
    if not match:
        return None
    return [w.strip('"').rstrip("/") for w in match.group(1).split()]


def library_of(path, dirs):
    """The longest listed folder that holds `path` (a path relative to src/), or None."""
    best = None
    for d in dirs:
        if path.startswith(d + "/") and (best is None or len(d) > len(best)):
            best = d
    return best


def check(root):
    src = os.path.join(root, "src")
    cmake_file = os.path.join(src, "CMakeLists.txt")
    dirs = read_library_dirs(cmake_file) if os.path.isfile(cmake_file) else None
    if not dirs:
        print(f"check_layering: no set(CORVANA_LIBRARY_DIRS ...) in {cmake_file}", file=sys.stderr)
        return None
    rank = {d: i for i, d in enumerate(dirs)}
    problems = []
    for folder, subdirs, files in os.walk(src):
        subdirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            if rel in TOP_FILES:
                continue
            lib = library_of(rel, dirs)
            if lib is None:
                problems.append(f"src/{rel}: in no library of CORVANA_LIBRARY_DIRS "
                                f"(src/CMakeLists.txt)")
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(1) or m.group(2)
                # An angle include counts only when it names one of our headers.
                if m.group(2) and not os.path.isfile(os.path.join(src, header)):
                    continue
                # A quoted include next to the file ("Foo.h") is the file's own library.
                if m.group(1) and "/" not in header and os.path.isfile(os.path.join(folder, header)):
                    continue
                other = library_of(header, dirs)
                if other is None or rank[other] <= rank[lib]:
                    continue
                problems.append(
                    f"src/{rel}:{number}: includes \"{header}\": library {lib} "
                    f"may not include library {other}, which comes after it in "
                    f"CORVANA_LIBRARY_DIRS")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    if problems is None:
        return 2
    for p in problems:
        print(p)
    if problems:
        print(f"check_layering: {len(problems)} layering violation(s); a library may include "
              f"only itself and the libraries before it in CORVANA_LIBRARY_DIRS", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
