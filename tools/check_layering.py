#!/usr/bin/env python3
"""Fails when a source folder includes a folder above it.

The folders are layers, lowest first, in the order of BRENVIK_FOLDERS in the top CMakeLists.txt.
A file may include its own folder and the folders listed before it; an include of a later
folder runs upward, and two folders that include each other close a cycle. Both are reported
with the file and line, and the check exits with 1.

    check_layering.py [TREE]     (TREE defaults to the repository this script lies in)
"""
import os
import re
import sys

FOLDER_LIST = re.compile(r"set\(BRENVIK_FOLDERS\s+([^)]*)\)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# An include through a macro, and a macro that names a header.
MACRO_INCLUDE = re.compile(r'^\s*#\s*include\s+([A-Za-z_]\w*)')
HEADER_MACRO = re.compile(r'^\s*#\s*define\s+([A-Za-z_]\w*)\s+([<"])([^>"]+)[>"]\s*$')
ANY_MACRO = re.compile(r'^\s*#\s*define\s+([A-Za-z_]\w*)')


def read_folder_order(tree):
    with open(os.path.join(tree, "CMakeLists.txt"), encoding="utf-8") as f:
        found = FOLDER_LIST.search(f.read())
    if found is None:
        sys.exit("check_layering: no set(BRENVIK_FOLDERS ...) in the top CMakeLists.txt")
    return found.group(1).split()


def included_folder(tree, path, quote, name):
    """The tree's folder an include reaches, found as the compiler finds it: a quoted name first
    beside the including file ("../pages/x.h"), then from the tree's top, which the build
    puts on the include path ("pages/x.h", <pages/x.h>); None for a header outside the tree."""
    candidates = []
    if quote == '"':
        candidates.append(os.path.normpath(os.path.join(os.path.dirname(path), name)))
    candidates.append(os.path.normpath(os.path.join(tree, name)))
    for candidate in candidates:
        rel = os.path.relpath(candidate, tree)
        if not rel.startswith("..") and os.path.exists(candidate):
            return rel.split(os.sep)[0]
    # A header not there (yet): the name as the tree's top reads it.
    rel = os.path.normpath(name)
    return rel.split(os.sep)[0] if quote == '"' and "/" in rel and not rel.startswith("..") else None


def source_files(tree, folders):
    for folder in folders:
        for directory, _, files in sorted(os.walk(os.path.join(tree, folder))):
            for name in sorted(files):
                if name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    yield folder, os.path.join(directory, name)


def header_macros(tree, folders):
    """The macros the tree's files define: {name: [(quote, header) or None]}, None for a
    definition that names no header as it stands (a macro of arguments, a pasted name)."""
    macros = {}
    for _, path in source_files(tree, folders):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                named = HEADER_MACRO.match(line)
                if named:
                    macros.setdefault(named.group(1), []).append((named.group(2), named.group(3)))
                else:
                    other = ANY_MACRO.match(line)
                    if other:
                        macros.setdefault(other.group(1), []).append(None)
    return macros


def folder_includes(tree, folder, macros=None):
    """Yields (path, line number, included folder) for every include of another folder; an
    include through a macro of the tree reaches every header the macro is defined to name, and
    one through a macro of the tree that names no header as it stands yields the folder "?"."""
    macros = macros or {}
    for _, path in source_files(tree, [folder]):
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, start=1):
                match = INCLUDE.match(line)
                spelled = [(match.group(1), match.group(2))] if match else []
                through = MACRO_INCLUDE.match(line) if not match else None
                if through and through.group(1) in macros:
                    # A macro of a library (outside the tree) is the library's own header.
                    spelled = macros[through.group(1)]
                for named in spelled:
                    if named is None:
                        yield os.path.relpath(path, tree), number, "?"
                        continue
                    target = included_folder(tree, path, named[0], named[1])
                    if target is not None and target != folder:
                        yield os.path.relpath(path, tree), number, target


def check(tree):
    order = read_folder_order(tree)
    rank = {folder: i for i, folder in enumerate(order)}
    upward = []
    edges = set()
    macros = header_macros(tree, order)
    for folder in order:
        for path, number, target in folder_includes(tree, folder, macros):
            if target == "?":
                upward.append(f"{path}:{number}: {folder}/ includes through a macro that names no "
                              "header as it stands: name the header")
                continue
            if target not in rank:
                continue
            edges.add((folder, target))
            if rank[target] > rank[folder]:
                upward.append(f"{path}:{number}: {folder}/ includes {target}/, a layer above it")
    cycles = sorted(f"{a}/ and {b}/ include each other" for a, b in edges
                    if (b, a) in edges and rank[a] < rank[b])
    for line in upward + cycles:
        print(line)
    if upward or cycles:
        print(f"check_layering: {len(upward)} upward include(s), {len(cycles)} cycle(s); "
              f"the order is: {' < '.join(order)}")
        return 1
    print(f"check_layering: no folder includes one above it ({' < '.join(order)})")
    return 0


if __name__ == "__main__":
    default_tree = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    sys.exit(check(sys.argv[1] if len(sys.argv) > 1 else default_tree))
