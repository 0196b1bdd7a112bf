// brenvik-nc held at the end of its start: given a FIFO as its job it waits in the open of its
// input until a writer comes, so what /proc shows of it then is what its start made of it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct ToolAtStart {
  pid_t pid = 0;    // 0 when the tool could not be started
  int writer = -1;  // our end of its job
};

// Starts the tool with the environment env on a new FIFO in the folder, its errors to
// /dev/null, and returns once it has opened its input.
inline ToolAtStart start_tool_on_fifo(const std::filesystem::path& folder, char* const* env) {
  const std::filesystem::path fifo = folder / "job.fifo";
  std::filesystem::remove(fifo);
  if (mkfifo(fifo.c_str(), 0600) != 0) return {};
  const std::string tool = BRENVIK_PROGRAM_DIR "/brenvik-nc";
  const std::string out = (folder / "out.nc").string();
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(fifo.c_str()),
                  const_cast<char*>(out.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ToolAtStart started;
  const int spawned = posix_spawn(&started.pid, tool.c_str(), &actions, nullptr, argv, env);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  started.writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  return started;
}

// The whole of one of the tool's files under /proc.
inline std::string read_tool_proc_file(const ToolAtStart& tool, const char* name) {
  std::ifstream in("/proc/" + std::to_string(tool.pid) + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives the tool an empty job, which it refuses, and waits for its end.
inline void end_tool_at_start(const ToolAtStart& tool) {
  if (tool.writer >= 0) close(tool.writer);
  int status = 0;
  waitpid(tool.pid, &status, 0);
}
