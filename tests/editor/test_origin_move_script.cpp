// Giving a point new coordinates in the whole program (brenvik-headless, 1024 x 768), as a user
// does it: a job of machined items at seeded random places away from the origin, among them a
// text that is checked in the engraving list and one that is not (inactive), is opened; Drawing
// menu > Set the origin > Give a point new X,Y values; the active text's anchor typed as the
// point and (100, 200) given to it in the dialog; the question about the inactive texts answered
// No, and in a fresh run Yes; the job saved. The saved job, the cursor read-out and the NC
// tool's programs of the job before and after, read back by the machine's interpreter, say
// where everything went: the drawing moves so that the point reads (100, 200), and the inactive
// text goes with it only when the user said so.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/page_furniture.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "screen/display_mode.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/judge.h"
#include "tests/support/rs274_cuts.h"
#include "tests/support/test_folder.h"
#include "tests/text/text_item_builder.h"
#include "text/stroke_fonts.h"

namespace fs = std::filesystem;

namespace {

// The point's new coordinates, as the user types them into the dialog.
constexpr PointF NEW_COORDINATES = {100.0f, 200.0f};
// A cell of the read-out the runner cannot find there: the check reports what stands there.
constexpr char READ_OUT_PROBE[] = "~~~~~~~~~~~~~~~~~~";

// One item of a job as the file holds it.
struct SavedItem {
  std::string text;
  uint8_t flags = 0;
  std::vector<PointF> nodes;
  PointF anchor = {0, 0};  // a text's layout anchor
};

std::vector<SavedItem> saved_items(const fs::path& job) {
  std::vector<SavedItem> out;
  push_list();
  clear_current_list();
  EXPECT_EQ(load_job_file(job.string(), nullptr), 0) << job;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item_type(item) == 0 || item->extra.empty()) continue;
    SavedItem s;
    s.text = item_type(item) == ITEM_TEXT ? item->text : "";
    s.flags = item_flags(item);
    for (int32_t k = 0; k <= item_link_count(item); ++k) s.nodes.push_back(item_nodes(item)[k].point);
    if (const uint8_t* stored = block_text_layout(item_block(item))) {
      TextLayout l;
      read_text_layout(stored, &l);
      s.anchor = l.anchor;
    }
    out.push_back(s);
  }
  free_current_list();
  pop_list();
  return out;
}

// The read-outs the runner reported for the probes, in script order, as (x, y).
std::vector<PointF> read_outs(const std::string& said) {
  std::vector<PointF> out;
  const std::string mark = ", found \"";
  for (size_t at = said.find(mark); at != std::string::npos; at = said.find(mark, at + 1)) {
    float x = 0, y = 0;
    if (std::sscanf(said.c_str() + at + mark.size(), "%f, %f", &x, &y) == 2) out.push_back({x, y});
    else out.push_back({NAN, NAN});
  }
  return out;
}

class OriginMoveScript : public PageScriptFixture, protected MakeNcJob {
 protected:
  OriginMoveScript() : PageScriptFixture("brenvik-origin-move") {}

  void SetUp() override {
    PageScriptFixture::SetUp();
    set_up_make_nc();
    // Places a hand would not pick: well away from the origin and from (100, 200), to four
    // decimals so that the point typed is the anchor itself.
    std::mt19937 seeded(98);
    std::uniform_real_distribution<float> along_x(15.0f, 60.0f), along_y(-60.0f, -15.0f);
    auto place = [&] {
      const float x = along_x(seeded), y = along_y(seeded);
      return PointF{std::round(x * 1e4f) / 1e4f, std::round(y * 1e4f) / 1e4f};
    };
    // The program's stroke fonts, so that the texts are framed as the program frames them.
    ASSERT_GT(register_folder_fonts((folder_ / "program").string()), 0);
    const CamParams cut = centerline_cut(0.01f, 0, 1, 1);
    const PointF centre = place();
    make_circle(centre.x, centre.y, 2.5f, cut);
    const PointF p = place();
    make_item(ITEM_POLYLINE, {{p.x, p.y}, {p.x + 4, p.y + 1}, {p.x + 5, p.y + 6}}, cut);
    active_ = place();
    add_text_item("AB", active_, 3.0f, cut, ++last_id_);
    inactive_ = place();
    add_text_item("CD", inactive_, 3.0f, cut, ++last_id_)->state = 0;
    g_job_settings.item_id_counter = last_id_;
    reset_layers();
    EXPECT_EQ(write_job_to_path(job().string()), 0);
    fs::copy_file(job(), folder_ / "original.job");
    tear_down_make_nc();
    unload_fonts();
    reset_font_registry();
    small_face_ = g_display.face_names[g_display.presets[FACE_ROLE_SMALL].face_index];
  }

  fs::path job() const { return folder_ / "jobs" / "sample.job"; }

  // The probe of the cursor read-out, with the pointer resting at (300, 300).
  std::string read_out_probe() const {
    return "move 200 260\nwait 200\nmove 300 300\nwait 300\nexpect-text " +
           std::to_string(cursor_read_out_left()) + " " + std::to_string(cursor_read_out_top()) +
           " " + small_face_ + " " + READ_OUT_PROBE + "\n";
  }

  // The script: the read-out, the origin moved with the answer given, the read-out again, saved.
  std::string script(char answer) const {
    char typed[64];
    std::snprintf(typed, sizeof typed, "%.4f,%.4f", active_.x, active_.y);
    std::string s = open_sample_job() + read_out_probe();
    // Esc opens the main menu; g its Set the origin menu; v Give a point new X,Y values.
    s += "key Esc\nwait 500\nkey g\nwait 300\nkey v\nwait 500\n";
    s += std::string("type ") + typed + "\nkey Enter\nwait 500\n";
    // The dialog opens on its OK bar: down to X, down to Y, each taken with Enter, back up to OK.
    s += "key Down\ntype 100\nkey Enter\nkey Down\ntype 200\nkey Enter\nkey Up\nkey Up\nwait 100\n"
         "dump dialog\nkey Enter\nwait 300\ndump question\n";
    s += std::string("key ") + answer + "\nwait 500\n" + read_out_probe();
    s += "key Ctrl+S\nwait 1500\nclose\n";
    return s;
  }

  PointF active_, inactive_;
  std::string small_face_;
};

TEST_F(OriginMoveScript, ThePointReadsItsNewValuesAndInactiveTextsMoveOnlyWhenAsked) {
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  const std::vector<SavedItem> before = saved_items(folder_ / "original.job");
  ASSERT_EQ(before.size(), 4u);
  const fs::path before_nc = folder_ / "before.nc";
  ASSERT_EQ(run_nc_tool(folder_ / "original.job", before_nc), 0) << read(folder_ / "tool.log");
  rs274_cuts::Cuts cut_before;
  std::string error;
  ASSERT_TRUE(rs274_cuts::read_cuts(before_nc.string(), (folder_ / "before.log").string(),
                                    &cut_before, &error))
      << error;
  const PointF shift = {NEW_COORDINATES.x - active_.x, NEW_COORDINATES.y - active_.y};

  for (const char answer : {'n', 'y'}) {
    SCOPED_TRACE(std::string("the inactive texts question answered ") + answer);
    fs::copy_file(folder_ / "original.job", job(), fs::copy_options::overwrite_existing);
    // Exit code 4: the two probes of the read-out report what they found.
    ASSERT_EQ(run(script(answer)), 4) << read(folder_ / "stderr.txt");
    const std::string said = read(folder_ / "stderr.txt");
    ASSERT_NE(read(folder_ / "dialog.txt").find("200"), std::string::npos)
        << read(folder_ / "dialog.txt");
    ASSERT_NE(read(folder_ / "question.txt").find("inactive...want their X"), std::string::npos)
        << read(folder_ / "question.txt");

    // The screen: the picture stays where it was, so the pointer at the same pixel reads a
    // point moved by the shift.
    const std::vector<PointF> shown = read_outs(said);
    ASSERT_EQ(shown.size(), 2u) << said;
    EXPECT_NEAR(shown[1].x - shown[0].x, shift.x, 0.0015) << said;
    EXPECT_NEAR(shown[1].y - shown[0].y, shift.y, 0.0015) << said;

    // The saved job: every active item moved by the shift, so that the active text's anchor
    // reads the new values; the inactive text moved with them only on Yes, and stays inactive.
    const std::vector<SavedItem> after = saved_items(job());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      SCOPED_TRACE("item " + std::to_string(i + 1) + " " + before[i].text);
      EXPECT_EQ(after[i].flags, before[i].flags);
      const bool moves = before[i].flags != 0 || answer == 'y';
      const PointF d = moves ? shift : PointF{0, 0};
      ASSERT_EQ(after[i].nodes.size(), before[i].nodes.size());
      for (size_t k = 0; k < after[i].nodes.size(); ++k) {
        EXPECT_NEAR(after[i].nodes[k].x, before[i].nodes[k].x + d.x, 1e-3) << "node " << k;
        EXPECT_NEAR(after[i].nodes[k].y, before[i].nodes[k].y + d.y, 1e-3) << "node " << k;
      }
      if (!before[i].text.empty()) {
        EXPECT_NEAR(after[i].anchor.x, before[i].anchor.x + d.x, 1e-3);
        EXPECT_NEAR(after[i].anchor.y, before[i].anchor.y + d.y, 1e-3);
      }
    }
    EXPECT_NEAR(after[2].anchor.x, NEW_COORDINATES.x, 1e-3);
    EXPECT_NEAR(after[2].anchor.y, NEW_COORDINATES.y, 1e-3);

    // The NC program of the saved job cuts what the first one cut, moved by the shift.
    const fs::path after_nc = folder_ / (std::string("after_") + answer + ".nc");
    ASSERT_EQ(run_nc_tool(job(), after_nc), 0) << read(folder_ / "tool.log");
    rs274_cuts::Cuts cut_after;
    ASSERT_TRUE(rs274_cuts::read_cuts(after_nc.string(), (folder_ / "after.log").string(),
                                      &cut_after, &error))
        << error;
    EXPECT_EQ(cut_after.fault, "");
    EXPECT_GT(cut_after.cuts, 0);
    ASSERT_EQ(cut_after.points.size(), cut_before.points.size());
    const double unit = cut_after.inch ? 25.4 : 1.0;
    // The program's four decimals, in millimetres.
    const double written = 2 * 0.0001 * unit;
    int off = 0;
    for (size_t k = 0; k < cut_after.points.size(); ++k) {
      const double dx = cut_after.points[k].first - cut_before.points[k].first - shift.x * unit;
      const double dy = cut_after.points[k].second - cut_before.points[k].second - shift.y * unit;
      if (std::fabs(dx) > written || std::fabs(dy) > written) ++off;
    }
    EXPECT_EQ(off, 0) << "cut points not moved by the shift, of " << cut_after.points.size();
  }
}

}  // namespace
