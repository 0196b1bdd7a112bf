// How every generator of the program's data files writes its output: through the program's one
// safe save, so that a build stopped halfway leaves the old file or the new one, never a part.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "platform/files.h"

// Writes one data file through the program's safe save, without a backup: the build makes it
// again from its source whenever it is missing. False, with the reason on standard error, when
// it could not be written.
inline bool save_data_file(const std::string& target, const std::function<bool(SaveFile*)>& writer) {
  std::string error;
  if (save_file_safely(target, writer, &error, SAVE_NO_BACKUP) == SAVE_OK) return true;
  std::fprintf(stderr, "%s: not written: %s\n", target.c_str(), error.c_str());
  return false;
}
inline bool save_data_file(const std::string& target, const void* bytes, size_t count) {
  return save_data_file(target, [&](SaveFile* file) { return save_write(file, bytes, count); });
}
