#include "platform/large_page_heap.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// What the program does with each stretch its heap grows by: nothing (the C library's heap as
// the user left it, or under the address sanitizer, whose operator new is not ours), marks it
// for large pages, or, on small pages, has the system write it in at once.
enum class HeapGrowth { LEFT, MARKED_LARGE, WRITTEN_IN };
HeapGrowth g_growth = HeapGrowth::LEFT;
// What heap_writes_growth_in answers when a test chose (pretend_heap_writes_growth_in).
enum class PretendedGrowth { NONE, WRITTEN_IN, LEFT };
PretendedGrowth g_pretended = PretendedGrowth::NONE;
// The end of the heap taken care of so far (page aligned), and the end seen at the last look.
// Any thread's operator new looks: two that look at once at worst take a stretch twice.
std::atomic<uintptr_t> g_taken_end{0};
std::atomic<uintptr_t> g_seen_end{0};
uintptr_t g_page_mask = ~uintptr_t{4095};

// The C library's record of the heap's end: no system call.
uintptr_t read_heap_end() { return reinterpret_cast<uintptr_t>(sbrk(0)); }

// Takes care of the stretch the heap grew by since the last look; remembers a heap that shrank,
// so that its growth again is taken care of too. Writing a stretch in costs the system half
// what the program's first touches of its pages would, one fault each; a system too old to do
// it leaves them to those faults.
void take_heap_growth() {
  const uintptr_t seen = read_heap_end();
  if (seen == g_seen_end.load(std::memory_order_relaxed)) return;
  g_seen_end.store(seen, std::memory_order_relaxed);
  const uintptr_t end = seen & g_page_mask;
  const uintptr_t taken = g_taken_end.exchange(end, std::memory_order_relaxed);
  if (end <= taken) return;
  madvise(reinterpret_cast<void*>(taken), end - taken,
          g_growth == HeapGrowth::MARKED_LARGE ? MADV_HUGEPAGE : MADV_POPULATE_WRITE);
}

// From now on every stretch the heap grows by is taken care of as `growth` says.
void start_taking_heap_growth(HeapGrowth growth) {
  g_page_mask = ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
  g_taken_end.store(read_heap_end() & g_page_mask, std::memory_order_relaxed);
  g_growth = growth;
}

// Whether the system lends large pages to memory that asks ("[madvise]" or "[always]" is the
// mode chosen among those its file lists).
bool ask_large_pages_lent() {
  const int fd = open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[128] = {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  return std::strstr(text, "[madvise]") != nullptr || std::strstr(text, "[always]") != nullptr;
}

// The user named the C library's tunable in GLIBC_TUNABLES.
bool user_chose(const char* tunable) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  return tunables != nullptr && std::strstr(tunables, tunable) != nullptr;
}

// Sets the heap's parameter unless the user chose it; false when the C library refused it.
bool set_unless_chosen(const char* tunable, int parameter, size_t value) {
  return user_chose(tunable) || mallopt(parameter, static_cast<int>(value)) != 0;
}

}  // namespace

bool keep_freed_memory() {
  const bool kept = set_unless_chosen(HEAP_KEPT_TUNABLE, M_TRIM_THRESHOLD, HEAP_KEPT);
  const bool blocks = set_unless_chosen(HEAP_BLOCK_TUNABLE, M_MMAP_THRESHOLD, HEAP_BLOCK);
  return kept && blocks;
}

bool use_large_page_heap() {
  if (user_chose(LARGE_PAGE_TUNABLE) || !ask_large_pages_lent()) {
    set_unless_chosen(HEAP_STEP_TUNABLE, M_TOP_PAD, HEAP_WRITTEN_IN_STEP);
    start_taking_heap_growth(HeapGrowth::WRITTEN_IN);
    return false;
  }
  if (mallopt(M_TOP_PAD, static_cast<int>(LARGE_PAGE_HEAP_STEP)) == 0) return false;
  // The first step is taken now and marked whole before anything is written into it (but the
  // C library's note at the block's end): the program's first megabytes lie on large pages.
  start_taking_heap_growth(HeapGrowth::LEFT);
  void* first = std::malloc(LARGE_PAGE_HEAP_STEP / 2);
  g_growth = HeapGrowth::MARKED_LARGE;
  take_heap_growth();
  std::free(first);
  return true;
}

void note_heap_allocation(void* block, size_t size) {
  if (g_growth == HeapGrowth::LEFT) return;
  take_heap_growth();
  if (g_growth == HeapGrowth::MARKED_LARGE && size >= HEAP_BLOCK) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(block) & g_page_mask;
    madvise(reinterpret_cast<void*>(start), reinterpret_cast<uintptr_t>(block) + size - start,
            MADV_HUGEPAGE);
  }
}

bool heap_writes_growth_in() {
  if (g_pretended != PretendedGrowth::NONE) return g_pretended == PretendedGrowth::WRITTEN_IN;
  return g_growth == HeapGrowth::WRITTEN_IN;
}

void pretend_heap_writes_growth_in(bool written_in) {
  g_pretended = written_in ? PretendedGrowth::WRITTEN_IN : PretendedGrowth::LEFT;
}
