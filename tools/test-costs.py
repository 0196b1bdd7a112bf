#!/usr/bin/env python3
"""Measures what each CTest test of a build costs: the CPU seconds of its process and of every
process it waited for (the runs of the program it starts, an X server), the pages it touched
fresh (minor faults) and its wall time, a few tests side by side. CPU and fresh pages move far
less with the machine's load than wall time does; the load is printed beside the figures.

  tools/test-costs.py BUILD_DIR [--jobs N] [--label REGEX] [--exclude-label REGEX]
                      [--regex NAME_REGEX] [--out FILE.tsv] [--top N]
  tools/test-costs.py --seed tests/test_costs.cmake FILE.tsv...

The figures go to FILE.tsv (name, labels, cpu s, minor faults, wall s, exit) and the slowest
by CPU are printed, with the sum by label. With --seed, the tests of the figures that took a
second or more are written as CTest costs (the dearest start first; see
cmake/BrenvikTest.cmake): a test's CPU seconds, or its wall seconds where it waits more than it
works (a real-window journey, at a hand's pace); the costs of tests the figures do not hold
stay as the file had them.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import threading
import time


def tests_of(build, label, exclude, regex):
    command = ["ctest", "--show-only=json-v1"]
    if label:
        command += ["--label-regex", label]
    if exclude:
        command += ["--label-exclude", exclude]
    if regex:
        command += ["--tests-regex", regex]
    listed = json.loads(subprocess.run(command, cwd=build, check=True, capture_output=True,
                                       text=True).stdout)
    tests = []
    for test in listed["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        environment = dict(os.environ)
        for entry in properties.get("ENVIRONMENT", []):
            name, _, value = entry.partition("=")
            environment[name] = value
        tests.append({
            "name": test["name"],
            "command": test["command"],
            "cwd": properties.get("WORKING_DIRECTORY", build),
            "env": environment,
            "labels": ",".join(properties.get("LABELS", [])),
            "timeout": float(properties.get("TIMEOUT", 1500)),
        })
    return tests


def run_one(test):
    start = time.monotonic()
    process = subprocess.Popen(test["command"], cwd=test["cwd"], env=test["env"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return {
        "cpu": usage.ru_utime + usage.ru_stime,
        "faults": usage.ru_minflt,
        "wall": time.monotonic() - start,
        "exit": process.returncode,
    }


# A test's CPU seconds from which its cost is written: CTest starts the tests it has no cost of
# after those it has, and the short ones fill the gaps.
SEEDED_FROM_SECONDS = 1.0
# Tests whose cost tests/CMakeLists.txt gives itself: the first parse of the homes starts before
# every other test, whatever it took.
OWN_COSTS = {"homes_compiled"}
# The journeys share slots of their own (tools/run-real-window-tests.sh runs six side by side
# whatever the cores) and spend them waiting: what one holds a slot is its wall time, and seeded
# by its CPU a long journey started after short ones and ran alone at the end.
WALL_COST_LABEL = "real-window"
SEED_LINE = re.compile(r'^set_tests_properties\("((?:[^"\\]|\\.)*)" PROPERTIES COST ([0-9.]+)\)$')


def read_seed(path):
    """The costs a seed file holds: {test name: cost}."""
    costs = {}
    if os.path.exists(path):
        with open(path) as seed:
            for line in seed:
                found = SEED_LINE.match(line.strip())
                if found:
                    name = found.group(1).replace('\\"', '"').replace("\\\\", "\\")
                    costs[name] = float(found.group(2))
    return costs


def write_seed(path, tables):
    costs = read_seed(path)
    measured = {}
    for table in tables:
        with open(table) as figures:
            for line in figures:
                name, labels, cpu, _, wall, *_ = line.rstrip("\n").split("\t")
                spent = float(wall) if WALL_COST_LABEL in labels.split(",") else float(cpu)
                measured[name] = max(measured.get(name, 0.0), spent)
    costs.update(measured)
    kept = sorted((n for n, c in costs.items() if c >= SEEDED_FROM_SECONDS and n not in OWN_COSTS),
                  key=lambda n: -costs[n])
    with open(path, "w") as out:
        out.write("# What each test that takes a second or more costs: its CPU seconds, and those of\n"
                  "# the processes it waits for (a real-window journey's: its wall seconds), as\n"
                  "# tools/test-costs.py measured them a few side by side (written by its --seed).\n"
                  "# CTest starts the dearest first. Included after each\n"
                  "# test program's tests are listed (cmake/BrenvikTest.cmake); a name no longer\n"
                  "# listed is passed over.\n")
        for name in kept:
            quoted = name.replace("\\", "\\\\").replace('"', '\\"')
            out.write(f'set_tests_properties("{quoted}" PROPERTIES COST {costs[name]:.1f})\n')
    print(f"{len(kept)} costs written to {path}")


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--seed":
        return write_seed(sys.argv[2], sys.argv[3:])
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--label")
    parser.add_argument("--exclude-label")
    parser.add_argument("--regex")
    parser.add_argument("--out", default="test-costs.tsv")
    parser.add_argument("--top", type=int, default=40)
    args = parser.parse_args()

    tests = tests_of(args.build, args.label, args.exclude_label, args.regex)
    results = {}
    lock = threading.Lock()
    queue = list(tests)
    load_start = os.getloadavg()[0]
    start = time.monotonic()

    def worker():
        while True:
            with lock:
                if not queue:
                    return
                test = queue.pop(0)
            figures = run_one(test)
            with lock:
                results[test["name"]] = figures

    workers = [threading.Thread(target=worker) for _ in range(args.jobs)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    wall = time.monotonic() - start
    load_end = os.getloadavg()[0]

    with open(args.out, "w") as out:
        for test in tests:
            r = results[test["name"]]
            out.write(f"{test['name']}\t{test['labels']}\t{r['cpu']:.3f}\t{r['faults']}\t"
                      f"{r['wall']:.3f}\t{r['exit']}\n")
    by_label = {}
    for test in tests:
        r = results[test["name"]]
        entry = by_label.setdefault(test["labels"], [0.0, 0, 0.0, 0])
        entry[0] += r["cpu"]
        entry[1] += r["faults"]
        entry[2] += r["wall"]
        entry[3] += 1
    print(f"{len(tests)} tests, {args.jobs} at once, {wall:.1f} s wall; "
          f"load {load_start:.1f} at the start, {load_end:.1f} at the end")
    print(f"{'label':<14} {'tests':>6} {'cpu s':>9} {'faults':>11} {'wall s':>9}")
    for label, (cpu, faults, w, n) in sorted(by_label.items(), key=lambda kv: -kv[1][0]):
        print(f"{label:<14} {n:>6} {cpu:>9.1f} {faults:>11} {w:>9.1f}")
    total = sum(r["cpu"] for r in results.values())
    print(f"{'all':<14} {len(tests):>6} {total:>9.1f}")
    print("slowest by CPU:")
    for test in sorted(tests, key=lambda t: -results[t["name"]]["cpu"])[:args.top]:
        r = results[test["name"]]
        print(f"  {r['cpu']:8.2f} s cpu {r['faults']:>9} faults {r['wall']:8.2f} s wall "
              f"exit {r['exit']}  {test['name']}")
    failed = [t["name"] for t in tests if results[t["name"]]["exit"] != 0]
    if failed:
        print("failed:", *failed, sep="\n  ")


if __name__ == "__main__":
    sys.exit(main())
