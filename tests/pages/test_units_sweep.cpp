// Every way a job's unit can be set, from an inch job and from a millimetre job, under inch and
// under millimetre preferences: a job with a known plate (a 120 x 60 mm rectangle and a 20 mm
// circle inside it, cut along their lines) goes through the way as a user takes it (keys through
// the event queue), is saved, made into a program by brenvik-nc and run by the machine's
// interpreter. Whatever the job's unit afterwards, the program cuts the plate 120 x 60 mm at the
// depth and feed the job was set to, and the settings the user did not touch keep their sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "geometry/drawing_item.h"
#include "pages/job_setup_page.h"
#include "pages/settings_dialogs.h"
#include "records/job_settings.h"
#include "tests/cam/cam_item_builder.h"
#include "tests/pages/job_window_fixture.h"
#include "tests/support/rs274_cuts.h"
#include "tests/support/listed_tool_number.h"

namespace {

namespace fs = std::filesystem;

// The plate in millimetres, and what each unit's job is set to cut it with.
constexpr double PLATE_WIDTH_MM = 120, PLATE_HEIGHT_MM = 60, CIRCLE_RADIUS_MM = 20;
struct UnitSetting {
  uint8_t units;
  const char* name;
  double per_mm;      // job units in a millimetre
  float depth;        // job units
  float feed;         // job units a minute
  float tolerance;    // job units
  int16_t short_feed; // job units a minute
};
const UnitSetting MM = {JOB_UNITS_MILLIMETRE, "mm", 1.0, 1.0f, 600.0f, 0.02f, 600};
const UnitSetting INCH = {JOB_UNITS_INCH, "inch", 1 / 25.4, 0.04f, 24.0f, 0.001f, 24};
const UnitSetting& setting_of(uint8_t units) { return units == JOB_UNITS_INCH ? INCH : MM; }
uint8_t other(uint8_t units) { return units == JOB_UNITS_INCH ? JOB_UNITS_MILLIMETRE : JOB_UNITS_INCH; }

// The plate's job in the unit, written to `path`.
void write_plate_job(const fs::path& path, const UnitSetting& u) {
  push_list();
  clear_current_list();
  set_factory_job_settings(&g_job_settings, u.units == JOB_UNITS_MILLIMETRE);
  g_job_settings.tolerance = u.tolerance;
  g_job_settings.short_move_feed = u.short_feed;
  g_job_settings.material_box_shown = 1;
  g_job_settings.material_box[2] = static_cast<float>(PLATE_WIDTH_MM * u.per_mm);
  g_job_settings.material_box[3] = static_cast<float>(PLATE_HEIGHT_MM * u.per_mm);
  CamParams p;
  p.operation = CAM_OP_CENTERLINE;
  p.rapid_height = static_cast<float>(2 * u.per_mm);
  p.finishing.cut_depth = u.depth;
  p.finishing.feed = u.feed;
  p.finishing.rpm = 12000;
  p.finishing.plunge_percent = 50;
  p.finishing.tool_number = test_tool_number(1);
  p.finishing.shape = TOOL_SHAPE_FLAT;
  p.finishing.size = p.finishing.cut_width = static_cast<float>(3 * u.per_mm);
  const float w = static_cast<float>(PLATE_WIDTH_MM * u.per_mm);
  const float h = static_cast<float>(PLATE_HEIGHT_MM * u.per_mm);
  DrawingItem* plate = add_cam_item(ITEM_POLYLINE, {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}}, p,
                                    GEOMETRY_KIND_MACHINABLE);
  set_item_id(plate, 1);
  const float cx = w / 2, cy = h / 2, r = static_cast<float>(CIRCLE_RADIUS_MM * u.per_mm);
  DrawingItem* circle = add_cam_item(ITEM_CIRCLE, {{cx, cy, r, 0, 0, {cx, cy}}, {cx + r, cy}}, p,
                                     GEOMETRY_KIND_MACHINABLE);
  item_nodes(circle)[0].sweep = SWEEP_RADIUS_CIRCLE;
  set_item_id(circle, 2);
  for (TextLine* item = g_lists.current.first; item != nullptr; item = item->next)
    item->state = ITEM_FLAG_SELECTED;
  g_job_settings.item_id_counter = 2;
  reset_layers();
  ASSERT_EQ(write_job_to_path(path.string()), 0);
  free_current_list();
  pop_list();
}

// The preferences of a user of the unit, as a first run makes them.
void set_preferences_in(uint8_t units) {
  g_preferences = Preferences{};
  set_factory_job_settings(&g_preferences.default_job, units == JOB_UNITS_MILLIMETRE);
  g_preferences.surface_clearance = units == JOB_UNITS_MILLIMETRE ? 1.0f : 0.05f;
}

class UnitsSweep : public JobWindowTest {
 protected:
  void SetUp() override {
    set_up_job_window("brenvik_units_sweep", "");
    write_plate_job(folder_ / "plate_mm.job", MM);
    write_plate_job(folder_ / "plate_inch.job", INCH);
  }

 public:
  fs::path plate(uint8_t units) const {
    return folder_ / (units == JOB_UNITS_INCH ? "plate_inch.job" : "plate_mm.job");
  }

 protected:
  // The saved job's program through brenvik-nc, run by the interpreter.
  rs274_cuts::Cuts cuts_of(const fs::path& job, std::string* error) {
    rs274_cuts::Cuts cuts;
    const fs::path program = job.string() + ".nc";
    const fs::path log = job.string() + ".log";
    const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job.string() + "' '" +
                                program.string() + "' > '" + log.string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
      *error = "brenvik-nc failed: " + read_file_bytes(log.string());
      return cuts;
    }
    rs274_cuts::read_cuts(program.string(), job.string() + ".rs274", &cuts, error);
    return cuts;
  }
};

// One way of setting a unit: the keys the user gives and the command they go to. The unit the
// job then has, from the job's unit and the preferences'.
struct Way {
  const char* name;
  std::function<void(UnitsSweep*, uint8_t job_units, uint8_t preferences_units)> take;
  std::function<uint8_t(uint8_t job_units, uint8_t preferences_units)> unit_after;
  bool settings_taken;  // the user took other settings: their sizes are the other job's
};

// Preferences with the Units row turned to the other unit, then OK and an answer to the question
// (asked only when the open job is not in the new unit already).
void preferences_with_other_unit(uint8_t preferences_units, const char* answer, bool escape) {
  for (int k = 0; k < 14; ++k) typist_key(VK_DOWN);
  typist_text(preferences_units == JOB_UNITS_INCH ? "m" : "i");
  typist_key(VK_PRIOR);
  typist_text("O");
  if (escape) typist_key(VK_ESCAPE);
  else typist_text(answer);
  file_menu_command(FILE_OPTION_PREFERENCES);
}

uint8_t same(uint8_t job, uint8_t) { return job; }

const Way WAYS[] = {
    {"Preferences, OK",
     [](UnitsSweep*, uint8_t, uint8_t) {
       typist_text("O");
       file_menu_command(FILE_OPTION_PREFERENCES);
     },
     same, false},
    {"Preferences, the grid step typed, OK",
     [](UnitsSweep*, uint8_t, uint8_t) {
       for (int k = 0; k < 9; ++k) typist_key(VK_DOWN);
       typist_key(VK_DELETE);
       typist_text("0.5");
       typist_key(VK_RETURN);
       typist_key(VK_PRIOR);
       typist_text("O");
       file_menu_command(FILE_OPTION_PREFERENCES);
     },
     same, false},
    {"Preferences, Units changed, Convert",
     [](UnitsSweep*, uint8_t, uint8_t prefs) { preferences_with_other_unit(prefs, "c", false); },
     [](uint8_t, uint8_t prefs) { return other(prefs); }, false},
    {"Preferences, Units changed, Keep",
     [](UnitsSweep*, uint8_t, uint8_t prefs) { preferences_with_other_unit(prefs, "k", false); },
     same, false},
    {"Preferences, Units changed, Esc",
     [](UnitsSweep*, uint8_t, uint8_t prefs) { preferences_with_other_unit(prefs, "", true); },
     same, false},
    {"Job options, Units changed, OK",
     [](UnitsSweep*, uint8_t job, uint8_t) {
       for (int k = 0; k < 6; ++k) typist_key(VK_DOWN);
       typist_text(job == JOB_UNITS_INCH ? "m" : "i");
       typist_key(VK_PRIOR);
       typist_text("O");
       edit_job_options();
     },
     [](uint8_t job, uint8_t) { return other(job); }, false},
    {"Job options, Units changed, Cancel",
     [](UnitsSweep*, uint8_t job, uint8_t) {
       for (int k = 0; k < 6; ++k) typist_key(VK_DOWN);
       typist_text(job == JOB_UNITS_INCH ? "m" : "i");
       typist_key(VK_ESCAPE);
       edit_job_options();
     },
     same, false},
    {"Job setup, the settings of the defaults",
     [](UnitsSweep*, uint8_t, uint8_t) { job_setup_file_entry(JOB_SETUP_FILE_DEFAULTS); },
     [](uint8_t, uint8_t prefs) { return prefs; }, true},
    {"Job setup, the settings of a job of the other unit",
     [](UnitsSweep* t, uint8_t job, uint8_t) {
       static std::string chosen;
       chosen = t->plate(other(job)).string();
       g_page_entries.job_file_dialog = [](std::string* path) {
         *path = chosen;
         return 0;
       };
       job_setup_file_entry(JOB_SETUP_FILE_IMPORT);
     },
     [](uint8_t job, uint8_t) { return other(job); }, true},
};

TEST_F(UnitsSweep, EveryWayOfSettingTheUnitCutsThePlateAsItWasSet) {
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  int run = 0;
  for (const Way& way : WAYS) {
    for (const uint8_t job_units : {JOB_UNITS_INCH, JOB_UNITS_MILLIMETRE}) {
      for (const uint8_t prefs_units : {JOB_UNITS_INCH, JOB_UNITS_MILLIMETRE}) {
        const UnitSetting& set = setting_of(job_units);
        SCOPED_TRACE(std::string(way.name) + ", " + set.name + " job, " +
                     setting_of(prefs_units).name + " preferences");
        set_preferences_in(prefs_units);
        start_typist();
        ASSERT_EQ(open_job(plate(job_units).string().c_str()), 0);
        const JobSettings before = g_job_settings;
        const double clearance_mm =
            g_preferences.surface_clearance / setting_of(g_preferences.default_job.units).per_mm;
        way.take(this, job_units, prefs_units);
        const uint8_t expected_units = way.unit_after(job_units, prefs_units);
        EXPECT_EQ(g_job_settings.units, expected_units);
        const fs::path saved = folder_ / ("saved_" + std::to_string(++run) + ".job");
        ASSERT_EQ(write_in_drawing_window(saved.string()), 0);
        g_job_settings.job_changed = 0;

        std::string error;
        const rs274_cuts::Cuts cuts = cuts_of(saved, &error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(cuts.fault, "");
        EXPECT_EQ(cuts.inch, expected_units == JOB_UNITS_INCH);
        EXPECT_GT(cuts.cuts, 0);
        // The plate where it was: to a written digit of the program's unit.
        EXPECT_NEAR(cuts.low_x, 0, 0.003);
        EXPECT_NEAR(cuts.low_y, 0, 0.003);
        EXPECT_NEAR(cuts.high_x, PLATE_WIDTH_MM, 0.003);
        EXPECT_NEAR(cuts.high_y, PLATE_HEIGHT_MM, 0.003);
        ASSERT_EQ(cuts.depths_um.size(), 1u);
        EXPECT_NEAR(*cuts.depths_um.begin() / 1000.0, -set.depth / set.per_mm, 0.003);
        ASSERT_EQ(cuts.feeds.size(), 1u);
        // A feed written in the other unit is rounded to its written decimals.
        EXPECT_NEAR(*cuts.feeds.begin(), set.feed / set.per_mm, 0.02 * set.feed / set.per_mm);
        // The clearance over curved surfaces keeps its length through every way.
        EXPECT_NEAR(g_preferences.surface_clearance /
                        setting_of(g_preferences.default_job.units).per_mm,
                    clearance_mm, 1e-5);
        if (way.settings_taken) continue;
        // What the user did not touch keeps its size on the table.
        const double to_mm = 1 / setting_of(g_job_settings.units).per_mm;
        const double was_mm = 1 / set.per_mm;
        EXPECT_NEAR(g_job_settings.tolerance * to_mm, before.tolerance * was_mm, 1e-6);
        EXPECT_NEAR(g_job_settings.material_box[2] * to_mm, before.material_box[2] * was_mm, 1e-4);
        EXPECT_NEAR(g_job_settings.material_box[3] * to_mm, before.material_box[3] * was_mm, 1e-4);
        // The short moves' feed is stored whole: within half a unit of the job's unit.
        EXPECT_NEAR(g_job_settings.short_move_feed * to_mm, before.short_move_feed * was_mm,
                    0.5 * to_mm + 1e-6);
      }
    }
  }
}

}  // namespace
