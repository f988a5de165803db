#!/usr/bin/env python3
"""Tests of scripts/grow_package on a small planted package in a temporary folder."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts",
                      "grow_package")


def sheet(rows):
    return {"Workbook": {"Worksheet": {"Table": {"Row": [
        {"Cell": [{"Data": {"#text": v, "@ss:Type": "String"}} for v in row]} for row in rows]}}}}


def texts(path):
    with open(path, encoding="utf-8") as f:
        rows = json.load(f)["Workbook"]["Worksheet"]["Table"]["Row"]
    return [[c["Data"]["#text"] for c in r["Cell"]] for r in rows]


class GrowPackage(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="grow-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.source = os.path.join(self.root, "resources")
        os.makedirs(self.source)
        files = {
            "realtime_en_US.json": sheet([["1", "3", "3", "t", "d", "4;12a;12b", "n4;n12"]]),
            "fit_en_US.json": sheet([["12al", "Side plank", "30"]]),
            "table_fit_en_US.json": sheet([["n12l", "Side plank", "12al", "30", "1"]]),
            "Settings.json": {"global": {"workouts_packages_list": ["w3", "more_apps"]},
                              "w3": {"type": "workout_package", "id": 3},
                              "more_apps": {"type": "workout_package", "id": 99}},
        }
        for name, value in files.items():
            with open(os.path.join(self.source, name), "w", encoding="utf-8") as f:
                json.dump(value, f)
        with open(os.path.join(self.source, "photo_3.jpg"), "w") as f:
            f.write("jpeg")

    def grow(self, copies):
        dest = os.path.join(self.root, "grown")
        result = subprocess.run([sys.executable, SCRIPT, self.source, dest, str(copies)],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return dest

    def test_copies_get_new_ids_that_keep_their_letters(self):
        dest = self.grow(2)
        self.assertEqual([r[1] for r in texts(os.path.join(dest, "realtime_en_US.json"))],
                         ["3", "1003", "2003"])
        self.assertEqual(texts(os.path.join(dest, "realtime_en_US.json"))[2][5:],
                         ["204;212a;212b", "n204;n212"])
        self.assertEqual([r[0] for r in texts(os.path.join(dest, "fit_en_US.json"))],
                         ["12al", "112al", "212al"])
        self.assertEqual([r[0] + ">" + r[2] for r in
                          texts(os.path.join(dest, "table_fit_en_US.json"))],
                         ["n12l>12al", "n112l>112al", "n212l>212al"])
        with open(os.path.join(dest, "Settings.json"), encoding="utf-8") as f:
            settings = json.load(f)
        self.assertEqual(settings["global"]["workouts_packages_list"],
                         ["w3", "w3_copy_1", "w3_copy_2", "more_apps"])
        self.assertEqual(settings["w3_copy_2"]["id"], 2003)
        self.assertTrue(os.path.islink(os.path.join(dest, "photo_3.jpg")))

    def test_an_existing_destination_is_refused(self):
        os.makedirs(os.path.join(self.root, "grown"))
        result = subprocess.run([sys.executable, SCRIPT, self.source,
                                 os.path.join(self.root, "grown")], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)


if __name__ == "__main__":
    unittest.main()
