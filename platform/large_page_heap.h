// The heap in large pages: a program that takes tens of megabytes (a job of 100,000 items, a
// large image) would otherwise pay a page fault for every 4 KB it first touches, and a fault is
// the dearest part of a first touch. The C library does it when its documented tunable
// glibc.malloc.hugetlb=1 is in the environment at start, which only the program's own start
// can follow: the program starts itself again with it.
#pragma once

// Starts the running program again with the tunable added to GLIBC_TUNABLES, the same
// arguments and environment otherwise, unless GLIBC_TUNABLES already names it (then the start
// was this one's, or the user chose). Returns only when nothing was started again (a failed
// start goes on as it is, on small pages).
void restart_with_large_page_heap(char** argv);

// The tunable, as the environment names it.
constexpr char LARGE_PAGE_TUNABLE[] = "glibc.malloc.hugetlb";
