// The job's unit in sight: the whole program (brenvik-headless, 1024 x 768) opens a job, and
// every form and page that shows a length of it shows the unit behind the value ("in" or "mm",
// never the other), for an inch and a millimetre job, after a job of the other unit was opened,
// a new job was made, and the unit was changed on the Job setup page or in the preferences. The
// forms read in cells: the dialog forms' rows in their dumps, the value forms' units (drawn in
// the menu face right of their entry fields) at their pixels.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "records/cam_params.h"
#include "records/job_settings.h"
#include "screen/boxes.h"
#include "screen/display_mode.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/text/text_item_builder.h"

namespace fs = std::filesystem;

namespace {

// Whose unit a length is in: the open job's, or the preferences' (new jobs).
enum class UnitOf { JOB, PREFERENCES };

struct Row {
  const char* label;
  UnitOf unit = UnitOf::JOB;
  bool feed = false;  // a feed: the unit per minute
};

// One form or page: the steps that open it from the Drawing page of the sample job, the rows of
// lengths it shows (read in its dump), the rows of a value form (read at their pixels), and the
// steps back to the Drawing page.
struct Visit {
  const char* name;
  std::string open;
  std::vector<Row> rows;
  std::vector<int> value_form_rows;
  std::string close;
};

constexpr char GO_TO_DRAWING[] = "click 445 30\nwait 300\n";
constexpr char GO_TO_UTILITIES[] = "click 760 30\nwait 300\n";
// A page beside the drawing closes with Esc; the Esc after it closes the page menu it opened.
constexpr char CLOSE_ITEM_PAGE[] = "key Escape\nwait 200\nkey Escape\nwait 200\n";
// Pixels of the sample job's items in the view the page fits it to (see the fixture).
constexpr char OVER_CIRCLE[] = "move 311 403\nwait 300\n";
constexpr char OVER_POLYLINE[] = "move 566 531\nwait 300\n";
constexpr char OVER_TEXT[] = "move 528 403\nwait 300\n";
constexpr char EDIT_ITEM[] = "key e\nwait 300\n";

const Visit JOB_SETUP{"job-setup", std::string("click 180 30\nwait 300\n"),
                      {{"Tolerance:"}, {"Template offset X:"}, {"Material box height:"},
                       {"Feed of short moves:", UnitOf::JOB, true}},
                      {}, GO_TO_DRAWING};
const Visit GRID{"grid", "click 640 70\nwait 300\n",
                 {{"Step of the arrow keys:"}, {"Grid step:"}}, {}, "key Escape\nwait 200\n"};
const Visit CIRCLE_PAGE{"circle-page", std::string(OVER_CIRCLE) + EDIT_ITEM,
                        {{"Center X:"}, {"Diameter:"}, {"Z surface:"}, {"Depth:"}, {"Rapid:"}},
                        {}, CLOSE_ITEM_PAGE};
const Visit TOOL_FORM{"tool-form", std::string(OVER_CIRCLE) + EDIT_ITEM + "key End\nwait 100\nkey Enter\nwait 300\n",
                      {{"Cutting depth:"}, {"Step-down:"}, {"Feed:", UnitOf::JOB, true}},
                      {}, std::string("key Escape\nwait 200\n") + CLOSE_ITEM_PAGE};
const Visit LINK_PANEL{"link-panel", std::string(OVER_POLYLINE) + EDIT_ITEM,
                       {{"Start X:"}, {"Length:"}, {"End Z:"}}, {}, CLOSE_ITEM_PAGE};
const Visit TEXT_PAGE{"text-page", std::string(OVER_TEXT) + EDIT_ITEM,
                      {{"X:"}, {"Height:"}, {"Length:"}, {"Width:"}}, {}, CLOSE_ITEM_PAGE};
// The CIRCLE form: its centre's two rows and its radius and diameter.
const Visit CIRCLE_FORM{"circle-form", "move 300 600\nwait 100\nkey Alt+D\nwait 200\ntype c\nwait 300\n",
                        {}, {7, 8, 10, 11}, "key Escape\nwait 300\n"};
// The preferences: every length in the unit new jobs get, the form's Units row; the clearance
// over curved surfaces, a length of the open job, too: OK gives the job that unit, and the
// clearance is converted with it, so the form shows it as it will be.
const Visit PREFERENCES{"preferences", std::string(GO_TO_UTILITIES) + "click 263 125\nwait 300\n",
                        {{"Grid step:", UnitOf::PREFERENCES},
                         {"Short moves up to:", UnitOf::PREFERENCES},
                         {"Feed of short moves:", UnitOf::PREFERENCES, true},
                         {"Clearance over curved surfaces:", UnitOf::PREFERENCES}},
                        {}, std::string("key Escape\nwait 300\n") + GO_TO_DRAWING};
// The tool list follows the job's unit (its file of that unit), and a tool's feed is in its own.
const Visit TOOL_RECORD{"tool-record",
                        std::string(GO_TO_UTILITIES) + "click 423 125\nwait 300\nkey Right\nwait 300\n",
                        {{"Tip diameter:"}, {"Step-down:"}, {"XY feed:", UnitOf::JOB, true}},
                        {}, std::string("key Escape\nwait 200\nkey Escape\nwait 300\n") + GO_TO_DRAWING};
// A staircase is designed in the open job's unit, which its job takes.
const Visit STAIRS{"stairs", std::string(GO_TO_UTILITIES) + "click 263 265\nwait 500\n",
                   {{"Tread thickness:"}, {"Rise:"}, {"Riser thickness:"}},
                   {}, std::string("key Escape\nwait 500\n") + GO_TO_DRAWING};

// The designer starts after the question whether to save a changed job: its changes are not
// saved (the job stays open with them when the designer is left).
Visit stairs_of_changed_job() {
  Visit v = STAIRS;
  v.open = std::string(GO_TO_UTILITIES) + "click 263 265\nwait 300\nkey d\nwait 500\n";
  return v;
}

const std::vector<Visit> EVERY_FORM = {JOB_SETUP,   GRID,      CIRCLE_PAGE, TOOL_FORM, LINK_PANEL,
                                       TEXT_PAGE,   CIRCLE_FORM, PREFERENCES, TOOL_RECORD, STAIRS};
const std::vector<Visit> EVERY_FORM_OF_CHANGED_JOB = {
    JOB_SETUP,   GRID,        CIRCLE_PAGE, TOOL_FORM,   LINK_PANEL,
    TEXT_PAGE,   CIRCLE_FORM, PREFERENCES, TOOL_RECORD, stairs_of_changed_job()};
// What a job without items shows.
const std::vector<Visit> JOB_FORMS = {JOB_SETUP, GRID, CIRCLE_FORM, PREFERENCES, STAIRS};

constexpr char OPEN_INCH_JOB[] = "move 5 400\nkey Ctrl+O\nwait 100\ntype inch.job\nkey Enter\nwait 300\n";
constexpr char OPEN_METRIC_JOB[] = "move 5 400\nkey Ctrl+O\nwait 100\ntype metric.job\nkey Enter\nwait 300\n";

struct Journey {
  const char* name;
  bool metric_program;  // the program folder holds the metric file set only: new jobs in mm
  std::string steps;    // from the start to the Drawing page of the job to look at
  const char* job_unit;
  const char* preferences_unit;
  std::vector<Visit> visits;
  bool job_changed = false;  // the window's close box asks whether to save it
};

void PrintTo(const Journey& j, std::ostream* os) { *os << j.name; }

const std::vector<Journey>& journeys() {
  static const std::vector<Journey> all = {
      {"inch-job", false, OPEN_INCH_JOB, "in", "in", EVERY_FORM},
      {"millimetre-job", true, OPEN_METRIC_JOB, "mm", "mm", EVERY_FORM},
      {"millimetre-job-of-an-inch-program", false, OPEN_METRIC_JOB, "mm", "in", EVERY_FORM},
      {"inch-job-of-a-millimetre-program", true, OPEN_INCH_JOB, "in", "mm", EVERY_FORM},
      // A new job after a job of the other unit: the unit of new jobs again.
      {"new-job-after-a-millimetre-job", false, std::string(OPEN_METRIC_JOB) + "key Ctrl+F4\nwait 300\n",
       "in", "in", JOB_FORMS},
      {"new-job-of-a-millimetre-program", true, "move 5 400\nwait 100\n", "mm", "mm", JOB_FORMS},
      // "More job settings", its Units row: Metric, OK: the whole job is converted.
      {"unit-changed-on-the-job-setup-page", false,
       std::string(OPEN_INCH_JOB) + "click 180 30\nwait 300\nclick 345 70\nwait 300\n" +
           "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\nwait 200\n" +
           "type m\nwait 200\nkey PgUp\nwait 100\nkey Enter\nwait 300\n" +
           GO_TO_DRAWING,
       "mm", "in", EVERY_FORM_OF_CHANGED_JOB, true},
      // The preferences' Units row: Metric; OK asks about the open job: Convert.
      {"unit-changed-in-the-preferences", false,
       std::string(OPEN_INCH_JOB) + GO_TO_UTILITIES + "click 263 125\nwait 300\n" +
           "click 500 564\nwait 200\ntype m\nwait 200\nkey PgUp\nwait 100\nkey Enter\nwait 300\n" +
           "type c\nwait 300\n" + GO_TO_DRAWING,
       "mm", "mm", EVERY_FORM_OF_CHANGED_JOB, true},
  };
  return all;
}

class UnitsFixture : public PageScriptFixture, protected MakeNcJob {
 protected:
  UnitsFixture() : PageScriptFixture("brenvik-units") {}
  void SetUp() override {
    PageScriptFixture::SetUp();
    write_sample_job("inch.job", JOB_UNITS_INCH);
    write_sample_job("metric.job", JOB_UNITS_MILLIMETRE);
  }
  void TearDown() override {
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) PageScriptFixture::TearDown();
    else std::fprintf(stderr, "kept %s\n", folder_.c_str());
  }

  // A circle about (2, 2) of radius 1, a polyline (4, 1)-(6, 1)-(6, 3) and the text "AB" at
  // (4.5, 2), 0.5 high, all cut along their centerline; the same numbers in either unit, so the
  // page fits either job to the same view.
  void write_sample_job(const char* name, uint8_t units) {
    set_up_make_nc();
    g_job_settings.units = units;
    make_circle(2, 2, 1, centerline_cut(0.01f, 0, 1, 10));
    make_item(ITEM_POLYLINE, {{4, 1}, {6, 1}, {6, 3}}, centerline_cut(0.01f, 0, 1, 10));
    add_text_item("AB", {4.5f, 2}, 0.5f, centerline_cut(0.01f, 0, 1, 10), 3);
    g_job_settings.item_id_counter = 3;
    reset_layers();
    EXPECT_EQ(write_job_to_path((folder_ / "jobs" / name).string()), 0);
    tear_down_make_nc();
  }

  // The checks of a value form's units in the script: the unit's text at its pixel (the cells
  // right of the entry fields, in the menu face of the screen the fixture opened).
  static std::string expect_value_form_units(const std::vector<int>& rows, const char* unit) {
    const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
    std::string s;
    for (const int row : rows) {
      const int x = (menu.last_column - 1) * menu.cell_width - 1;
      const int y = row * menu.cell_height + (menu.cell_height <= 14 ? 1 : 0);
      s += "expect-text " + std::to_string(x) + " " + std::to_string(y) + " menu " + unit + "\n";
    }
    return s;
  }

  // Each row's unit shows behind its value, and no other unit does.
  static void expect_units(const std::string& form, const std::string& dump,
                           const std::vector<Row>& rows, const char* job_unit,
                           const char* preferences_unit) {
    for (const Row& row : rows) {
      std::string unit = row.unit == UnitOf::JOB ? job_unit : preferences_unit;
      if (row.feed) unit += "/min";
      const std::vector<std::string> words = dump_words_after(dump, row.label);
      EXPECT_TRUE(std::find(words.begin(), words.end(), unit) != words.end())
          << form << ": " << row.label << " shows no " << unit << "\n" << dump;
      for (const std::string other : {"in", "mm", "in/min", "mm/min"}) {
        if (other == unit) continue;
        EXPECT_TRUE(std::find(words.begin(), words.end(), other) == words.end())
            << form << ": " << row.label << " shows " << other << "\n" << dump;
      }
    }
  }
};

class UnitsInSight : public UnitsFixture, public ::testing::WithParamInterface<Journey> {};

TEST_P(UnitsInSight, EveryLengthShowsTheUnitItIsIn) {
  const Journey& j = GetParam();
  if (j.metric_program) fs::remove(folder_ / "program" / "KR_MENUs.KR5");
  std::string script = j.steps;
  for (const Visit& v : j.visits)
    script += v.open + "dump " + v.name + "\n" + expect_value_form_units(v.value_form_rows, j.job_unit) +
              v.close;
  ASSERT_EQ(run(script + (j.job_changed ? "close\nwait 200\nkey d\n" : "close\n")), 0)
      << "the run stopped at: " << read(folder_ / "stderr.txt");
  for (const Visit& v : j.visits)
    expect_units(v.name, read(folder_ / (std::string(v.name) + ".txt")), v.rows, j.job_unit,
                 j.preferences_unit);
}

std::string journey_name(const ::testing::TestParamInfo<Journey>& info) {
  std::string name;
  for (const char c : std::string(info.param.name))
    if (c != '-') name += c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Journeys, UnitsInSight, ::testing::ValuesIn(journeys()), journey_name);

}  // namespace

namespace {

// The units fit the forms in each face the screen size brings: a unit inside its form's frame
// (a word of its own before the frame's cells), a value form's unit whole at its pixel left of
// the screen's edge.
TEST_F(UnitsFixture, TheUnitsFitTheFormsAtEveryScreenSize) {
  const struct {
    int width, height;
  } sizes[] = {{800, 600}, {1024, 768}, {1280, 1024}};
  const std::vector<Row> job_setup = {{"Tolerance:"}, {"Material box height:"},
                                      {"Feed of short moves:", UnitOf::JOB, true}};
  const std::vector<Row> circle_page = {{"Center X:"}, {"Diameter:"}, {"Depth:"}, {"Rapid:"}};
  for (const auto& size : sizes) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    SCOPED_TRACE(name);
    // Each run from the Drawing page: the page the last run was left on is not kept.
    fs::remove(folder_ / "program" / "KR_INIT_t.KR5");
    // The program's screen of that size, here too: its faces, its tabs and its view of the job.
    open_screen(size.width, size.height);
    layout_page_tab_strip();
    g_view.drawing_page_active = 1;
    layout_paint_boxes();
    fit_view_to_job({1.0f, 1.0f}, {6.0f, 3.0f});
    const PageTab& tab = g_tab_strip.tabs[PAGE_JOB_SETUP];
    const std::string to_job_setup = "click " + std::to_string(tab.x + tab.width / 2) + " " +
                                     std::to_string(tab.y - 4) + "\nwait 300\n";
    std::string script = OPEN_INCH_JOB + at("move", {3, 2}) + "wait 300\n" + EDIT_ITEM +
                         "dump circle-page\n" + CLOSE_ITEM_PAGE +
                         CIRCLE_FORM.open + expect_value_form_units(CIRCLE_FORM.value_form_rows, "in") +
                         "key Escape\nwait 300\n" + to_job_setup + "dump job-setup\nclose\n";
    ASSERT_EQ(run_headless_script(folder_ / "jobs", folder_ / "program", folder_, script,
                                  "--size " + name),
              0)
        << "the run stopped at: " << read(folder_ / "stderr.txt");
    expect_units("job setup", read(folder_ / "job-setup.txt"), job_setup, "in", "in");
    expect_units("circle page", read(folder_ / "circle-page.txt"), circle_page, "in", "in");
  }
}

}  // namespace

namespace {

// What the help says of units and of the way to the preferences holds in the whole program:
// each claim of its Units section is there, and the program does what it says. (The help once
// said that opening a job of the other unit asks a question, which it never did, and named the
// Utilities page alone while the README goes through the File menu.)
TEST_F(UnitsFixture, TheHelpsWordsOnUnitsAndPreferencesHoldInTheProgram) {
  std::string units_section = read(fs::path(BRENVIK_SOURCE_DIR) / "data" / "help.txt");
  units_section.erase(0, units_section.find("== Units"));
  units_section.erase(units_section.find("\n= "));
  std::string joined;
  for (const char c : units_section) joined += c == '\n' ? ' ' : c;
  struct Claim {
    const char* name;
    const char* words;   // as the help says it
    std::string steps;   // from the Drawing page of the inch job, ending in a dump of `name`
    const char* shown;   // a word the dump must show
    const char* hidden;  // a word it must not show (null: none)
  };
  const Claim claims[] = {
      {"file-menu-of-the-drawing-page", "`Alt+F` then `e` on the Drawing page",
       "key Alt+F\nwait 200\ntype e\nwait 300\ndump file-menu-of-the-drawing-page\nkey Escape\nwait 200\n",
       "Units:", nullptr},
      {"file-menu-of-the-engraving-list", "or the Engraving list",
       "click 319 31\nwait 500\nkey Alt+F\nwait 200\ntype e\nwait 300\n"
       "dump file-menu-of-the-engraving-list\nkey Escape\nwait 200\n" + std::string(GO_TO_DRAWING),
       "Units:", nullptr},
      {"button-of-the-utilities-page", "the Preferences button of the [[utilities]] page",
       std::string(GO_TO_UTILITIES) + "click 263 125\nwait 300\ndump button-of-the-utilities-page\n" +
           "key Escape\nwait 300\n" + GO_TO_DRAWING,
       "Units:", nullptr},
      // The preferences name inches: the millimetre job opens as it is, with no question.
      {"millimetre-job-opened", "opening a millimetre job shows millimetres whatever the preferences name, and asks nothing",
       std::string(OPEN_METRIC_JOB) + "dump millimetre-job-opened\nclick 180 30\nwait 300\n" +
           "dump millimetre-job-opened-setup\n" + GO_TO_DRAWING,
       nullptr, "Convert"},
  };
  std::string script = OPEN_INCH_JOB;
  for (const Claim& c : claims) {
    EXPECT_NE(joined.find(c.words), std::string::npos) << "the help does not say: " << c.words;
    script += c.steps;
  }
  ASSERT_EQ(run(script + "close\n"), 0) << "the run stopped at: " << read(folder_ / "stderr.txt");
  for (const Claim& c : claims) {
    const std::string dump = read(folder_ / (std::string(c.name) + ".txt"));
    if (c.shown != nullptr) {
      EXPECT_NE(dump.find(c.shown), std::string::npos) << c.name << "\n" << dump;
    }
    if (c.hidden != nullptr) {
      EXPECT_EQ(dump.find(c.hidden), std::string::npos) << c.name << "\n" << dump;
    }
  }
  const std::string setup = read(folder_ / "millimetre-job-opened-setup.txt");
  const std::vector<std::string> tolerance = dump_words_after(setup, "Tolerance:");
  EXPECT_TRUE(std::find(tolerance.begin(), tolerance.end(), "mm") != tolerance.end()) << setup;
}

}  // namespace
