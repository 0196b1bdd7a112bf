// The program's operator new (the library's new[] and nothrow new come here too): the C
// library's allocation, then the mark of large pages on what it made the heap grow by, or its
// writing in (large_page_heap.h), before the caller writes into it. Alone in its file, so that a program
// that brings its own operator new (a test's failing allocations) links without it. Under the
// address sanitizer, which keeps its own heap and must see its own operator new, the library's
// operator new stands.
#include <cstdlib>
#include <new>

#include "platform/large_page_heap.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARGE_PAGE_NEW_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LARGE_PAGE_NEW_SANITIZED 1
#endif

#ifndef LARGE_PAGE_NEW_SANITIZED
void* operator new(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    void* block = std::malloc(size);
    if (block != nullptr) {
      note_heap_allocation(block, size);
      return block;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
#endif
