// Calls of a shared library looked up when first needed instead of linked: a library that a
// program links is loaded and relocated, with every library under it, at each start of the
// program, though most runs of a command-line tool never call it (font and image codecs).
#pragma once

#include <initializer_list>
#include <string>

// One call to look up: its name and the function pointer it fills.
struct LibraryCall {
  const char* name;
  void* pointer;  // the address of a function pointer of the call's type
};

// Loads the library named by its file name (the system's loader finds it as it finds a linked
// one; it stays loaded to the end of the run) and fills every call's pointer. False, with
// every pointer it could not fill left null, when the library or one of the calls is missing;
// then *why (when given) says which, in the loader's words or as "it lacks NAME". A library the
// system has no memory to load is an allocation that failed: the run's new handler is called
// and std::bad_alloc thrown, as new does, so the run ends short of memory (platform/out_of_memory.h).
bool load_library_calls(const char* library, std::initializer_list<LibraryCall> calls,
                        std::string* why = nullptr);

// A table of calls is a struct with one pointer per call, each named as the call. A list macro
// names the calls once; LIBRARY_CALL_POINTER makes a member of each, LIBRARY_CALL_ENTRY the
// entry of a table's member for load_library_calls.
#define LIBRARY_CALL_POINTER(name) decltype(&::name) name = nullptr;
#define LIBRARY_CALL_ENTRY(table, name) LibraryCall{#name, &(table).name},
