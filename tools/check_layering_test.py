#!/usr/bin/env python3
"""Tests of check_layering.py on small planted trees in a temporary folder."""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layering.py")

LIST = """\
# Libraries in dependency order.
set(CORVANA_LIBRARY_DIRS
    platform/base  # the bottom
    app/core app/shell
    app/shell/menu)
foreach(dir ${CORVANA_LIBRARY_DIRS})
endforeach()
"""


class CheckLayering(unittest.TestCase):
    def plant(self, files, cmake=LIST):
        root = tempfile.mkdtemp(prefix="layering-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        files = dict(files)
        files["src/CMakeLists.txt"] = cmake
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(text))
        return root

    def run_checker(self, root):
        return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)

    def test_clean_tree_passes(self):
        root = self.plant({
            "src/platform/base/Value.h": "#pragma once\n",
            "src/platform/base/Value.cpp": '#include "platform/base/Value.h"\n#include <string>\n',
            "src/app/core/Model.h": '#include "platform/base/Value.h"\n',
            "src/app/shell/Shell.cpp": '#include "app/core/Model.h"\n#include "Shell.h"\n',
            "src/app/shell/Shell.h": "#pragma once\n",
            "src/app/shell/menu/Menu.cpp": '#include "app/shell/Shell.h"\n',
            "src/app/main.cpp": '#include "app/shell/menu/Menu.h"\n',
        })
        result = self.run_checker(root)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")

    def test_upward_include_fails_with_file_line_header_and_libraries(self):
        root = self.plant({
            "src/platform/base/Value.h": "#pragma once\n",
            "src/app/core/Model.cpp": '#include "platform/base/Value.h"\n'
                                      '#include "app/shell/Shell.h"\n',
            "src/app/shell/Shell.h": "#pragma once\n",
        })
        result = self.run_checker(root)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn('src/app/core/Model.cpp:2: includes "app/shell/Shell.h"', result.stdout)
        self.assertIn("library app/core may not include library app/shell", result.stdout)
        self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)

    def test_nested_folder_belongs_to_the_longest_match(self):
        # app/shell may not include app/shell/menu, which is a library of its own after it.
        root = self.plant({
            "src/app/shell/Shell.cpp": '#include "app/shell/menu/Menu.h"\n',
            "src/app/shell/menu/Menu.h": "#pragma once\n",
        })
        result = self.run_checker(root)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("library app/shell may not include library app/shell/menu", result.stdout)

    def test_order_comes_from_the_list(self):
        # The same include is fine once app/shell comes before app/core.
        files = {
            "src/app/core/Model.cpp": '#include "app/shell/Shell.h"\n',
            "src/app/shell/Shell.h": "#pragma once\n",
        }
        moved = LIST.replace("app/core app/shell", "app/shell app/core")
        self.assertEqual(self.run_checker(self.plant(files, moved)).returncode, 0)
        self.assertEqual(self.run_checker(self.plant(files)).returncode, 1)

    def test_file_in_no_library_fails(self):
        root = self.plant({"src/app/look/Look.h": "#pragma once\n"})
        result = self.run_checker(root)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("src/app/look/Look.h: in no library", result.stdout)

    def test_missing_list_is_an_error(self):
        root = self.plant({"src/app/core/Model.h": "#pragma once\n"}, cmake="project(x)\n")
        self.assertEqual(self.run_checker(root).returncode, 2)


if __name__ == "__main__":
    unittest.main()
