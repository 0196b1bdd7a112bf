#include "platform/large_page_heap.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

void restart_with_large_page_heap(char** argv) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables != nullptr && std::strstr(tunables, LARGE_PAGE_TUNABLE) != nullptr) return;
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
