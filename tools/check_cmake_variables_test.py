#!/usr/bin/env python3
"""Tests of check_cmake_variables.py on small planted trees in a temporary folder."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_cmake_variables.py")


class CheckCMakeVariables(unittest.TestCase):
    def run_on(self, files):
        root = tempfile.mkdtemp(prefix="cmake-variables-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)

    def test_variables_set_anywhere_pass(self):
        result = self.run_on({
            "cmake/Common.cmake": 'set(_corvana_env "A=1")\noption(CORVANA_FAST "" ON)\n'
                                  "find_library(CORVANA_ARCHIVE NAMES x)\n",
            "tests/x/CMakeLists.txt": 'set_tests_properties(t PROPERTIES ENV "${_corvana_env}")\n'
                                      "message(${CORVANA_FAST} ${CORVANA_ARCHIVE} $ENV{CORVANA_X}"
                                      " ${OTHER})\n"
                                      "foreach(CORVANA_DIR a b)\n  message(${CORVANA_DIR})\n"
                                      "endforeach()\n",
            "build-test/CMakeFiles/x.cmake": "message(${CORVANA_GENERATED})\n",
        })
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")

    def test_a_variable_nothing_sets_fails_with_file_and_line(self):
        result = self.run_on({
            "cmake/Common.cmake": "# set(_corvana_env \"A=1\")\n",
            "tests/x/CMakeLists.txt": 'add_test(NAME t COMMAND t)\n'
                                      'set_tests_properties(t PROPERTIES ENV "${_corvana_env}")\n',
        })
        self.assertEqual(result.returncode, 1)
        self.assertIn("tests/x/CMakeLists.txt:2: ${_corvana_env}", result.stdout)


if __name__ == "__main__":
    unittest.main()
