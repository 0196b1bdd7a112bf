// The whole-program sweeps (hundreds of runs of the program each) run, by default, the part of
// their cases that still catches the faults they were written for; the whole sweep runs with
// BRENVIK_FULL_SWEEPS=1, before a change to what a sweep covers lands. Each sweep says which of
// its cases its default part keeps.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string_view>

// Whether every case of every sweep runs (BRENVIK_FULL_SWEEPS set, and not to 0).
inline bool full_sweeps() {
  const char* asked = std::getenv("BRENVIK_FULL_SWEEPS");
  return asked != nullptr && *asked != '\0' && std::string_view(asked) != "0";
}

// Whether case `k` of a sweep whose default part takes one case in `stride` runs: every case
// in a full sweep, else those `k` with (k + turn) a multiple of `stride`. A sweep turns the
// taken cases from one group to the next, so that the groups together still cover every kind.
inline bool sweep_takes(size_t k, size_t stride, size_t turn = 0) {
  return full_sweeps() || stride <= 1 || (k + turn) % stride == 0;
}
