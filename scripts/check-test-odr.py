#!/usr/bin/python3
"""Finds two test files of one test executable that define a class of the same name outside an unnamed namespace.

Each test folder links its files into one executable. Two files that both define, say, `struct Fixture` with
inline members in `namespace tidewell` break the one-definition rule: the linker keeps one copy of each inline
member without a word, and one file's tests silently run the other file's code. Such members are weak symbols
(a class in an unnamed namespace gives local ones, which cannot clash), so the check reads the weak symbols of
each object, keeps the classes that the object's own source files define, and reports a class that two files of
one executable define. An object of a batch (a generated source that includes several test files) is read as
the files it includes; two of those defining one class would not have compiled.

  scripts/check-test-odr.py BUILD_DIR     (after the build; reads the <executable>.objects lists)
Exits 1 and names the class and the files when it finds one.
"""
import os
import re
import subprocess
import sys
from collections import defaultdict


def weak_symbols(obj):
    out = subprocess.run(["nm", "--defined-only", "-C", obj], capture_output=True, text=True, check=True).stdout
    names = []
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in ("W", "V", "u"):
            names.append(parts[2])
    return names


def scope_parts(name):
    """The '::'-separated parts of a symbol's qualified name, before its parameter list, templates kept whole."""
    for prefix in ("vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ", "guard variable for "):
        if name.startswith(prefix):
            name = name[len(prefix):]
    parts, depth, cur, i = [], 0, "", 0
    while i < len(name):
        c = name[i]
        if c == "(" and depth == 0:
            break
        if c in "<([":
            depth += 1
        elif c in ">)]":
            depth -= 1
        if depth == 0 and name.startswith("::", i):
            parts.append(cur)
            cur = ""
            i += 2
            continue
        cur += c
        i += 1
    parts.append(cur)
    return [p.strip() for p in parts]


CLASS_DEFINITION = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\b(?:\s+final)?\s*[:{]")


def defined_classes(source):
    try:
        text = open(source, encoding="utf-8", errors="replace").read()
    except OSError:
        return set()
    return set(CLASS_DEFINITION.findall(text))


def own_classes(obj, sources):
    """{qualified class name: source} for the classes defined in `sources` whose weak symbols `obj` carries."""
    defined = [(source, defined_classes(source)) for source in sources]
    found = {}
    for sym in weak_symbols(obj):
        parts = scope_parts(sym)
        if "(anonymous namespace)" in parts:
            continue
        for i, part in enumerate(parts):
            base = part.split("<", 1)[0]
            owner = next((source for source, names in defined if base in names), None)
            if owner and (i < len(parts) - 1 or sym.startswith(("vtable", "typeinfo"))):
                found.setdefault("::".join(p.split("<", 1)[0] for p in parts[: i + 1]), owner)
                break
    return found


def sources_of(obj, src_dir):
    """The test files compiled into `obj`: its own source, or the files a batch's generated source includes."""
    if "/Unity/" in obj:
        try:
            text = open(obj[: -len(".o")], encoding="utf-8").read()
        except OSError:
            return []
        return re.findall(r'^#include "([^"]+)"', text, re.M)
    return [os.path.join(src_dir, obj.split(".dir/", 1)[1][: -len(".o")])]


def check(list_file):
    lines = [line.rstrip("\n") for line in open(list_file)]
    src_dir = lines[0].split(" ", 1)[1]
    owners = defaultdict(set)
    for obj in lines[1:]:
        if not obj.endswith(".o"):
            continue
        if not os.path.exists(obj):
            print(f"check-test-odr: {obj} (listed in {list_file}) is not built", file=sys.stderr)
            continue
        for cls, source in own_classes(obj, sources_of(obj, src_dir)).items():
            owners[cls].add(os.path.relpath(source, src_dir))
    return [(cls, sorted(files)) for cls, files in sorted(owners.items()) if len(files) > 1]


def main():
    if len(sys.argv) != 2:
        print("usage: check-test-odr.py BUILD_DIR", file=sys.stderr)
        return 2
    lists = []
    for root, _, files in os.walk(sys.argv[1]):
        lists += [os.path.join(root, f) for f in files if f.endswith(".objects")]
    if not lists:
        print(f"check-test-odr: no test executables listed under {sys.argv[1]}", file=sys.stderr)
        return 1
    bad = 0
    for list_file in sorted(lists):
        exe = os.path.basename(list_file)[: -len(".objects")]
        for cls, files in check(list_file):
            bad += 1
            print(f"check-test-odr: {exe}: class {cls} is defined in " + " and ".join(files), file=sys.stderr)
    if bad:
        print(f"check-test-odr: {bad} classes defined twice in one test executable; rename one or put it in an "
              "unnamed namespace", file=sys.stderr)
        return 1
    print(f"check-test-odr: {len(lists)} test executables, no class defined twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())
