#!/usr/bin/env bash
# Counts the real-window journeys under load (tests/shell/test_real_window_load.cpp): a batch of
# RUNS runs each way (no rest, a hand's pace, seeded delays; the three ways side by side), the
# program pinned to a core with BESIDE busy processes spinning beside it there and MACHINE more
# over the machine, and the machine's load written before and after the batch. Prints every
# run's line, then the count of each way; the folder of a run that failed is kept and named.
# Usage: tools/count-load-runs.sh BUILD_DIR RUNS BESIDE [MACHINE] [JOURNEY] [SEED]
#   JOURNEY: "first-job", "seeded-N", or "" for the journeys in turn; SEED: the first seed.
set -uo pipefail
build=${1:?build folder}
runs=${2:?runs each way}
beside=${3:?busy processes beside the program}
machine=${4:-0}
journey=${5:-}
seed=${6:-1}
program="$build/tests/tests_real_window"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }

out=$(mktemp -d "${TMPDIR:-/tmp}/brenvik-load-runs.XXXXXX")
echo "batch: $runs runs each way, $beside busy beside the program, $machine over the machine," \
     "journey ${journey:-in turn}, seeds from $seed"
echo "load before: $(uptime)"
for test in JourneysTypedWithNoRest JourneysAtAHandsPace JourneysWithSeededDelays; do
  BRENVIK_LOAD_RUNS=$runs BRENVIK_LOAD=$beside BRENVIK_LOAD_MACHINE=$machine \
    BRENVIK_LOAD_JOURNEY=$journey BRENVIK_LOAD_SEED=$seed \
    "$program" --gtest_filter="RealWindowLoad.$test*" >"$out/$test.log" 2>&1 &
done
wait
echo "load after: $(uptime)"
grep -h '^load-run ' "$out"/*.log
grep -h '^The real window.s folder is kept' "$out"/*.log
for way in no-rest hands-pace seeded-delays; do
  total=$(grep -h "^load-run way=$way " "$out"/*.log | wc -l)
  wrong=$(grep -h "^load-run way=$way " "$out"/*.log | grep -vc 'verdict="same"')
  echo "count: $way $wrong of $total wrong"
done
echo "logs: $out"
