// Typing at once after a save that asks nothing: the save has no question to guard, so every key
// typed after it goes where it was typed for. On the NC page the Backspaces and digits typed
// right after Ctrl+S change the feed; on the Drawing page `d c` typed right after Ctrl+S opens
// the Circle form and the circle typed in it is drawn. Typed slowly, with no rest, and with seeded
// delays of up to half a second between the inputs, each journey saves the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "geometry/drawing_item.h"
#include "job/job_file.h"
#include "store/line_list.h"
#include "tests/shell/saving_journey.h"

namespace {

using saving_journey::FilesBefore;
using saving_journey::JourneyFiles;
using saving_journey::Variant;

// Runs with no rest (seeds 0 ..), and with seeded delays (seeds 1 ..).
constexpr int NO_REST_SEEDS = 4;
constexpr int DELAY_SEEDS = 6;
constexpr int MOST_DELAY_MS = 500;

// The runs with seeded delays of the journey, against its slow run: the hand types at those delays
// whatever the screen shows.
void expect_delays_save_the_same(const std::string& name, const JourneyFiles& slow,
                                 const std::string& script, const std::vector<std::string>& files,
                                 const FilesBefore& before = {}) {
  std::vector<Variant> variants;
  for (uint32_t seed = 1; seed <= DELAY_SEEDS; ++seed)
    variants.push_back({"delays" + std::to_string(seed),
                        saving_journey::with_seeded_delays(script, seed, MOST_DELAY_MS),
                        "--blind"});
  saving_journey::expect_variants_save_as_slow(name, slow, variants, files, before);
}

// A program whose first line ends in its feed (CR LF ends, as the machine's files have them).
constexpr char PROGRAM_BEFORE[] = "G1 X10 Y5 F900\r\nG1 X20\r\nM30\r\n";
constexpr char PROGRAM_AFTER[] = "G1 X10 Y5 F600\r\nG1 X20\r\nM30\r\n";

// part.nc opened in a buffer of the NC page (the open dialog starts in the program's folder),
// the caret at the end of its first line and the file saved as it is; at once after Ctrl+S the
// feed's last three digits go and 600 is typed, and the program is saved again.
constexpr char NC_FEED_CHANGED[] =
    "click 650 30\nwait 300\nkey Ctrl+O\nwait 300\ntype part.nc\nkey Enter\nwait 600\n"
    "key End\nwait 100\n"
    "key Ctrl+S\nkey Backspace\nkey Backspace\nkey Backspace\ntype 600\nwait 600\n"
    "key Ctrl+S\nwait 600\nclick 440 30\nwait 300\n";

TEST(TypingAfterSave, TheNcEditorTakesEveryKeyTypedAtOnceAfterASave) {
  const std::vector<std::string> files = {"program/part.nc"};
  const FilesBefore before = {{"program/part.nc", PROGRAM_BEFORE}};
  const JourneyFiles slow = saving_journey::expect_no_rest_saves_the_same(
      "brenvik_nc_typing_after_save", NC_FEED_CHANGED, files, NO_REST_SEEDS, before);
  ASSERT_EQ(slow.files[0], PROGRAM_AFTER) << "the slow run did not change the feed";
  expect_delays_save_the_same("brenvik_nc_typing_after_save", slow, NC_FEED_CHANGED, files,
                              before);
}

// A new job's rectangle, typed, and saved as plate.job (the first save asks its name); then at
// once after Ctrl+S (which asks nothing now) the Circle form, a circle's centre and diameter, OK,
// the form closed, and the job saved again.
constexpr char CIRCLE_AFTER_SAVE[] =
    "wait 300\nmove 200 500\ntype 1,1\nkey Enter\ntype 3,1\nkey Enter\ntype 3,2\nkey Enter\n"
    "type 1,2\nkey Enter\ntype c\nkey Enter\nwait 300\nkey Ctrl+S\nwait 300\ntype plate\n"
    "key Enter\nwait 600\n"
    "key Ctrl+S\nkey d\nwait 300\nkey c\nwait 500\nclick 943 150\ntype 2\nkey Enter\n"
    "type 1.5\nkey Enter\nclick 943 210\ntype 0.5\nkey Enter\nclick 868 110\nwait 600\n"
    "click 948 110\nwait 600\nkey Ctrl+S\nwait 600\n";

// The types of the items of a job given as its bytes; empty when it cannot be read.
std::vector<int> item_types(const std::string& job) {
  const std::filesystem::path path = make_test_folder("brenvik_circle_job") / "read.job";
  std::ofstream(path, std::ios::binary) << job;
  std::vector<int> types;
  if (read_job_file(path.string(), nullptr) == 0) {
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
      types.push_back(item_type(item));
    free_current_list();
  }
  std::filesystem::remove_all(path.parent_path());
  return types;
}

TEST(TypingAfterSave, TheDrawingPageTakesTheCircleFormTypedAtOnceAfterASave) {
  const std::vector<std::string> files = {"plate.job"};
  const JourneyFiles slow = saving_journey::expect_no_rest_saves_the_same(
      "brenvik_circle_typing_after_save", CIRCLE_AFTER_SAVE, files, NO_REST_SEEDS);
  const std::vector<int> types = item_types(slow.files[0]);
  ASSERT_EQ(types.size(), 2u) << "the slow run's job is not the rectangle and the circle";
  EXPECT_EQ(types[1], ITEM_CIRCLE);
  expect_delays_save_the_same("brenvik_circle_typing_after_save", slow, CIRCLE_AFTER_SAVE, files);
}

}  // namespace
