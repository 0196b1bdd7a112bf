// The README's first job in the real window with no rest at all: the hand glides to each place a
// step names and clicks, and every key after the click comes at once, with no delay between keys
// and none for the screen, ahead of whatever the click opens (the font kind, a list, a field's
// entry, a name for a save). Run several times, each from a fresh program: the job and the
// program it saves are those of the journey typed slowly, every time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/first_job_steps.h"
#include "tests/support/headless_script.h"
#include "tests/support/real_window.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Fresh programs the journey is typed into: one in the suite, which must stay quick; more by
// hand with BRENVIK_NO_REST_RUNS.
int no_rest_window_runs() {
  const char* runs = std::getenv("BRENVIK_NO_REST_RUNS");
  return runs != nullptr && std::atoi(runs) > 0 ? std::atoi(runs) : 1;
}
constexpr int NO_REST_GLIDE_MS = 250;
constexpr int NO_REST_START_X = 400, NO_REST_START_Y = 400;

// A key as the script names it ("Alt+f", "Ctrl+F4", "Enter", "Esc", "d") in xdotool's words.
std::string xdotool_key_name(const std::string& name) {
  std::string out, rest = name;
  for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
    const std::string mod = rest.substr(0, plus);
    out += (mod == "Ctrl" ? "ctrl" : mod == "Alt" ? "alt" : "shift") + std::string("+");
    rest = rest.substr(plus + 1);
  }
  if (rest == "Enter") rest = "Return";
  else if (rest == "Esc") rest = "Escape";
  else if (rest.size() == 1 && !out.empty()) rest[0] = static_cast<char>(std::tolower(rest[0]));
  return out + rest;
}

// One act of the hand with no rest: where it points (a click or a move, or nowhere), and the keys
// it types at once after it.
struct NoRestAct {
  bool points = false;
  bool clicks = false;
  int x = 0, y = 0;
  std::vector<std::string> keys;  // xdotool key names, or "type TEXT"
};

// The steps' scripts as a hand with no rest makes them: the waits go, each key joins the act
// before it.
std::vector<NoRestAct> acts_with_no_rest(const std::string& script) {
  std::vector<NoRestAct> acts;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "click" || command == "move") {
      NoRestAct act;
      act.points = true;
      act.clicks = command == "click";
      words >> act.x >> act.y;
      acts.push_back(act);
    } else if (command == "key" || command == "type") {
      if (acts.empty()) acts.emplace_back();
      acts.back().keys.push_back(command == "key" ? xdotool_key_name(line.substr(4)) : line);
    }
  }
  return acts;
}

TEST(RealWindowNoRest, TheReadmesFirstJobTypedWithNoRestSavesWhatItsSlowRunSaves) {
  SKIP_WITHOUT_REAL_WINDOW();
  std::string script;
  for (const char* step : FIRST_JOB_STEPS) script += step;
  // The slow run: the steps as written, with the headless clock's rests.
  const fs::path slow = make_test_folder("brenvik_no_rest_window_slow");
  fs::create_directories(slow / "work");
  copy_program_data_files(BRENVIK_PROGRAM_DIR, slow / "program");
  ASSERT_EQ(run_headless_script(slow / "work", slow / "program", slow, script + "close\n"), 0)
      << read_file_bytes((slow / "stderr.txt").string());
  const std::string slow_job = read_file_bytes((slow / "work" / "plate7.job").string());
  const std::string slow_program = read_file_bytes((slow / "program" / "plate7.NC").string());
  ASSERT_FALSE(slow_job.empty());
  ASSERT_FALSE(slow_program.empty());
  fs::remove_all(slow);

  const std::vector<NoRestAct> acts = acts_with_no_rest(script);
  for (int run = 1; run <= no_rest_window_runs(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::string why;
    RealWindow window("no_rest_" + std::to_string(run));
    ASSERT_TRUE(window.start(&why)) << why;
    window.move(NO_REST_START_X, NO_REST_START_Y);
    int x = NO_REST_START_X, y = NO_REST_START_Y;
    for (const NoRestAct& act : acts) {
      // The hand goes on from where the pointer is: the program puts it somewhere of its own at
      // times.
      window.pointer(&x, &y);
      window.glide_click_then_type_ahead(x, y, act.x, act.y, act.points ? NO_REST_GLIDE_MS : 0,
                                         act.clicks ? 1 : 0, act.keys);
    }
    const fs::path program = window.program_folder() / "plate7.NC";
    const fs::path job = window.folder() / "plate7.job";
    const bool saved = window.wait_for_file(program) && window.wait_for_file(job);
    window.shot("end");
    ASSERT_TRUE(saved) << "the job or its program was not saved";
    EXPECT_TRUE(window.read_file(job) == slow_job) << "the job differs from the slow run's";
    EXPECT_TRUE(window.read_file(program) == slow_program)
        << "the program differs from the slow run's";
  }
}

}  // namespace
