// Journeys of the whole program, headless, that save files: each run in a folder of its own, the
// files it saved read back. The same journey typed slowly, with no rest (every wait taken out and
// each key coming at once with the input before it, ahead of the window that input opens), and
// with seeded delays between its inputs must save the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace saving_journey {

namespace fs = std::filesystem;

// Runs side by side: each is a program of its own, waiting on nothing but its own work.
constexpr int RUNS_AT_ONCE = 3;

struct JourneyFiles {
  int status = -1;
  std::string stderr_text;
  std::vector<std::string> files;  // the bytes of each file asked for, "" when missing
};

// Files laid in a run's folder before it starts: a path relative to the working folder
// ("program/..." for the program's folder) and its bytes.
using FilesBefore = std::vector<std::pair<std::string, std::string>>;

inline fs::path path_in_run(const fs::path& folder, const std::string& file) {
  return file.rfind("program/", 0) == 0 ? folder / file : folder / "work" / file;
}

// Runs `script` headless in a folder of its own (`options` to the runner) and reads back the
// files it should have saved, relative to the working folder ("program/..." for the program's
// folder).
inline JourneyFiles run_saving_journey(const std::string& name, const std::string& script,
                                       const std::vector<std::string>& files,
                                       const std::string& options,
                                       const FilesBefore& before = {}) {
  const fs::path folder = make_test_folder(name);
  fs::create_directories(folder / "work");
  copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
  for (const auto& [file, bytes] : before)
    std::ofstream(path_in_run(folder, file), std::ios::binary) << bytes;
  JourneyFiles saved;
  saved.status = run_headless_script(folder / "work", folder / "program", folder,
                                     script + "close\n", options);
  saved.stderr_text = read_file_bytes((folder / "stderr.txt").string());
  for (const std::string& file : files) {
    const fs::path path = path_in_run(folder, file);
    saved.files.push_back(fs::exists(path) ? read_file_bytes(path.string()) : std::string());
  }
  if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder);
  return saved;
}

// One way of running a journey: its name, its script and the runner's options.
struct Variant {
  std::string name;
  std::string script;
  std::string options;
};

// Each variant's files equal those of the slow run (`slow`, already run and checked).
inline void expect_variants_save_as_slow(const std::string& name, const JourneyFiles& slow,
                                         const std::vector<Variant>& variants,
                                         const std::vector<std::string>& files,
                                         const FilesBefore& before = {}) {
  for (size_t first = 0; first < variants.size(); first += RUNS_AT_ONCE) {
    std::vector<std::future<JourneyFiles>> runs;
    const size_t end = std::min(first + RUNS_AT_ONCE, variants.size());
    for (size_t k = first; k < end; ++k)
      runs.push_back(std::async(std::launch::async, [&, k] {
        return run_saving_journey(name + "_" + variants[k].name, variants[k].script, files,
                                  variants[k].options, before);
      }));
    for (size_t r = 0; r < runs.size(); ++r) {
      const Variant& v = variants[first + r];
      const JourneyFiles fast = runs[r].get();
      EXPECT_TRUE(ended_by_itself(fast.status)) << v.name << ": " << fast.stderr_text;
      for (size_t k = 0; k < files.size(); ++k)
        EXPECT_TRUE(fast.files[k] == slow.files[k])
            << v.name << ": " << files[k]
            << (fast.files[k].empty() ? " was not saved" : " differs from the slow run's");
    }
  }
}

// The journey typed slowly, then with no rest under seeds 0 .. seeds - 1 (0 keeps every burst
// whole, the others part it their own ways): each run's files equal the slow run's. Returns the
// slow run's files.
inline JourneyFiles expect_no_rest_saves_the_same(const std::string& name,
                                                  const std::string& script,
                                                  const std::vector<std::string>& files,
                                                  int seeds, const FilesBefore& before = {}) {
  const JourneyFiles slow = run_saving_journey(name + "_slow", script, files, "", before);
  EXPECT_TRUE(ended_by_itself(slow.status)) << slow.stderr_text;
  for (size_t k = 0; k < files.size(); ++k)
    EXPECT_FALSE(slow.files[k].empty()) << "the slow run saved no " << files[k];
  if (::testing::Test::HasFailure()) return slow;
  std::vector<Variant> variants;
  for (int seed = 0; seed < seeds; ++seed)
    variants.push_back(
        {"seed" + std::to_string(seed), script, "--no-rest " + std::to_string(seed)});
  expect_variants_save_as_slow(name, slow, variants, files, before);
  return slow;
}

// The script's waits taken out and a wait of 0 to `most_ms` (seeded) put after each of its
// inputs: a hand that takes its time, or none, anywhere.
inline std::string with_seeded_delays(const std::string& script, uint32_t seed, int most_ms) {
  std::mt19937 delays(seed);
  std::istringstream lines(script);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("wait ", 0) == 0 || line == "sync") continue;
    // A word typed is typed a character at a time, each at its own delay.
    if (line.rfind("type ", 0) == 0 && line.find(' ', 5) == std::string::npos &&
        line.size() > 6) {
      for (size_t k = 5; k < line.size(); ++k) {
        out += "type " + line.substr(k, 1) + "\n";
        const int wait = static_cast<int>(delays() % static_cast<uint32_t>(most_ms + 1));
        if (wait > 0) out += "wait " + std::to_string(wait) + "\n";
      }
      continue;
    }
    out += line + "\n";
    const bool input = line.rfind("key ", 0) == 0 || line.rfind("type ", 0) == 0 ||
                       line.rfind("click ", 0) == 0 || line.rfind("move ", 0) == 0 ||
                       line.rfind("press ", 0) == 0 || line.rfind("release ", 0) == 0;
    if (!input) continue;
    const int wait = static_cast<int>(delays() % static_cast<uint32_t>(most_ms + 1));
    if (wait > 0) out += "wait " + std::to_string(wait) + "\n";
  }
  return out;
}

// A key, a typed text or a click of a script: what a hand does to the program.
inline bool is_hand_input(const std::string& line) {
  return line.rfind("key ", 0) == 0 || line.rfind("type ", 0) == 0 ||
         line.rfind("click ", 0) == 0;
}

// The script with `inserted` put right before its `k`-th key, typed text or click (counted
// from 0); unchanged when it has no such line.
inline std::string with_lines_before_input(const std::string& script, int k,
                                           const std::string& inserted) {
  std::istringstream lines(script);
  std::string out;
  int inputs = 0;
  for (std::string line; std::getline(lines, line);) {
    if (is_hand_input(line) && inputs++ == k) out += inserted;
    out += line + "\n";
  }
  return out;
}

inline int input_count(const std::string& script) {
  std::istringstream lines(script);
  int inputs = 0;
  for (std::string line; std::getline(lines, line);) inputs += is_hand_input(line);
  return inputs;
}

}  // namespace saving_journey
