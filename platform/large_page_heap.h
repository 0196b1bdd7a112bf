// The program's heap. A program that takes tens of megabytes (a job of 100,000 items, a large
// image, the window's screens) pays a page fault for every 4 KB it first touches, and on the
// machines we run on a fault is the dearest part of a first touch. So the heap keeps what the
// program frees, to be written again without a fault; and where the system lends its
// transparent huge pages to memory that asks for them ("madvise" mode, or "always"), the
// program asks for them in this process, from its start: the heap grows in steps of whole large
// pages and every stretch it grows by is marked for large pages before the program writes into
// it. No second start of the program is needed for it. Where the program takes no large pages
// (the user chose, or the system lends none), the heap grows in steps of a few megabytes and the
// system writes each step in at once, for about half of what a fault at each first touch costs.
#pragma once

#include <cstddef>

// Whatever the system lends, the heap keeps what the program frees: a free stretch of up to
// HEAP_KEPT at its top stays with the program, and blocks below HEAP_BLOCK come from the heap,
// not from mappings of their own that go back to the system when freed. Without it the C
// library gives back all but a few hundred kB, and the program's next work (the NC program after
// the tool paths, the next run of the engine) takes fresh pages again, each a page fault. A
// setting the user named in GLIBC_TUNABLES stands as chosen. Called first thing in the
// program's main, before use_large_page_heap; true when the heap keeps freed memory.
bool keep_freed_memory();

// Puts the running program's heap on large pages as above, unless GLIBC_TUNABLES names the C
// library's own large-page tunable (the user chose) or the system gives no large pages; then
// the heap's steps are written in as they are taken. Called once, first thing in the program's
// main; true when the heap asks for large pages.
bool use_large_page_heap();

// After each allocation of the program's operator new (platform/large_page_new.cpp): marks the
// stretch the heap grew by, and a block of a mapping of its own, for large pages, once
// use_large_page_heap has put the heap on them; or has the stretch written in, where it took
// none. (The C library's other callers, the image and font libraries, are caught up at the next
// allocation of ours.)
void note_heap_allocation(void* block, size_t size);

// Whether the heap writes in each stretch it grows by as it takes it (use_large_page_heap, where
// the program takes no large pages): room reserved there costs its pages at once, written or
// not, where elsewhere it costs nothing until written.
bool heap_writes_growth_in();

// The C library's large-page tunable, as the environment names it: a user who sets it keeps the
// heap the C library makes of it, and this program asks for no large pages.
constexpr char LARGE_PAGE_TUNABLE[] = "glibc.malloc.hugetlb";

// The C library's tunables of what keep_freed_memory sets, as the environment names them.
constexpr char HEAP_KEPT_TUNABLE[] = "glibc.malloc.trim_threshold";
constexpr char HEAP_BLOCK_TUNABLE[] = "glibc.malloc.mmap_threshold";

// The C library's tunable of how much more than asked the heap grows by, as the environment
// names it.
constexpr char HEAP_STEP_TUNABLE[] = "glibc.malloc.top_pad";

// Where the heap takes no large pages, it grows by at least this much at a time, written in at
// once: a longer step costs fewer calls, and at most one step is written in and left unused.
constexpr size_t HEAP_WRITTEN_IN_STEP = size_t{2} << 20;

// The heap grows by at least this much at a time (a multiple of the 2 MB large page): the large
// page where a step meets the last is written before it can be marked and stays in small pages,
// so the steps are long.
constexpr size_t LARGE_PAGE_HEAP_STEP = size_t{32} << 20;
// A free stretch of up to this much at the heap's top stays with the program rather than go
// back to the system, to be faulted in again at the next growth.
constexpr size_t HEAP_KEPT = size_t{64} << 20;
// Blocks below this size come from the heap (the largest the C library allows): a screen or a
// work array lies in memory the heap keeps (on its large pages, where it has them) instead of a
// mapping of its own; a larger block of ours, a mapping of its own, is marked itself.
constexpr size_t HEAP_BLOCK = size_t{32} << 20;

// ---- test hooks ----
// Makes heap_writes_growth_in answer `written_in` without touching the heap, so that a test can
// run what depends on it either way.
void pretend_heap_writes_growth_in(bool written_in);
