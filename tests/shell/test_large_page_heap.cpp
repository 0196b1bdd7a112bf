// The programs run on the heap of large pages: started as a user starts them, they start
// themselves again with the C library's tunable in their environment, keeping the tunables the
// user gave; a user who named the tunable keeps the choice. Read from the running program's own
// environment while it waits for its input on a FIFO.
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
#include <vector>

#include "platform/large_page_heap.h"
#include "tests/support/test_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The GLIBC_TUNABLES of brenvik-nc started with `tunables` (null: none) while it waits on a
// FIFO for its job; "(none)" when its environment has none.
std::string tunables_of_running_tool(const fs::path& folder, const char* tunables) {
  const fs::path fifo = folder / "job.fifo";
  fs::remove(fifo);
  if (mkfifo(fifo.c_str(), 0600) != 0) return "no FIFO";
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("GLIBC_TUNABLES=", 0) != 0) env_text.emplace_back(*e);
  if (tunables != nullptr) env_text.push_back(std::string("GLIBC_TUNABLES=") + tunables);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  const std::string tool = BRENVIK_PROGRAM_DIR "/brenvik-nc";
  const std::string out = (folder / "out.nc").string();
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(fifo.c_str()),
                  const_cast<char*>(out.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "not started";
  // The open returns once the tool opened its input: its start is behind it.
  const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (writer >= 0) close(writer);
  int status = 0;
  waitpid(pid, &status, 0);
  // The C library parses the value where it stands, ending each tunable it took with a 0: the
  // ones after the first follow it as entries of their own.
  std::vector<std::string> entries;
  for (size_t at = 0; at < all.size(); at = all.find('\0', at) + 1) {
    entries.emplace_back(all.c_str() + at);
    if (all.find('\0', at) == std::string::npos) break;
  }
  const std::string key = "GLIBC_TUNABLES=";
  for (size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].rfind(key, 0) != 0) continue;
    std::string value = entries[k].substr(key.size());
    while (++k < entries.size() && entries[k].rfind("glibc.", 0) == 0) value += ":" + entries[k];
    return value;
  }
  return "(none)";
}

TEST(LargePageHeap, AProgramStartsItselfOnLargePagesAndKeepsWhatTheUserChose) {
  const fs::path folder = make_test_folder("large_pages");
  const std::string on = std::string(LARGE_PAGE_TUNABLE) + "=1";
  const std::string off = std::string(LARGE_PAGE_TUNABLE) + "=0";
  const std::string other = "glibc.malloc.check=0";
  struct Case {
    const char* name;
    const char* given;
    std::string running;
  };
  const Case cases[] = {
      {"no tunables", nullptr, on},
      {"another tunable", other.c_str(), other + ":" + on},
      {"the user's own choice", off.c_str(), off},
  };
  for (const Case& c : cases) EXPECT_EQ(tunables_of_running_tool(folder, c.given), c.running) << c.name;
  fs::remove_all(folder);
}

}  // namespace
