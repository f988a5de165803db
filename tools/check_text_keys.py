#!/usr/bin/env python3
"""Text key check: a key the application looks up must have a text in every language, or the
screen shows the raw key.

Keys used are
  - string literals in src/app and src/social that have the form of a text key ("txt...",
    "_loc:..."),
    except prefixes that code completes ("..._"),
  - literal first arguments of the lookups (stringWithKey("OK"), localizedStringForKey("...")),
  - string values of that form in resources/layouts/*.json.
Keys of src/crm (the CRM library looks them up in the package's own Localizable table) are
checked against resources/<language>.lproj/Localizable.strings alone.
The tables are resources/Localization.bundle/<language>.lproj/*.strings and the social library's
resources/<language>.lproj/QVSLocalizable.strings. A used key must be in one of each language's
tables, and each table must hold the same keys in every language. The forms of
a counted text ("key.one", "key.few", "key.other"...) count as the one key: each language has the
categories its plural rules name.

Usage: check_text_keys.py [SOURCE_ROOT]   (default: the repository holding this script)
Exit status 0 when clean, 1 on missing texts, 2 when the tables cannot be read.
"""

import json
import os
import re
import sys

KEY_FORM = re.compile(r"^(txt[A-Za-z_]|_loc:)")
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
LOOKUP = re.compile(r'\b(?:stringWithKey|localizedStringForKey)\(\s*"((?:[^"\\\n]|\\.)*)"')
PLURAL_FORM = re.compile(r"^(.*)\.(?:zero|one|two|few|many|other)$")
ENTRY = re.compile(r'^\s*"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;\s*$')
SOURCE_SUFFIXES = (".h", ".cpp")
SOURCE_FOLDERS = ("app", "social")
# The social library's own table, one per language beside the bundle.
SOCIAL_TABLE = "QVSLocalizable"
# The CRM library's keys, looked up in the package's own table.
CRM_FOLDER = "crm"
PACKAGE_TABLE = "Localizable"


def is_key(text):
    return bool(KEY_FORM.match(text)) and not text.endswith("_")


def keys_in_source(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"//[^\n]*", "", text)  # comments name keys in prose
    found = {m.group(1) for m in LOOKUP.finditer(text)}
    found |= {s for s in (m.group(1) for m in LITERAL.finditer(text)) if is_key(s)}
    return found


def strings_in_json(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from strings_in_json(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings_in_json(v)


def keys_in_folders(root, parts):
    """{key: first file that uses it} of the sources under src/<part>"""
    used = {}
    for part in parts:
        for folder, _, files in sorted(os.walk(os.path.join(root, "src", part))):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                for key in keys_in_source(path):
                    used.setdefault(key, os.path.relpath(path, root))
    return used


def used_keys(root):
    """{key: first file that uses it}"""
    used = keys_in_folders(root, SOURCE_FOLDERS)
    layouts = os.path.join(root, "resources", "layouts")
    if os.path.isdir(layouts):
        for name in sorted(os.listdir(layouts)):
            if not name.endswith(".json"):
                continue
            path = os.path.join(layouts, name)
            with open(path, encoding="utf-8") as f:
                tree = json.load(f)
            for s in strings_in_json(tree):
                if is_key(s):
                    used.setdefault(s, os.path.relpath(path, root))
    return used


def read_table(path):
    keys = set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            stripped = line.strip()
            if not stripped or stripped.startswith(("//", "/*", "*")):
                continue
            match = ENTRY.match(line)
            if not match:
                raise ValueError(f"{path}:{number}: not a \"key\" = \"text\"; line")
            form = PLURAL_FORM.match(match.group(1))
            keys.add(form.group(1) if form else match.group(1))
    return keys


def read_tables(root):
    """{language: {table: keys}}"""
    bundle = os.path.join(root, "resources", "Localization.bundle")
    tables = {}
    for entry in sorted(os.listdir(bundle)):
        if not entry.endswith(".lproj"):
            continue
        language = entry[: -len(".lproj")]
        folder = os.path.join(bundle, entry)
        tables[language] = {
            name[: -len(".strings")]: read_table(os.path.join(folder, name))
            for name in sorted(os.listdir(folder))
            if name.endswith(".strings")
        }
    resources = os.path.join(root, "resources")
    for entry in sorted(os.listdir(resources)):
        path = os.path.join(resources, entry, SOCIAL_TABLE + ".strings")
        if entry.endswith(".lproj") and os.path.isfile(path):
            language = entry[: -len(".lproj")]
            tables.setdefault(language, {})[SOCIAL_TABLE] = read_table(path)
    return tables


def problems(root):
    tables = read_tables(root)
    out = []
    for key, where in sorted(used_keys(root).items()):
        for language, by_table in sorted(tables.items()):
            if not any(key in keys for keys in by_table.values()):
                out.append(f"{where}: '{key}' has no text in {language}")
    out += crm_problems(root, sorted(tables))
    names = sorted({t for by_table in tables.values() for t in by_table})
    for name in names:
        every = set().union(*(by_table.get(name, set()) for by_table in tables.values()))
        for language, by_table in sorted(tables.items()):
            for key in sorted(every - by_table.get(name, set())):
                out.append(f"{language}.lproj/{name}.strings: '{key}' is missing")
    return out


def crm_problems(root, languages):
    used = keys_in_folders(root, (CRM_FOLDER,))
    out = []
    for language in languages:
        path = os.path.join(root, "resources", f"{language}.lproj", PACKAGE_TABLE + ".strings")
        keys = read_table(path) if os.path.isfile(path) else set()
        for key, where in sorted(used.items()):
            if key not in keys:
                table = f"{language}.lproj/{PACKAGE_TABLE}.strings"
                out.append(f"{where}: '{key}' has no text in {table}")
    return out


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    try:
        found = problems(root)
    except (OSError, ValueError, json.JSONDecodeError) as error:
        print(f"check_text_keys: {error}", file=sys.stderr)
        return 2
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
