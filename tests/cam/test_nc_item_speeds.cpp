// Items cut by one tool, each at the spindle speed and the feeds its user set, built as the user
// builds them: a job file with a line, a contour, another line with a second pass and a drill
// point at seeded random places far from the origin, all cut with T4 at speeds of their own, made
// into a program by brenvik-nc in every post processor, both units, the finished-line option on
// and off. The machine's interpreter (the engraver's pen for engraver commands) runs the program,
// and every cut and plunge runs at its own item's (or second pass's) spindle speed and feed:
// never at the item before it's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "tests/cam/engraver_walk.h"
#include "tests/cam/nc_tool_fixture.h"
#include "tests/support/job_builder.h"
#include "tests/support/rs274_cuts.h"
#include "tests/support/rs274_run.h"

namespace {

namespace fs = std::filesystem;

constexpr double MM_PER_INCH = 25.4;
constexpr int16_t TOOL = 4;  // the small flat end mill of both factory tool lists
constexpr double TOOL_MM = 1, DEPTH_MM = 0.5, RAPID_MM = 5, SECOND_PASS_MM = 0.1;
// Each item is cut in passes, and the job hops between the passes of an item at its short-move
// feed: every pass after a lift resumes the cut as a new item does.
constexpr double STEP_DOWN_MM = 0.2, HOP_MM = 60, HOP_FEED_MM = 1000;
// How far from an item's outline a cut of it may run: the contour's tool runs half its width
// outside, and the places keep items far further apart.
constexpr double REACH_MM = 2;

enum Kind { LINE_ITEM, CONTOUR_ITEM, DRILL_ITEM };

// The speeds of a cut: revolutions per minute, millimetres per minute.
struct Speeds {
  int rpm;
  double feed, plunge_feed;
};

// One item as the user set it, in millimetres.
struct Item {
  Kind kind;
  int rpm;
  double feed, plunge_percent;
  int second_rpm = 0;  // a centerline cut's second pass, SECOND_PASS_MM deeper; 0 none
  double second_feed = 0;
  double x = 0, y = 0;  // its lower left corner (the drill point itself)
  int16_t tool = TOOL;
  // The speeds the item is cut with at a depth (mm, below the surface).
  Speeds at_depth(double depth) const {
    if (second_rpm != 0 && depth > DEPTH_MM + SECOND_PASS_MM / 2)
      return {second_rpm, second_feed, second_feed * plunge_percent / 100};
    return {rpm, feed, feed * plunge_percent / 100};
  }
  double width() const { return kind == DRILL_ITEM ? 0 : kind == CONTOUR_ITEM ? 25 : 30; }
  double height() const { return kind == DRILL_ITEM ? 0 : kind == CONTOUR_ITEM ? 15 : 20; }
  bool reaches(double px, double py) const {
    return px >= x - REACH_MM && px <= x + width() + REACH_MM && py >= y - REACH_MM &&
           py <= y + height() + REACH_MM;
  }
};

// The items in their cutting order: the second differs from the first in its spindle speed and
// feeds, the third from the second in its spindle speed and plunge feed alone (the same feed),
// its second pass in all three, and the drill in all three again.
std::vector<Item> job_items() {
  return {{LINE_ITEM, 18000, 600, 50},
          {CONTOUR_ITEM, 9000, 250, 50},
          {LINE_ITEM, 18000, 250, 100, 12000, 100},
          {DRILL_ITEM, 3000, 150, 100}};
}

// Seeded random places far from the origin, no two items within 80 mm of each other.
void place_items(std::mt19937* draw, std::vector<Item>* items) {
  std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
  for (size_t k = 0; k < items->size(); ++k) {
    Item& item = (*items)[k];
    bool apart = false;
    while (!apart) {
      item.x = coordinate(*draw);
      item.y = coordinate(*draw);
      apart = std::hypot(item.x, item.y) > 100;
      for (size_t j = 0; j < k && apart; ++j)
        apart = std::hypot(item.x - (*items)[j].x, item.y - (*items)[j].y) > 80;
    }
  }
}

class NcItemSpeeds : public NcToolFixture {
 protected:
  void SetUp() override {
    NcToolFixture::SetUp();
    last_id_ = 0;
  }

  float len(double mm) const { return static_cast<float>(mm * unit_); }

  void add_item(const Item& item, int16_t order) {
    CamToolBlock tool = flat_cut(item.tool, len(TOOL_MM), len(DEPTH_MM), len(STEP_DOWN_MM),
                                 len(item.feed));
    tool.rpm = item.rpm;
    tool.plunge_percent = static_cast<int16_t>(item.plunge_percent);
    if (item.second_rpm != 0) {
      tool.second_pass_rpm = item.second_rpm;
      tool.second_pass_feed = len(item.second_feed);
      tool.second_pass_depth = len(SECOND_PASS_MM);
    }
    const uint8_t operation =
        item.kind == CONTOUR_ITEM ? CAM_OP_CONTOUR_OUTSIDE : CAM_OP_CENTERLINE;
    CamParams p = one_tool_cut(operation, 1, len(RAPID_MM), tool);
    p.machining_order = order;
    const float x0 = len(item.x), y0 = len(item.y);
    const float x1 = len(item.x + item.width()), y1 = len(item.y + item.height());
    if (item.kind == LINE_ITEM) make_item(ITEM_POLYLINE, {{x0, y0}, {x1, y0}, {x1, y1}}, p);
    if (item.kind == CONTOUR_ITEM)
      make_item(ITEM_POLYLINE, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, p);
    if (item.kind == DRILL_ITEM) make_drill_pattern(x0, y0, 0, 0, 0, 0, p);
  }

  void build_job(const std::vector<Item>& items, bool inch, bool finished_line) {
    unit_ = inch ? 1 / MM_PER_INCH : 1.0;
    g_job_settings.units = inch ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = inch ? 0.0005f : 0.01f;
    g_job_settings.output_yes_no = finished_line ? 1 : 0;
    g_job_settings.short_move_limit = len(HOP_MM);
    g_job_settings.short_move_feed = static_cast<int16_t>(len(HOP_FEED_MM));
    for (size_t k = 0; k < items.size(); ++k) add_item(items[k], static_cast<int16_t>(k + 1));
    g_job_settings.item_id_counter = last_id_;
  }

  // Saves the job and runs the tool in the post; the exit status.
  int run(const std::vector<Item>& items, bool inch, int16_t post, bool finished_line) {
    build_job(items, inch, finished_line);
    g_job_settings.post_processor_number = post;
    const fs::path job = save_job("speeds.job");
    program_ = folder_ / "speeds.nc";
    const int status = run_tool(quoted(job) + " " + quoted(program_));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  double unit_ = 1.0;
  fs::path program_;
};

// The item a point of the program lies on, or null.
const Item* item_at(const std::vector<Item>& items, double x, double y) {
  for (const Item& item : items)
    if (item.reaches(x, y)) return &item;
  return nullptr;
}

// What went wrong at a cut: its item, the call or command, and what ran against what was set.
std::string fault_at(const std::vector<Item>& items, const Item* item, const std::string& where,
                     const char* what, double ran, double set) {
  char text[200];
  std::snprintf(text, sizeof text, "item %d: %s at %g, set %g: ",
                static_cast<int>(item - items.data()) + 1, what, ran, set);
  return text + where + "\n";
}

// Counts of the cuts of each item, and of its second pass's.
struct CutCounts {
  std::vector<int> cuts, second;
  explicit CutCounts(size_t n) : cuts(n, 0), second(n, 0) {}
  void add(const std::vector<Item>& items, const Item* item, const Speeds& set) {
    const size_t k = static_cast<size_t>(item - items.data());
    ++cuts[k];
    if (item->second_rpm != 0 && set.rpm == item->second_rpm) ++second[k];
  }
  // An item, or its second pass, that nothing cut.
  std::string missing(const std::vector<Item>& items) const {
    std::string faults;
    for (size_t k = 0; k < items.size(); ++k) {
      if (cuts[k] == 0) faults += "item " + std::to_string(k + 1) + " is not cut\n";
      if (items[k].second_rpm != 0 && second[k] == 0)
        faults += "the second pass of item " + std::to_string(k + 1) + " is not cut\n";
    }
    return faults;
  }
};

// A G & M program as the interpreter runs it: every feed move below the surface runs at its
// item's spindle speed, a cut in X and Y at its item's feed, a plunge at its plunge feed. Moves
// of an incremental program count from the drawing's upper left corner (`origin`, mm). The
// faults found, one a line; "" when none.
std::string gm_program_faults(const std::vector<Item>& items, const std::string& said,
                              std::pair<double, double> origin) {
  bool inch = false, ended = false;
  std::string faults;
  CutCounts counts(items.size());
  for (const rs274_cuts::Move& m : rs274_cuts::moves_of(said, &inch, &ended)) {
    if (m.traverse || std::min(m.z0, m.z1) >= -1e-6) continue;
    const bool in_xy = m.arc || std::hypot(m.x1 - m.x0, m.y1 - m.y0) > 1e-6;
    if (!in_xy && m.z1 >= m.z0) continue;  // a feed up out of the work
    const Item* item = item_at(items, m.x1 + origin.first, m.y1 + origin.second);
    if (item == nullptr) {
      faults += "a cut of no item: " + m.line + "\n";
      continue;
    }
    const Speeds set = item->at_depth(-m.z1);
    counts.add(items, item, set);
    if (m.speed != set.rpm) faults += fault_at(items, item, m.line, "spindle speed", m.speed, set.rpm);
    // Feeds are written with one decimal of the program's unit.
    const double feed = in_xy ? set.feed : set.plunge_feed;
    if (std::fabs(m.feed - feed) > (inch ? 0.051 * MM_PER_INCH : 0.051))
      faults += fault_at(items, item, m.line, in_xy ? "feed" : "plunge feed", m.feed, feed);
  }
  if (!ended) faults += "the interpreter did not reach the program's end\n";
  return faults + counts.missing(items);
}

// Engraver commands as the engraver's pen runs them: every cut at its item's spindle speed and
// cutting speed, the pen lowered into it at its plunge speed; every hole at its item's spindle
// speed and plunge speed; no speed told with the cutter in the work. A feed in millimetres per
// minute is a speed in centimetres per second.
std::string engraver_program_faults(const std::vector<Item>& items, const std::string& program,
                                    double unit) {
  const Engraver e = run_engraver(program);
  std::string faults;
  for (const std::string& line : e.unknown) faults += "a line the engraver does not know: " + line + "\n";
  for (const std::string& line : e.changes_with_pen_down)
    faults += "a change with the cutter in the work: " + line + "\n";
  CutCounts counts(items.size());
  const double to_cm_per_s = 0.1 / 60;
  auto judge = [&](double x, double y, double depth, double spindle, double plunge_speed,
                   const double* cut_speed) {
    const std::string where = "to X " + std::to_string(x) + " Y " + std::to_string(y);
    const Item* item = item_at(items, x / unit, y / unit);
    if (item == nullptr) {
      faults += "a cut of no item " + where + "\n";
      return;
    }
    const Speeds set = item->at_depth(depth / unit);
    counts.add(items, item, set);
    if (spindle != set.rpm) faults += fault_at(items, item, where, "spindle speed", spindle, set.rpm);
    if (cut_speed != nullptr && std::fabs(*cut_speed - set.feed * to_cm_per_s) > 1e-4)
      faults += fault_at(items, item, where, "cutting speed", *cut_speed, set.feed * to_cm_per_s);
    if (plunge_speed >= 0 && std::fabs(plunge_speed - set.plunge_feed * to_cm_per_s) > 1e-4)
      faults += fault_at(items, item, where, "plunge speed", plunge_speed,
                         set.plunge_feed * to_cm_per_s);
  };
  for (const Engraver::Cut& cut : e.cuts)
    judge(cut.x2, cut.y2, cut.depth, cut.spindle, cut.lowered ? cut.plunge_speed : -1,
          &cut.cut_speed);
  for (const Engraver::Hole& hole : e.drilled)
    judge(hole.x, hole.y, hole.depth, hole.spindle, hole.plunge_speed, nullptr);
  return faults + counts.missing(items);
}

TEST_F(NcItemSpeeds, EachItemOfOneToolRunsAtItsOwnSpeedAndFeeds) {
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  std::mt19937 draw(93);
  for (const bool finished_line : {false, true}) {
    for (const bool inch : {false, true}) {
      for (int16_t post = 0; post <= 5; ++post) {
        SCOPED_TRACE(std::string("finished line ") + (finished_line ? "on" : "off") +
                     (inch ? ", inch" : ", mm") + ", post " + std::to_string(post));
        SetUp();
        std::vector<Item> items = job_items();
        place_items(&draw, &items);
        ASSERT_EQ(run(items, inch, post, finished_line), EXIT_STATUS_DONE) << tool_log();
        const std::string program = file_text(program_);
        if (post == 5) {
          EXPECT_EQ(engraver_program_faults(items, program, unit_), "") << program;
          TearDown();
          continue;
        }
        std::string said;
        ASSERT_TRUE(rs274_run::runs_to_the_end(program_, &said)) << said << "\n" << program;
        // An incremental program starts from the drawing's upper left corner.
        std::pair<double, double> origin{0, 0};
        if (post == 4) {
          origin = {1e300, -1e300};
          for (const Item& item : items)
            origin = {std::min(origin.first, item.x), std::max(origin.second, item.y + item.height())};
        }
        EXPECT_EQ(gm_program_faults(items, said, origin), "") << program;
        TearDown();
      }
    }
  }
}

// A format of the user's whose tool-change section starts the spindle without saying its speed,
// or whose finished-line section has only a coolant line after the speeds' line: the new tool,
// or the next item, still runs at its own speed, written before its first cut (the sections
// never count a speed as written that they did not write).
TEST_F(NcItemSpeeds, AFormatWhoseSectionsLeaveTheSpeedOutStillCutsAtEachItemsSpeed) {
  std::string why;
  if (!rs274_run::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  const char* const start[] = {"%", "G#G80G40G17", "M06 T#", "G90", "M03 S# F#", "M08"};
  const char* const tool_change[] = {"M05", "M09", "M06 T#", "G90", "M03", "M08"};
  const char* const finished_line[] = {"S# F#", "M08"};
  std::mt19937 draw(94);
  for (const bool option : {false, true}) {
    for (const bool inch : {false, true}) {
      SCOPED_TRACE(std::string("finished line ") + (option ? "on" : "off") + (inch ? ", inch" : ", mm"));
      SetUp();
      PostProcessorDef* def = use_definition();
      const std::pair<int, std::pair<const char* const*, int>> sections[] = {
          {PP_SECTION_START, {start, 6}},
          {PP_SECTION_TOOL_CHANGE, {tool_change, 6}},
          {PP_SECTION_FINISHED_LINE, {finished_line, 2}}};
      for (const auto& [slot, lines] : sections) {
        free_list(def->sections[slot].first);
        def->sections[slot] = make_code_section(lines.first, lines.second);
      }
      // T4, then T5 at its own speed, then T5 again at another.
      std::vector<Item> items = {
          {LINE_ITEM, 18000, 600, 50}, {LINE_ITEM, 9000, 250, 50}, {LINE_ITEM, 14000, 400, 50}};
      items[1].tool = items[2].tool = 5;
      place_items(&draw, &items);
      build_job(items, inch, option);
      ASSERT_EQ(make_nc_program(), 1) << g_make_nc.failure;
      const fs::path program = folder_ / "user.nc";
      {
        std::ofstream file(program);
        for (const TextLine* l = g_lists.slots[LIST_SLOT_NC_PROGRAM].first; l != nullptr; l = l->next)
          file << l->text;
      }
      std::string said;
      ASSERT_TRUE(rs274_run::runs_to_the_end(program, &said)) << said << "\n" << file_text(program);
      EXPECT_EQ(gm_program_faults(items, said, {0, 0}), "") << file_text(program);
      TearDown();
    }
  }
}

}  // namespace
