// Whole-program journeys in which the hand acts while the program is busy with something long:
// a pan by drag with the Pan picture during a command (the page's own pan, the item picker, the
// point snaps, the coordinate entry and the machining order mode), the window uncovered or
// resized there and back while the button is held, at a seeded one of the pan's inputs, on a
// stalled machine, and keys typed at once after the release; the pointer's glide into a form's
// panel with the form's clicks and keys made while it glides; and the batch join with keys and
// clicks made at seeded readings of the clock while it joins. Every run saves, byte for byte,
// the job and the NC program the slow quiet run saves, and the program is read back by the
// machine's interpreter. A suite run takes a few seeds; BRENVIK_FULL_SWEEPS=1 takes more.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/drawing_item.h"
#include "job/job_file.h"
#include "records/cam_params.h"
#include "store/line_list.h"
#include "tests/shell/load_journeys.h"
#include "tests/shell/saving_journey.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/rs274_run.h"
#include "tests/support/test_folder.h"

namespace {

using saving_journey::expect_variants_save_as_slow;
using saving_journey::JourneyFiles;
using saving_journey::run_saving_journey;
using saving_journey::Variant;

const std::vector<std::string> JOB_AND_PROGRAM = {"journey.job", "journey.NC"};

// A new job in millimetres with the plate (0,0)-(200,100) in view, saved as journey.job.
std::string busy_plate_saved() {
  return std::string(load_journeys::METRIC_JOB) + load_journeys::PLATE +
         "move 400 650\nwait 300\nkey Ctrl+S\nwait 500\ntype journey\nkey Enter\nwait 1500\n";
}

// The job saved; its program made and saved as journey.NC.
constexpr char SAVED_AND_PROGRAM_MADE[] =
    "move 400 650\nwait 300\nkey Ctrl+S\nwait 1500\nclick 650 31\nwait 3000\nkey Ctrl+S\n"
    "wait 500\ntype journey\nkey Enter\nwait 1000\nclick 444 31\nwait 800\n";

// The program's bytes run by the machine's interpreter to its end.
void expect_busy_program_runs(const std::string& bytes, const std::string& name) {
  const std::filesystem::path folder = make_test_folder("brenvik_busy_program_" + name);
  const std::filesystem::path program = folder / "program.nc";
  std::ofstream(program, std::ios::binary) << bytes;
  std::string said;
  EXPECT_TRUE(rs274_run::runs_to_the_end(program, &said)) << said;
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(folder);
}

// The slow run of `script`: it ends by itself and saves the job and a program the interpreter
// runs.
JourneyFiles run_slow(const std::string& name, const std::string& script) {
  const JourneyFiles slow = run_saving_journey(name + "_slow", script, JOB_AND_PROGRAM, "");
  EXPECT_TRUE(ended_by_itself(slow.status)) << slow.stderr_text;
  for (size_t k = 0; k < JOB_AND_PROGRAM.size(); ++k)
    EXPECT_FALSE(slow.files[k].empty()) << "the slow run saved no " << JOB_AND_PROGRAM[k];
  if (!slow.files[1].empty()) expect_busy_program_runs(slow.files[1], name);
  return slow;
}

// An item of a saved job as the checks read it.
struct SavedItem {
  int type = 0;
  int links = 0;
  PointF first{};       // its first node
  int operation = -1;   // its machining operation (-1: no machining kept)
  int order = -1;       // and its machining order
};

// The items of a job given as its bytes; empty when it cannot be read.
std::vector<SavedItem> saved_items(const std::string& job) {
  const std::filesystem::path folder = make_test_folder("brenvik_busy_job_read");
  const std::filesystem::path path = folder / "read.job";
  std::ofstream(path, std::ios::binary) << job;
  std::vector<SavedItem> items;
  if (read_job_file(path.string(), nullptr) == 0) {
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      SavedItem s;
      s.type = item_type(item);
      s.links = item_link_count(item);
      if (item_nodes(item) != nullptr) s.first = item_nodes(item)[0].point;
      const uint8_t* block = item->extra.empty() ? nullptr : block_cam_params(item_block(item));
      if (block != nullptr) {
        CamParams cam;
        read_cam_params(block, &cam);
        s.operation = cam.operation;
        s.order = cam.machining_order;
      }
      items.push_back(s);
    }
    free_current_list();
  }
  std::filesystem::remove_all(folder);
  return items;
}

// The slow run's job ends with a typed polyline of one link from `first` (x only when `y_too`
// is false).
void expect_last_polyline_from(const std::string& job, PointF first, bool y_too) {
  const std::vector<SavedItem> items = saved_items(job);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.back().type, ITEM_POLYLINE);
  EXPECT_EQ(items.back().links, 1);
  EXPECT_FLOAT_EQ(items.back().first.x, first.x);
  if (y_too) {
    EXPECT_FLOAT_EQ(items.back().first.y, first.y);
  }
}

// ---- Pans during a command ---------------------------------------------------------------------

// The hand's drag from the Pan picture: pressed on it, two moves, let go where the last left it.
// The pan moves the plate's lower left corner from pixel 57,563 to 157,487 in every strip: what
// the hand clicks after it is where the quiet pan put it.
constexpr int PAN_STEPS[][2] = {{-10, 8}, {-20, 15}};

std::string pan_lines(int x, int y) {
  std::string s = "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 300\npress " +
                  std::to_string(x) + " " + std::to_string(y) + "\nwait 200\n";
  for (const auto& step : PAN_STEPS)
    s += "move " + std::to_string(x + step[0]) + " " + std::to_string(y + step[1]) + "\nwait 200\n";
  const auto& last = PAN_STEPS[std::size(PAN_STEPS) - 1];
  return s + "release " + std::to_string(x + last[0]) + " " + std::to_string(y + last[1]) +
         "\nwait 400\npng after-pan\n";
}

// The pan's inputs while the button is held: its moves and its release.
constexpr int PAN_HELD_INPUTS = static_cast<int>(std::size(PAN_STEPS)) + 1;

struct PanJourney {
  const char* name;
  const char* before;  // from the saved plate to the command with the Pan picture shown
  int pan_x, pan_y;    // the Pan picture
  const char* after;   // at once after the release, to the command's end
  void (*check)(const std::string& job);  // what the slow run's job holds
};

void typed_from_1_2(const std::string& job) { expect_last_polyline_from(job, {1, 2}, true); }
// The nearest point of the plate's left edge, wherever the click fell on it.
void snapped_to_left_edge(const std::string& job) { expect_last_polyline_from(job, {0, 0}, false); }
void plate_made_aid(const std::string& job) {
  const std::vector<SavedItem> items = saved_items(job);
  ASSERT_FALSE(items.empty());
  // An aid keeps no machining, or says it is one.
  EXPECT_LE(items.front().operation, CAM_OP_DRAWING_AID) << "the plate clicked is no drawing aid";
}
void plate_ordered_first(const std::string& job) {
  const std::vector<SavedItem> items = saved_items(job);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front().order, 1) << "the plate clicked is not cut first";
}

// After the pan: the typed polyline's first node typed whole, the reference point clicked on the
// panned drawing, the second node typed as an offset from it, the polyline finished.
constexpr char NODES_AFTER_PAN[] =
    "type ,2\nkey Enter\nclick 300 300\nwait 300\ntype *10*5\nkey Enter\nkey Enter\nwait 500\n";

const PanJourney PAN_JOURNEYS[] = {
    // The coordinate entry's strip: "1" opens the entry of a typed polyline.
    {"coordinate-entry", "move 400 400\nwait 300\ntype 1\nwait 600\n", 620, 47, NODES_AFTER_PAN,
     typed_from_1_2},
    // The page's own Pan beside the drawing; a typed polyline after it.
    {"page", "", 808, 210,
     "type 1\nwait 300\ntype ,2\nkey Enter\nclick 300 300\nwait 300\ntype *10*5\nkey Enter\n"
     "key Enter\nwait 500\n",
     typed_from_1_2},
    // The point snaps' strip: the Nearest snap from the Object Snap menu of a typed polyline;
    // the panned plate's left edge clicked gives the first node, the second is typed.
    {"point-snap",
     "move 400 400\nwait 300\ntype 1\nwait 600\nclick 300 300 right\nwait 600\nkey n\nwait 600\n",
     632, 47, "click 157 400\nwait 300\ntype 20,30\nkey Enter\nkey Enter\nwait 500\n",
     snapped_to_left_edge},
    // The item picker of "Make items drawing aids": the panned plate clicked, the picker left;
    // a typed polyline to machine, as the plate, an aid now, is cut no more.
    {"item-picker", "move 400 650\nwait 300\nclick 199 70\nwait 500\nkey d\nwait 800\n", 834, 28,
     "click 157 400\nwait 300\nkey Esc\nwait 500\nmove 400 650\nwait 300\ntype 1\nwait 300\n"
     "type ,2\nkey Enter\ntype 30,40\nkey Enter\nkey Enter\nwait 500\n", plate_made_aid},
    // The machining order mode: the panned plate clicked first, the mode left.
    {"machining-order", "move 400 650\nwait 300\nkey Esc\nwait 500\nkey m\nwait 500\nkey o\nwait 800\n",
     788, 290, "click 157 400\nwait 300\nkey Esc\nwait 500\n", plate_ordered_first},
};

// The journey with `inserted` put before the pan's held input `k` (1: its first move).
std::string pan_script(const PanJourney& j, int k, const std::string& inserted) {
  std::istringstream lines(pan_lines(j.pan_x, j.pan_y));
  std::string pan;
  int held = 0;
  for (std::string line; std::getline(lines, line);) {
    const bool input = line.rfind("move ", 0) == 0 || line.rfind("release ", 0) == 0;
    // The first move brings the hand to the picture before the press.
    if (input && pan.find("press ") != std::string::npos && ++held == k) pan += inserted;
    pan += line + "\n";
  }
  return busy_plate_saved() + j.before + pan + j.after + "png before-save\n" +
         SAVED_AND_PROGRAM_MADE;
}

// The window uncovered, or resized there and back, while the button is held.
const char* const PAN_REPAINTS[] = {"expose\n", "resize 900 700\nresize 1024 768\n"};

// Cases of the full sweep that once saved what the quiet pan did not, run by every sweep: the
// window uncovered before the coordinate entry's first held move, on a machine stalled at places
// seeded 31, left the cursor in the pan's relative box after the release, and the hand's next
// click fell where the box had held it.
struct KeptPanCase {
  const char* journey;
  int held_input;  // before which held input of the pan the repaint comes (1: its first move)
  size_t repaint;  // of PAN_REPAINTS
  uint32_t seed;
};
constexpr KeptPanCase KEPT_PAN_CASES[] = {{"coordinate-entry", 1, 0, 31}};

Variant pan_variant(const PanJourney& j, int at, size_t repaint, uint32_t seed) {
  return {(repaint == 0 ? "expose" : "resize") + std::to_string(at) + "-stall" +
              std::to_string(seed),
          pan_script(j, at, PAN_REPAINTS[repaint]), "--stall " + std::to_string(seed)};
}

// Each pan typed slowly (the slow run's job holding what the pan's command made), then on a
// stalled machine (keys at once after the release) with the window uncovered or resized at a
// seeded held input of the pan.
void expect_pans_save_as_slow() {
  const uint32_t seeds = full_sweeps() ? 4u : 1u;
  uint32_t turn = 0;
  for (const PanJourney& j : PAN_JOURNEYS) {
    SCOPED_TRACE(j.name);
    ++turn;
    std::vector<Variant> variants;
    for (uint32_t s = 0; s < seeds; ++s) {
      const uint32_t seed = turn + 10 * s;
      std::mt19937 places(seed);
      for (size_t r = 0; r < std::size(PAN_REPAINTS); ++r) {
        // A full sweep takes every held input; a suite run one seeded.
        for (int k = 1; k <= PAN_HELD_INPUTS; ++k) {
          const int at = full_sweeps() ? k : 1 + static_cast<int>(places() % PAN_HELD_INPUTS);
          variants.push_back(pan_variant(j, at, r, seed));
          if (!full_sweeps()) break;
        }
      }
    }
    // A full sweep has them among its own.
    if (!full_sweeps()) {
      for (const KeptPanCase& c : KEPT_PAN_CASES)
        if (std::string(c.journey) == j.name)
          variants.push_back(pan_variant(j, c.held_input, c.repaint, c.seed));
    }
    if (variants.empty()) continue;
    const std::string name = std::string("brenvik_busy_pan_") + j.name;
    const JourneyFiles slow = run_slow(name, pan_script(j, 0, ""));
    if (!slow.files[0].empty()) j.check(slow.files[0]);
    if (::testing::Test::HasFailure()) continue;
    expect_variants_save_as_slow(name, slow, variants, JOB_AND_PROGRAM);
  }
}

TEST(BusyJourneys, APanDuringACommandRepaintedOrResizedSavesWhatTheQuietPanSaves) {
  REQUIRE_JUDGE("rs274", rs274_run::available);
  expect_pans_save_as_slow();
}

// ---- The batch join, with keys and clicks during it --------------------------------------------

// Twenty-four polylines of two links each, typed on the plate, each cut into its links by
// Separate polylines (the count's notice read); the batch join started with `j` off every item,
// its form's OK clicked.
std::string pieces_then_join() {
  std::string s = busy_plate_saved() + "move 400 650\nwait 300\n";
  for (int y = 10; y <= 85; y += 25)
    for (int x = 10; x <= 160; x += 30)
      s += "type " + std::to_string(x) + "," + std::to_string(y) + "\nkey Enter\ntype " +
           std::to_string(x + 10) + "," + std::to_string(y) + "\nkey Enter\ntype " +
           std::to_string(x + 10) + "," + std::to_string(y + 10) + "\nkey Enter\nkey Enter\nwait 500\n";
  return s + "key d\nwait 500\nkey n\nwait 500\nclick 347 324\nwait 800\nkey Enter\nwait 500\n"
             "move 400 650\nwait 300\nkey j\nwait 500\nclick 419 324\n";
}

// What the hand does once it has clicked OK: the Engraving list's tab clicked, a text typed on
// the list's last line, the Drawing page's tab clicked.
struct JoinInput {
  const char* line;
};
const JoinInput AFTER_JOIN_OK[] = {{"click 319 31"}, {"key End"}, {"type Rev C"}, {"key Enter"},
                                   {"click 444 31"}};

// Typed slowly: each input after the join has ended.
std::string join_typed_slowly() {
  std::string s = pieces_then_join() + "wait 1500\n";
  for (const JoinInput& in : AFTER_JOIN_OK) s += std::string(in.line) + "\nwait 600\n";
  return s + SAVED_AND_PROGRAM_MADE;
}

// Each input at its seeded reading of the clock, counted from the one before it, the first
// within the join's own work (which reads the clock some sixty times and more); before a seeded
// one of them the window is uncovered (odd seeds) or resized there and back (even seeds).
std::string join_typed_while_busy(uint32_t seed) {
  std::mt19937 reads(seed);
  std::string s = pieces_then_join();
  const size_t repainted = reads() % std::size(AFTER_JOIN_OK);
  bool first = true;
  for (size_t k = 0; k < std::size(AFTER_JOIN_OK); ++k) {
    const uint32_t at = first ? 2 + reads() % 40 : 1 + reads() % 6;
    first = false;
    if (k == repainted) {
      s += seed % 2 == 1 ? "busy 1\nexpose\n" : "busy 1\nresize 900 700\nbusy 2\nresize 1024 768\n";
    }
    s += "busy " + std::to_string(at) + "\n" + AFTER_JOIN_OK[k].line + "\n";
  }
  return s + "wait 1500\n" + SAVED_AND_PROGRAM_MADE;
}

// The batch join joins each typed polyline's links again, and a click on a page's tab and the
// keys typed while it joins act once it has ended, on the screen it leaves: the text typed goes
// on the Engraving list the click opened, as when the hand waited for the join. The window
// uncovered or resized meanwhile changes nothing of it.
TEST(BusyJourneys, ClicksAndKeysDuringTheBatchJoinActOnTheScreenItLeaves) {
  REQUIRE_JUDGE("rs274", rs274_run::available);
  const JourneyFiles slow = run_slow("brenvik_busy_join", join_typed_slowly());
  ASSERT_FALSE(::testing::Test::HasFailure());
  int joined = 0;
  for (const SavedItem& item : saved_items(slow.files[0]))
    joined += item.type == ITEM_POLYLINE && item.links == 2;
  EXPECT_EQ(joined, 24) << "the slow run's polylines are not joined again";
  EXPECT_NE(slow.files[0].find("Rev C"), std::string::npos) << "the slow run typed no text";
  std::vector<Variant> variants;
  const uint32_t seeds = full_sweeps() ? 12u : 3u;
  for (uint32_t seed = 1; seed <= seeds; ++seed)
    variants.push_back({"busy" + std::to_string(seed), join_typed_while_busy(seed), ""});
  expect_variants_save_as_slow("brenvik_busy_join", slow, variants, JOB_AND_PROGRAM);
}

// ---- A glide with clicks and keys during it -----------------------------------------------------

// The rectangle's form, opened with the pointer over the drawing, glides the pointer into its
// panel; the hand clicks the fields' labels and types the plate's corners (the slow run's plate).
constexpr char RECTANGLE_OPENED[] = "key d\nwait 300\nkey r\n";
const char* const RECTANGLE_INPUTS[] = {"click 943 190", "type 0",   "key Enter", "type 100",
                                        "key Enter",     "click 943 310", "type 100", "key Enter",
                                        "click 943 350", "type 200", "key Enter"};
constexpr char RECTANGLE_MADE[] =
    "wait 600\nclick 868 110\nwait 600\nclick 948 110\nwait 600\nkey a\nwait 600\n"
    "move 400 650\nwait 300\nkey Ctrl+S\nwait 500\ntype journey\nkey Enter\nwait 1500\n";

// The form's inputs each at its seeded reading of the clock, counted from the one before it, the
// first within the glide (which reads the clock a few times a step, forty steps).
Variant glide_variant(uint32_t seed) {
  std::mt19937 reads(seed);
  std::string s = std::string(load_journeys::METRIC_JOB) + RECTANGLE_OPENED;
  bool first = true;
  for (const char* input : RECTANGLE_INPUTS) {
    const uint32_t at = first ? 1 + reads() % 120 : 1 + reads() % 8;
    first = false;
    s += "busy " + std::to_string(at) + "\n" + input + "\n";
  }
  return {"glide" + std::to_string(seed), s + RECTANGLE_MADE + SAVED_AND_PROGRAM_MADE, ""};
}

// The pointer's glide lets its time pass in the pump's sleep: the clicks and keys the hand makes
// while it glides wait in their order and each acts where it was made, so the plate typed into
// the form then is the slow run's, byte for byte, and so is its program.
TEST(BusyJourneys, ClicksAndKeysDuringAGlideIntoAFormSaveWhatTheSlowRunSaves) {
  REQUIRE_JUDGE("rs274", rs274_run::available);
  const JourneyFiles slow = run_slow("brenvik_busy_glide", busy_plate_saved() + SAVED_AND_PROGRAM_MADE);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::vector<SavedItem> items = saved_items(slow.files[0]);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].links, 4) << "the slow run made no rectangle";
  std::vector<Variant> variants;
  const uint32_t seeds = full_sweeps() ? 12u : 3u;
  for (uint32_t seed = 1; seed <= seeds; ++seed) variants.push_back(glide_variant(seed));
  expect_variants_save_as_slow("brenvik_busy_glide", slow, variants, JOB_AND_PROGRAM);
}

}  // namespace
