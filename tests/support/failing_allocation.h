// A test program's own operator new, which a test arms to make one allocation fail, as when the
// memory runs out. A test program gets it by linking brenvik_test_failing_allocation, which
// replaces the program's global operator new and delete; unarmed, they are plain malloc and free.
#pragma once

#include <cstddef>

// Allocations of at least this many bytes fail once (0: none), so that a test can make an
// item's block or node array refuse to be had.
extern size_t g_fail_allocation_from;
// With it, only allocations below this many bytes fail (0: no upper bound), so that a box's
// large screen buffers do not take the failure meant for the item.
extern size_t g_fail_allocation_below;
