#include "platform/library_calls.h"

#include <dlfcn.h>

#include <cstring>

bool load_library_calls(const char* library, std::initializer_list<LibraryCall> calls) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  bool found = true;
  for (const LibraryCall& call : calls) {
    void* address = dlsym(handle, call.name);
    // A function pointer is filled from the address dlsym gives, byte for byte.
    std::memcpy(call.pointer, &address, sizeof address);
    found = found && address != nullptr;
  }
  return found;
}
