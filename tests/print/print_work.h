// Whether a print left its working copy behind: the document is made in the run's own folder,
// under a name that begins with "print-", and goes once the print ends.
#pragma once

#include <filesystem>
#include <string>

#include "platform/files.h"

inline bool print_work_left() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(run_folder(), ignored))
    if (entry.path().filename().string().rfind("print-", 0) == 0) return true;
  return false;
}
