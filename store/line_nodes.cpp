// Where line nodes live: blocks of nodes, a freed node kept for the next line. A generated NC
// program is hundreds of thousands of lines, made one at a time and freed together when it is
// replaced or the program ends. From the general heap, freeing them merged each node back into
// its neighbours and took about a tenth of the NC page's wait; here a free is two stores. Blocks
// are never given back: the next program or document takes their nodes again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <type_traits>

#include <sanitizer/asan_interface.h>

#include "store/line_list.h"
#include "store/line_list_internal.h"

namespace {

// A free node holds the next free node in its first bytes and a mark in the next eight, where a
// line keeps its next line (its second member); the rest stays unused until taken. The mark is
// no address a line could hold (it is not canonical), so a live line never looks freed, and the
// line's constructor overwrites it.
struct FreeNode {
  FreeNode* next;
  uintptr_t freed_mark;
};
constexpr uintptr_t FREED_LINE_MARK = 0xF4EE'D11E'F4EE'D11EULL;
static_assert(sizeof(TextLine) >= sizeof(FreeNode));

// Below the heap's own mapping threshold, so blocks come from the main heap and its large pages.
// A block starts with the address of the block made before it; its nodes follow.
constexpr size_t LINE_BLOCK_BYTES = 64 * 1024;
constexpr size_t LINE_BLOCK_HEADER = (sizeof(void*) + alignof(TextLine) - 1) / alignof(TextLine) *
                                     alignof(TextLine);
constexpr size_t LINE_NODES_PER_BLOCK = (LINE_BLOCK_BYTES - LINE_BLOCK_HEADER) / sizeof(TextLine);

// Plain pointers and a count, so that nothing of it is destroyed at the program's end: a line
// freed by another global's destructor still finds its pool, and a line never freed stays
// reachable for the leak check.
struct LineNodes {
  std::byte* newest_block = nullptr;  // the chain of every block, kept to the end
  FreeNode* free = nullptr;           // freed nodes, last freed first
  std::byte* unused = nullptr;        // the newest block's nodes never yet handed out ...
  std::byte* unused_end = nullptr;    // ... up to here
  int64_t live = 0;                   // nodes handed out and not freed
};
static_assert(std::is_trivially_destructible_v<LineNodes>);
LineNodes g_line_nodes;

// Under the address sanitizer a freed node's bytes past the free-list link are poisoned, so a
// line read after delete_line is reported as the heap would report it.
void poison_free_node(FreeNode* node) {
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<std::byte*>(node) + sizeof(FreeNode),
                            sizeof(TextLine) - sizeof(FreeNode));
}
void unpoison_node(void* node) { ASAN_UNPOISON_MEMORY_REGION(node, sizeof(TextLine)); }

// Throws std::bad_alloc, as new does, when no block can be had.
void* take_unused_node() {
  LineNodes& p = g_line_nodes;
  if (p.unused == p.unused_end) {
    auto* block = static_cast<std::byte*>(::operator new(LINE_BLOCK_BYTES));
    *reinterpret_cast<std::byte**>(block) = p.newest_block;
    p.newest_block = block;
    p.unused = block + LINE_BLOCK_HEADER;
    p.unused_end = p.unused + LINE_NODES_PER_BLOCK * sizeof(TextLine);
  }
  void* node = p.unused;
  p.unused += sizeof(TextLine);
  return node;
}

}  // namespace

// TextLine is final: every node asked for is one TextLine.
void* TextLine::operator new(size_t /*size*/) {
  LineNodes& p = g_line_nodes;
  void* node;
  if (p.free != nullptr) {
    FreeNode* taken = p.free;
    p.free = taken->next;
    node = taken;
    unpoison_node(node);
  } else {
    node = take_unused_node();
  }
  ++p.live;
  return node;
}

void TextLine::operator delete(void* node) noexcept {
  if (node == nullptr) return;
  LineNodes& p = g_line_nodes;
  auto* freed = static_cast<FreeNode*>(node);
  freed->next = p.free;
  freed->freed_mark = FREED_LINE_MARK;
  p.free = freed;
  poison_free_node(freed);
  --p.live;
}

int64_t count_live_lines() { return g_line_nodes.live; }

void check_line_not_freed(const TextLine* line) {
  if (reinterpret_cast<const FreeNode*>(line)->freed_mark != FREED_LINE_MARK) return;
  std::fputs("a line was freed twice: its list was freed already\n", stderr);
  std::abort();
}
