#!/usr/bin/env bash
# Times each step of .ci/run on a fresh clone of this checkout (its HEAD, or REVISION), held
# to the first CORES cores with taskset and built with JOBS=CORES, as a small CI machine would
# run it.
#
#   tools/time-ci.sh CORES [WORK_FOLDER [REVISION]]
#
# REVISION (default HEAD) lets an earlier commit be timed the same way, for a before and after.
# The clone and its build folders go into WORK_FOLDER (default: a new folder under /tmp), which
# is left in place so the build folders can be measured; the figures are printed at the end,
# one line a step, with the size of each build folder.
set -euo pipefail

cores=${1:?usage: tools/time-ci.sh CORES [WORK_FOLDER [REVISION]]}
work=${2:-$(mktemp -d /tmp/brenvik-ci-time.XXXXXX)}
revision=${3:-HEAD}
top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
last_core=$((cores - 1))

rm -rf "$work/clone"
git clone --quiet "$top" "$work/clone"
cd "$work/clone"
git checkout --quiet "$(git -C "$top" rev-parse "$revision")"
# CI's machine starts without a compiler cache: a warm one here would flatter the figures.
export SDL_VIDEODRIVER=dummy JOBS=$cores CCACHE_DISABLE=1
# As .ci/run sets it: judged tests fail without their judge, and the build is the CI one.
export CI=1

# The steps of .ci/run, in its order; a step that fails stops the timing there.
steps=()
while read -r line; do
  [[ $line == make\ * ]] && steps+=("$line")
done <.ci/run

report=()
total_start=$(date +%s)
for step in deps "${steps[@]}"; do
  [[ $step == deps ]] && step="make deps"
  log="$work/$(tr -c 'A-Za-z0-9\n-' _ <<<"$step").log"
  start=$(date +%s)
  if ! taskset -c "0-$last_core" bash -c "$step" >"$log" 2>&1; then
    echo "step failed: $step (log: $log)" >&2
    exit 1
  fi
  report+=("$(printf '%-20s %6d s' "$step" $(($(date +%s) - start)))")
done

echo "on $cores core(s), commit $(git rev-parse --short HEAD):"
printf '  %s\n' "${report[@]}"
printf '  %-20s %6d s\n' "whole run" $(($(date +%s) - total_start))
for folder in build build-*; do
  if [[ -d $folder ]]; then
    printf '  %-20s %s\n' "size of $folder" "$(du -sh "$folder" | cut -f1)"
  fi
done
