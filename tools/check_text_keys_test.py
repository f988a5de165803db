#!/usr/bin/env python3
"""Tests of check_text_keys.py on small planted trees in a temporary folder."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_text_keys.py")

SOURCE = """\
// "txt_in_a_comment" is prose, not a lookup.
static constexpr const char* kTitleKey = "txt_title";
static constexpr const char* kPrefix = "txt_step_";  // completed by code
std::string ok() { return loc->stringWithKey("OK"); }
"""
LAYOUT = '{"class": "View", "subviews": [{"class": "Label", "text": "txt_layout"}]}'
FULL = '"txt_title" = "Title";\n"OK" = "OK";\n"txt_layout" = "Layout";\n'


class CheckTextKeys(unittest.TestCase):
    def plant(self, tables, package_tables=None):
        root = tempfile.mkdtemp(prefix="text-keys-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        files = {"src/app/core/Screen.cpp": SOURCE, "resources/layouts/Screen.json": LAYOUT}
        for language, text in tables.items():
            files[f"resources/Localization.bundle/{language}.lproj/Localizable.strings"] = text
        if package_tables is not None:
            files["src/crm/client/Buttons.cpp"] = 'auto t = title("_loc:OPEN");\n'
            for language, text in package_tables.items():
                files[f"resources/{language}.lproj/Localizable.strings"] = text
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return root

    def run_checker(self, root):
        return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)

    def test_every_key_in_every_language_passes(self):
        result = self.run_checker(self.plant({"en": FULL, "de": FULL}))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_key_missing_in_one_language_is_named(self):
        cases = [
            ("code", FULL.replace('"txt_title" = "Title";\n', ""), "'txt_title' has no text in de"),
            ("lookup", FULL.replace('"OK" = "OK";\n', ""), "'OK' has no text in de"),
            ("layout", FULL.replace('"txt_layout" = "Layout";\n', ""),
             "resources/layouts/Screen.json: 'txt_layout' has no text in de"),
            ("table", FULL + '"txt_extra" = "Extra";\n',
             "en.lproj/Localizable.strings: 'txt_extra' is missing"),
        ]
        for name, german, expected in cases:
            with self.subTest(name):
                result = self.run_checker(self.plant({"en": FULL, "de": german}))
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(expected, result.stdout)
                self.assertNotIn("txt_in_a_comment", result.stdout)
                self.assertNotIn("txt_step_", result.stdout)

    def test_crm_keys_need_the_packages_own_table(self):
        both = {"en": FULL, "de": FULL}
        own = '"_loc:OPEN" = "OPEN";\n'
        result = self.run_checker(self.plant(both, {"en": own, "de": own}))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The application's tables do not serve the CRM library.
        result = self.run_checker(
            self.plant({"en": FULL + own, "de": FULL + own}, {"en": own}))
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("'_loc:OPEN' has no text in de.lproj/Localizable.strings", result.stdout)

    def test_a_malformed_table_line_stops_the_check(self):
        result = self.run_checker(self.plant({"en": FULL, "de": FULL + '"txt_broken" = \n'}))
        self.assertEqual(result.returncode, 2)
        self.assertIn("Localizable.strings:4", result.stderr)


if __name__ == "__main__":
    unittest.main()
