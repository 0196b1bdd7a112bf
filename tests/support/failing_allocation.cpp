// The replaced global operator new and delete of failing_allocation.h.
#include "tests/support/failing_allocation.h"

#include <cstdlib>
#include <new>

size_t g_fail_allocation_from = 0;
size_t g_fail_allocation_below = 0;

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
