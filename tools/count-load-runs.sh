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
# The count of each way and journey kind (the README's first job, or seeded), with the lowest
# and highest one-minute load seen at the runs' starts. A run whose program never showed its
# first page saved nothing for a verdict: it is counted apart from the wrong ones.
grep -h '^load-run ' "$out"/*.log | awk '{
  match($0, /way=[^ ]*/); way = substr($0, RSTART + 4, RLENGTH - 4)
  match($0, /journey=[^ ]*/); kind = substr($0, RSTART + 8, RLENGTH - 8) == "first-job" ? "first-job" : "seeded"
  match($0, /load-before="[0-9.]*/); load = substr($0, RSTART + 13, RLENGTH - 13) + 0
  key = way " " kind; runs[key]++
  if ($0 ~ /verdict="the program did not start/) unstarted[key]++
  else if ($0 !~ /verdict="same"/) wrong[key]++
  if (!(key in low) || load < low[key]) low[key] = load
  if (load > high[key]) high[key] = load
} END {
  for (key in runs)
    printf "count: %s %d of %d wrong, %d not started, load %.2f-%.2f\n", key, wrong[key], runs[key],
           unstarted[key], low[key], high[key]
}' | sort
echo "logs: $out"
