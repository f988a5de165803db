#!/usr/bin/env python3
"""CMake variable check: every project variable a CMake file reads (${CORVANA_...} or
${_corvana_...}) is set by one of the project's CMake files (set, option, foreach, find_...).
An unset one reads as empty without a word from CMake.

Usage: check_cmake_variables.py [SOURCE_ROOT]   (default: the repository holding this script)
Exit status 0 when clean, 1 when a variable is read that nothing sets.
"""

import os
import re
import sys

NAME = r"(?:CORVANA|_corvana)_[A-Za-z0-9_]+"
READ = re.compile(r"(?<![A-Za-z])\$\{(" + NAME + r")\}")
SETTERS = r"set|option|foreach|find_library|find_program|find_path|find_file"
DEFINE = re.compile(r"\b(?:" + SETTERS + r")\s*\(\s*(" + NAME + r")\b", re.IGNORECASE)


def cmake_files(root):
    for folder, dirs, files in os.walk(root):
        # Build folders and hidden ones hold generated or borrowed files.
        dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
        for name in sorted(files):
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                yield os.path.join(folder, name)


def without_comments(text):
    return re.sub(r"#[^\n]*", "", text)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))
    defined = set()
    reads = []
    for path in cmake_files(root):
        with open(path, encoding="utf-8") as f:
            lines = without_comments(f.read()).splitlines()
        defined.update(DEFINE.findall("\n".join(lines)))
        for number, line in enumerate(lines, 1):
            reads.extend((os.path.relpath(path, root), number, name)
                         for name in READ.findall(line))
    unset = [(path, number, name) for path, number, name in reads if name not in defined]
    for path, number, name in unset:
        print(f"{path}:{number}: ${{{name}}} is read, but no CMake file of the project sets it")
    return 1 if unset else 0


if __name__ == "__main__":
    sys.exit(main())
