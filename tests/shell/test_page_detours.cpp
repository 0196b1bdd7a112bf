// Nothing the user did not touch changes in the job: with the pointer resting on an item, or its
// panel open, the Drawing page is left for another page, a menu, a dialog or a form and left
// again, and back on the Drawing page a point is typed in empty space. The job saved after a
// detour each is byte for byte the job saved after the same typing without them (but for the
// bytes that say what the run had worked out, which a read clears): no detour moves the item
// hovered before it, takes a typed point for a node of it, or changes a layer's look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "records/job_settings.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Window pixels of the runner's 1024 x 768 window.
constexpr char DETOUR_TO_DRAWING[] = "click 444 31\nwait 600\n";
// A new inch job's rectangle (1,1)-(3,2), typed, and saved as plate.job.
constexpr char DETOUR_RECTANGLE_SAVED[] =
    "wait 300\nmove 200 500\ntype 1,1\nkey Enter\ntype 3,1\nkey Enter\ntype 3,2\nkey Enter\n"
    "type 1,2\nkey Enter\ntype c\nkey Enter\nwait 300\nkey Ctrl+S\nwait 300\ntype plate\n"
    "key Enter\nwait 600\n";
// The pointer comes to rest on the rectangle's top side.
constexpr char REST_ON_RECTANGLE[] = "move 546 236\nmove 547 236\nwait 600\n";

// The bytes of the settings block that tell what the run had worked out (the state bytes),
// in the file: a read clears them, so they may differ.
constexpr size_t STATE_BYTES_AT = 11 + 665;
constexpr size_t STATE_BYTES = 4;

struct Detour {
  const char* name;
  const char* steps;  // from the Drawing page, back to it or to the page the Drawing tab leaves
};

const Detour DETOURS[] = {
    // First, while the job is as saved (the designer asks first about a changed job): a design
    // worked out, its drawing numbering its nodes on and painting the layers its own way, then
    // Cancel.
    {"Staircase designed, Cancel",
     "click 764 31\nwait 600\nclick 262 265\nwait 600\ntype 60\nkey Enter\nwait 1000\n"
     "click 957 30\nwait 600\n"},
    {"Job setup", "click 185 31\nwait 600\n"},
    {"Engraving list", "click 319 31\nwait 600\n"},
    {"NC program", "click 649 31\nwait 1000\n"},
    {"Utilities", "click 764 31\nwait 600\n"},
    {"Staircase designer, Esc", "click 764 31\nwait 600\nclick 262 265\nwait 600\nkey Esc\nwait 600\n"},
    {"More job settings, Esc", "click 185 31\nwait 600\nclick 343 70\nwait 600\nkey Esc\nwait 300\n"},
    {"Engraving list's text entry, Esc", "click 319 31\nwait 600\nkey Enter\nwait 300\nkey Esc\nwait 300\n"},
    {"Find form of the NC program, Esc", "click 649 31\nwait 1000\nkey Ctrl+F\nwait 300\nkey Esc\nwait 300\n"},
    {"Tool list, Esc", "click 764 31\nwait 600\nclick 423 125\nwait 600\nkey Esc\nwait 300\n"},
    {"Job statistics, Esc", "key Esc\nwait 300\nclick 100 419\nwait 600\nkey Esc\nwait 300\nkey Esc\nwait 300\n"},
    {"Transform all, Esc", "key Esc\nwait 300\nclick 100 371\nwait 300\nkey Esc\nwait 300\nkey Esc\nwait 300\n"},
    {"Import a drawing, Esc", "key Alt+f\nwait 300\nclick 100 276\nwait 600\nkey Esc\nwait 300\n"},
    {"Open dialog, Esc", "key Ctrl+O\nwait 300\nkey Esc\nwait 300\n"},
    {"Help, Esc and Esc", "key F1\nwait 600\nkey Esc\nwait 300\nkey Esc\nwait 300\n"},
    // Commands of the Drawing page started on the hovered rectangle and left half done.
    {"OFFSET, Esc", "key o\nwait 300\nkey Esc\nwait 300\n"},
    {"FILLET, Esc", "key f\nwait 300\nkey Esc\nwait 300\n"},
    {"MOVE, Esc", "key m\nwait 300\nkey Esc\nwait 300\n"},
    {"Trim and extend, Esc", "key x\nwait 300\nkey Esc\nwait 300\n"},
    {"JOIN, Esc", "key j\nwait 300\nkey Esc\nwait 300\n"},
    {"Link dragged, Esc", "click 547 236\nwait 300\nmove 560 300\nwait 300\nkey Esc\nwait 300\n"},
    {"Selection of the rectangle, Esc", "key Ctrl+V\nwait 300\nclick 547 236\nwait 300\nkey Esc\nwait 300\nkey Esc\nwait 300\n"},
    {"CIRCLE form, centre typed, Cancel",
     "key d\nwait 300\nkey c\nwait 300\nclick 943 150\ntype 5\nkey Enter\nwait 300\n"
     "click 948 110\nwait 300\n"},
    {"Typed polyline begun, Esc", "move 200 500\nwait 300\ntype 5,5\nkey Enter\nwait 300\nkey Esc\nwait 300\n"},
    // Last: printing fits the view to the drawing, and so does the Drawing page after the 3-D
    // view; the pointer's places above are the rectangle's in the view the page started with.
    {"3-D view", "click 539 31\nwait 1500\n"},
    {"3-D view turned", "click 539 31\nwait 1500\npress 400 400\nmove 430 420\nmove 460 440\nrelease 460 440\nwait 300\n"},
    {"Print dialog, Esc", "key Esc\nwait 300\nclick 100 467\nwait 600\nkey Esc\nwait 300\n"},
};

// What is left on the Drawing page before a detour: nothing but the pointer's rest, or the
// hovered item's panel opened with e.
struct Start {
  const char* name;
  const char* steps;
};
const Start STARTS[] = {
    {"hovered", ""},
    {"panel open", "key e\nwait 300\n"},
};

// The k-th polyline typed after a detour: a short upright one above the rectangle.
std::string typed_polyline(size_t k) {
  const std::string x = std::to_string(0.25 + 0.2 * static_cast<double>(k));
  return "move 200 500\nmove 201 500\nwait 300\ntype " + x + ",2.5\nkey Enter\ntype " + x +
         ",3\nkey Enter\ntype c\nkey Enter\nwait 300\n";
}

class PageDetours : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = make_test_folder("brenvik_page_detours"); }
  void TearDown() override {
    if (!HasFailure() && std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr)
      fs::remove_all(folder_);
  }

  // The job saved by a run in its own folder: the rectangle, then for each detour a rest on
  // the rectangle, `start`, the detour (none when `detours` is false), the way back and a
  // polyline typed, then Ctrl+S.
  std::string saved_job(const std::string& name, const Start& start, bool detours) {
    const fs::path run = folder_ / name;
    fs::create_directories(run / "out");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, run / "program");
    std::string script = DETOUR_RECTANGLE_SAVED;
    size_t k = 0;
    for (const Detour& d : DETOURS) {
      script += std::string("# ") + d.name + "\n" + REST_ON_RECTANGLE + start.steps;
      if (detours) script += std::string(d.steps) + DETOUR_TO_DRAWING;
      script += typed_polyline(k++);
    }
    script += "key Ctrl+S\nwait 600\nclose\n";
    const int status = run_headless_script(run, run / "program", run / "out", script);
    EXPECT_EQ(status, 0) << read_file_bytes((run / "out" / "stderr.txt").string());
    return read_file_bytes((run / "plate.job").string());
  }

  fs::path folder_;
};

TEST_F(PageDetours, LeaveTheJobAsTheTypingAloneMakesIt) {
  static_assert(STATE_BYTES_AT + STATE_BYTES <= 11 + JOB_SETTINGS_SIZE);
  // The typing alone, the pointer resting on the rectangle before each polyline.
  std::string expected = saved_job("plain", STARTS[0], false);
  ASSERT_GT(expected.size(), STATE_BYTES_AT + STATE_BYTES) << "no job saved without detours";
  expected.replace(STATE_BYTES_AT, STATE_BYTES, STATE_BYTES, '\0');
  int k = 0;
  for (const Start& start : STARTS) {
    SCOPED_TRACE(start.name);
    std::string seen = saved_job("detours-" + std::to_string(k++), start, true);
    ASSERT_GT(seen.size(), STATE_BYTES_AT + STATE_BYTES) << "no job saved after the detours";
    seen.replace(STATE_BYTES_AT, STATE_BYTES, STATE_BYTES, '\0');
    if (seen == expected) continue;
    size_t at = 0;
    while (at < seen.size() && at < expected.size() && seen[at] == expected[at]) ++at;
    ADD_FAILURE() << "the job differs from byte " << at << " on (" << seen.size() << " bytes, "
                  << expected.size() << " without the detours); the runs are in "
                  << folder_.string();
  }
}


// The view put back after a detour that drew at another scale (the staircase designer's drawing
// of a whole staircase; the view an undo brings back after the user zoomed far out) reaches as
// far around the pointer as it did before: with the pointer resting in empty space 36 pixels
// above the rectangle, a typed point starts a new item. After the designer the pick reach
// stayed its drawing's, many times wider: the rectangle was found under the pointer and its
// side moved to the typed point.
TEST_F(PageDetours, AViewPutBackReachesAsFarAsBefore) {
  struct Case {
    const char* name;
    std::string before;  // after the rectangle was saved, on the Drawing page
    std::string detour;  // left out of the run the job is compared with
  };
  const Case cases[] = {
      {"staircase designed, Cancel", "",
       std::string(DETOURS[0].steps) + DETOUR_TO_DRAWING},
      {"zoomed far out, an undo", typed_polyline(0), "key PgDn\nkey PgDn\nkey PgDn\nkey PgDn\n"
       "key PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nwait 300\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string jobs[2];
    for (int with_detour = 0; with_detour < 2; ++with_detour) {
      const fs::path run = folder_ / (std::string(c.name).substr(0, 9) + std::to_string(with_detour));
      fs::create_directories(run / "out");
      copy_program_data_files(BRENVIK_PROGRAM_DIR, run / "program");
      const std::string undo = c.before.empty() ? "" : "key Ctrl+Z\nwait 300\n";
      const std::string script = std::string(DETOUR_RECTANGLE_SAVED) + c.before +
                                 (with_detour != 0 ? c.detour : "") + undo +
                                 "move 546 200\nmove 547 200\nwait 600\ntype 0.5,2.5\n"
                                 "key Enter\ntype 0.5,3\nkey Enter\ntype c\nkey Enter\n"
                                 "wait 300\nkey Ctrl+S\nwait 600\nclose\n";
      EXPECT_EQ(run_headless_script(run, run / "program", run / "out", script), 0)
          << read_file_bytes((run / "out" / "stderr.txt").string());
      jobs[with_detour] = read_file_bytes((run / "plate.job").string());
      ASSERT_GT(jobs[with_detour].size(), STATE_BYTES_AT + STATE_BYTES);
      jobs[with_detour].replace(STATE_BYTES_AT, STATE_BYTES, STATE_BYTES, '\0');
    }
    EXPECT_TRUE(jobs[1] == jobs[0]) << "the job differs (" << jobs[1].size() << " bytes, "
                                    << jobs[0].size() << " without the detour); the runs are in "
                                    << folder_.string();
  }
}

}  // namespace
