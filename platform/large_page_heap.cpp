#include "platform/large_page_heap.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

bool large_page_heap_pays(char** argv, const std::string& mode) {
  if (mode.find("[madvise]") == std::string::npos) return false;
  for (char** arg = argv + 1; *arg != nullptr; ++arg) {
    struct stat st;
    if (stat(*arg, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    return st.st_size >= LARGE_PAGE_INPUT_BYTES;
  }
  return false;
}

std::string system_large_page_mode() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  std::getline(in, line);
  return line;
}

void restart_with_large_page_heap(char** argv) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables != nullptr && std::strstr(tunables, LARGE_PAGE_TUNABLE) != nullptr) return;
  if (argv == nullptr || argv[0] == nullptr || !large_page_heap_pays(argv, system_large_page_mode()))
    return;
  std::string wanted = std::string(LARGE_PAGE_TUNABLE) + "=1";
  if (tunables != nullptr && tunables[0] != '\0') wanted = std::string(tunables) + ":" + wanted;
  if (setenv("GLIBC_TUNABLES", wanted.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not started again: the run goes on, on small pages, and its children keep the heap they
  // would have had.
  if (tunables != nullptr) {
    setenv("GLIBC_TUNABLES", tunables, 1);
  } else {
    unsetenv("GLIBC_TUNABLES");
  }
}
