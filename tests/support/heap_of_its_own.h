// Whether the tests run under the address sanitizer, which keeps a heap of its own: what the C
// library's heap does with freed memory (kept, given back, reused) cannot be seen there.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_OF_ITS_OWN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_OF_ITS_OWN 1
#endif
