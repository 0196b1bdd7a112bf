#!/usr/bin/python3
"""Names a file keeps to itself, planted in copies of program files the CI build compiles
together (and of one it does not compile with them), parsed as the build parses them: the check
of the groups (tests/support/homes/groups.py) must name each pair met in one group, with both
files and lines, and leave the look-alikes beside them quiet.

    home_groups.py --build BUILD_FOLDER
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

from tests.support.homes import build_view, groups, homes, syntax  # noqa: E402

# Two files of one group, and one of another group of the same library.
SAME = ["commands/fillet_command.cpp", "commands/symmetric_polyline.cpp"]
OTHER_LIBRARY_FOLDER = "commands"

# (what, the text planted in the first file, in the second, whether the pair is named). Each
# plant is one line at namespace scope, after the file's own text.
PLANTS = [
    ("a function of other parameters, in an unnamed namespace and static",
     "namespace { int planted_control(unsigned char id) { return id; } }",
     "static int planted_control(int id) { return id + 1; }", True),
    ("a function template against a function",
     "namespace { template <typename T> T planted_twice(T v) { return v + v; } }",
     "namespace { double planted_twice(double v) { return v * 2; } }", True),
    ("a variable of a type's constant",
     "namespace { constexpr int planted_limit = 3; }",
     "static const long planted_limit = 4;", True),
    ("a type in each unnamed namespace",
     "namespace { struct PlantedRow { int a; }; }",
     "namespace { using PlantedRow = int; }", True),
    ("the same name in two named namespaces",
     "namespace planted_a { namespace { int planted_apart(int v) { return v; } } }",
     "namespace planted_b { namespace { int planted_apart(long v) { return 1; } } }", False),
    ("a function the program shares, declared in both files (one function, not two)",
     "int planted_shared(int v);",
     "int planted_shared(int v);", False),
]

OTHER_GROUP_PLANT = "namespace { int planted_control(short id) { return id; } }"


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def plant(text, lines):
    """The text with `lines` after it, and each planted line's number."""
    if not text.endswith("\n"):
        text += "\n"
    first = text.count("\n") + 1
    return text + "\n".join(lines) + "\n", list(range(first, first + len(lines)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    view = build_view.BuildView(args.build)
    united, problems = groups.program_groups(view)
    group_of = {path: name for name, files in united for path in files}
    failures = list(problems)
    if group_of.get(SAME[0]) is None or group_of.get(SAME[0]) != group_of.get(SAME[1]):
        print("the plant files are no longer compiled together: choose two of one group")
        return 1
    library = group_of[SAME[0]].rsplit("_", 1)[0]
    other = next((p for name, files in united for p in files
                  if name.rsplit("_", 1)[0] == library and name != group_of[SAME[0]]), None)
    if other is None:
        print("the plant files' library has one group: choose another library")
        return 1
    first, first_lines = plant(read(view.root, SAME[0]), [p[1] for p in PLANTS])
    second, second_lines = plant(read(view.root, SAME[1]), [p[2] for p in PLANTS])
    third, third_lines = plant(read(view.root, other), [OTHER_GROUP_PLANT])
    replaced = {SAME[0]: first, SAME[1]: second, other: third}

    rules = homes.load_rules(view.root)
    config = homes.syntax_config(rules)
    cache = os.path.join(view.build, "homes")
    facts, errors, _ = syntax.collect(view, config, 3, cache, replaced=replaced,
                                      only=set(replaced))
    for path, messages in sorted(errors.items()):
        failures.append("%s: the parser could not read it: %s" % (path, "; ".join(messages)))
    found = groups.clashes(united, facts)
    named_places = [sorted((path, line) for path, line, _ in places) for _, _, places in found]
    text = groups.report(found)
    for index, (what, _, _, named) in enumerate(PLANTS):
        mine = [(SAME[0], first_lines[index]), (SAME[1], second_lines[index])]
        met = [places for places in named_places if any(p in places for p in mine)]
        if named and met != [sorted(mine)]:
            failures.append("%s: not named at %s:%d and %s:%d alone" % (
                what, SAME[0], first_lines[index], SAME[1], second_lines[index]))
        if not named and met:
            failures.append("%s: named, though no call can take the other" % what)
    if any((other, third_lines[0]) in places for places in named_places):
        failures.append("a name of a file of another group (%s) named with the group's" % other)
    if "%s:%d" % (SAME[0], first_lines[0]) not in text or \
            "%s:%d" % (SAME[1], second_lines[0]) not in text:
        failures.append("the report does not name both files and lines:\n" + text)
    for failure in failures:
        print(failure)
    print("%d plants, %d named" % (len(PLANTS), len(found)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
