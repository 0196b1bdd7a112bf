#!/usr/bin/env bash
# The real-window journeys of `make test` (the CTest label `real-window`): they drive the real
# program through a private X server, whose clicks and keys a loaded machine can drop. Each runs
# once; a journey that fails is named with the lines that say why, then run once more, alone and
# one at a time, so that a dropped click does not fail the run while a fault, which fails again,
# still does. Every other test has run strictly before this (see the Makefile).
# Usage: tools/run-real-window-tests.sh BUILD_DIR [JOBS]
set -uo pipefail
cd "$1" || exit 1
# A journey spends its time at a hand's pace and waiting for the screen to settle, a core's
# fifth (40 journeys: about 400 s of CPU in 1,600 s of their own walls): eight run side by side
# even where JOBS is 2, and the longest, started first, is then most of the wait. Held to two
# cores of a machine others loaded, the 40 took 272 s six at a time and 213 s eight at a time,
# every one passing.
jobs=${2:-2}
[ "$jobs" -ge 8 ] || jobs=8

# No journey found is a fault of the build, never a pass.
ctest --output-on-failure --parallel "$jobs" --label-regex '^real-window$' --no-tests=error \
  && exit 0

failed=Testing/Temporary/LastTestsFailed.log
log=Testing/Temporary/LastTest.log
if [ ! -s "$failed" ]; then
  echo "real-window: the journeys failed without naming one; nothing is run again" >&2
  exit 1
fi

echo
echo "real-window: these journeys failed on their first run; what each reported:"
while IFS= read -r entry; do
  name=${entry#*:}
  echo "  $name"
  # The test's own output in the log: its GoogleTest failures and the lines after each, else the
  # end of what it wrote (a crash or a time-out writes no failure line).
  awk -v name="$name" '
    $0 ~ "^[0-9]+/[0-9]+ Test: " && substr($0, index($0, "Test: ") + 6) == name { inside = 1; next }
    inside && /^<end of output>$/ { exit }
    inside { lines[++count] = $0 }
    END {
      shown = 0
      for (i = 1; i <= count; ++i)
        if (lines[i] ~ /: Failure$/ || lines[i] ~ /Timeout|timed out/) {
          for (j = i; j <= count && j < i + 6; ++j) print "      " lines[j]
          shown = 1
        }
      if (!shown) for (i = (count > 8 ? count - 7 : 1); i <= count; ++i) print "      " lines[i]
    }' "$log"
done <"$failed"
echo "real-window: running them once more, one at a time; a journey that fails again fails the run"
ctest --output-on-failure --rerun-failed --no-tests=error
