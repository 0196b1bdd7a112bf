// A test program's own operator new, which a test arms to make one allocation fail, as when the
// memory runs out. Include it in exactly one source file of a test program: it replaces the
// program's global operator new and delete.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

// Allocations of at least this many bytes fail once (0: none), so that a test can make an
// item's block or node array refuse to be had.
static size_t g_fail_allocation_from = 0;
// With it, only allocations below this many bytes fail (0: no upper bound), so that a box's
// large screen buffers do not take the failure meant for the item.
static size_t g_fail_allocation_below = 0;

void* operator new(size_t n) {
  if (g_fail_allocation_from != 0 && n >= g_fail_allocation_from &&
      (g_fail_allocation_below == 0 || n < g_fail_allocation_below)) {
    g_fail_allocation_from = 0;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
// The replaced operator new allocates with malloc, so free is the matching release.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
// The no-throw forms go to malloc and free too, so that every allocation meets its own release.
void* operator new(size_t n, const std::nothrow_t&) noexcept { return std::malloc(n != 0 ? n : 1); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
