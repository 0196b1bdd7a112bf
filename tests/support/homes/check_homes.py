#!/usr/bin/python3
"""Holds the program to its homes as the compiler sees it: the symbols each object of the build
references and the syntax tree of each source (tests/support/homes/homes.py). Prints every place
that goes around a home, with its file, line and function, and every name two files compiled
together under CI both keep to themselves (tests/support/homes/groups.py), with both files and
lines; exits with 1 when there is one.

    check_homes.py --build BUILD_FOLDER [--jobs N]
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))))

from tests.support.homes import build_view, groups, homes, syntax  # noqa: E402


def default_jobs():
    try:
        cores = len(os.sched_getaffinity(0))
    except AttributeError:
        cores = os.cpu_count() or 1
    return max(1, min(cores, 4))


def judge_tree(build, jobs, replaced=None, only=None, objects=None, check_stale=True):
    """The judge of the homes over the build (or over `only`, with `replaced` texts and
    `objects` standing in for the build's): (judge, errors, seconds)."""
    started = time.time()
    view = build_view.BuildView(build)
    rules = homes.load_rules(view.root)
    config = homes.syntax_config(rules)
    cache = os.path.join(view.build, "homes")
    facts, errors, read = syntax.collect(view, config, jobs, cache, replaced=replaced, only=only)
    if objects is None:
        objects = {s.path: s.object for s in view.sources
                   if (only is None or s.path in only) and s.object and os.path.exists(s.object)}
    judge = homes.Judge(view.root, rules, facts, read, objects, dict(replaced or {}),
                        cache=None if replaced else cache)
    judge.run(check_stale=check_stale, jobs=jobs)
    for path, messages in sorted(errors.items()):
        judge.findings.append(homes.Finding(
            "the syntax tree", path, 0, "", "the parser could not read it: " + "; ".join(messages)))
    return judge, view, time.time() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--jobs", type=int, default=default_jobs())
    args = parser.parse_args()
    judge, view, seconds = judge_tree(args.build, args.jobs)
    report = judge.report()
    errors = [f for f in judge.findings if f.home == "the syntax tree"]
    for f in errors:
        report += "\n%s: %s" % (f.file, f.what)
    # Names two files compiled together both keep to themselves.
    united, problems = groups.program_groups(view)
    clashes = groups.report(groups.clashes(united, judge.facts))
    for text in problems + ([clashes] if clashes else []):
        report += ("\n" if report.strip() else "") + text
    print("homes by the compiler's view: %d sources, %d objects, %.1f s" %
          (len(view.sources), len(judge.objects), seconds))
    if report.strip():
        print(report)
        return 1
    print("every home holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
