// The heap in large pages: a program that takes tens of megabytes (a job of 100,000 items, a
// large image) would otherwise pay a page fault for every 4 KB it first touches, and a fault is
// the dearest part of a first touch. The C library does it when its documented tunable
// glibc.malloc.hugetlb=1 is in the environment at start, which only the program's own start
// can follow: the program starts itself again with it. A second start costs a start's time, so
// it is made only where it pays: where the system gives large pages only to those who ask (in
// its other modes it gives them to all or to none, the tunable changing nothing), and for a run
// whose input is large enough that the faults saved outweigh the start.
#pragma once

#include <cstdint>
#include <string>

// Starts the running program again with the tunable added to GLIBC_TUNABLES, the same
// arguments and environment otherwise, when large_page_heap_pays says so and GLIBC_TUNABLES
// does not already name the tunable (then the start was this one's, or the user chose).
// Returns only when nothing was started again (a failed start goes on as it is, on small pages).
void restart_with_large_page_heap(char** argv);

// Whether a run with these arguments (null-ended, argv[0] the program) gains by starting again
// on large pages, on a system whose large-page mode reads `mode` (as the kernel shows it, the
// chosen mode in brackets): the mode is madvise, and the first argument that names a regular
// file is one of at least LARGE_PAGE_INPUT_BYTES.
bool large_page_heap_pays(char** argv, const std::string& mode);

// The system's large-page mode as the kernel shows it ("always [madvise] never"); "" when it
// tells none.
std::string system_large_page_mode();

// The tunable, as the environment names it.
constexpr char LARGE_PAGE_TUNABLE[] = "glibc.malloc.hugetlb";
// The input from which a second start pays: a job of this size takes a few tens of megabytes.
constexpr int64_t LARGE_PAGE_INPUT_BYTES = int64_t{4} << 20;
