// The programs run on the heap of large pages without starting a second time: started as a user
// starts them, their heap is marked for large pages where the system lends them, and their
// environment is the one they were given; a user who named the C library's own tunable keeps
// the choice (the heap is left as the C library makes it). Read from the running program's
// memory map and environment while it waits for its input on a FIFO. And whatever the system
// lends, a program's heap keeps what the program frees.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/large_page_heap.h"
#include "platform/out_of_memory.h"
#include "tests/shell/tool_at_start.h"
#include "tests/support/heap_of_its_own.h"
#include "tests/support/test_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// What brenvik-nc started with `tunables` (null: none) shows while it waits on a FIFO for its
// job: the GLIBC_TUNABLES of its environment ("(none)" when it has none; what went wrong when it
// could not be read), and whether a stretch of its heap is marked for large pages.
struct RunningTool {
  std::string tunables;
  bool heap_on_large_pages = false;
};

// Whether a mapping of the heap in the smaps text carries the mark of large pages ("hg").
bool find_heap_mark(const std::string& smaps) {
  std::istringstream lines(smaps);
  bool in_heap = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" [heap]") != std::string::npos) in_heap = true;
    if (line.rfind("VmFlags:", 0) != 0) continue;
    if (in_heap && (line + " ").find(" hg ") != std::string::npos) return true;
    in_heap = false;
  }
  return false;
}

// The system lends large pages to memory that asks for them.
bool read_large_pages_lent() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string mode;
  std::getline(in, mode);
  return mode.find("[madvise]") != std::string::npos || mode.find("[always]") != std::string::npos;
}

RunningTool inspect_running_tool(const fs::path& folder, const char* tunables) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("GLIBC_TUNABLES=", 0) != 0) env_text.emplace_back(*e);
  if (tunables != nullptr) env_text.push_back(std::string("GLIBC_TUNABLES=") + tunables);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  const ToolAtStart tool = start_tool_on_fifo(folder, env.data());
  if (tool.pid == 0) return {"not started"};
  const std::string all = read_tool_proc_file(tool, "environ");
  const std::string smaps = read_tool_proc_file(tool, "smaps");
  end_tool_at_start(tool);
  // The C library parses the value where it stands, ending each tunable it took with a 0: the
  // ones after the first follow it as entries of their own.
  std::vector<std::string> entries;
  for (size_t at = 0; at < all.size(); at = all.find('\0', at) + 1) {
    entries.emplace_back(all.c_str() + at);
    if (all.find('\0', at) == std::string::npos) break;
  }
  RunningTool running{"(none)", find_heap_mark(smaps)};
  const std::string key = "GLIBC_TUNABLES=";
  for (size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].rfind(key, 0) != 0) continue;
    std::string value = entries[k].substr(key.size());
    while (++k < entries.size() && entries[k].rfind("glibc.", 0) == 0) value += ":" + entries[k];
    running.tunables = value;
    break;
  }
  return running;
}

TEST(LargePageHeap, AProgramPutsItsHeapOnLargePagesWithoutStartingAgainAndKeepsWhatTheUserChose) {
  const fs::path folder = make_test_folder("large_pages");
  const bool system_lends = read_large_pages_lent();
  const std::string off = std::string(LARGE_PAGE_TUNABLE) + "=0";
  const std::string other = "glibc.malloc.check=0";
  struct Case {
    const char* name;
    const char* given;
    std::string running;  // the environment's tunables: as given, never added to
    bool marked;
  };
  const Case cases[] = {
      {"no tunables", nullptr, "(none)", system_lends},
      {"another tunable", other.c_str(), other, system_lends},
      {"the user's own choice", off.c_str(), off, false},
  };
  for (const Case& c : cases) {
    const RunningTool tool = inspect_running_tool(folder, c.given);
    EXPECT_EQ(tool.tunables, c.running) << c.name;
    EXPECT_EQ(tool.heap_on_large_pages, c.marked) << c.name;
  }
  fs::remove_all(folder);
}

constexpr size_t MEGABYTE = size_t{1} << 20;
constexpr int FREED_MEGABYTES = 24;
// The bytes the heap held from the system after a program body wrote and freed
// FREED_MEGABYTES blocks of 1 MB: what it kept for the program's next work.
size_t g_held_after_freeing = 0;

int write_and_free(int, char**) {
  std::vector<void*> blocks;
  for (int i = 0; i < FREED_MEGABYTES; ++i) {
    blocks.push_back(std::malloc(MEGABYTE));
    std::memset(blocks.back(), 1, MEGABYTE);
  }
  for (void* b : blocks) std::free(b);
  g_held_after_freeing = mallinfo2().arena;
  return 0;
}

// A program's heap kept what it freed only where the system lent large pages: for a user who
// chose no large pages (or a system that lends none) the C library gave back all but a few
// hundred kB, and the next work faulted in fresh pages, five times the plate job's time on the
// machines we run on. A user's own thresholds still stand. (The heap's settings stay made: the
// user's own thresholds come first.)
TEST(LargePageHeap, AProgramsHeapKeepsWhatItFreesWhateverTheSystemLends) {
#ifdef HEAP_OF_ITS_OWN
  GTEST_SKIP() << "the address sanitizer's heap keeps its own freed memory";
#endif
  const std::string own = std::string(LARGE_PAGE_TUNABLE) + "=0:" + HEAP_KEPT_TUNABLE + "=131072:" +
                          HEAP_BLOCK_TUNABLE + "=131072";
  const std::string no_large_pages = std::string(LARGE_PAGE_TUNABLE) + "=0";
  struct Case {
    const char* name;
    std::string tunables;
    bool kept;
  };
  const Case cases[] = {
      {"the user's own thresholds", own, false},
      {"no large pages, as the user chose", no_large_pages, true},
  };
  for (const Case& c : cases) {
    setenv("GLIBC_TUNABLES", c.tunables.c_str(), 1);
    char name[] = "brenvik-test";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(run_program_main("brenvik-test", write_and_free, 1, argv), 0) << c.name;
    EXPECT_EQ(g_held_after_freeing >= FREED_MEGABYTES * MEGABYTE, c.kept)
        << c.name << ": " << g_held_after_freeing << " bytes held";
  }
  unsetenv("GLIBC_TUNABLES");
}

// Of the pages of a block the heap grew for, those past the heap's end before it grew, and
// those of them in memory before the program wrote a byte of the block, counted by a program
// body run on small pages.
struct WrittenIn {
  size_t resident = 0;
  size_t pages = 0;
};
WrittenIn g_written_in;

int allocate_past_the_heap(int, char**) {
  // More than the heap holds free, so that it must grow for the block; below the size a block
  // takes a mapping of its own.
  const size_t size = std::min(mallinfo2().fordblks + 4 * MEGABYTE, HEAP_BLOCK - MEGABYTE);
  const uintptr_t heap_end = reinterpret_cast<uintptr_t>(sbrk(0));
  char* block = new char[size];
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first =
      (std::max(reinterpret_cast<uintptr_t>(block), heap_end) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(page - 1);
  if (end <= first) return 2;  // the heap had room for it after all
  std::vector<unsigned char> in_memory((end - first) / page);
  if (mincore(reinterpret_cast<void*>(first), end - first, in_memory.data()) != 0) return 1;
  g_written_in.pages = in_memory.size();
  for (unsigned char p : in_memory) g_written_in.resident += p & 1;
  delete[] block;
  return 0;
}

// Without large pages (the user chose none, or the system lends none) a fresh page cost a fault
// at the program's first touch of it, the dearest part of the work on the machines we run on: a
// plate job on small pages took a third longer than on large ones. The heap's growth is written
// in by the system as it is taken, before the program touches it. (Last in the file: the heap's
// settings made here stay made for the tests after it in the same process.)
TEST(LargePageHeap, WithoutLargePagesTheStretchesTheHeapGrowsByAreInMemoryBeforeTheyAreWritten) {
#ifdef HEAP_OF_ITS_OWN
  GTEST_SKIP() << "the address sanitizer's heap and operator new are its own";
#endif
  setenv("GLIBC_TUNABLES", (std::string(LARGE_PAGE_TUNABLE) + "=0").c_str(), 1);
  char name[] = "brenvik-test";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(run_program_main("brenvik-test", allocate_past_the_heap, 1, argv), 0);
  unsetenv("GLIBC_TUNABLES");
  EXPECT_GT(g_written_in.pages, 2 * MEGABYTE / 4096);
  EXPECT_EQ(g_written_in.resident, g_written_in.pages);
}

}  // namespace
