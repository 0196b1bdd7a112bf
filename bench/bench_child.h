// Running another program for a bench, started directly (no shell between) and waited for with
// its resource use: a peer tool to compare with, or one of ours as a user starts it. Its CPU
// time is what the run cost whatever else the machine runs; its wait is printed beside it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "bench/bench_goal.h"

extern char** environ;

// One run of a program.
struct ChildRun {
  bool ok = false;      // started, and exited with status 0
  double wall_ms = 0.0; // from the start to the end of the wait, process start included
  double cpu_ms = 0.0;  // user and system time of the program and of the programs it waited for
  double faults = 0.0;  // its minor page faults
};

// The user and system time of a finished process, in ms.
inline double rusage_cpu_ms(const rusage& usage) {
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Runs the program `argv[0]` (found on PATH when it holds no slash) with the arguments, its
// standard output and error thrown away, in this environment with any GLIBC_TUNABLES left out
// and `extra` ("NAME=value") added when given: the heap settings the program meets are then the
// bench's choice, not the caller's.
inline ChildRun run_child(const std::vector<std::string>& argv, const char* extra = nullptr) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("GLIBC_TUNABLES=", 0) != 0) env_text.emplace_back(*e);
  if (extra != nullptr) env_text.emplace_back(extra);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> args_text = argv;
  std::vector<char*> args;
  for (std::string& a : args_text) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  run.wall_ms = time_ms([&] {
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) return;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.cpu_ms = rusage_cpu_ms(usage);
    run.faults = static_cast<double>(usage.ru_minflt);
  });
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// The medians of the runs, field by field; ok when every run was.
inline ChildRun median_child_run(const std::vector<ChildRun>& runs) {
  std::vector<double> wall, cpu, faults;
  ChildRun m;
  m.ok = !runs.empty();
  for (const ChildRun& r : runs) {
    m.ok = m.ok && r.ok;
    wall.push_back(r.wall_ms);
    cpu.push_back(r.cpu_ms);
    faults.push_back(r.faults);
  }
  m.wall_ms = median_of(wall);
  m.cpu_ms = median_of(cpu);
  m.faults = median_of(faults);
  return m;
}
