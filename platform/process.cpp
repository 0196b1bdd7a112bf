/*
 * Runs other programs through posix_spawn in two ways. run_process blocks until the child ends and
 * keeps its standard error, while start_process returns at once with a pid that wait_process_for
 * polls up to a time limit. A child that outlives the limit moves from the caller's handle into
 * g_handed_off, and a later start_process reaps it once it has ended. open_with_desktop chains the
 * last two, and start_process finds its program through find_program_on_path.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

extern char** environ;

namespace {

constexpr size_t ERROR_TEXT_KEPT = 65536;

// Reads the pipe to its end; only the first ERROR_TEXT_KEPT bytes are kept, but the child is
// never left blocked on a full pipe.
void drain_pipe(int fd, std::string* text) {
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    // Once the limit is reached the room is 0 and bytes are read but dropped. With 65000 bytes
    // kept, a full chunk of 4096 adds only 536.
    const size_t room = ERROR_TEXT_KEPT - std::min(ERROR_TEXT_KEPT, text->size());
    text->append(chunk, std::min(room, static_cast<size_t>(got)));
  }
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments) {
  ProcessResult result;
  int pipe_fds[2];
  // Close-on-exec keeps both ends out of the child; the copy adddup2 makes as descriptor 2 does
  // not carry the flag, so standard error stays open there.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    result.error_number = errno;
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before draining: read reports the end only when no write
  // end is left, so drain_pipe would never return.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    // posix_spawn returns the error number instead of setting errno.
    result.error_number = spawned;
    return result;
  }
  result.started = true;
  drain_pipe(pipe_fds[0], &result.error_text);
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

namespace {

// Children handed off while still running; reaped whenever another is started.
std::vector<int> g_handed_off;

void reap_handed_off() {
  // waitpid gives 0 only for a child still running, which stays listed. Its pid (just reaped) or
  // -1 (nothing to wait for) takes it off.
  g_handed_off.erase(std::remove_if(g_handed_off.begin(), g_handed_off.end(),
                                    [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                     g_handed_off.end());
}

}  // namespace

std::string find_program_on_path(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // With <= an empty last entry still counts: "/usr/bin:" has size 9, so start 9 gives one more
  // pass, with the current folder.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    struct stat st {};
    // The regular-file test is needed because access with X_OK also succeeds on a folder that may
    // be searched.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

bool start_process(const std::string& program, const std::vector<std::string>& arguments,
                   ProcessHandle* handle) {
  reap_handed_off();
  handle->pid = -1;
  const std::string path = find_program_on_path(program);
  if (path.empty()) return false;
  // Descriptor 2 gets no action, so the child shares this program's standard error and there is no
  // pipe to drain.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  handle->pid = pid;
  return true;
}

int wait_process_for(ProcessHandle* handle, int timeout_ms, void (*between)(), int* exit_status) {
  // With nothing running, *exit_status is left as the caller set it.
  if (handle->pid < 0) return 1;
  constexpr long STEP_NS = 20L * 1000 * 1000;
  timespec start {};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(handle->pid, &status, WNOHANG);
    // An error other than EINTR means the child can no longer be waited for; it counts as ended,
    // with status -1.
    if (done == handle->pid || (done < 0 && errno != EINTR)) {
      *exit_status = done == handle->pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      handle->pid = -1;
      return 1;
    }
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative: from 1.9 s to 3.1 s is 2000 - 800 = 1200 ms.
    const long elapsed_ms = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed_ms >= timeout_ms) break;
    if (between != nullptr) between();
    timespec step {0, STEP_NS};
    nanosleep(&step, nullptr);
  }
  g_handed_off.push_back(handle->pid);
  handle->pid = -1;
  return 0;
}

DesktopOpening open_with_desktop(const std::string& target, int wait_ms, void (*between)()) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as unset.
  const bool desktop = (x11 != nullptr && x11[0] != 0) || (wayland != nullptr && wayland[0] != 0);
  if (!desktop) return DesktopOpening::NO_DESKTOP;
  ProcessHandle child;
  if (!start_process(DESKTOP_OPENER, {target}, &child)) return DesktopOpening::NO_OPENER;
  int status = 0;
  if (wait_process_for(&child, wait_ms, between, &status) == 0)
    return DesktopOpening::STILL_RUNNING;
  return status == 0 ? DesktopOpening::SHOWN : DesktopOpening::FAILED;
}
