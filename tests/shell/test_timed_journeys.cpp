// Whole-program journeys with time as part of the input: each is typed slowly (its waits the
// user's rests), then with no rest, at a hand's pace, with seeded delays, on a machine that
// stalls the program at seeded places, and with the window uncovered or resized there and back
// at a seeded input of such a stalled run. Every run saves, byte for byte, what the slow run
// saves. A suite run takes one or two of those ways for each journey, turning from one journey
// to the next so that together they take every way; BRENVIK_FULL_SWEEPS=1 runs every way under
// several seeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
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
using saving_journey::input_count;
using saving_journey::JourneyFiles;
using saving_journey::run_saving_journey;
using saving_journey::Variant;
using saving_journey::with_lines_before_input;
using saving_journey::with_seeded_delays;

// The ways of a schedule, in the order a suite run turns through them.
enum class TimedWay { NO_REST, HANDS_PACE, SEEDED_DELAYS, STALLED, REPAINTED, RESIZED, COUNT };

// The seeds each way runs under in a full sweep.
constexpr uint32_t TIMED_FULL_SEEDS = 6;
// A suite run: the ways taken for one journey.
constexpr size_t TIMED_WAYS_A_RUN = 2;
constexpr int TIMED_MOST_DELAY_MS = 500;
constexpr int TIMED_GAP_LOW_MS = 200, TIMED_GAP_HIGH_MS = 300;

// The script's rests taken out, 0.2 to 0.3 s (seeded) after each input: a hand that keeps its
// pace whatever the screen shows.
std::string at_hands_pace(const std::string& script, uint32_t seed) {
  std::mt19937 gaps(seed);
  std::istringstream lines(script);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("wait ", 0) == 0) continue;
    out += line + "\n";
    if (saving_journey::is_hand_input(line) || line.rfind("move ", 0) == 0)
      out += "wait " +
             std::to_string(std::uniform_int_distribution<int>(TIMED_GAP_LOW_MS, TIMED_GAP_HIGH_MS)(gaps)) +
             "\n";
  }
  return out;
}

// The run of `way` under `seed`.
Variant timed_schedule(TimedWay way, uint32_t seed, const std::string& script) {
  const std::string s = std::to_string(seed);
  // The input a repaint or a resize comes before, drawn from the seed.
  std::mt19937 places(seed);
  const int at = static_cast<int>(places() % static_cast<uint32_t>(std::max(1, input_count(script))));
  switch (way) {
    case TimedWay::NO_REST: return {"no-rest" + s, script, "--no-rest " + std::to_string(seed - 1)};
    case TimedWay::HANDS_PACE: return {"hands-pace" + s, at_hands_pace(script, seed), "--blind"};
    case TimedWay::SEEDED_DELAYS:
      return {"delays" + s, with_seeded_delays(script, seed, TIMED_MOST_DELAY_MS), "--blind"};
    case TimedWay::STALLED: return {"stalled" + s, script, "--stall " + s};
    case TimedWay::REPAINTED:
      return {"repainted" + s, with_lines_before_input(script, at, "expose\n"), "--stall " + s};
    case TimedWay::RESIZED:
      return {"resized" + s,
              with_lines_before_input(script, at, "resize 900 700\nresize 1024 768\n"),
              "--stall " + s};
    case TimedWay::COUNT: break;
  }
  return {};
}

// The ways a run takes for the journey `turn` (every way under every seed in a full sweep).
std::vector<Variant> timed_schedules(const std::string& script, size_t turn) {
  std::vector<Variant> variants;
  const size_t ways = static_cast<size_t>(TimedWay::COUNT);
  if (full_sweeps()) {
    for (uint32_t seed = 1; seed <= TIMED_FULL_SEEDS; ++seed)
      for (size_t w = 0; w < ways; ++w) variants.push_back(timed_schedule(static_cast<TimedWay>(w), seed, script));
    return variants;
  }
  for (size_t k = 0; k < TIMED_WAYS_A_RUN; ++k) {
    const size_t w = (turn * TIMED_WAYS_A_RUN + k) % ways;
    variants.push_back(timed_schedule(static_cast<TimedWay>(w), 1 + static_cast<uint32_t>(turn), script));
  }
  return variants;
}

// The journey typed slowly, then under the schedules of `turn`: each run's files equal the slow
// run's. The slow run's files.
// `options` go to every run, the slow one too.
JourneyFiles expect_schedules_save_as_slow(const std::string& name, const std::string& script,
                                           const std::vector<std::string>& files, size_t turn,
                                           const std::string& options = "") {
  const JourneyFiles slow = run_saving_journey(name + "_slow", script, files, options);
  EXPECT_TRUE(ended_by_itself(slow.status)) << slow.stderr_text;
  for (size_t k = 0; k < files.size(); ++k)
    EXPECT_FALSE(slow.files[k].empty()) << "the slow run saved no " << files[k];
  if (::testing::Test::HasFailure()) return slow;
  std::vector<Variant> variants = timed_schedules(script, turn);
  if (!options.empty())
    for (Variant& v : variants) v.options += " " + options;
  expect_variants_save_as_slow(name, slow, variants, files);
  return slow;
}

// The program's bytes run by the machine's interpreter to its end.
void expect_program_runs(const std::string& bytes, const std::string& name) {
  const std::filesystem::path folder = make_test_folder("brenvik_timed_program_" + name);
  const std::filesystem::path program = folder / "program.nc";
  std::ofstream(program, std::ios::binary) << bytes;
  std::string said;
  EXPECT_TRUE(rs274_run::runs_to_the_end(program, &said)) << said;
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(folder);
}

// The types of the items of a job given as its bytes; empty when it cannot be read.
std::vector<int> saved_item_types(const std::string& job) {
  const std::filesystem::path folder = make_test_folder("brenvik_timed_job_read");
  const std::filesystem::path path = folder / "read.job";
  std::ofstream(path, std::ios::binary) << job;
  std::vector<int> types;
  if (read_job_file(path.string(), nullptr) == 0) {
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
      types.push_back(item_type(item));
    free_current_list();
  }
  std::filesystem::remove_all(folder);
  return types;
}

// The machining of the first item (the plate) of a job given as its bytes; false when it cannot
// be read.
bool saved_plate_cam(const std::string& job, CamParams* cam) {
  const std::filesystem::path folder = make_test_folder("brenvik_timed_cam_read");
  const std::filesystem::path path = folder / "read.job";
  std::ofstream(path, std::ios::binary) << job;
  bool read = false;
  if (read_job_file(path.string(), nullptr) == 0) {
    if (DrawingItem* plate = g_lists.current.first; plate != nullptr && !plate->extra.empty()) {
      read_cam_params(block_cam_params(item_block(plate)), cam);
      read = true;
    }
    free_current_list();
  }
  std::filesystem::remove_all(folder);
  return read;
}

// A new job in millimetres with the plate (0,0)-(200,100) in view, saved as journey.job.
std::string plate_saved() {
  return std::string(load_journeys::METRIC_JOB) + load_journeys::PLATE +
         "move 400 650\nwait 300\nkey Ctrl+S\nwait 500\ntype journey\nkey Enter\nwait 1500\n";
}

}  // namespace

namespace {

// The job saved, its program made and saved as journey.NC; on the NC page the first tool's line
// (row 6, "M03S...F400.0") found, the program saved as it is, and at once after Ctrl+S (which
// asks nothing now) the feed's five characters taken back by Backspaces and 600 typed; saved.
constexpr char PROGRAM_FEED_EDITED[] =
    "key Ctrl+S\nwait 1500\nclick 650 31\nwait 3000\nkey Ctrl+S\nwait 500\ntype journey\n"
    "key Enter\nwait 1000\nkey Ctrl+G\nwait 500\ntype 6\nkey Enter\nwait 500\nkey End\n"
    "wait 300\nkey Ctrl+S\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
    "key Backspace\ntype 600\nwait 300\nkey Ctrl+S\nwait 1000\n";

TEST(TimedJourneys, TheNcEditorTakesBackspacesOverAFeedTypedAtOnceAfterASave) {
  REQUIRE_JUDGE("rs274", rs274_run::available);
  const std::vector<std::string> files = {"journey.job", "journey.NC"};
  const JourneyFiles slow = expect_schedules_save_as_slow(
      "brenvik_timed_nc_feed", plate_saved() + PROGRAM_FEED_EDITED, files, 0);
  ASSERT_FALSE(slow.files[1].empty());
  EXPECT_EQ(dump_row(slow.files[1], 5).substr(0, 13), "M03S18000F600") << slow.files[1].substr(0, 200);
  expect_program_runs(slow.files[1], "nc_feed");
}

}  // namespace

namespace {

// The program made from the job and saved as journey.NC, the Drawing page shown again.
constexpr char PROGRAM_MADE[] =
    "click 650 31\nwait 3000\nkey Ctrl+S\nwait 500\ntype journey\nkey Enter\nwait 1000\n"
    "click 444 31\nwait 800\n";

// On the Engraving list a text typed on its last line; on the text's page beside the list its
// X, Y, height and slant clicked and typed (cells of 12 x 24 pixels, values at x 750), its font
// a TrueType face through the font's question (`t`) and list; the page and the list closed, the
// job saved.
constexpr char LIST_TEXT_TYPED[] =
    "click 319 31\nwait 800\nkey End\nwait 300\ntype Rev B\nkey Enter\nwait 500\nkey Up\n"
    "wait 500\nclick 750 132\nwait 300\ntype 30\nkey Enter\nwait 500\nclick 750 156\nwait 300\n"
    "type 40\nkey Enter\nwait 500\nclick 750 300\nwait 300\ntype 6\nkey Enter\nwait 500\n"
    "click 750 420\nwait 300\ntype 12\nkey Enter\nwait 500\nclick 750 372\nwait 500\nkey t\n"
    "wait 800\ntype DejaVu Sans\nkey Enter\nwait 800\nkey Esc\nwait 500\nkey Esc\nwait 600\n"
    "click 444 31\nwait 800\nkey Ctrl+S\nwait 1500\n";

TEST(TimedJourneys, TheEngravingListSavesTheTextTypedOnItAndItsPage) {
  REQUIRE_JUDGE("rs274", rs274_run::available);
  const std::vector<std::string> files = {"journey.job", "journey.NC"};
  const JourneyFiles slow = expect_schedules_save_as_slow(
      "brenvik_timed_list", plate_saved() + LIST_TEXT_TYPED + PROGRAM_MADE, files, 1);
  ASSERT_FALSE(slow.files[0].empty());
  EXPECT_NE(slow.files[0].find("Rev B"), std::string::npos) << "the job holds no text typed";
  EXPECT_NE(slow.files[0].find("DejaVu Sans"), std::string::npos) << "the text's font is not the face typed";
  expect_program_runs(slow.files[1], "list");
}

// A circle about (`x`, `y`) of radius `r` from the Circle form, the form closed.
std::string circle_from_form(const char* x, const char* y, const char* r) {
  return std::string("key d\nwait 300\nkey c\nwait 500\nclick 943 150\ntype ") + x +
         "\nkey Enter\ntype " + y + "\nkey Enter\nclick 943 210\ntype " + r +
         "\nkey Enter\nclick 868 110\nwait 600\nclick 948 110\nwait 600\n";
}

// The new job's question of a changed job, read and answered with Esc; at once after the answer
// the Circle form's keys and a second circle, and the job saved.
TEST(TimedJourneys, KeysTypedAtOnceAfterAQuestionIsAnsweredGoWhereTheyWereTypedFor) {
  const std::string script =
      plate_saved() + circle_from_form("30", "32", "5") +
      "move 400 650\nwait 300\nkey Ctrl+F4\nwait 500\nexpect 13 2 The job has changes\nkey Esc\n" +
      circle_from_form("120", "70", "7") + "key Ctrl+S\nwait 1500\n";
  const JourneyFiles slow =
      expect_schedules_save_as_slow("brenvik_timed_question", script, {"journey.job"}, 2);
  EXPECT_EQ(saved_item_types(slow.files[0]),
            (std::vector<int>{ITEM_RECTANGLE, ITEM_CIRCLE, ITEM_CIRCLE}))
      << "the slow run's job is not the plate and the two circles";
}

}  // namespace

namespace {

// The job's files of the journeys on the plate alone.
const std::vector<std::string> PLATE_JOB = {"journey.job"};

// Check and Set Tool Diameters (Alt+S) on the plate: its lower edge clicked, the pointer dragged
// 22 pixels below it (the path follows, its width in steps of the step field) and clicked to
// keep the width; "Finishing tool" sets the plate's V-bit to that width (the picker that follows
// left with Esc), the mode left with Esc and the job saved.
constexpr char DIAMETER_DRAGGED[] =
    "key Alt+s\nwait 600\nmove 375 563\nwait 500\nclick 375 563\nwait 300\nmove 375 575\n"
    "wait 300\nmove 375 585\nwait 300\nclick 375 585\nwait 500\nclick 765 210\nwait 500\n"
    "key Esc\nwait 500\nkey Esc\nwait 600\nkey Ctrl+S\nwait 1500\n";

TEST(TimedJourneys, AToolDiameterDraggedOnThePlateSetsItsCutWidth) {
  const JourneyFiles slow = expect_schedules_save_as_slow(
      "brenvik_timed_diameter", plate_saved() + DIAMETER_DRAGGED, PLATE_JOB, 3);
  // 22 pixels of 200 / 637 mm, in whole steps of 1/64.
  CamParams cam;
  ASSERT_TRUE(saved_plate_cam(slow.files[0], &cam));
  EXPECT_FLOAT_EQ(cam.finishing.cut_width, 6.9375f);
}

// The Circle form's "Help me!" tour, each of its five boxes read and closed by a key (the
// pointer glides while a box shows, and the user's rests pass in its waits), then a circle typed
// in the form and the job saved.
constexpr char HELP_TOUR_THEN_CIRCLE[] =
    "key d\nwait 300\nkey c\nwait 500\nclick 878 530\nwait 800\ntype  \nwait 800\ntype  \n"
    "wait 800\ntype  \nwait 800\ntype  \nwait 800\ntype  \nwait 500\nclick 943 150\ntype 30\n"
    "key Enter\ntype 32\nkey Enter\nclick 943 210\ntype 5\nkey Enter\nclick 868 110\nwait 600\n"
    "click 948 110\nwait 600\nkey Ctrl+S\nwait 1500\n";

TEST(TimedJourneys, TheValueFormsHelpTourLeavesTheFormToTakeItsValues) {
  const JourneyFiles slow =
      expect_schedules_save_as_slow("brenvik_timed_help_tour", plate_saved() + HELP_TOUR_THEN_CIRCLE,
                                    PLATE_JOB, 4);
  EXPECT_EQ(saved_item_types(slow.files[0]), (std::vector<int>{ITEM_RECTANGLE, ITEM_CIRCLE}))
      << "the slow run's job is not the plate and the circle";
}

// The plate's page in the side panel, shown once the pointer rests on the plate's lower edge
// (the user looks for it: a hand with no rest waits until its row shows), visited twice: its
// Depth value clicked and typed, the page left; then shown again and its Group clicked and
// typed; the job saved. The page's rows are cells of 10 x 20 pixels.
constexpr char PLATE_PAGE_TWICE[] =
    "move 375 563\nwait 600\nexpect-text 770 420 menu Depth:\nclick 900 430\nwait 700\n"
    "type 0.3\nkey Enter\nwait 300\nkey Esc\nwait 300\nkey Esc\nwait 300\nmove 375 650\n"
    "wait 300\nmove 375 563\nwait 600\nexpect-text 770 360 menu Group:\nclick 900 370\n"
    "wait 700\ntype 20\nkey Enter\nwait 300\nkey Esc\nwait 300\nkey Esc\nwait 300\n"
    "key Ctrl+S\nwait 1500\n";

TEST(TimedJourneys, ThePlatesPageVisitedTwiceFromTheSidePanelTakesBothValues) {
  const JourneyFiles slow = expect_schedules_save_as_slow(
      "brenvik_timed_plate_page", plate_saved() + PLATE_PAGE_TWICE, PLATE_JOB, 5);
  CamParams cam;
  ASSERT_TRUE(saved_plate_cam(slow.files[0], &cam));
  EXPECT_FLOAT_EQ(cam.finishing.cut_depth, 0.3f);
  EXPECT_EQ(cam.machining_group, 20);
}

}  // namespace
