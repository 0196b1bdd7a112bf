#include "platform/library_calls.h"

#include <dlfcn.h>

#include <cstring>
#include <new>

namespace {

// Whether the loader's words say it found the library but had no memory to map it or its
// dependencies (it leaves errno alone; its words are all there is).
bool loader_lacked_memory(const char* words) {
  static const char* const SHORT_OF_MEMORY[] = {"failed to map segment", "cannot map zero-fill",
                                                "cannot allocate", "Cannot allocate",
                                                "out of memory"};
  for (const char* phrase : SHORT_OF_MEMORY)
    if (std::strstr(words, phrase) != nullptr) return true;
  return false;
}

}  // namespace

bool load_library_calls(const char* library, std::initializer_list<LibraryCall> calls,
                        std::string* why) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* loader = dlerror();
    // Memory that ran out while loading is memory that ran out: it ends as any failed
    // allocation does (the run's handler notes it), not as a library that is missing.
    if (loader != nullptr && loader_lacked_memory(loader)) {
      if (std::new_handler handler = std::get_new_handler()) handler();
      throw std::bad_alloc();
    }
    if (why != nullptr) *why = loader != nullptr ? loader : "it cannot be loaded";
    return false;
  }
  bool found = true;
  for (const LibraryCall& call : calls) {
    void* address = dlsym(handle, call.name);
    // A function pointer is filled from the address dlsym gives, byte for byte.
    std::memcpy(call.pointer, &address, sizeof address);
    if (address == nullptr && found && why != nullptr) *why = std::string("it lacks ") + call.name;
    found = found && address != nullptr;
  }
  return found;
}
