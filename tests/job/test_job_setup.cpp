// The job setup's rules: converting a job between millimetres and inches, and the work-surface
// rows of the job settings dialog (what each row edits per surface, the picture it shows, the
// surface menu and the typed angles).
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "geometry/drawing_item.h"
#include "job/image_record.h"
#include "job/job_surfaces.h"
#include "job/job_units.h"
#include "records/preferences.h"
#include "text/text_layout.h"
#include "tests/job/job_fixture.h"

namespace {

// Every stored float of the items' links and machining blocks (the tool's size and feed too),
// in list order.
std::vector<float> item_numbers() {
  std::vector<float> v;
  // The walk follows list order and appends a fixed run of values for an item, so two calls can be
  // compared index by index only while items and links keep their number and order.
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    const LinkRecord* r = item_nodes(item);
    // The bound is inclusive because an item of n links has n + 1 records: the closing record adds
    // its point but no centre. An item of two links thus gives 3 points and 2 centres, 10 floats
    // before any machining values.
    for (int32_t i = 0; i <= item_link_count(item); ++i) {
      v.push_back(r[i].point.x);
      v.push_back(r[i].point.y);
      if (i < item_link_count(item)) {
        v.push_back(r[i].centre.x);
        v.push_back(r[i].centre.y);
      }
    }
    // An item without machining parameters gives a null pointer here and adds only its geometry.
    // The parameters are raw bytes in the block, so they are decoded into a CamParams before they
    // are read.
    if (uint8_t* cam = block_cam_params(item_block(item))) {
      CamParams p;
      read_cam_params(cam, &p);
      for (float f : {p.rapid_height, p.surface_z, p.finishing.cut_width, p.finishing.cut_depth,
                      p.finishing.size, p.finishing.feed})
        v.push_back(f);
    }
  }
  return v;
}

// Starts from a millimetre job whose settings become round inch values: 2.54 / 25.4 = 0.1, 254 /
// 25.4 = 10 and 50.8 / 25.4 = 2. The tests rely on these numbers, so a change here must be carried
// into their expectations.
class JobUnitsTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = 0.05f;
    g_job_settings.short_move_limit = 2.54f;
    g_job_settings.short_move_feed = 254;
    g_job_settings.surface_radius = 50.8f;
    build_sample_job();
    // Set after build_sample_job, so this width holds whatever the sample job puts there.
    g_job_settings.material_box[2] = 254.0f;
  }
  // Offers the job `units`, the user answering `answer`.
  UnitsConversion offer_units(uint8_t units, int answer) {
    // The answer is queued before the offer is made, since the prompt takes it from this log
    // instead of waiting for a user; -1 stands for Esc.
    g_job_host_log.choice_answers = {answer};
    return offer_job_units(units, &g_lists.current, nullptr);
  }
};

TEST_F(JobUnitsTest, TheWholeJobConvertsExactlyAndBackAgain) {
  // Taken before the conversion, which changes the items in place; nothing else keeps the
  // millimetre values for the comparisons below.
  const std::vector<float> original = item_numbers();
  g_image_record.origin_x = 127.0f;
  g_preferences.nudge = 2.54f;
  convert_job_to_units(JOB_UNITS_INCH, &g_lists.current, nullptr);
  EXPECT_EQ(g_job_settings.units, JOB_UNITS_INCH);
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
  const std::vector<float> inch = item_numbers();
  ASSERT_EQ(inch.size(), original.size());
  // The allowed error grows with the value, as float rounding does: 1e-5 near zero, about 1.1e-4
  // at 10. The 1 keeps a usable margin for values that are zero.
  for (size_t k = 0; k < inch.size(); ++k)
    EXPECT_NEAR(inch[k] * 25.4, original[k], 1e-5 * (1 + std::fabs(original[k]))) << k;
  // Settings and surface: exact factors, the feed rounded.
  EXPECT_NEAR(g_job_settings.short_move_limit, 0.1f, 1e-7);
  // The feed is compared exactly, unlike the lengths around it: 254 / 25.4 comes to 10 as a whole
  // number.
  EXPECT_EQ(g_job_settings.short_move_feed, 10);
  EXPECT_NEAR(g_job_settings.surface_radius, 2.0f, 1e-6);
  EXPECT_NEAR(g_job_settings.material_box[2], 10.0f, 1e-5);
  // The background image stays under the drawing, the arrow keys' step keeps its length.
  EXPECT_NEAR(g_image_record.origin_x, 5.0f, 1e-6);
  EXPECT_NEAR(g_preferences.nudge, 0.1f, 1e-7);
  // The text's layout (height 5 mm) follows.
  TextLayout l;
  // The text height lives in the block's layout bytes, which item_numbers does not collect, so it
  // needs its own check: 5 mm becomes about 0.19685 in.
  read_text_layout(block_text_layout(item_block(nth_line(3))), &l);
  EXPECT_NEAR(l.height, 5.0 / 25.4, 1e-6);

  convert_job_to_units(JOB_UNITS_MILLIMETRE, &g_lists.current, nullptr);
  const std::vector<float> back = item_numbers();
  // Two conversions round twice, so the values return close to the originals but need not be equal
  // to the last bit; at 10 mm the margin is 2.2e-5.
  for (size_t k = 0; k < back.size(); ++k)
    EXPECT_NEAR(back[k], original[k], 2e-6 * (1 + std::fabs(original[k]))) << k;
  EXPECT_NEAR(g_job_settings.surface_radius, 50.8f, 1e-4);
}

// The offer of another unit converts the whole job on its second choice; its first choice and
// Esc keep the whole job, its unit and every number, as it was. A job without items is asked
// nothing.
TEST_F(JobUnitsTest, AnOfferConvertsTheWholeJobOrNothing) {
  const std::vector<float> original = item_numbers();
  struct Case {
    const char* why;
    int answer;
    UnitsConversion done;
  };
  // The converting case must stay last. The items and the surface radius are not rebuilt between
  // rounds, so a keeping case placed after it would compare numbers already divided by 25.4 with
  // the originals.
  const Case cases[] = {
      {"first choice: keep", 0, UnitsConversion::KEPT},
      {"Esc", -1, UnitsConversion::KEPT},
      {"second choice: convert", CONVERT_CHOICE_JOB, UnitsConversion::WHOLE_JOB},
  };
  for (const Case& c : cases) {
    // Empties the log, so that the check of choice_prompts sees the one prompt of this round and
    // not those of earlier rounds.
    reset_job_host();
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = 0.0254f;
    EXPECT_EQ(offer_units(JOB_UNITS_INCH, c.answer), c.done) << c.why;
    EXPECT_EQ(g_job_host_log.choice_prompts, std::vector<int>{MSG_CONVERT_TO_INCH}) << c.why;
    if (c.done == UnitsConversion::KEPT) {
      EXPECT_EQ(g_job_settings.units, JOB_UNITS_MILLIMETRE) << c.why;
      EXPECT_EQ(g_job_settings.tolerance, 0.0254f) << c.why;
      EXPECT_EQ(g_job_settings.surface_radius, 50.8f) << c.why;
      // An exact comparison with no margin: a job converted and then converted back would differ
      // by rounding, and keeping must not touch the numbers at all.
      EXPECT_EQ(item_numbers(), original) << c.why;
    } else {
      EXPECT_EQ(g_job_settings.units, JOB_UNITS_INCH) << c.why;
      EXPECT_NEAR(g_job_settings.tolerance, 0.001f, 1e-8) << c.why;
      // The radius is still the 50.8 of SetUp, as the two keeping rounds left it alone and the
      // loop does not set it again.
      EXPECT_NEAR(g_job_settings.surface_radius, 2.0f, 1e-6) << c.why;
    }
  }
  free_current_list();
  reset_job_host();
  g_job_settings.units = JOB_UNITS_MILLIMETRE;
  // The queued answer 0 would mean "keep" if it were asked for, so WHOLE_JOB together with an
  // empty prompt log shows that an empty list switches the unit without a question.
  EXPECT_EQ(offer_units(JOB_UNITS_INCH, 0), UnitsConversion::WHOLE_JOB);
  EXPECT_TRUE(g_job_host_log.choice_prompts.empty());
  EXPECT_EQ(g_job_settings.units, JOB_UNITS_INCH);
}

// Settings taken whole in the other unit (another job's, the defaults) bring their unit: the
// items follow it, and the settings, already in it, are not converted a second time.
TEST_F(JobUnitsTest, TakenSettingsBringTheirUnitAndTheItemsFollow) {
  const std::vector<float> original = item_numbers();
  JobSettings taken;
  set_factory_job_settings(&taken, false);
  // A value that gives away a second conversion: 0.002 divided by 25.4 once more would be about
  // 0.00008.
  taken.tolerance = 0.002f;
  g_job_settings = taken;
  // The caller passes the unit the items were in before. By now g_job_settings holds the taken
  // unit, so the old one can no longer be read from there.
  follow_taken_settings_units(JOB_UNITS_MILLIMETRE, &g_lists.current);
  EXPECT_EQ(g_job_settings.tolerance, 0.002f);
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
  const std::vector<float> inch = item_numbers();
  ASSERT_EQ(inch.size(), original.size());
  for (size_t k = 0; k < inch.size(); ++k)
    EXPECT_NEAR(inch[k] * 25.4, original[k], 1e-5 * (1 + std::fabs(original[k]))) << k;
}

// The grid keeps its spacing on the table through a switch of units and back again: 0.1 in is
// 2.54 mm, never 0.1 mm.
TEST_F(JobUnitsTest, TheGridStepKeepsItsLengthThroughAUnitSwitch) {
  // Only the settings are put into inches here; the items keep their numbers, which does not
  // matter because this test looks at the grid step alone.
  g_job_settings.units = JOB_UNITS_INCH;
  g_job_settings.grid_step = 0.1f;
  convert_job_to_units(JOB_UNITS_MILLIMETRE, &g_lists.current, nullptr);
  EXPECT_NEAR(g_job_settings.grid_step, 2.54f, 1e-5);
  convert_job_to_units(JOB_UNITS_INCH, &g_lists.current, nullptr);
  EXPECT_NEAR(g_job_settings.grid_step, 0.1f, 1e-7);
}

// Every length among the job's settings follows the unit, each with a value of its own: a
// length left behind (the Z shift that lifts every program, a surface's radius) would cut 25.4
// times off.
TEST_F(JobUnitsTest, EverySettingsLengthFollowsTheUnit) {
  JobSettings& s = g_job_settings;
  // The table holds pointers into g_job_settings itself, so after a conversion the same entries
  // read the new values. A length added to the settings is covered only once it has a row here.
  const std::pair<const char*, float*> lengths[] = {
      {"tolerance", &s.tolerance},
      {"short move distance", &s.short_move_limit},
      {"surface radius", &s.surface_radius},
      {"surface centre X", &s.surface_length_1},
      {"surface centre Y", &s.surface_length_2},
      {"surface height", &s.surface_length_3},
      {"second surface radius", &s.surface_length_4},
      {"Z shift", &s.z_shift},
      {"setup row 18", &s.setup_length_18},
      {"material origin X", &s.material_box[0]},
      {"material origin Y", &s.material_box[1]},
      {"material width", &s.material_box[2]},
      {"material height", &s.material_box[3]},
  };
  // Filled in the order of the table, so before[k] belongs to lengths[k]. The values run 1.7, 5.0,
  // 8.3 and so on up to 41.3, all different, so a field converted from its neighbour's value shows
  // up.
  std::vector<float> before;
  float value = 1.7f;
  for (const auto& [name, field] : lengths) {
    *field = value;
    before.push_back(value);
    value += 3.3f;
  }
  convert_job_to_units(JOB_UNITS_INCH, &g_lists.current, nullptr);
  for (size_t k = 0; k < std::size(lengths); ++k)
    EXPECT_NEAR(*lengths[k].second, before[k] / 25.4, 1e-6 * (1 + before[k])) << lengths[k].first;
  convert_job_to_units(JOB_UNITS_MILLIMETRE, &g_lists.current, nullptr);
  for (size_t k = 0; k < std::size(lengths); ++k)
    EXPECT_NEAR(*lengths[k].second, before[k], 1e-5 * (1 + before[k])) << lengths[k].first;
}

// CAM_NOT_GIVEN is a marker and not a length: scaled by the unit factor it would turn into an
// ordinary height and no longer be recognised, hence the exact comparison at the end.
TEST_F(JobUnitsTest, UnsetMachiningValuesStayUnset) {
  CamParams p;
  read_cam_params(block_cam_params(item_block(nth_line(0))), &p);
  p.surface_z = CAM_NOT_GIVEN;
  // p is a decoded copy, so the marker reaches the item only when it is written back into the
  // block.
  write_cam_params(p, block_cam_params(item_block(nth_line(0))));
  convert_job_to_units(JOB_UNITS_INCH, &g_lists.current, nullptr);
  read_cam_params(block_cam_params(item_block(nth_line(0))), &p);
  EXPECT_EQ(p.surface_z, CAM_NOT_GIVEN);
}

TEST_F(JobUnitsTest, TheTemplateMovesWithItsScaledOffset) {
  // The template draws (5, 5) in its own file; shown at the offset (25.4, 35.4).
  LineList job_items = g_lists.current;
  // The current list is emptied for a moment so that add_item builds the template's item in a list
  // of its own. job_items keeps hold of the job's items until they are put back below.
  g_lists.current = LineList{};
  // The points are stored with the offset already added: 5 + 25.4 = 30.4 and 5 + 35.4 = 40.4 for
  // the first, 15 + 25.4 = 40.4 for the second's X.
  const RecordSpec drawn[] = {
      {NODE_FIRST, 0, 1, 0, 30.4f, 40.4f, 0, 0, LINK_RIGID_LINE, 0, 0},
      {NODE_CLOSING, 0, 2, 0, 40.4f, 40.4f, 0, 0, 0, 0, 0},
  };
  add_item("", drawn, 1, ITEM_POLYLINE, GEOMETRY_KIND_DRAWING_AID, 0, 1);
  LineList template_items = g_lists.current;
  g_lists.current = job_items;
  g_job_settings.template_offset[0] = 25.4f;
  g_job_settings.template_offset[1] = 35.4f;
  convert_job_to_units(JOB_UNITS_INCH, &g_lists.current, &template_items);
  EXPECT_NEAR(g_job_settings.template_offset[0], 1.0f, 1e-6);
  EXPECT_NEAR(g_job_settings.template_offset[1], 35.4f / 25.4f, 1e-6);
  // The template's own drawing keeps its size; only the offset took the factor.
  const LinkRecord* r = item_nodes(template_items.first);
  // The point moves by the change of offset, 1.0 - 25.4 = -24.4, from 30.4 to 6.0. Scaling it like
  // a job item would give 30.4 / 25.4, about 1.2.
  EXPECT_NEAR(r[0].point.x, 5.0f + 1.0f, 1e-4);
  EXPECT_NEAR(r[0].point.y, 5.0f + 35.4f / 25.4f, 1e-4);
  EXPECT_NEAR(r[1].point.x, 15.0f + 1.0f, 1e-4);
  // With the job's items back in g_lists.current, only this local list holds the template's item,
  // so the test has to free it.
  free_list(template_items.first);
}

// ---- The work-surface rows ---------------------------------------------------------------------

JobSettings surface(int code, uint8_t side = 0, uint8_t choice = 0, uint8_t yes_no = 0) {
  JobSettings job;
  set_surface_code(&job, code);
  // Written after set_surface_code, so the values asked for stand whatever that call leaves in
  // these fields.
  job.surface_side = side;
  job.surface_choice = choice;
  job.surface_yes_no = yes_no;
  return job;
}

TEST(SurfacePictures, NumbersPerSurfaceRowAndSide) {
  struct Case {
    int code, a;
    uint8_t side, choice, yes_no;
    int picture;
  };
  // The columns are code, a, side, choice, yes_no, picture. The four rows of code 10 with a = 0
  // show side and choice acting together: 1 and 1 give 70, 1 and 0 give 68, 0 and 1 give 72, 0 and
  // 0 give 71.
  const Case cases[] = {
      {1, 0, 0, 0, 0, 0},     {1, 3, 1, 0, 0, 0},     {2, 0, 0, 0, 0, 56},
      {2, 1, 1, 0, 0, 55},    {2, 6, 0, 0, 1, 100},   {2, 6, 0, 0, 0, 99},
      {3, 0, 1, 0, 0, 47},    {3, 4, 0, 0, 0, 54},    {3, 6, 0, 0, 1, 102},
      {4, 2, 0, 1, 0, 44},    {4, 2, 0, 0, 0, 43},    {4, 3, 1, 1, 0, 50},
      {4, 6, 0, 0, 0, 101},   {5, 0, 1, 0, 0, 103},   {5, 1, 0, 1, 0, 95},
      {5, 5, 0, 0, 0, 104},   {6, 1, 1, 0, 0, 60},    {6, 6, 0, 0, 1, 100},
      {7, 0, 0, 0, 0, 97},    {8, 2, 1, 0, 0, 80},    {8, 5, 1, 0, 0, 86},
      {9, 6, 0, 0, 0, 0},     {9, 1, 0, 0, 0, 66},    {10, 0, 1, 1, 0, 70},
      {10, 0, 1, 0, 0, 68},   {10, 0, 0, 1, 0, 72},   {10, 0, 0, 0, 0, 71},
      {10, 6, 0, 1, 0, 70},   {11, 0, 1, 0, 0, 79},   {12, 1, 0, 0, 0, 95},
      {13, 0, 0, 0, 0, 78},   {14, 0, 1, 0, 0, 79},   {15, 2, 0, 0, 0, 0},
      {16, 0, 0, 0, 0, 0},    {16, 1, 0, 0, 0, 32},   {17, 2, 0, 0, 0, 0},
      {18, 3, 0, 0, 0, 0},    {19, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const JobSettings job = surface(c.code, c.side, c.choice, c.yes_no);
    EXPECT_EQ(surface_picture_number(job, c.a), c.picture)
        << "code " << c.code << " a " << c.a << " side " << int(c.side);
  }
  const JobSettings flat = surface(1);
  // On surface 1 the rows checked here follow 145 + row, so row 9 gives 154 and row 19 gives 164.
  // Row 22 is an exception: it gives 147 and not 167.
  EXPECT_EQ(job_setup_row_picture(flat, 0), 145);
  EXPECT_EQ(job_setup_row_picture(flat, 1), 146);
  EXPECT_EQ(job_setup_row_picture(flat, 9), 154);
  EXPECT_EQ(job_setup_row_picture(flat, 19), 164);
  EXPECT_EQ(job_setup_row_picture(flat, 22), 147);
}

TEST(SurfaceRows, WhatEachRowEditsPerSurface) {
  using K = SurfaceRowKind;
  struct Case {
    int code, row;
    K kind;
  };
  // The kind depends on code and row together. Row 7, for example, is a length on surfaces 7 and
  // 14, a tilt on 5 and 12, and locked on 3.
  const Case cases[] = {
      {1, 2, K::LOCKED},         {2, 2, K::DEGREES},         {3, 2, K::SIDE},
      {16, 2, K::LOCKED},        {19, 2, K::SIDE},           {2, 3, K::DEGREES},
      {6, 3, K::DEGREES},        {3, 3, K::LENGTH},          {15, 3, K::LOCKED},
      {11, 4, K::YES_NO},        {17, 4, K::YES_NO},         {4, 4, K::AXIS_CHOICE},
      {8, 4, K::LENGTH},         {16, 5, K::LATHE_CONTROLLER}, {12, 5, K::AXIS_CONTROLLER},
      {9, 5, K::LENGTH},         {13, 6, K::AXIS_LETTER},    {16, 6, K::LOCKED},
      {7, 7, K::LENGTH},         {14, 7, K::LENGTH},         {5, 7, K::TILT},
      {12, 7, K::TILT},          {3, 7, K::LOCKED},          {4, 8, K::YES_NO},
      {9, 8, K::TOP_BOTTOM},     {8, 8, K::LOCKED},          {1, 0, K::POST_PROCESSOR},
      {1, 1, K::SURFACE_MENU},   {18, 1, K::YES_NO},         {18, 3, K::DIAMETER},
      {18, 7, K::WHOLE_NUMBER},  {18, 14, K::LOCKED},        {18, 15, K::LENGTH},
      {18, 22, K::LOCKED},       {1, 13, K::TOLERANCE},      {1, 17, K::COMMENT_MODE},
  };
  for (const Case& c : cases) {
    JobSettings job = surface(c.code);
    EXPECT_EQ(surface_row_rule(&job, c.row).kind, c.kind) << "code " << c.code << " row " << c.row;
  }
  // The tilt of a cylinder is its surface angle; surface 18's row 4 its own value.
  JobSettings cyl = surface(4);
  // The address is compared, not the value: the rule points into the job it was asked about, so an
  // edit through it changes that job, and the job must outlive the rule.
  EXPECT_EQ(surface_row_rule(&cyl, 7).length, &cyl.surface_angle);
  JobSettings blades = surface(18);
  EXPECT_EQ(surface_row_rule(&blades, 4).length, &blades.blade_settings.row4_value);
  // Labels: 700 + 2 x code, none for the flat surfaces.
  EXPECT_EQ(surface_label_message(1), 0);
  // Surface 15 has no label although the formula would give 730; surface 4 gives 700 + 8 and
  // surface 19 gives 700 + 38.
  EXPECT_EQ(surface_label_message(15), 0);
  EXPECT_EQ(surface_label_message(4), 708);
  EXPECT_EQ(surface_label_message(19), 738);
}

TEST(SurfaceRows, LockedRowsFollowTheirSwitches) {
  // One job is switched step by step and the rule is asked again after each change, because the
  // lock depends on the job's present values: the template path, the short move limit and the
  // material box switch.
  JobSettings job = surface(1);
  EXPECT_EQ(surface_row_rule(&job, 10).kind, SurfaceRowKind::LOCKED) << "no template named";
  EXPECT_EQ(surface_row_rule(&job, 11).kind, SurfaceRowKind::LOCKED);
  std::snprintf(job.template_path, sizeof job.template_path, "%s", "/tmp/x.dxf");
  EXPECT_EQ(surface_row_rule(&job, 10).length, &job.template_offset[0]);
  EXPECT_EQ(surface_row_rule(&job, 11).length, &job.template_offset[1]);
  // A limit of zero turns short moves off, so their feed in row 15 has nothing to act on and is
  // locked until the limit is above zero.
  job.short_move_limit = 0.0f;
  EXPECT_EQ(surface_row_rule(&job, 15).kind, SurfaceRowKind::LOCKED);
  job.short_move_limit = 0.5f;
  EXPECT_EQ(surface_row_rule(&job, 15).kind, SurfaceRowKind::SHORT_MOVE_FEED);
  job.material_box_shown = 0;
  EXPECT_EQ(surface_row_rule(&job, 21).kind, SurfaceRowKind::LOCKED);
  job.material_box_shown = 1;
  EXPECT_EQ(surface_row_rule(&job, 21).length, &job.material_box[1]);
}

TEST(SurfaceMenu, ChoicesGiveTheirCodesAndTheLatheCellsNothing) {
  // The menu's order is not the order of the codes: choice 2 is surface 6 and choice 15 is surface
  // 7. A reordered menu must change this table with it.
  const int codes[SURFACE_MENU_CHOICES] = {1, 2, 6, 8, 3, 4, 5, 9, 13, 11, 12, 10, 17, 16, 15, 7};
  for (int choice = 0; choice < SURFACE_MENU_CHOICES; ++choice) {
    // A fresh job on surface 3 for every choice, so nothing carries over. Choice 4 picks surface 3
    // again and still counts as a change.
    JobSettings job = surface(3);
    job.surface_side = 0;
    // Starts at -1, a value not expected from any choice, so the later check for 0 proves that
    // choose_surface writes the note even when there is none to show.
    int note = -1;
    const bool changed = choose_surface(&job, choice, &note);
    EXPECT_EQ(surface_menu_code(choice), codes[choice]);
    // These three cells have codes (17, 16, 15), yet choosing them returns false and leaves the
    // job on surface 3.
    if (choice >= 12 && choice <= 14) {
      EXPECT_FALSE(changed) << choice;
      EXPECT_EQ(job.surface_code, 3) << choice;
      continue;
    }
    const int code = codes[choice];
    EXPECT_TRUE(changed);
    EXPECT_EQ(job.surface_code, code);
    // The flag carries the code as a single bit: surface 1 is bit 0, and surface 6 gives 1 << 5 =
    // 32.
    EXPECT_EQ(job.surface_flag, 1 << (code - 1));
    const bool side_one = code == 11 || code == 12 || code == 13 || code == 14 || code == 16;
    EXPECT_EQ(job.surface_side, side_one ? 1 : 0) << code;
    EXPECT_EQ(note, code == 7 || code == 10 ? MSG_SURFACE_NOTE : 0) << code;
  }
}

TEST(SurfaceAngles, TypedAnglesAndTilts) {
  // Angles wrap into the range from 0 up to but not including 360: -30 + 360 = 330, 725 - 720 = 5,
  // and both 360 and -360 come to 0.
  EXPECT_DOUBLE_EQ(normalise_degrees(-30), 330);
  EXPECT_DOUBLE_EQ(normalise_degrees(360), 0);
  EXPECT_DOUBLE_EQ(normalise_degrees(725), 5);
  EXPECT_DOUBLE_EQ(normalise_degrees(-360), 0);
  // A tilt at or beyond 80 degrees either way becomes 0; it is neither clamped to the limit nor
  // wrapped. Values inside the limit keep their sign and fraction.
  EXPECT_DOUBLE_EQ(normalise_tilt(80), 0);
  EXPECT_DOUBLE_EQ(normalise_tilt(-80), 0);
  EXPECT_DOUBLE_EQ(normalise_tilt(-95), 0);
  EXPECT_DOUBLE_EQ(normalise_tilt(79.5), 79.5);
  EXPECT_DOUBLE_EQ(normalise_tilt(-12), -12);
}

}  // namespace
