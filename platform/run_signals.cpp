#include "platform/run_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

// The folder as the handler reads it: no allocation, nothing that a signal could find half made.
char g_signal_folder[4096];

// Only calls that are safe in a signal handler: the folder holds the run's plain files, read
// entry by entry from the system's own listing.
void remove_folder_on_signal(int signal_number) {
  const int folder = open(g_signal_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    alignas(dirent64) char listing[4096];
    for (;;) {
      const ssize_t got = getdents64(folder, listing, sizeof listing);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) unlinkat(folder, name, 0);
      }
    }
    close(folder);
    rmdir(g_signal_folder);
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// The words to say on a stop, in two buffers: a call fills the one the handler is not reading
// and then makes it the one to read, so that a signal that comes during a call finds whole
// words.
struct StopWords {
  char text[2][256] = {};
  volatile std::sig_atomic_t current = 0;
  bool handled = false;
};
StopWords g_stop_words;

// The signals that ask the program with a window to end.
constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

struct StopSignals {
  bool taking = false;                  // take_stop_signals was called
  volatile std::sig_atomic_t taken = 0;  // the first stop's signal number; 0 none yet
};
StopSignals g_stop_signals;

void say_stop_words() {
  const char* text = g_stop_words.text[g_stop_words.current];
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Inside a handler its own signal is held back: it is let through, so that the program ends by
// the signal itself and not on the way back.
[[noreturn]] void end_as_signal(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

void say_and_stop(int signal_number) {
  say_stop_words();
  end_as_signal(signal_number);
}

// Only notes the stop: the program reads the note at its next pump, where every record it would
// keep is whole.
void take_stop(int signal_number) {
  say_stop_words();
  if (g_stop_signals.taken != 0) end_as_signal(signal_number);
  g_stop_signals.taken = signal_number;
}

void set_handler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // A file being written when the signal comes is written on, not failed.
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void say_on_stop_signals(const std::string& words) {
  const int next = 1 - g_stop_words.current;
  const size_t n = std::min(words.size(), sizeof g_stop_words.text[next] - 1);
  std::memcpy(g_stop_words.text[next], words.data(), n);
  g_stop_words.text[next][n] = '\0';
  g_stop_words.current = next;
  if (g_stop_words.handled) return;
  g_stop_words.handled = true;
  if (g_stop_signals.taking) return;
  for (const int signal_number : {SIGINT, SIGTERM}) signal(signal_number, say_and_stop);
}

void take_stop_signals() {
  g_stop_signals.taking = true;
  for (const int signal_number : STOP_SIGNALS) set_handler(signal_number, take_stop);
}

int stop_signal_taken() { return g_stop_signals.taken; }

void send_stop_signal_to_self() { kill(getpid(), SIGTERM); }

void end_by_stop_signal(const char* words) {
  const ssize_t ignored = write(STDERR_FILENO, words, std::strlen(words));
  (void)ignored;
  end_as_signal(g_stop_signals.taken != 0 ? g_stop_signals.taken : SIGTERM);
}

void set_stop_signal_taken(int signal_number) { g_stop_signals.taken = signal_number; }

bool remove_run_folder_on_signals() {
  const std::string folder = run_folder();
  if (folder.empty() || folder.size() >= sizeof g_signal_folder) return false;
  std::memcpy(g_signal_folder, folder.c_str(), folder.size() + 1);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
    signal(signal_number, remove_folder_on_signal);
  return true;
}
