// The Job setup page as a user runs it: the whole program headless on a 1280 x 1024 window, the
// page chosen by its tab, the job settings dialog driven by keys and the cells read back; the
// saved job is read back by the job reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <filesystem>
#include <sstream>
#include <string>

#include "job/job_file.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/shell/screen_check.h"
#include "tests/support/headless_script.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr char TO_JOB_SETUP[] = "move 5 600\nwait 100\nclick 210 36\nwait 300\n";
// The surface picture menu from the dialog's first row: the cell `downs` rows and `rights`
// columns from the first.
std::string choose_surface(int downs, int rights) {
  std::string s = "key Down\nkey Enter\nwait 200\n";
  for (int i = 0; i < downs; ++i) s += "key Down\n";
  for (int i = 0; i < rights; ++i) s += "key Right\n";
  return s + "key Enter\nwait 300\n";
}
std::string setup_keys(const char* key, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += std::string("key ") + key + "\n";
  return s;
}
// Typed into a field that shows 0 (the first digit opens the entry on the 0).
std::string type_over_zero(const char* text) {
  return std::string("type ") + text + "\nkey Enter\nwait 100\n";
}
std::string setup_type_value(const char* text) {
  return std::string("key Delete\ntype ") + text + "\nkey Enter\nwait 100\n";
}

class JobSetupPageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("brenvik_job_setup_page");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
  }
  void TearDown() override {
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_);
  }

  // The script on the page, then the window's close box (a changed job's save question
  // discarded when asked).
  int run(const std::string& script, bool discard = false) {
    return run_headless_script(folder_, folder_ / "program", folder_,
                               TO_JOB_SETUP + script + "close\n" +
                                   (discard ? "wait 200\nkey d\n" : ""),
                               "--size 1280x1024");
  }
  std::string dump(const char* name) const {
    return read_file_bytes((folder_ / (std::string(name) + ".txt")).string());
  }
  std::string log() const { return read_file_bytes((folder_ / "stderr.txt").string()); }
  // The one job file the run saved under the test's folder, or "".
  std::string saved_job() const {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder_))
      if (e.path().extension() == ".job" || e.path().extension() == ".Job") return e.path().string();
    return "";
  }

  fs::path folder_;
};

TEST_F(JobSetupPageRun, TheDialogShowsTheJobAndTheSurfaceRowsFollowTheSurfaceMenu) {
  ASSERT_EQ(run(std::string("dump start\n") + choose_surface(1, 1) + "dump cylinder\n" +
                setup_keys("Down", 2) + setup_type_value("20") + "dump radius\n" + setup_keys("Up", 3) +
                choose_surface(0, 0) + "dump flat\n",
                true),
            0)
      << log();
  const std::string start = dump("start");
  EXPECT_EQ(dump_value_after(start, "Work surface:"), "Flat") << start;
  EXPECT_NE(start.find("NC format (post processor):"), std::string::npos) << start;
  EXPECT_NE(start.find("Material box shown?"), std::string::npos) << start;
  // A flat surface has no rows of its own.
  EXPECT_EQ(start.find("Radius:"), std::string::npos) << start;

  const std::string cylinder = dump("cylinder");
  EXPECT_EQ(dump_value_after(cylinder, "Work surface:"), "Cylindrical") << cylinder;
  for (const char* label : {"Cut on the:", "Radius:", "Axis along:", "Tilt (degrees):",
                            "Wrap the drawing onto it?"})
    EXPECT_NE(cylinder.find(label), std::string::npos) << label << "\n" << cylinder;
  EXPECT_EQ(dump_value_after(dump("radius"), "Radius:"), "20") << dump("radius");

  // Back on the flat surface the rows are blank again.
  const std::string flat = dump("flat");
  EXPECT_EQ(dump_value_after(flat, "Work surface:"), "Flat") << flat;
  EXPECT_EQ(flat.find("Radius:"), std::string::npos) << flat;
}

// The picture of the current row stands in the dialog's bottom right corner (240 x 168 pixels)
// in every display mode that shows pictures; it was wiped by a fill right after it was drawn,
// which left a blank box over the form.
TEST(JobSetupPicture, TheFirstRowsPictureStandsInTheDialogsCorner) {
  struct Case {
    const char* size;
    int tab_x, tab_y;  // the Job setup tab
    int x, y;          // the picture area's top left corner
  };
  const Case cases[] = {{"800x600", 150, 24, 559, 372},
                        {"1024x768", 185, 31, 756, 576},
                        {"1152x864", 185, 31, 816, 624},
                        {"1280x1024", 212, 35, 964, 756}};
  constexpr uint32_t PICTURE_PAPER = 0xEEEEEE;
  constexpr int AREA = 240 * 168;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const fs::path folder = make_test_folder("brenvik_job_setup_picture");
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
    const std::string script = "wait 300\nclick " + std::to_string(c.tab_x) + " " +
                               std::to_string(c.tab_y) + "\nwait 600\npng setup\n";
    ASSERT_EQ(run_headless_script(folder, folder / "program", folder, script,
                                  std::string("--size ") + c.size),
              0)
        << read_file_bytes((folder / "stderr.txt").string());
    // Most of the post processor's picture is its paper.
    const int paper =
        AREA - pixels_unlike(folder / "setup.png", c.x, c.y, c.x + 240, c.y + 168, PICTURE_PAPER);
    EXPECT_GT(paper, AREA / 2) << "see " << folder.string() << "/setup.png";
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
  }
}

// A row without a picture (a cylinder's radius) leaves the form's own background in the corner,
// where the picture of the row before stood with its frame; the row above shows its picture.
TEST_F(JobSetupPageRun, ARowWithoutAPictureLeavesTheFormsBackgroundInTheCorner) {
  ASSERT_EQ(run(choose_surface(1, 1) + setup_keys("Down", 2) + "wait 300\npng radius\nkey Up\n" +
                    "wait 300\npng cut\n",
                true),
            0)
      << log();
  constexpr uint32_t FORM_BACKGROUND = 0xFF3838;
  // The area at (964, 756) and its frame two pixels around it.
  EXPECT_EQ(pixels_unlike(folder_ / "radius.png", 962, 754, 1206, 926, FORM_BACKGROUND), 0)
      << "see " << folder_.string() << "/radius.png";
  EXPECT_GT(pixels_unlike(folder_ / "cut.png", 964, 756, 1204, 924, FORM_BACKGROUND),
            240 * 168 / 2)
      << "see " << folder_.string() << "/cut.png";
}

TEST_F(JobSetupPageRun, TypedAnglesAreKeptInTheirRange) {
  // The sloping surface: row 2 its slope direction, row 3 its slope.
  ASSERT_EQ(run(choose_surface(0, 1) + "key Down\n" + setup_type_value("-30") + "dump slope\n" +
                setup_type_value("360") + "key Up\nkey Up\ndump full\n",
                true),
            0)
      << log();
  EXPECT_EQ(dump_value_after(dump("slope"), "Slope direction (degrees):"), "330") << dump("slope");
  EXPECT_EQ(dump_value_after(dump("full"), "Slope angle (degrees):"), "0") << dump("full");
}

TEST_F(JobSetupPageRun, LockedRowsArePassedOverAndAShortMoveFeedOfZeroBecomesSixty) {
  // From the first row: Down passes the blank surface rows to the template, the template's
  // offsets (no template) and the blank row to the tolerance, then the short moves.
  ASSERT_EQ(run(setup_keys("Down", 4) + type_over_zero("0.5") + "key Down\nkey Delete\nwait 100\n" +
                "dump told\nkey Enter\nwait 200\nkey Down\ndump after\n",
                true),
            0)
      << log();
  const std::string told = dump("told");
  EXPECT_NE(told.find("A feed of 0 would stop sh"), std::string::npos) << told;
  const std::string after = dump("after");
  EXPECT_EQ(dump_value_after(after, "Short moves up to:"), "0.5") << after;
  EXPECT_EQ(dump_value_after(after, "Feed of short moves:"), "60") << after;
}

// A hop distance below 0 would hop nowhere: it is refused with a word, and the field shows
// the distance it keeps.
TEST_F(JobSetupPageRun, ANegativeShortMoveDistanceIsRefusedWithAWord) {
  ASSERT_EQ(run(setup_keys("Down", 4) + "dump before\n" + type_over_zero("-5") + "dump told\n" +
                "key Enter\nwait 200\ndump kept\n"),
            0)
      << log();
  const std::string before = dump("before"), told = dump("told"), kept = dump("kept");
  EXPECT_NE(told.find("-5 is below 0"), std::string::npos) << told;
  EXPECT_EQ(dump_value_after(kept, "Short moves up to:"),
            dump_value_after(before, "Short moves up to:"))
      << kept;
}

TEST_F(JobSetupPageRun, TheFileListMakesTheSettingsTheDefaults) {
  ASSERT_EQ(run(std::string("key Alt+F\nwait 200\nkey m\nwait 100\n") +
                "dump saved\nkey Enter\nwait 200\n"),
            0)
      << log();
  // "Saved it" in its box, one cell of it unread (the box's hot letter, or the pointer that
  // glides onto the box): the other seven read as they stand.
  const std::string line = dump_line_with(dump("saved"), "Sav");
  const std::string from = line.substr(std::min(line.find("Sav"), line.size()));
  std::vector<std::string> cells;
  for (size_t k = 0; k < from.size() && cells.size() < 8;) {
    size_t n = 1;
    while (k + n < from.size() && (static_cast<unsigned char>(from[k + n]) & 0xC0) == 0x80) ++n;
    cells.push_back(from.substr(k, n));
    k += n;
  }
  const std::string expected = "Saved it";
  int same = 0;
  for (size_t k = 0; k < cells.size(); ++k) same += cells[k] == expected.substr(k, 1) ? 1 : 0;
  EXPECT_GE(same, 7) << dump("saved");
}

TEST_F(JobSetupPageRun, AnUnchangedJobQuitsFromThePageWithoutAQuestion) {
  ASSERT_EQ(run("wait 100\n"), 0) << log();
  EXPECT_EQ(log().find("script"), std::string::npos) << log();
}

TEST_F(JobSetupPageRun, CtrlSSavesTheJobWithItsSurfaceAndTheFileButtonShowsItSaved) {
  ASSERT_EQ(run(choose_surface(1, 1) + setup_keys("Down", 2) + setup_type_value("20") + "dump changed\n" +
                "key Ctrl+S\nwait 200\ndump prompt\nkey Tab\ntype ring\nkey Enter\nwait 300\n" +
                "dump saved\n"),
            0)
      << log();
  const std::string path = saved_job();
  ASSERT_FALSE(path.empty()) << dump("prompt") << dump("saved");
  EXPECT_EQ(fs::path(path).filename().string().rfind("ring", 0), 0u) << path;
  ASSERT_EQ(read_job_file(path, nullptr), 0);
  EXPECT_EQ(g_job_settings.surface_code, 4);
  EXPECT_FLOAT_EQ(g_job_settings.surface_radius, 20.0f);
  free_current_list();
}

// The number of the dump's line that holds a label, or -1.
int row_of(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

TEST_F(JobSetupPageRun, TheJobsNameAndFolderAndEveryFormRowShowAtEachScreenSize) {
  // The page's controls stand in menu-face cells, the form in normal-face cells. On a 768-pixel
  // screen the form and the help line under it once covered the name and folder rows.
  const struct {
    const char* size;
    const char* tab;         // a click on the Job setup tab
    const char* name_entry;  // a click into the job name's entry
    const char* menu_face;
    int menu_cell_height;
    int normal_cell_height;
  } sizes[] = {
      {"1024x768", "click 180 30", "click 300 110", "qx10x20", 20, 24},
      {"1280x1024", "click 210 36", "click 300 132", "qx12x24", 24, 28},
  };
  const char* const labels[] = {"NC format (post processor):", "Work surface:", "Template drawing:",
                                "Template offset X:", "Template offset Y:", "Tolerance:",
                                "Short moves up to:", "Feed of short moves:", "Z shift:",
                                "NC comments:", "Clearance of the setup:", "Material box shown?",
                                "Material box X:", "Material box Y:", "Material box width:",
                                "Material box height:"};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.size);
    const std::string script = std::string("move 5 400\nwait 100\n") + size.tab + "\nwait 300\n" +
                               size.name_entry + "\nwait 100\ntype ringjob\nkey Enter\nwait 300\n" +
                               "key Down\nwait 100\ndump page " + size.menu_face + "\ndump form\n" +
                               "close\nwait 200\nkey d\n";
    ASSERT_EQ(run_headless_script(folder_, folder_ / "program", folder_, script,
                                  std::string("--size ") + size.size),
              0)
        << log();
    const std::string page = dump("page");
    const std::string form = dump("form");
    // Rows 5 and 6 of the page: the name typed and the folder it went to.
    EXPECT_NE(dump_row(page, 5).find("ringjob"), std::string::npos) << dump_row(page, 5);
    EXPECT_NE(dump_row(page, 6).find("/program"), std::string::npos) << dump_row(page, 6);
    // Every row of the form shows, the first below the folder row and its title.
    for (const char* label : labels) EXPECT_GE(row_of(form, label), 0) << label << "\n" << form;
    const int first = row_of(form, labels[0]);
    EXPECT_GE((first - 1) * size.normal_cell_height, 7 * size.menu_cell_height) << form;
    // The help line leaves the form's rows whole: the last one's value is there.
    EXPECT_EQ(dump_value_after(form, "Material box height:"), "0") << form;
  }
}

TEST_F(JobSetupPageRun, EveryLengthShowsTheJobsUnitAndNoOtherRowDoes) {
  // A program folder without the inch catalogue starts in the metric set: new jobs in mm.
  const struct {
    const char* units;
    bool metric_set;
  } cases[] = {{"in", false}, {"mm", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    // Each case in a fresh folder: the first run leaves its preferences behind.
    fs::remove_all(folder_);
    copy_program_data_files(BRENVIK_PROGRAM_DIR, folder_ / "program");
    if (c.metric_set) fs::remove(folder_ / "program" / "KR_MENUs.KR5");
    // The cylinder's radius row, then back to the flat surface, whose rows are blank.
    ASSERT_EQ(run(std::string("dump start\n") + choose_surface(1, 1) + "dump cylinder\n" +
                  setup_keys("Up", 1) + choose_surface(0, 0) + "dump flat\n",
                  true),
              0)
        << log();
    const std::string start = dump("start");
    for (const char* label : {"Tolerance:", "Short moves up to:", "Z shift:",
                              "Clearance of the setup:", "Template offset X:", "Material box X:",
                              "Material box height:"}) {
      const std::vector<std::string> words = dump_words_after(start, label);
      ASSERT_GE(words.size(), 2u) << label << "\n" << start;
      EXPECT_EQ(words[1], c.units) << label << "\n" << start;
    }
    // A feed, a choice and a yes/no have no length unit behind them.
    for (const char* label : {"Feed of short moves:", "Work surface:", "Material box shown?"}) {
      const std::vector<std::string> words = dump_words_after(start, label);
      ASSERT_FALSE(words.empty()) << label << "\n" << start;
      EXPECT_EQ(std::count(words.begin(), words.end(), c.units), 0) << label << "\n" << start;
    }
    const std::vector<std::string> radius = dump_words_after(dump("cylinder"), "Radius:");
    ASSERT_GE(radius.size(), 2u) << dump("cylinder");
    EXPECT_EQ(radius[1], c.units) << dump("cylinder");
    // No unit stays behind on the rows the flat surface leaves blank.
    const std::string flat = dump("flat");
    const int first = row_of(flat, "Work surface:");
    const int last = row_of(flat, "Template drawing:");
    ASSERT_LT(first, last) << flat;
    for (int row = first + 1; row < last; ++row) {
      std::istringstream in(dump_row(flat, row));
      for (std::string word; in >> word;) EXPECT_NE(word, c.units) << row << "\n" << flat;
    }
  }
}

TEST_F(JobSetupPageRun, DelOnTheToleranceRowEmptiesItForTheValueTypedNext) {
  // "0.004" typed after Del was once appended to the least tolerance, which Del had put there
  // at once, and read as that least value.
  ASSERT_EQ(run(setup_keys("Down", 3) + "key Delete\nwait 100\ndump cleared\n" +
                "type 0.004\nkey Enter\nwait 100\ndump typed\n" +
                "key Delete\nwait 100\nkey Down\nwait 100\ndump left\n",
                true),
            0)
      << log();
  EXPECT_EQ(dump_value_after(dump("cleared"), "Tolerance:"), "0") << dump("cleared");
  EXPECT_EQ(dump_value_after(dump("typed"), "Tolerance:"), "0.004") << dump("typed");
  // Left empty, the row takes the least tolerance of the job's units (inches here).
  EXPECT_EQ(dump_value_after(dump("left"), "Tolerance:"), "0.0001") << dump("left");
}

// The locked "Feed of short moves" (no short moves set) clicked after the hand crossed its
// neighbours on the way: a row the pointer only passed over never had the keys, so the number
// typed next goes to the field the keys were put in (Tolerance, by Down), never to Z shift or
// to Short moves. A row the pointer rests on still takes what is typed there.
TEST_F(JobSetupPageRun, AClickOnTheLockedFeedLeavesTheKeysWhereTheUserPutThem) {
  // Pixels of the 1280 x 1024 window: the value column and the rows of three fields.
  constexpr int VALUE_X = 469, SHORT_MOVES_Y = 657, FEED_Y = 686, Z_SHIFT_Y = 714;
  const auto rest_on = [](int y) {
    return "move " + std::to_string(VALUE_X) + " " + std::to_string(y) + "\nwait 200\n";
  };
  const std::string click_feed =
      "click " + std::to_string(VALUE_X) + " " + std::to_string(FEED_Y) + "\nwait 200\n";
  struct Case {
    const char* way;
    std::string hand;    // what the hand does after Down put the keys in Tolerance
    std::string takes;   // the label whose value the typed number becomes
  };
  const Case cases[] = {
      {"clicked at once", click_feed, "Tolerance:"},
      {"up over Z shift", rest_on(Z_SHIFT_Y) + click_feed, "Tolerance:"},
      {"down over Short moves", rest_on(SHORT_MOVES_Y) + click_feed, "Tolerance:"},
      {"over both", rest_on(Z_SHIFT_Y) + rest_on(SHORT_MOVES_Y) + click_feed, "Tolerance:"},
      {"resting on Z shift", rest_on(Z_SHIFT_Y), "Z shift:"},
  };
  const std::pair<std::string, std::string> untouched[] = {{"Tolerance:", "0.002"},
                                                           {"Short moves up to:", "0"},
                                                           {"Feed of short moves:", "60"},
                                                           {"Z shift:", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    ASSERT_EQ(run(setup_keys("Down", 3) + c.hand + "key Delete\ntype 0.004\nkey Enter\nwait 100\n" +
                      "move 5 600\nwait 100\ndump typed\n",
                  true),
              0)
        << log();
    const std::string typed = dump("typed");
    for (const auto& [label, before] : untouched)
      EXPECT_EQ(dump_value_after(typed, label), label == c.takes ? "0.004" : before)
          << label << "\n" << typed;
  }
}

TEST_F(JobSetupPageRun, ThePreferencesKeysPassOverTheHeadingsWithoutHanging) {
  // The Preferences form on the Utilities page (the default 1024 x 768 window): Down and Up walk
  // past both headings. A heading once read no key and was asked again at once, so the first key
  // that reached it hung the program (the runner then never ends: ctest's timeout catches it).
  std::string script = "move 5 400\nwait 100\nclick 760 30\nwait 300\nclick 263 125\nwait 300\n";
  script += setup_keys("Down", 5) + setup_type_value("4") + setup_keys("Up", 6) + setup_keys("Down", 9) + "dump walked\n";
  ASSERT_EQ(run_headless_script(folder_, folder_ / "program", folder_, script + "close\n"), 0)
      << log();
  const std::string walked = dump("walked");
  EXPECT_NE(walked.find("Cut type of new text:"), std::string::npos) << walked;
  // The delay row took the typed digit (the row keeps 1 to 5).
  const std::string delay = dump_value_after(walked, "Drawing page delay (ticks):");
  ASSERT_EQ(delay.size(), 1u) << walked;
  EXPECT_GE(delay[0], '1');
  EXPECT_LE(delay[0], '5');
}

}  // namespace
