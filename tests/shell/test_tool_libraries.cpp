// What a command-line tool loads at its start: the font and image codecs are loaded when a job
// first needs them, so that the many runs that never meet a TrueType text or a picture do not
// load and relocate them (and the libraries under them) at every start. Read from the running
// tool's memory map while it waits for its job on a FIFO.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/shell/tool_at_start.h"
#include "tests/support/test_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The memory map of brenvik-nc once its start is behind it, or "" when it could not be started.
std::string read_started_tool_maps(const fs::path& folder) {
  const ToolAtStart tool = start_tool_on_fifo(folder, environ);
  if (tool.pid == 0) return "";
  const std::string maps = read_tool_proc_file(tool, "maps");
  end_tool_at_start(tool);
  return maps;
}

TEST(ToolLibraries, ANcRunStartsWithoutTheFontAndImageLibraries) {
  const fs::path folder = make_test_folder("tool_libraries");
  const std::string maps = read_started_tool_maps(folder);
  ASSERT_NE(maps.find("brenvik-nc"), std::string::npos) << maps;
  for (const char* library : {"libfreetype", "libfontconfig", "libpng", "libjpeg", "libtiff"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded at the start";
  fs::remove_all(folder);
}

}  // namespace
