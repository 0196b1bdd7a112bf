// SIGTERM ends the program in every state, as a quit does but with no one there to answer: the
// unsaved job is kept in the autosave file, a changed editing buffer in a copy beside it, and the
// program ends by its own way out (its run folder removed, exit status 0) soon after the signal.
// The sweep takes the whole program headless into each kind of state (every page, a form with a
// value half typed, a list, a question, a menu, the text editor, a drawing command midway, a
// drag under way, printing, a long NC run) with a drawing changed and not saved, and sends the
// signal at a seeded read of the clock, wherever the program then stands, or at once where it
// waits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "geometry/drawing_item.h"
#include "job/job_file.h"
#include "store/line_list.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Virtual time the program may take from the signal to its end: a job written, the questions
// on the way out closing at once, a button held waited for as long as a release is. A loop
// that does not give way runs to the pump's bound (twenty seconds), far past this.
constexpr unsigned STOP_WITHIN_MS = 3000;
// The work it may still do, counted in readings of the clock (which no load changes): a pointer
// glide under way ends (some 1,500 readings); a print left to go on to its fortieth page reads
// the clock some 4,500 times.
constexpr unsigned STOP_WITHIN_READS = 3000;

// A new inch job's closed polyline, typed on the Drawing page and not saved: the work the
// signal must not lose. Its corners, in inches.
constexpr char CHANGED_DRAWING[] =
    "wait 300\nmove 200 500\ntype 1,1\nkey Enter\ntype 3,1\nkey Enter\ntype 3,2\nkey Enter\n"
    "type 1,2\nkey Enter\ntype c\nkey Enter\nwait 300\n";

// The pocket of the drawing: cut with the smallest end mill, a run of many rings.
constexpr char POCKET_SET[] =
    "move 546 236\nmove 547 236\nwait 600\nkey e\nwait 800\nclick 800 587\nwait 600\n"
    "click 650 324\nwait 500\nkey p\nwait 500\nclick 580 516\nwait 300\ntype 4\nkey Enter\n"
    "wait 500\nkey Esc\nwait 500\nkey Esc\nwait 600\n";
// The print dialog of the Drawing menu, the scale 40 typed (forty pages) and OK clicked: the name
// of the PDF file is asked.
constexpr char PRINT_ASKED[] =
    "key Esc\nwait 300\nclick 100 467\nwait 600\nclick 340 300\nwait 300\ntype 40\nkey Enter\n"
    "wait 300\nclick 335 204\nwait 300\n";

// A moment of the signal: at once once the steps are done and the program waits, or at the
// clock's n-th reading from the steps' start, wherever the program then stands.
constexpr int AT_ONCE = 0;
constexpr int NOT_IN_SUITE = -1;

struct State {
  const char* name;
  const char* before;     // from the Drawing page with the changed drawing, before the signal
  const char* steps;      // what the program is doing when the signal comes
  const char* kept_text;  // a text an editing buffer's kept copy holds, or ""
  int suite_moment;       // the moment of the suite's run (AT_ONCE, a reading, or NOT_IN_SUITE)
};

// A suite run takes one state of each kind of loop the way out must pass, at a moment that
// shows it (a reading inside the print, the tool-path run, the typing); the sweep takes every
// state at seeded moments.
const State STATES[] = {
    {"Drawing page", "", "move 300 400\n", "", NOT_IN_SUITE},
    {"Job setup page", "", "click 185 31\nwait 600\n", "", AT_ONCE},
    {"Engraving list", "", "click 319 31\nwait 600\n", "", NOT_IN_SUITE},
    {"Engraving list's text entry", "click 319 31\nwait 600\n", "key Enter\nwait 300\ntype Plate\n",
     "", 60},
    {"NC program page", "", "click 649 31\nwait 1000\n", "", NOT_IN_SUITE},
    {"NC program edited", "click 649 31\nwait 1000\n", "key Ctrl+End\ntype KEEP ME\n", "KEEP ME",
     AT_ONCE},
    {"Find form of the NC program", "click 649 31\nwait 1000\n", "key Ctrl+F\nwait 300\ntype G0\n",
     "", NOT_IN_SUITE},
    {"3-D view", "", "click 539 31\nwait 1500\n", "", NOT_IN_SUITE},
    {"3-D view turned", "click 539 31\nwait 1500\n", "press 400 400\nmove 430 420\nmove 460 440\n",
     "", AT_ONCE},
    {"Utilities page", "", "click 764 31\nwait 600\n", "", NOT_IN_SUITE},
    {"Tool list", "click 764 31\nwait 600\n", "click 423 125\nwait 600\n", "", AT_ONCE},
    {"Staircase designer", "click 764 31\nwait 600\n", "click 262 265\nwait 600\n", "",
     NOT_IN_SUITE},
    {"File menu", "", "key Alt+f\nwait 300\n", "", AT_ONCE},
    {"Drawing menu", "", "key Esc\nwait 300\n", "", NOT_IN_SUITE},
    {"Preferences form, a value open", "key Alt+f\nwait 300\n", "key e\nwait 500\nclick 505 564\n",
     "", NOT_IN_SUITE},
    {"Circle form, centre half typed", "key d\nwait 300\n",
     "key c\nwait 300\nclick 943 150\ntype 5\n", "", AT_ONCE},
    {"Save question of a new job", "", "key Ctrl+F4\nwait 300\n", "", AT_ONCE},
    {"Open dialog", "", "key Ctrl+O\nwait 300\ntype pla\n", "", NOT_IN_SUITE},
    {"Job statistics box", "key Esc\nwait 300\n", "click 100 419\nwait 600\n", "", AT_ONCE},
    {"Help window", "", "key F1\nwait 600\n", "", NOT_IN_SUITE},
    {"Typed polyline begun", "move 200 500\nwait 300\n", "type 5,5\nkey Enter\nwait 300\n", "",
     AT_ONCE},
    {"Link dragged", "", "press 547 236\nwait 300\nmove 560 300\nwait 300\n", "", AT_ONCE},
    {"Printing", PRINT_ASKED, "key Enter\nwait 1000\n", "", 30},
    {"A long NC run", POCKET_SET, "click 650 31\nwait 3000\n", "", 40},
};

// Seeds of the sweep (BRENVIK_STOP_SEEDS=N: seeds 1 to N); 0, the default, runs the suite's
// moments only.
int stop_sweep_seeds() {
  const char* asked = std::getenv("BRENVIK_STOP_SEEDS");
  return asked != nullptr ? std::max(0, std::atoi(asked)) : 0;
}

class StopSignal : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = make_test_folder("brenvik_stop_signal"); }
  void TearDown() override {
    if (!HasFailure() && std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr)
      fs::remove_all(folder_);
  }

  struct Ended {
    int status = -1;
    std::string told;       // the runner's standard error
    fs::path program;       // the program folder the run kept its files in
    fs::path temp;          // the temporary folder the run worked in
  };

  // Runs the state's steps after the changed drawing, with the signal at the clock's `reads`-th
  // reading from the state's start (0: once the steps are done and the program waits).
  Ended run(const std::string& name, const State& state, int reads) {
    Ended ended;
    const fs::path run = folder_ / name;
    ended.program = run / "program";
    ended.temp = run / "temp";
    fs::create_directories(run / "out");
    fs::create_directories(ended.temp);
    copy_program_data_files(BRENVIK_PROGRAM_DIR, ended.program);
    std::string script = std::string(CHANGED_DRAWING) + state.before;
    if (reads != AT_ONCE) script += "term " + std::to_string(reads) + "\n";
    script += state.steps;
    // Keys a hand goes on typing: the signal's end reads none of them.
    script += reads != AT_ONCE ? "wait 500\ntype xyz\nkey Enter\nwait 500\n" : "term\nkey Enter\n";
    // The print's file goes to HOME; the help shows in the program's own window, no desktop
    // being there.
    const fs::path home = run / "home";
    fs::create_directories(home);
    const ScopedVariable temp("TMPDIR", ended.temp.c_str()), at_home("HOME", home.c_str()),
        display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
    ended.status = run_headless_script(run, ended.program, run / "out", script);
    ended.told = read_file_bytes((run / "out" / "stderr.txt").string());
    return ended;
  }

  // An environment variable set (or unset: null) for the runs while it lives.
  class ScopedVariable {
   public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
      const char* was = std::getenv(name);
      had_ = was != nullptr;
      if (had_) was_ = was;
      if (value != nullptr) setenv(name, value, 1);
      else unsetenv(name);
    }
    ~ScopedVariable() {
      if (had_) setenv(name_, was_.c_str(), 1);
      else unsetenv(name_);
    }

   private:
    const char* name_;
    bool had_ = false;
    std::string was_;
  };

  // Checks that the run ended by its own way out soon after the signal, keeping the drawing.
  // kept_text: a text the kept copy of an edited buffer must hold ("" none).
  void expect_ended_keeping_work(const Ended& ended, const char* kept_text) {
    EXPECT_EQ(ended.status, 0) << ended.told;
    std::smatch took;
    const std::regex after(
        "the program ended (\\d+) ms and (\\d+) readings of the clock after the signal");
    ASSERT_TRUE(std::regex_search(ended.told, took, after)) << ended.told;
    EXPECT_LE(std::stoul(took[1].str()), STOP_WITHIN_MS) << ended.told;
    EXPECT_LE(std::stoul(took[2].str()), STOP_WITHIN_READS) << ended.told;
    EXPECT_TRUE(fs::is_empty(ended.temp)) << "the run's working files were left behind";
    const fs::path autosave = ended.program / AUTOSAVE_FILE_NAME;
    ASSERT_TRUE(fs::exists(autosave)) << ended.told;
    ASSERT_EQ(read_job_file(autosave.string(), nullptr), 0) << g_job_file.last_read_detail;
    bool polyline = false;
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      const LinkRecord* nodes = item_nodes(item);
      polyline |= nodes != nullptr && item_link_count(item) == 4 &&
                  nodes[0].point.x == 1.0f && nodes[0].point.y == 1.0f &&
                  nodes[2].point.x == 3.0f && nodes[2].point.y == 2.0f;
    }
    free_current_list();
    EXPECT_TRUE(polyline) << "the kept job lacks the drawing typed before the signal";
    if (*kept_text == '\0') return;
    bool found = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(ended.program))
      if (entry.path().filename().string().rfind("Auto_Save-", 0) == 0)
        found |= read_file_bytes(entry.path().string()).find(kept_text) != std::string::npos;
    EXPECT_TRUE(found) << "no kept copy of the edited buffer holds \"" << kept_text << "\"";
  }

  fs::path folder_;
};

TEST_F(StopSignal, EndsInEveryKindOfStateKeepingTheWork) {
  int k = 0;
  for (const State& state : STATES) {
    if (state.suite_moment == NOT_IN_SUITE) continue;
    SCOPED_TRACE(std::string(state.name) + ", moment " + std::to_string(state.suite_moment));
    // The signal may come before the buffer was edited: only the drawing is sure to be kept.
    const char* kept = state.suite_moment == AT_ONCE ? state.kept_text : "";
    expect_ended_keeping_work(run("suite-" + std::to_string(k++), state, state.suite_moment),
                              kept);
  }
}

TEST_F(StopSignal, EndsAtSeededMomentsInEveryState) {
  const int seeds = stop_sweep_seeds();
  if (seeds == 0) GTEST_SKIP() << "the sweep runs with BRENVIK_STOP_SEEDS=N";
  for (int seed = 1; seed <= seeds; ++seed) {
    std::mt19937 pick(static_cast<uint32_t>(seed));
    int k = 0;
    for (const State& state : STATES) {
      // At once one time in four; else log-uniform over the readings a state's steps take, the
      // early ones as often as the late ones.
      const bool at_once = pick() % 4 == 0;
      const int reads = at_once ? AT_ONCE
                                : static_cast<int>(std::exp(std::uniform_real_distribution<double>(
                                      0.0, std::log(4000.0))(pick)));
      SCOPED_TRACE(std::string(state.name) + ", seed " + std::to_string(seed) + ", moment " +
                   std::to_string(reads));
      expect_ended_keeping_work(
          run("seed" + std::to_string(seed) + "-" + std::to_string(k++), state, reads),
          at_once ? state.kept_text : "");
    }
  }
}

}  // namespace
