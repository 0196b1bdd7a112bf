// Busy processes and the cores they spin on (see busy_cores.h).
#include "tests/support/busy_cores.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// Picks cores and pins processes to them, reads the machine's load, and forks children that spin.
// In BusyLoad, the parent records each child's id in pids_, and stop, which the destructor also
// calls, kills and reaps them.
std::vector<int> allowed_cores() {
  std::vector<int> cores;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int core = 0; core < CPU_SETSIZE; ++core)
      if (CPU_ISSET(core, &set)) cores.push_back(core);
  }
  // Keeps the list non-empty, since core_for_turn takes a remainder by its size.
  if (cores.empty()) cores.push_back(0);
  return cores;
}

int core_for_turn(int turn) {
  const std::vector<int> cores = allowed_cores();
  // With cores {0, 2, 4}, turn 4 gives index 1, so core 2.
  return cores[static_cast<size_t>(turn) % cores.size()];
}

bool pin_to_core(int core) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

std::string machine_load_text() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  return one + " " + five + " " + fifteen + " on " + std::to_string(cores) + " cores";
}

double load_per_core() {
  double one = 0;
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  if (getloadavg(&one, 1) != 1 || cores <= 0) return 1;
  // A load of 12 on 8 cores gives 1.5; 3.05 on 8 gives 1.
  return std::max(1.0, one / static_cast<double>(cores));
}

BusyLoad::~BusyLoad() { stop(); }

bool BusyLoad::add(int count, int core) {
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      // Dies with the test, whatever ends it: a spinning orphan would load the machine for ever.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // A parent that died before the prctl sends no signal, so an orphan already handed to
      // process 1 leaves here.
      if (getppid() == 1) _exit(0);
      if (core >= 0) pin_to_core(core);
      volatile unsigned long spins = 0;
      for (;;) spins = spins + 1;
    }
    pids_.push_back(pid);
  }
  return true;
}

void BusyLoad::stop() {
  for (const pid_t pid : pids_) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  // A second stop then signals no id the system may have reused.
  pids_.clear();
}
