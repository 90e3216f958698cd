#!/usr/bin/env python3
"""Checks that every include of every non-test source goes down the layer table.

    layer_check.py --root DIR [--rules FILE] [--qtcore DIR]

Prints one line per broken rule, "<file>:<line>: <rule>", and exits 1 when there is any.
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_SUFFIXES = (".cpp", ".h")
SCANNED_ROOTS = ("app", "common")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Test code may reach anything: fixtures build whole stores.
TEST_DIRS = {"test", "testing"}
TEST_NAME = re.compile(r"(^test_|_test(_|\.)|_tests?\.|_shots\.cpp$|_bench\.cpp$|_fixture\.|_stage(_|\.)|_for_test\.)")
# Headers a pure folder may not use, by prefix.
IMPURE_PREFIXES = ("qcoro", "QCoro", "sqlite3", "curl", "libpq", "postgresql", "sys/socket", "netinet/",
                   "arpa/", "QtNetwork/", "QtWidgets/", "QtGui/", "QtSql/", "QtWebSockets/", "QtSerialPort/",
                   "QtPrintSupport/", "QtCharts/", "QtSvg/", "QtHttpServer/")


class Rules:
    def __init__(self, layers, pure, allowed):
        self.layers = layers      # [(folders, index)]
        self.pure = pure          # folders
        self.allowed = allowed    # {(file, header)}

    def layer_of(self, path):
        best = None
        for index, folders in enumerate(self.layers):
            for folder in folders:
                if path == folder or path.startswith(folder + "/"):
                    if best is None or len(folder) > len(best[1]):
                        best = (index, folder)
        return best

    def is_pure(self, path):
        return any(path.startswith(folder + "/") for folder in self.pure)


def read_rules(path):
    layers, pure, allowed = [], [], set()
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            words = raw.split("#", 1)[0].split()
            if not words:
                continue
            kind, args = words[0], words[1:]
            if kind == "layer" and args:
                layers.append(args)
            elif kind == "pure" and args:
                pure.extend(args)
            elif kind == "allow" and len(args) >= 2 and "#" in raw:
                allowed.add((args[0], args[1]))
            else:
                raise ValueError(f"{path}:{number}: cannot read this rule (an allow needs a file, a header and a # reason)")
    return Rules(layers, pure, allowed)


def is_test_source(path):
    parts = path.split("/")
    return any(p in TEST_DIRS for p in parts[:-1]) or bool(TEST_NAME.search(parts[-1]))


def sources(root):
    for top in SCANNED_ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d not in ("generated", "node_modules"))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def impure(header, qtcore):
    if header.startswith(IMPURE_PREFIXES):
        return True
    # A bare Qt class header is fine only when Qt Core has it.
    if qtcore and re.fullmatch(r"Q[A-Z]\w*", header):
        return not os.path.exists(os.path.join(qtcore, header))
    return False


def check(root, rules, qtcore=None):
    problems = []
    for path in sources(root):
        if is_test_source(path):
            continue
        own = rules.layer_of(path)
        if own is None:
            problems.append(f"{path}:1: its folder stands in no layer of the table")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(2)
                if (path, header) in rules.allowed:
                    continue
                if m.group(1) == "<":
                    if rules.is_pure(path) and impure(header, qtcore):
                        problems.append(f"{path}:{number}: {own[1]} is pure and may not include <{header}>")
                    continue
                if not header.startswith("app/"):
                    continue
                target = rules.layer_of(header)
                if target is None:
                    problems.append(f"{path}:{number}: includes {header}, whose folder stands in no layer")
                elif target[0] < own[0]:
                    problems.append(f"{path}:{number}: {own[1]} may not include {target[1]} (a layer above it): {header}")
    return problems


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--rules", default=os.path.join(HERE, "layers.txt"))
    parser.add_argument("--qtcore", default=None, help="Qt Core's include folder, to tell its class headers")
    args = parser.parse_args(argv)
    problems = check(args.root, read_rules(args.rules), args.qtcore)
    for p in problems:
        print(p)
    print(f"layer rules: {len(problems)} broken" if problems else "layer rules: every include goes down")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
