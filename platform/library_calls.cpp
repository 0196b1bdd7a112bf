#include "platform/library_calls.h"

#include <dlfcn.h>

#include <cstring>

bool load_library_calls(const char* library, std::initializer_list<LibraryCall> calls,
                        std::string* why) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (why != nullptr) {
      const char* loader = dlerror();
      *why = loader != nullptr ? loader : "it cannot be loaded";
    }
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
