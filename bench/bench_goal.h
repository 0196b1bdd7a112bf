// How every bench judges its goal. A figure is the median of its runs (what a user meets most
// often, and steadier than the best run on a shared machine); a ratio compares ours with its
// peer timed in the same run, the two taking turns so that a change in the machine's load falls
// on both. A bench exits BENCH_MISSED when a goal is missed and BENCH_FAILED when it could not
// run or its result was wrong, so that a script tells the two apart from success.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

constexpr int BENCH_MET = 0;
constexpr int BENCH_FAILED = 1;
constexpr int BENCH_MISSED = 2;

// The exit status of a bench whose work `ran` whole and whose goals were all `met` or not.
inline int bench_status(bool ran, bool met) {
  if (!ran) return BENCH_FAILED;
  return met ? BENCH_MET : BENCH_MISSED;
}

// The last line of every bench, and its exit status: "verdict: met", "verdict: MISSED" or
// "verdict: FAILED", then the goal as `goal_format` words it, so that a reader of any bench (or a
// script) finds the outcome and what it was judged against in one place.
[[gnu::format(printf, 3, 4)]] inline int report_verdict(bool ran, bool met, const char* goal_format,
                                                        ...) {
  char goal[1024];
  va_list arguments;
  va_start(arguments, goal_format);
  std::vsnprintf(goal, sizeof goal, goal_format, arguments);
  va_end(arguments);
  std::printf("verdict: %s (goal: %s)\n", !ran ? "FAILED" : met ? "met" : "MISSED", goal);
  std::fflush(stdout);
  return bench_status(ran, met);
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double median_of(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The CPU time of the calling thread as a clock, for a bench that reads its times from a clock:
// what the work between two readings costs whatever else the machine runs (a wait on a loaded
// machine is mostly other work's turns). The program runs on one thread, so the thread's time is
// all of its work.
struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadCpuClock>;
  static constexpr bool is_steady = true;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
  }
};

// CPU time of the calling thread in one call of `work`, in ms: what the work costs whatever
// else the machine runs (a wait on a loaded machine is mostly other work's turns).
template <typename Work>
double thread_cpu_ms(Work work) {
  const ThreadCpuClock::time_point start = ThreadCpuClock::now();
  work();
  return std::chrono::duration<double, std::milli>(ThreadCpuClock::now() - start).count();
}

// Wall time of one call of `work`, in ms.
template <typename Work>
double time_ms(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The median wall time of `runs` calls of `work`, in ms.
template <typename Work>
double median_ms(int runs, Work work) {
  std::vector<double> times;
  for (int k = 0; k < runs; ++k) times.push_back(time_ms(work));
  return median_of(times);
}

// Ours against a peer: the median of each side over `runs` turns, and their ratio (ours / the
// peer's: under 1 where ours is quicker).
struct PairTimes {
  double ours_ms = 0.0;
  double peer_ms = 0.0;
  double ratio = 0.0;
};

// The medians of each side's times and their ratio.
inline PairTimes pair_times(const std::vector<double>& ours, const std::vector<double>& peer) {
  PairTimes t;
  t.ours_ms = median_of(ours);
  t.peer_ms = median_of(peer);
  t.ratio = t.peer_ms > 0.0 ? t.ours_ms / t.peer_ms : 0.0;
  return t;
}

template <typename Ours, typename Peer>
PairTimes time_pair(int runs, Ours ours, Peer peer) {
  std::vector<double> a, b;
  for (int k = 0; k < runs; ++k) {
    a.push_back(time_ms(ours));
    b.push_back(time_ms(peer));
  }
  return pair_times(a, b);
}

// `turns` runs of each side, each turn in the other order from the last, so that neither side
// always runs on what the other left warm or cold.
template <typename Ours, typename Peer>
void take_turns(int turns, Ours ours, Peer peer) {
  for (int k = 0; k < turns; ++k) {
    if (k % 2 == 0) {
      ours();
      peer();
    } else {
      peer();
      ours();
    }
  }
}

// time_pair by the CPU time of the calling thread (thread_cpu_ms), taking turns.
template <typename Ours, typename Peer>
PairTimes cpu_time_pair(int runs, Ours ours, Peer peer) {
  std::vector<double> a, b;
  take_turns(runs, [&] { a.push_back(thread_cpu_ms(ours)); },
             [&] { b.push_back(thread_cpu_ms(peer)); });
  return pair_times(a, b);
}
