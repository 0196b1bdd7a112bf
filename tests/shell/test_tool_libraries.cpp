// What a command-line tool loads at its start: the font and image codecs are loaded when a job
// first needs them, so that the many runs that never meet a TrueType text or a picture do not
// load and relocate them (and the libraries under them) at every start. Read from the running
// tool's memory map while it waits for its job on a FIFO.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/test_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The memory map of brenvik-nc once its start is behind it (it has opened its job), or "" when
// it could not be started.
std::string read_started_tool_maps(const fs::path& folder) {
  const fs::path fifo = folder / "job.fifo";
  fs::remove(fifo);
  if (mkfifo(fifo.c_str(), 0600) != 0) return "";
  const std::string tool = BRENVIK_PROGRAM_DIR "/brenvik-nc";
  const std::string out = (folder / "out.nc").string();
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(fifo.c_str()),
                  const_cast<char*>(out.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "";
  const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  const std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (writer >= 0) close(writer);  // an empty job: the tool refuses it and ends
  int status = 0;
  waitpid(pid, &status, 0);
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
