// LinuxCNC's standalone interpreter (tools/rs274/rs274.sh, unpacked by tools/install-deps.sh)
// as a machine's control reads a program: whether it runs the program to its end, and what it
// said. A control that stops at a line stops the whole program there.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A test without this judge goes through SKIP_WITHOUT_JUDGE: skipped here, failed under CI.
#include "tests/support/judge.h"

namespace rs274_run {

constexpr char RUNNER[] = BRENVIK_SOURCE_DIR "/tools/rs274/rs274.sh";

inline bool available(std::string* why) {
  if (std::filesystem::exists(std::filesystem::path(RUNNER).parent_path() / "pkg" / "usr" /
                              "bin" / "rs274"))
    return true;
  *why = "LinuxCNC's interpreter rs274 is not unpacked: run tools/install-deps.sh";
  return false;
}

// Writes the table of a machine that holds tools 1 to 99, none with a length offset (the
// interpreter stops at a tool its table lacks).
inline void write_tool_table(const std::filesystem::path& table) {
  if (std::FILE* t = std::fopen(table.string().c_str(), "w")) {
    for (int tool = 1; tool <= 99; ++tool) std::fprintf(t, "T%d P%d D0.1 Z0 ;\n", tool, tool);
    std::fclose(t);
  }
}

// Runs the program; true when the interpreter reached its end. *said holds its output. The
// machine holds tools 1 to 99.
inline bool runs_to_the_end(const std::filesystem::path& program, std::string* said) {
  said->clear();
  if (!available(said)) return false;
  const std::filesystem::path log = program.string() + ".rs274";
  const std::filesystem::path table = program.string() + ".tbl";
  write_tool_table(table);
  const std::string command = "'" + std::string(RUNNER) + "' '" + program.string() + "' '" +
                              table.string() + "' > '" + log.string() + "' 2>&1";
  std::system(command.c_str());
  std::FILE* f = std::fopen(log.string().c_str(), "r");
  if (f == nullptr) return false;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) said->append(buffer, n);
  std::fclose(f);
  std::error_code ignored;
  std::filesystem::remove(log, ignored);
  std::filesystem::remove(table, ignored);
  return said->find("PROGRAM_END") != std::string::npos;
}

}  // namespace rs274_run

// The test ends (skipped, or failed under CI) when the interpreter rs274 is not unpacked.
#define REQUIRE_RS274() REQUIRE_JUDGE("rs274", rs274_run::available)
