#include "platform/process.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/mman.h>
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
    const size_t room = ERROR_TEXT_KEPT - std::min(ERROR_TEXT_KEPT, text->size());
    text->append(chunk, std::min(room, static_cast<size_t>(got)));
  }
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments) {
  ProcessResult result;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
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
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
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
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    struct stat st {};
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
  if (handle->pid < 0) return 1;
  constexpr long STEP_NS = 20L * 1000 * 1000;
  timespec start {};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(handle->pid, &status, WNOHANG);
    if (done == handle->pid || (done < 0 && errno != EINTR)) {
      *exit_status = done == handle->pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      handle->pid = -1;
      return 1;
    }
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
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
  const bool desktop = (x11 != nullptr && x11[0] != 0) || (wayland != nullptr && wayland[0] != 0);
  if (!desktop) return DesktopOpening::NO_DESKTOP;
  ProcessHandle child;
  if (!start_process(DESKTOP_OPENER, {target}, &child)) return DesktopOpening::NO_OPENER;
  int status = 0;
  if (wait_process_for(&child, wait_ms, between, &status) == 0)
    return DesktopOpening::STILL_RUNNING;
  return status == 0 ? DesktopOpening::SHOWN : DesktopOpening::FAILED;
}

void keep_freed_memory_for_reuse() {
  // Blocks up to the largest size the allocator allows come from its heap, which is given back
  // only when half a gigabyte lies free at its top, and grows by BATCH_HEAP_STEP at a time.
  constexpr size_t BATCH_HEAP_STEP = 64 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  // The first LARGE_PAGE_STRETCH of the heap (the most a job of 100,000 items takes, with room)
  // is grown now and asked for in large pages, so that a run's megabytes cost a few hundred
  // page faults where they would cost tens of thousands (a fault is the dearest part of a first
  // touch, above all in a virtual machine); a system without them ignores the advice. Address
  // space only: a page counts once it is touched.
  // A large page is only given to a stretch that nothing has touched yet, so the block that
  // grows the heap takes what its top still holds and the unaligned stretch up to the first
  // large page, and is kept: the allocator's mark at its end falls below that page, and no
  // later block is handed out of small pages there.
  constexpr size_t LARGE_PAGE_STRETCH = 256 * 1024 * 1024;
  constexpr uintptr_t LARGE_PAGE = 2 * 1024 * 1024;
  constexpr uintptr_t SMALL_PAGE = 4096;
  constexpr uintptr_t BLOCK_HEADROOM = 64;  // more than the allocator's marks round a block
  const auto top_end = reinterpret_cast<uintptr_t>(sbrk(0));
  if (top_end != static_cast<uintptr_t>(-1)) {
    uintptr_t first = (top_end + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    if (first - top_end < SMALL_PAGE) first += LARGE_PAGE;
    mallopt(M_TOP_PAD, static_cast<int>(LARGE_PAGE_STRETCH));
    // Reachable for as long as the run lasts; it never holds more than a page of memory.
    static void* unaligned_stretch = nullptr;
    unaligned_stretch = std::malloc(mallinfo2().keepcost + (first - top_end) - BLOCK_HEADROOM);
    const uintptr_t last = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(LARGE_PAGE - 1);
    if (unaligned_stretch != nullptr && last > first)
      madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
  // Later growth (or all of it, where the stretch could not be had) in the batch steps.
  mallopt(M_TOP_PAD, static_cast<int>(BATCH_HEAP_STEP));
}
