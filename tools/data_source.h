// What the generators of the data files share: reading a readable source in data/ line by line,
// stopping the build with the file and line of an error, and writing the program's file through
// its own safe save.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/data_file_save.h"

struct Source {
  std::string path;
  int line_number = 0;
};

[[noreturn]] inline void fail(const Source& source, const std::string& why) {
  std::fprintf(stderr, "%s:%d: %s\n", source.path.c_str(), source.line_number, why.c_str());
  std::exit(1);
}

inline std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The lines of a source without their line ends; a source that cannot be read stops the build.
std::vector<std::string> read_lines(const std::string& path);

// Writes one file through the program's safe save with one of its writers; a failure stops the
// build.
inline void write_file(const std::string& target, const std::function<bool(SaveFile*)>& writer) {
  if (!save_data_file(target, writer)) std::exit(1);
}
