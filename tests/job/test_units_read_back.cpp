// A millimetre job (a pocket, a contour and a text) converted to inches, both made into NC
// programs by the brenvik-nc tool and read back by the outside G-code reader: at every depth
// the inch program cuts where and as much as the millimetre one, and back in millimetres the
// saved job holds the coordinates it started with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "job/job_host.h"
#include "job/job_units.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/support/gcode_reader.h"
#include "tests/support/test_folder.h"
#include "text/text_items.h"
#include "text/text_layout.h"

namespace {

namespace fs = std::filesystem;

constexpr double MM_PER_INCH = 25.4;
// What the two programs' written decimals allow: half of 0.001 mm, half of 0.0001 inch.
constexpr double WRITTEN_MM = 0.0005 + 0.00005 * MM_PER_INCH + 1e-6;
// The job's tolerance: curves are cut as chords near it, chosen anew in each unit.
constexpr float TOLERANCE_MM = 0.01f;
constexpr double WITHIN = 3 * TOLERANCE_MM + 2 * WRITTEN_MM;
// A chord's length falls short of its arc's by at most this share within the tolerance.
constexpr double LENGTH_SHARE = 0.005;

// The cuts at one depth: their extent and their length. The engine may start a pocket's spiral
// at another corner in other units, so single points are not compared; where it cuts and how
// much it cuts are.
struct Level {
  double low_x = 1e9, low_y = 1e9, high_x = -1e9, high_y = -1e9;
  double length = 0;
  int cuts = 0;
};
using Levels = std::map<long, Level>;  // by depth in thousandths of a millimetre

class UnitsReadBack : public MakeNcFixture {
 protected:
  void SetUp() override {
    MakeNcFixture::SetUp();
    folder_ = make_test_folder("brenvik_units_read_back");
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = TOLERANCE_MM;
  }
  void TearDown() override {
    MakeNcFixture::TearDown();
    std::error_code ignored;
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_, ignored);
  }

  static CamParams cut(uint8_t operation, float depth, float width, int16_t tool) {
    CamParams p = centerline_cut(depth, depth / 2, tool, 10);
    p.operation = operation;
    p.rapid_height = 2.54f;
    p.finishing.cut_width = p.finishing.size = width;
    p.finishing.stepover_percent = 50;
    p.roughing = p.finishing;
    return p;
  }

  void build_job() {
    make_filleted_rectangle(0, 0, 60, 40, 6, cut(CAM_OP_SPIRAL_POCKET, 2, 6, 1));
    make_circle(100, 20, 15, cut(CAM_OP_CONTOUR_OUTSIDE, 1.5f, 3, 2));
    DrawingItem* text = new_text_item();
    set_line_text("HI", text);
    text = g_lists.current.last;
    set_item_id(text, ++last_id_);
    put_block_cam(item_block(text), cut(CAM_OP_CENTERLINE, 0.5f, 0.8f, 3));
    TextLayout l;
    l.height = l.entered_height = 12;
    l.width_factor = 1;
    l.anchor = PointF{10, 60};
    l.v_justify = JUSTIFY_BOTTOM;
    write_text_layout(l, block_text_layout(item_block(text)));
    for (TextLine* item = g_lists.current.first; item != nullptr; item = item->next)
      item->state = ITEM_FLAG_SELECTED;
    use_definition();
  }

  fs::path save(const char* name) {
    reset_layers();
    const fs::path job = folder_ / name;
    EXPECT_EQ(write_job_to_path(job.string()), 0);
    return job;
  }

  // The job's program through brenvik-nc, read back; its numbers times `scale`.
  Levels cuts_of(const fs::path& job, double scale) {
    const fs::path out = job.string() + ".nc";
    const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job.string() + "' '" +
                                out.string() + "' > '" + (folder_ / "tool.log").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_file_bytes((folder_ / "tool.log").string());
    std::vector<gcode_reader::ReadMove> moves;
    std::string error;
    EXPECT_TRUE(gcode_reader::read_moves(out, "0,0,0", &moves, &error)) << error;
    Levels levels;
    for (const gcode_reader::ReadMove& m : moves) {
      if (!gcode_reader::is_cut(m)) continue;
      Level& l = levels[std::lround(m.z2 * scale * 1000)];
      const auto points = gcode_reader::samples(m, 32);
      for (size_t k = 0; k < points.size(); ++k) {
        const double x = points[k].first * scale, y = points[k].second * scale;
        l.low_x = std::min(l.low_x, x);
        l.low_y = std::min(l.low_y, y);
        l.high_x = std::max(l.high_x, x);
        l.high_y = std::max(l.high_y, y);
        if (k > 0)
          l.length += std::hypot(points[k].first - points[k - 1].first,
                                 points[k].second - points[k - 1].second) * scale;
      }
      ++l.cuts;
    }
    return levels;
  }

  // Every stored number of the items' links, in list order.
  static std::vector<float> link_numbers() {
    std::vector<float> v;
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      const LinkRecord* r = item_nodes(item);
      for (int32_t i = 0; i <= item_link_count(item); ++i) {
        v.push_back(r[i].point.x);
        v.push_back(r[i].point.y);
      }
    }
    return v;
  }

  std::vector<float> read_back(const fs::path& job) {
    free_current_list();
    EXPECT_EQ(read_job_file(job.string(), nullptr), 0);
    return link_numbers();
  }

  fs::path folder_;
};

TEST_F(UnitsReadBack, TheInchProgramCutsWhereTheMillimetreOneDoesAndBackAgainNothingMoved) {
  std::string why;
  if (!gcode_reader::reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  build_job();
  const fs::path mm_job = save("plate_mm.job");
  const std::vector<float> original = link_numbers();
  const Levels mm = cuts_of(mm_job, 1.0);
  // Pocket, contour and text depths, each cut in passes.
  ASSERT_GE(mm.size(), 3u);
  EXPECT_EQ(mm.begin()->first, -2000);

  convert_job_to_units(JOB_UNITS_INCH, &g_lists.current, nullptr);
  const fs::path inch_job = save("plate_inch.job");
  const Levels inch = cuts_of(inch_job, MM_PER_INCH);
  ASSERT_EQ(inch.size(), mm.size());
  for (auto a = mm.begin(), b = inch.begin(); a != mm.end(); ++a, ++b) {
    const std::string at = "depth " + std::to_string(a->first) + " um";
    EXPECT_NEAR(b->first, a->first, 2 * WRITTEN_MM * 1000) << at;
    const Level& m = a->second;
    const Level& i = b->second;
    EXPECT_NEAR(i.low_x, m.low_x, WITHIN) << at;
    EXPECT_NEAR(i.low_y, m.low_y, WITHIN) << at;
    EXPECT_NEAR(i.high_x, m.high_x, WITHIN) << at;
    EXPECT_NEAR(i.high_y, m.high_y, WITHIN) << at;
    EXPECT_NEAR(i.length, m.length, LENGTH_SHARE * m.length) << at;
  }

  convert_job_to_units(JOB_UNITS_MILLIMETRE, &g_lists.current, nullptr);
  const fs::path back_job = save("plate_back.job");
  const std::vector<float> back = read_back(back_job);
  ASSERT_EQ(back.size(), original.size());
  for (size_t k = 0; k < back.size(); ++k)
    EXPECT_NEAR(back[k], original[k], 4e-7 * (1 + std::fabs(original[k]))) << k;
}

// A circle cut outside in a millimetre job and in the same job converted to inches: the cuts stay
// as close to the offset circle in both units (chords are chosen by the job's tolerance, which the
// conversion scales with the geometry).
TEST_F(UnitsReadBack, ACircleIsCutAsCloselyInMillimetresAsInInches) {
  std::string why;
  if (!gcode_reader::reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  constexpr double CX = 100, CY = 20, RADIUS = 15, WIDTH = 3;
  make_circle(CX, CY, RADIUS, cut(CAM_OP_CONTOUR_OUTSIDE, 1.5f, WIDTH, 2));
  for (TextLine* item = g_lists.current.first; item != nullptr; item = item->next)
    item->state = ITEM_FLAG_SELECTED;
  use_definition();
  // How far inside and outside the tool's path the cuts at full depth stray, in millimetres.
  auto strays = [this](const fs::path& job, double scale) {
    const fs::path out = job.string() + ".nc";
    const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-nc' '" + job.string() + "' '" +
                                out.string() + "' > '" + (folder_ / "tool.log").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<gcode_reader::ReadMove> moves;
    std::string error;
    EXPECT_TRUE(gcode_reader::read_moves(out, "0,0,0", &moves, &error)) << error;
    double inside = 0, outside = 0;
    int cuts = 0;
    for (const gcode_reader::ReadMove& m : moves) {
      if (!gcode_reader::is_cut(m)) continue;
      ++cuts;
      for (const auto& [x, y] : gcode_reader::samples(m, 16)) {
        const double off = std::hypot(x * scale - CX, y * scale - CY) - (RADIUS + WIDTH / 2);
        inside = std::max(inside, -off);
        outside = std::max(outside, off);
      }
    }
    EXPECT_GT(cuts, 0);
    return std::pair<double, double>{inside, outside};
  };
  const auto mm = strays(save("circle_mm.job"), 1.0);
  convert_job_to_units(JOB_UNITS_INCH, &g_lists.current, nullptr);
  const auto inch = strays(save("circle_inch.job"), MM_PER_INCH);
  // Inside the path (where a wrongly fitted half circle's centre put it: 0.06 mm in millimetres)
  // both stay as close; outside only the written digits (an inch program's centre is rounded to
  // a ten-thousandth, its start too) take them off the path.
  EXPECT_NEAR(mm.first, inch.first, 0.003);
  EXPECT_LE(mm.first, TOLERANCE_MM + WRITTEN_MM);
  EXPECT_LE(inch.first, TOLERANCE_MM + WRITTEN_MM);
  EXPECT_LE(mm.second, 3 * WRITTEN_MM);
  EXPECT_LE(inch.second, 3 * WRITTEN_MM);
}

}  // namespace
