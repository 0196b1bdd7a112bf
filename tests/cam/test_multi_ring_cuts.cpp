// Cuts of several rings about an outline, built as the user builds them: an item cut round the
// outside or the inside in contour passes, with a roughing tool and the finishing rings after it,
// or pocketed, with flat, ball and V tools, in millimetre and inch jobs, near the origin and far
// from it, beside another item. Each job is made into a program and read back by the machine's
// interpreter: every ring stands its stepover from the one before (the first where the tool's
// radius, and the finish allowance, put it), every arc of a ring is cut about the centre of the
// outline it offsets, and no tool's disc comes into the other item, unless the run refused the
// job naming both items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cam/item_walkers.h"
#include "nc/post_processor.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/cam/outline_judge.h"
#include "tests/cam/outline_shapes.h"
#include "tests/cam/ring_judge.h"
#include "tests/support/job_builder.h"
#include "tests/support/judge.h"
#include "tests/support/pi.h"
#include "tests/support/rs274_cuts.h"
#include "tests/support/test_folder.h"
#include "tests/text/text_item_builder.h"
#include "text/stroke_fonts.h"

// The file's own names, apart from those of the test files compiled with it.
namespace multi_ring_cuts {
namespace {

namespace fs = std::filesystem;
using outline_judge::Piece;
using outline_shapes::ShapeNode;
using ring_judge::HeldOutline;
using ring_judge::RingRule;

constexpr double RINGS_MM_PER_INCH = 25.4;
constexpr int16_t RINGS_POST = 1;  // a factory G & M format
constexpr int16_t FINISHING = 1, ROUGHING = 2, NEIGHBOUR = 3;  // tool numbers
constexpr int32_t ITEM_ID = 1, NEIGHBOUR_ID = 2, ISLAND_ID = 3;
constexpr double RAPID_MM = 5, TOLERANCE_MM = 0.01, SECOND_PASS_MM = 0.2;
// A ring may stand this far off its place: the job's tolerance.
constexpr double RING_SLACK_MM = TOLERANCE_MM;
// An arc of a ring is cut about its own centre within this much.
constexpr double CENTRE_MOST_MM = 0.002;

enum class Cut { OUTSIDE, INSIDE, OUTSIDE_ROUGHED, INSIDE_ROUGHED, POCKET, POCKET_ROUGHED };
enum class Shape { ROUNDED_RECTANGLE, OVAL, CIRCLE, STAR, ELLIPSE, LETTER };
enum class Tip { FLAT, BALL, V };

const char* cut_name(Cut c) {
  static const char* const NAMES[] = {"contour outside", "contour inside", "contour outside roughed",
                                      "contour inside roughed", "pocket", "pocket roughed"};
  return NAMES[static_cast<int>(c)];
}
const char* shape_name(Shape s) {
  static const char* const NAMES[] = {"rounded rectangle", "oval", "circle", "star of arcs", "ellipse",
                                      "letter"};
  return NAMES[static_cast<int>(s)];
}
const char* tip_name(Tip t) {
  static const char* const NAMES[] = {"end mill", "ball", "V-bit"};
  return NAMES[static_cast<int>(t)];
}

bool roughed(Cut c) { return c == Cut::OUTSIDE_ROUGHED || c == Cut::INSIDE_ROUGHED || c == Cut::POCKET_ROUGHED; }
bool pocketed(Cut c) { return c == Cut::POCKET || c == Cut::POCKET_ROUGHED; }
bool outside(Cut c) { return c == Cut::OUTSIDE || c == Cut::OUTSIDE_ROUGHED; }

// One job: the item and its cut, and the item beside it.
struct RingCase {
  Cut cut = Cut::OUTSIDE;
  Shape shape = Shape::ROUNDED_RECTANGLE;
  Tip tip = Tip::FLAT;
  int passes = 1;              // contour passes (no roughing tool)
  int stepover = 50;           // percent
  double width = 4;            // the finishing tool's cutting width, mm
  double rough_width = 6;      // the roughing tool's, mm
  int rough_stepover = 45;
  double allowance = 0.3;      // mm
  bool inch = false;
  double x = 0, y = 0;         // the place, mm
  bool climb = false, soft_entry = false, second_pass = false, depth_passes = false;
  bool neighbour = false;      // another item beside (or inside) it
  double gap = 0;              // between the two outlines, mm
  bool neighbour_inside = false;
  double neighbour_width = 3;  // its end mill, mm
  bool neighbour_pocket = false;  // pocketed, else cut round the outside
  bool neighbour_deep = false;    // pocketed as deep as the item is cut
  bool island = false;            // a pocket round a circle of radius 6 in its middle
};

std::string describe(const RingCase& c) {
  char text[500];
  std::snprintf(text, sizeof text,
                "%s of a %s, %s %.3f mm at %d %%, %d passes%s%s, %s, at X %.3f Y %.3f mm%s%s%s",
                cut_name(c.cut), shape_name(c.shape), tip_name(c.tip), c.width, c.stepover, c.passes,
                roughed(c.cut) ? ", roughing" : "", c.second_pass ? ", second pass" : "",
                c.inch ? "inch" : "mm", c.x, c.y, c.climb ? ", climb" : "",
                c.soft_entry ? ", half-circle entries" : "", c.depth_passes ? ", depth passes" : "");
  std::string said = text;
  if (c.island) said += ", round an island";
  if (c.neighbour) {
    std::snprintf(text, sizeof text, "; beside it %s a circle %s with a %.2f mm end mill, %.3f mm away",
                  c.neighbour_inside ? "inside" : "outside",
                  c.neighbour_pocket ? (c.neighbour_deep ? "pocketed as deep" : "pocketed") : "cut round",
                  c.neighbour_width, c.gap);
    said += text;
  }
  return said;
}

// The depth a tool of the case cuts to, mm, and the radius of its disc at the surface at a depth.
struct ToolShape {
  Tip tip = Tip::FLAT;
  double width = 0, size = 0, tip_width = 0, depth = 0;
  double radius_at(double depth_below) const {
    switch (tip) {
      case Tip::FLAT: return width / 2;
      case Tip::BALL: {
        const double d = std::min(depth_below, size);
        return std::sqrt(std::max(0.0, size * size - (size - d) * (size - d)));
      }
      case Tip::V: return tip_width / 2 + depth_below * std::tan(size / 2);
    }
    return width / 2;
  }
};

// A tool cutting `width` wide at its depth: an end mill 1 mm deep; a ball of a radius half a
// millimetre more than half the width, as deep as it cuts that wide; a 60 or 90 degree V-bit with
// a 0.1 mm tip, as deep as it cuts that wide.
ToolShape tool_shape(Tip tip, double width, bool wide_angle) {
  ToolShape t{tip, width};
  switch (tip) {
    case Tip::FLAT: t.size = width, t.depth = 1; break;
    case Tip::BALL:
      t.size = width / 2 + 0.5;
      t.depth = t.size - std::sqrt(t.size * t.size - width * width / 4);
      break;
    case Tip::V:
      t.size = (wide_angle ? 90 : 60) * PI / 180;
      t.tip_width = 0.1;
      t.depth = (width / 2 - t.tip_width / 2) / std::tan(t.size / 2);
      break;
  }
  return t;
}

struct Box {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
};

Box box_of(const std::vector<Piece>& pieces) {
  Box b;
  for (const Piece& q : pieces) {
    double x0, y0, x1, y1;
    outline_judge::piece_box(q, &x0, &y0, &x1, &y1);
    b = {std::min(b.x0, x0), std::min(b.y0, y0), std::max(b.x1, x1), std::max(b.y1, y1)};
  }
  return b;
}

class MultiRingCuts : public MakeNcFixture {
 protected:
  void SetUp() override {
    MakeNcFixture::SetUp();
    folder_ = make_test_folder("brenvik_multi_ring");
    reset_font_registry();
    fs::copy_file(fs::path(BRENVIK_PROGRAM_DIR) / "0.Q2F", folder_ / "0.Q2F");
    EXPECT_EQ(register_folder_fonts(folder_.string()), 1);
  }
  void TearDown() override {
    reset_font_registry();
    free_post_processors();
    MakeNcFixture::TearDown();
    std::error_code ignored;
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_, ignored);
  }

  double units(double mm) const { return c_.inch ? mm / RINGS_MM_PER_INCH : mm; }
  double mm() const { return c_.inch ? RINGS_MM_PER_INCH : 1.0; }
  float at_x(double mm) const { return static_cast<float>(units(c_.x + mm)); }
  float at_y(double mm) const { return static_cast<float>(units(c_.y + mm)); }

  ToolShape finishing_shape() const { return tool_shape(c_.tip, c_.width, c_.stepover % 2 == 1); }

  CamToolBlock tool_block(int16_t number, const ToolShape& t, int stepover) const {
    CamToolBlock b = flat_cut(number, static_cast<float>(units(t.width)), static_cast<float>(units(t.depth)),
                              c_.depth_passes ? static_cast<float>(units(t.depth / 2)) : 0,
                              static_cast<float>(units(600)));
    b.shape = t.tip == Tip::FLAT ? TOOL_SHAPE_FLAT : t.tip == Tip::BALL ? TOOL_SHAPE_BALL : TOOL_SHAPE_TAPERED;
    b.size = static_cast<float>(t.tip == Tip::V ? t.size : units(t.size));
    b.tip_diameter = static_cast<float>(units(t.tip_width));
    b.stepover_percent = static_cast<uint8_t>(stepover);
    return b;
  }

  // The item's machining block.
  CamParams item_cut() const {
    const uint8_t op = pocketed(c_.cut) ? CAM_OP_SPIRAL_POCKET
                       : outside(c_.cut) ? CAM_OP_CONTOUR_OUTSIDE
                                         : CAM_OP_CONTOUR_INSIDE;
    CamParams p = one_tool_cut(op, 1, static_cast<float>(units(RAPID_MM)),
                               tool_block(FINISHING, finishing_shape(), c_.stepover));
    p.contour_passes = static_cast<uint8_t>(c_.passes);
    p.cut_direction = c_.climb ? 1 : 0;
    p.finish_option = c_.soft_entry ? 1 : 0;
    if (roughed(c_.cut)) {
      const ToolShape r = tool_shape(Tip::FLAT, c_.rough_width, false);
      p.roughing = tool_block(ROUGHING, r, c_.rough_stepover);
      p.roughing.cut_depth = p.finishing.cut_depth;
      p.roughing.step_down = p.finishing.step_down;
      p.finish_allowance = static_cast<float>(units(c_.allowance));
    }
    if (c_.second_pass) {
      p.finishing.second_pass_depth = static_cast<float>(units(SECOND_PASS_MM));
      p.finishing.second_pass_feed = static_cast<float>(units(300));
      p.finishing.second_pass_rpm = 8000;
    }
    return p;
  }

  DrawingItem* add_shape_item(const std::vector<ShapeNode>& nodes, const CamParams& p) {
    const std::vector<CamNode> cam = outline_shapes::cam_nodes_of(
        nodes, [this](double v) { return at_x(v); }, [this](double v) { return at_y(v); },
        [this](double v) { return units(v); });
    return make_item(ITEM_POLYLINE, cam, p);
  }

  // The item of the case, id 1.
  DrawingItem* add_item(const CamParams& p) {
    last_id_ = ITEM_ID - 1;
    switch (c_.shape) {
      case Shape::ROUNDED_RECTANGLE: return add_shape_item(outline_shapes::rounded_rectangle(), p);
      case Shape::OVAL: return add_shape_item(outline_shapes::oval(), p);
      case Shape::STAR: return add_shape_item(outline_shapes::star(), p);
      case Shape::CIRCLE: return make_circle(at_x(0), at_y(0), static_cast<float>(units(12.5)), p);
      case Shape::ELLIPSE:
        return make_item(ITEM_ELLIPSE, {{at_x(0), at_y(12), LINK_ELLIPSE, 0, 0, {at_x(0), at_y(0)}},
                                        {at_x(20), at_y(0)}},
                         p);
      case Shape::LETTER:
        ++last_id_;
        return add_text_item("B", {at_x(0), at_y(0)}, static_cast<float>(units(40)), p, ITEM_ID,
                             "DejaVu Sans", 700);
    }
    return nullptr;
  }

  // The item's outline as the job holds it, millimetres from the place: its walk, as the engine
  // is handed it.
  std::vector<Piece> held_pieces(DrawingItem* item) const;

  // The neighbour: a circle of radius 6 (2 inside the item), `gap` from the item's outline on
  // the right of its box (or from its left wall inside it), id 2.
  DrawingItem* add_neighbour(const std::vector<Piece>& item_pieces) {
    const Box b = box_of(item_pieces);
    const double r = c_.neighbour_inside ? 2 : 6;
    double cx = b.x1 + c_.gap + r, cy = (b.y0 + b.y1) / 2;
    if (c_.neighbour_inside) cx = b.x0 + c_.gap + r;
    const ToolShape t = tool_shape(Tip::FLAT, c_.neighbour_width, false);
    CamToolBlock tool = tool_block(NEIGHBOUR, t, 50);
    const double depth = c_.neighbour_deep ? finishing_shape().depth : finishing_shape().depth / 2;
    tool.cut_depth = static_cast<float>(units(depth));
    tool.step_down = 0;
    CamParams p = one_tool_cut(c_.neighbour_pocket ? CAM_OP_SPIRAL_POCKET : CAM_OP_CONTOUR_OUTSIDE, 2,
                               static_cast<float>(units(RAPID_MM)), tool);
    last_id_ = NEIGHBOUR_ID - 1;
    neighbour_centre_ = {cx, cy};
    neighbour_radius_ = r;
    neighbour_depth_ = depth;
    return make_circle(at_x(cx), at_y(cy), static_cast<float>(units(r)), p);
  }

  // An island of the item's pocket: a circle of radius 6 in the middle of its box.
  DrawingItem* add_island(const std::vector<Piece>& item_pieces) {
    const Box b = box_of(item_pieces);
    CamParams p = item_cut();
    p.operation = CAM_OP_ISLAND;
    last_id_ = ISLAND_ID - 1;
    return make_circle(at_x((b.x0 + b.x1) / 2), at_y((b.y0 + b.y1) / 2), static_cast<float>(units(6)), p);
  }

  // Builds the case's job: the item, the neighbour when `with_item` / `with_neighbour`.
  void build(bool with_item, bool with_neighbour) {
    free_current_list();
    for (int slot : {LIST_SLOT_NC_PROGRAM, LIST_SLOT_TOOL_PATHS}) {
      free_list(g_lists.slots[slot].first);
      g_lists.slots[slot] = LineList{};
    }
    reset_make_nc();
    reset_cam_host();
    free_post_processors();
    ASSERT_EQ(read_post_processors(BRENVIK_PROGRAM_DIR, !c_.inch), PP_READ_OK);
    g_job_settings = JobSettings{};
    g_job_settings.units = c_.inch ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = static_cast<float>(units(TOLERANCE_MM));
    g_job_settings.post_processor = find_post_processor(RINGS_POST);
    g_job_settings.post_processor_number = RINGS_POST;
    DrawingItem* item = add_item(item_cut());
    item_pieces_ = held_pieces(item);
    DrawingItem* island = c_.island ? add_island(item_pieces_) : nullptr;
    if (island != nullptr) {
      const std::vector<Piece> more = held_pieces(island);
      item_pieces_.insert(item_pieces_.end(), more.begin(), more.end());
    }
    if (!with_item) {
      delete_line(item);
      if (island != nullptr) delete_line(island);
    }
    if (c_.neighbour && with_neighbour) {
      DrawingItem* n = add_neighbour(item_pieces_);
      neighbour_pieces_ = held_pieces(n);
    }
    g_job_settings.item_id_counter = ISLAND_ID;
  }

  // Makes the program of the job built; false with *refusal (the run's failure) when it made
  // none. The outlines are walked again as the run walked them (an ellipse's chords follow the
  // run's tolerance).
  bool make_program(std::string* program, std::string* refusal) {
    if (make_nc_program() != 1) {
      *refusal = g_make_nc.failure.empty() ? "the run made no program" : g_make_nc.failure;
      return false;
    }
    if (find_item(ITEM_ID) != nullptr) {
      item_pieces_ = held_pieces(find_item(ITEM_ID));
      if (find_item(ISLAND_ID) != nullptr) {
        const std::vector<Piece> more = held_pieces(find_item(ISLAND_ID));
        item_pieces_.insert(item_pieces_.end(), more.begin(), more.end());
      }
    }
    if (find_item(NEIGHBOUR_ID) != nullptr) neighbour_pieces_ = held_pieces(find_item(NEIGHBOUR_ID));
    program->clear();
    for (const TextLine* l = g_lists.slots[LIST_SLOT_NC_PROGRAM].first; l != nullptr; l = l->next)
      *program += l->text + "\n";
    return true;
  }

  // A case made into programs, waiting for the interpreter: the job's own, or, where the run
  // refused it, each item's alone. The outlines as the job held them, mm from the place.
  struct Made {
    RingCase c;
    std::vector<Piece> item, neighbour;
    double neighbour_depth = 0;
    std::string refusal;  // the run's failure when it made no program
    int32_t problem_item = 0;
    bool back_to_drawing = false, paths_kept = false;
    int program = -1, item_alone = -1, neighbour_alone = -1;  // in the batch
  };

  Made make_case(const RingCase& c) {
    c_ = c;
    Made m;
    m.c = c;
    build(true, true);
    std::string program;
    if (make_program(&program, &m.refusal)) {
      m.program = static_cast<int>(batch_.size());
      batch_.push_back(program);
    } else {
      m.problem_item = g_make_nc.problem_item_id;
      m.back_to_drawing = (g_make_nc.result_flags & MAKE_NC_BACK_TO_DRAWING) != 0;
      m.paths_kept = g_lists.slots[LIST_SLOT_TOOL_PATHS].first != nullptr;
    }
    m.item = item_pieces_, m.neighbour = neighbour_pieces_, m.neighbour_depth = neighbour_depth_;
    if (m.program >= 0 || !c.neighbour || m.refusal.find("cuts into") == std::string::npos) return m;
    // Each item alone: the refusal stands when one of them comes into the other.
    for (const bool item_alone : {true, false}) {
      build(item_alone, !item_alone);
      std::string refused;
      if (!make_program(&program, &refused)) continue;
      (item_alone ? m.item_alone : m.neighbour_alone) = static_cast<int>(batch_.size());
      batch_.push_back(program);
    }
    return m;
  }

  // Every program of the batch read by one run of the interpreter: its moves, in millimetres;
  // false with *error when it could not run or stopped before the end of one of them.
  bool read_batch(std::vector<std::vector<ring_judge::Move>>* moves, std::string* error) {
    const fs::path file = folder_ / "batch.nc", log = folder_ / "batch.rs274";
    {
      std::ofstream out(file);
      for (size_t k = 0; k < batch_.size(); ++k) {
        // Each program's own start and end go: the interpreter runs one after the other.
        out << "(BATCH " << k << ")\n";
        std::istringstream lines(batch_[k]);
        for (std::string line; std::getline(lines, line);) {
          if (line == "%" || line == "M30" || line == "M02" || line == "M2") continue;
          if (line.size() > 1 && line[0] == 'O' && line.find_first_not_of("0123456789", 1) == std::string::npos)
            continue;
          out << line << "\n";
        }
      }
      out << "(BATCH END)\nM30\n";
    }
    const std::string command = "'" RS274_RUNNER "' '" + file.string() + "' > '" + log.string() + "' 2>&1";
    if (std::system(command.c_str()) == -1) {
      *error = "rs274 could not be run";
      return false;
    }
    std::ifstream in(log);
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    moves->assign(batch_.size(), {});
    for (size_t k = 0; k < batch_.size(); ++k) {
      const size_t from = said.find("COMMENT(\"BATCH " + std::to_string(k) + "\")");
      const size_t to = said.find(k + 1 < batch_.size() ? "COMMENT(\"BATCH " + std::to_string(k + 1) + "\")"
                                                        : std::string("COMMENT(\"BATCH END\")"));
      if (from == std::string::npos || to == std::string::npos) {
        *error = "rs274 stopped in program " + std::to_string(k) + ":\n" +
                 said.substr(from == std::string::npos ? 0 : from, 3000);
        return false;
      }
      bool inch = false, ended = false;
      (*moves)[k] = rs274_cuts::moves_of(said.substr(from, to - from), &inch, &ended);
    }
    return true;
  }

  // The moves of a program, millimetres from the case's place.
  std::vector<ring_judge::Move> placed(const std::vector<ring_judge::Move>& moves) const {
    std::vector<ring_judge::Move> out = moves;
    const double px = units(c_.x) * mm(), py = units(c_.y) * mm();
    for (ring_judge::Move& m : out) {
      m.x0 -= px, m.x1 -= px, m.cx -= px;
      m.y0 -= py, m.y1 -= py, m.cy -= py;
    }
    return out;
  }

  // Makes every case into programs, reads them back together and judges each: the faults, ""
  // where a case is sound. made_ and moves_ keep what was made and read.
  std::vector<std::string> judge_cases(const std::vector<RingCase>& cases) {
    batch_.clear();
    made_.clear();
    for (const RingCase& c : cases) made_.push_back(make_case(c));
    std::string error;
    if (!batch_.empty() && !read_batch(&moves_, &error)) return std::vector<std::string>(cases.size(), error);
    std::vector<std::string> faults;
    for (const Made& m : made_) faults.push_back(judge_made(m));
    return faults;
  }

  // The moves of a program of the batch, millimetres from the case's place (c_ the case).
  std::vector<ring_judge::Move> moves_of_program(int k) const {
    return k < 0 ? std::vector<ring_judge::Move>{} : placed(moves_[static_cast<size_t>(k)]);
  }

  DrawingItem* find_item(int32_t id) const {
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
      if (item_id(item) == id) return item;
    return nullptr;
  }

  // Where the rings of each tool of the item stand.
  // The width the finishing tool's rings keep from the walls: its cutting width. A second-pass
  // depth is a centreline cut's; a ring path ignores it and goes no deeper.
  double ring_width() const { return finishing_shape().width; }

  std::vector<RingRule> ring_rules() const {
    const double w = ring_width();
    const double s = c_.stepover / 100.0;
    std::vector<RingRule> rules;
    if (!roughed(c_.cut)) {
      RingRule r{FINISHING, w / 2, s * w, std::min(s, 0.48) * w};
      if (pocketed(c_.cut)) {
        r.narrower = s > 0.5;
      } else {
        r.count = c_.passes;
        r.all = outside(c_.cut);
        r.first_cut = true;
      }
      rules.push_back(r);
      return rules;
    }
    const double sr = c_.rough_stepover / 100.0, wr = c_.rough_width;
    RingRule rough{ROUGHING, wr / 2 + c_.allowance, sr * wr, std::min(sr, 0.48) * wr};
    if (pocketed(c_.cut)) {
      rough.narrower = sr > 0.5;
    } else {
      rough.count = 1;
    }
    // The finishing rings clean the band the roughing tool left: so that no material stands
    // between two of them, steps above half the tool narrow where they must, as a pocket's do.
    RingRule finish{FINISHING, w / 2, s * w, std::min(s, 0.48) * w};
    finish.narrower = s > 0.5;
    finish.count = 10;
    finish.first_cut = true;
    rules.push_back(rough);
    rules.push_back(finish);
    return rules;
  }

  // The radius of a tool's disc at a depth, mm.
  double disc_radius(int tool, double depth) const {
    if (tool == ROUGHING) return c_.rough_width / 2;
    if (tool == NEIGHBOUR) return c_.neighbour_width / 2;
    return finishing_shape().radius_at(depth);
  }

  // How far the discs of `tools` come past the outline.
  ring_judge::Reach reach_into(const std::vector<Piece>& outline, const std::vector<ring_judge::Move>& moves,
                               const std::vector<int>& tools) const {
    return ring_judge::disc_reach(ring_judge::held_outline(outline), moves, tools,
                                  [this](int tool, double depth) { return disc_radius(tool, depth); });
  }

  // The deepest cut of the item, mm.
  double item_depth() const { return finishing_shape().depth; }

  // What is wrong with the case's program, or with its refusal ("" when nothing). The single
  // precision of a far place is the file's, not the cut's: its rounding is allowed as well.
  std::string judge_made(const Made& m);

  RingCase c_;
  std::vector<std::string> batch_;  // programs for the interpreter
  std::vector<Made> made_;
  std::vector<std::vector<ring_judge::Move>> moves_;  // of each program of the batch
  fs::path folder_;
  std::vector<Piece> item_pieces_, neighbour_pieces_;
  PointD neighbour_centre_{};
  double neighbour_radius_ = 0, neighbour_depth_ = 0;
  double worst_centre_ = 0;  // mm, of every arc judged so far
};

// The walk's sink: lines and arcs of the outline, as the outline collector takes them. A letter's
// contour walked in single precision far out may end a hair from its start: it is closed there,
// as the collector closes it.
std::vector<Piece>* g_walked = nullptr;
double g_walk_mm = 1, g_walk_x = 0, g_walk_y = 0;
size_t g_contour_first = 0;  // the first piece of the contour walked

void close_walked_contour() {
  std::vector<Piece>& w = *g_walked;
  if (w.size() <= g_contour_first) return;
  const Piece first = w[g_contour_first];
  Piece& last = w.back();
  // The collector puts an end this near onto the start, an arc keeping its centre (the arc's
  // skew then holds what the centre lacks); farther, it closes the contour with a line.
  const double gap = std::fabs(last.bx - first.ax) + std::fabs(last.by - first.ay);
  if (gap <= 6 * TOLERANCE_MM) {
    last = last.arc ? outline_judge::arc_piece(last.ax, last.ay, first.ax, first.ay, last.cx, last.cy, last.ccw)
                    : outline_judge::line_piece(last.ax, last.ay, first.ax, first.ay);
  } else {
    w.push_back(outline_judge::line_piece(last.bx, last.by, first.ax, first.ay));
  }
  g_contour_first = w.size();
}

void take_walked_move() {
  PenMove& m = g_pen_move;
  if (m.code == PEN_START) {
    m.dx = m.dy = 0;
    return;
  }
  if (m.code >= PEN_RESUME) return;
  if (m.code == PEN_UP) close_walked_contour();
  const double sx = m.x, sy = m.y;
  m.x += m.dx;
  m.y += m.dy;
  auto at = [](double v, double place) { return v * g_walk_mm - place; };
  if (m.code == PEN_LINE && (m.x != sx || m.y != sy)) {
    g_walked->push_back(outline_judge::line_piece(at(sx, g_walk_x), at(sy, g_walk_y), at(m.x, g_walk_x),
                                                  at(m.y, g_walk_y)));
  } else if (m.code == PEN_ARC_CW || m.code == PEN_ARC_CCW) {
    const double cx = at(sx + m.i, g_walk_x), cy = at(sy + m.j, g_walk_y);
    const double ax = at(sx, g_walk_x), ay = at(sy, g_walk_y), bx = at(m.x, g_walk_x), by = at(m.y, g_walk_y);
    if (m.dx == 0 && m.dy == 0) {
      // A whole circle, in two halves.
      g_walked->push_back(outline_judge::arc_piece(ax, ay, 2 * cx - ax, 2 * cy - ay, cx, cy, m.code == PEN_ARC_CCW));
      g_walked->push_back(outline_judge::arc_piece(2 * cx - ax, 2 * cy - ay, ax, ay, cx, cy, m.code == PEN_ARC_CCW));
    } else {
      g_walked->push_back(outline_judge::arc_piece(ax, ay, bx, by, cx, cy, m.code == PEN_ARC_CCW));
    }
  }
  m.dx = m.dy = 0;
}

std::vector<Piece> MultiRingCuts::held_pieces(DrawingItem* item) const {
  std::vector<Piece> out;
  const ItemWalkerState walker = g_walker;
  const PenMove pen = g_pen_move;
  const MoveEncoderInputs inputs = g_encoder_inputs;
  g_encoder_inputs.tolerance = static_cast<float>(units(TOLERANCE_MM));
  g_walker.path_output_mode = PATH_OUTPUT_SCREEN;
  g_walker.walk_state = WALK_NOTHING_YET;
  g_walked = &out;
  g_contour_first = 0;
  g_walk_mm = mm();
  g_walk_x = units(c_.x) * mm();
  g_walk_y = units(c_.y) * mm();
  if (item_is_text(item)) text_to_strokes(item, take_walked_move);
  else curve_to_moves(item, take_walked_move);
  close_walked_contour();
  g_walked = nullptr;
  g_walker = walker;
  g_pen_move = pen;
  g_encoder_inputs = inputs;
  return out;
}

// What the single precision of a job file far out may take from a cut, mm: a few steps of it at
// the place (an outline walked point by point in it gathers them). Holding places in double is
// another mend's; near the origin this is a thousandth of a millimetre at most.
double single_rounding(double x, double y, bool inch) {
  const double far = std::max(std::fabs(x), std::fabs(y)) / (inch ? RINGS_MM_PER_INCH : 1.0);
  const float f = static_cast<float>(far);
  return 4 * (std::nextafter(f, 1e30f) - f) * (inch ? RINGS_MM_PER_INCH : 1.0);
}

std::string MultiRingCuts::judge_made(const Made& m) {
  c_ = m.c;
  neighbour_depth_ = m.neighbour_depth;
  // The program's digits, and the file's single precision far out.
  const double digit = c_.inch ? 0.0001 * RINGS_MM_PER_INCH : 0.001;
  const double single = single_rounding(c_.x, c_.y, c_.inch);
  const double slack = RING_SLACK_MM + single + digit;
  // A pocket clears its whole area: a tool that goes no deeper may pass into it.
  const double neighbour_cleared = c_.neighbour_pocket ? neighbour_depth_ : -1;
  const double item_cleared = pocketed(c_.cut) ? finishing_shape().depth : -1;
  std::vector<int> into_neighbour_tools;
  if (item_depth() > neighbour_cleared + 1e-6) into_neighbour_tools.push_back(FINISHING);
  if (finishing_shape().depth > neighbour_cleared + 1e-6) into_neighbour_tools.push_back(ROUGHING);
  std::vector<int> into_item_tools;
  if (neighbour_depth_ > item_cleared + 1e-6) into_item_tools.push_back(NEIGHBOUR);
  if (m.program < 0) {
    if (!c_.neighbour || m.refusal.find("cuts into") == std::string::npos) return "the run refused: " + m.refusal;
    const std::string a = "item " + std::to_string(ITEM_ID), b = "item " + std::to_string(NEIGHBOUR_ID);
    if (m.refusal.find(a + " ") == std::string::npos || m.refusal.find(b + " ") == std::string::npos)
      return "the refusal does not name both items: " + m.refusal;
    if (m.item_alone < 0 || m.neighbour_alone < 0) return "an item alone made no program: " + m.refusal;
    const double deepest = std::max(reach_into(m.neighbour, moves_of_program(m.item_alone), into_neighbour_tools).past,
                                    reach_into(m.item, moves_of_program(m.neighbour_alone), into_item_tools).past);
    if (deepest >= RING_SLACK_MM - single - digit - 0.002) return "";
    char said[100];
    std::snprintf(said, sizeof said, "%.4f", deepest);
    return std::string("the run refused, but neither item comes more than ") + said +
           " mm into the other: " + m.refusal;
  }
  const std::vector<ring_judge::Move> moves = moves_of_program(m.program);
  const HeldOutline held = ring_judge::held_outline(m.item);
  for (const RingRule& rule : ring_rules()) {
    const std::string fault = ring_judge::judge_rings(held, moves, rule, slack);
    if (!fault.empty()) return fault;
  }
  // The centres are judged as the machine reads them: from the program's start and its I and J.
  const double bound = std::max(CENTRE_MOST_MM, digit * std::sqrt(2.0) + 0.0006) + single;
  for (const int tool : {FINISHING, ROUGHING}) {
    const std::string fault = ring_judge::judge_arc_centres(held, moves, tool, slack, bound, &worst_centre_);
    if (!fault.empty()) return fault;
  }
  // The item's own wall: no disc comes into the material it keeps.
  std::vector<outline_judge::Cut> cuts;
  for (const ring_judge::Move& k : moves)
    if (ring_judge::is_cut(k) && k.tool != NEIGHBOUR)
      cuts.push_back({ring_judge::path_of(k), disc_radius(k.tool, -std::min(k.z0, k.z1)), std::min(k.z0, k.z1)});
  const outline_judge::Verdict v = outline_judge::judge_cuts(outline_judge::Outline(m.item), outside(c_.cut), cuts, 0);
  if (v.gouge > 0.002 + single + digit) {
    char said[200];
    std::snprintf(said, sizeof said, "a disc comes %.4f mm into the item's material at X %.4f Y %.4f", v.gouge,
                  v.gouge_x, v.gouge_y);
    return said;
  }
  if (!c_.neighbour) return "";
  for (const bool into_item : {false, true}) {
    const ring_judge::Reach r = into_item ? reach_into(m.item, moves, into_item_tools)
                                          : reach_into(m.neighbour, moves, into_neighbour_tools);
    if (r.past <= RING_SLACK_MM + slack) continue;
    char said[300];
    std::snprintf(said, sizeof said, "%s comes %.4f mm into %s, unrefused: %s",
                  into_item ? "the other item's tool" : "the item's tool", r.past,
                  into_item ? "the item" : "the other item", r.line.c_str());
    return said;
  }
  return "";
}

// ---- the findings, each as the job was met ------------------------------------------------------

// Two rounded rectangles cut out round the outside 10 mm apart, the left one in contour passes
// with a 4 mm end mill at 30 %: its rings stand 2, 3.2, 4.4 and 5.6 mm from its outline, a
// stepover apart, never a tool width. Inside, and in inch jobs, the same.
TEST_F(MultiRingCuts, ContourPassesStandAStepoverApart) {
  REQUIRE_RS274();
  struct Case {
    Cut cut;
    int passes, stepover;
    double width;
    bool inch;
  };
  const Case table[] = {{Cut::OUTSIDE, 1, 30, 4, false}, {Cut::OUTSIDE, 2, 30, 4, false},
                        {Cut::OUTSIDE, 3, 30, 4, false}, {Cut::OUTSIDE, 4, 30, 4, false},
                        {Cut::INSIDE, 3, 45, 4, false},  {Cut::INSIDE, 3, 50, 1.5, false},
                        {Cut::INSIDE, 3, 40, 1.5875, true}, {Cut::OUTSIDE, 5, 70, 2, true}};
  std::vector<RingCase> cases;
  for (const Case& k : table) {
    RingCase c;
    c.cut = k.cut;
    c.passes = k.passes;
    c.stepover = k.stepover;
    c.width = k.width;
    c.inch = k.inch;
    c.x = 1234.5, c.y = -678.9;
    c.neighbour = true;
    c.gap = 10;
    cases.push_back(c);
  }
  const std::vector<std::string> faults = judge_cases(cases);
  for (size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(describe(cases[n]));
    EXPECT_EQ(faults[n], "");
    const Made& m = made_[n];
    ASSERT_GE(m.program, 0) << m.refusal;
    c_ = m.c;
    double farthest = 0;
    for (const ring_judge::RingMove& r :
         ring_judge::ring_moves(ring_judge::held_outline(m.item), moves_of_program(m.program), FINISHING, RING_SLACK_MM))
      farthest = std::max(farthest, r.level);
    const Case& k = table[n];
    EXPECT_NEAR(farthest, k.width / 2 + (k.passes - 1) * k.width * k.stepover / 100.0, RING_SLACK_MM);
  }
}

// Every arc of a ring is cut about the centre of the outline it offsets, within 0.002 mm as the
// machine reads the program: the short arcs that turn a ring round the corners of an ellipse's
// chords, the arcs of an oval's rings, and the rings of a pocket roughed round an arc island.
TEST_F(MultiRingCuts, EveryArcOfARingIsCutAboutItsOwnCentre) {
  REQUIRE_RS274();
  struct Case {
    Shape shape;
    Cut cut;
    int passes;
    double x, y;
  };
  const Case table[] = {{Shape::ELLIPSE, Cut::OUTSIDE, 4, 0, 0},
                        {Shape::ELLIPSE, Cut::OUTSIDE, 2, -2615.5, -1123.6},
                        {Shape::OVAL, Cut::OUTSIDE, 4, -2615.5, -1123.6},
                        {Shape::STAR, Cut::INSIDE_ROUGHED, 1, 2400.25, 1800.75},
                        {Shape::ROUNDED_RECTANGLE, Cut::POCKET_ROUGHED, 1, 2615.5, 2630.25},
                        {Shape::ROUNDED_RECTANGLE, Cut::POCKET_ROUGHED, 1, 30000.5, -29000.25}};
  std::vector<RingCase> cases;
  for (const Case& k : table) {
    RingCase c;
    c.shape = k.shape;
    c.cut = k.cut;
    c.passes = k.passes;
    c.stepover = 30;
    c.x = k.x, c.y = k.y;
    c.island = pocketed(k.cut);
    cases.push_back(c);
  }
  judge_cases(cases);
  for (size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(describe(cases[n]));
    const Made& m = made_[n];
    ASSERT_GE(m.program, 0) << m.refusal;
    c_ = m.c;
    const HeldOutline held = ring_judge::held_outline(m.item);
    const double single = single_rounding(c_.x, c_.y, c_.inch);
    for (const int tool : {FINISHING, ROUGHING}) {
      double worst = 0;
      EXPECT_EQ(ring_judge::judge_arc_centres(held, moves_of_program(m.program), tool, RING_SLACK_MM,
                                              CENTRE_MOST_MM + single, &worst),
                "");
    }
  }
}

// ---- a neighbour too close --------------------------------------------------------------------

// Two rounded rectangles cut out round the outside 10 mm apart, the left one in four contour
// passes at 80 %: its last ring's disc would reach 13.6 mm out, into the right one. The run
// refuses it, naming both items, and keeps no tool path; with three passes at 30 % it cuts both.
TEST_F(MultiRingCuts, ARingThatWouldReachTheNextItemIsRefusedNamingBoth) {
  REQUIRE_RS274();
  struct Case {
    int passes, stepover;
    double gap;
    bool inch;
    bool refused;
  };
  const Case table[] = {{4, 80, 10, false, true},   {3, 30, 10, false, false},
                        {1, 50, 2.5, false, true},  {1, 50, 4.5, true, false},
                        {8, 90, 25, true, true},    {8, 10, 8, false, false}};
  std::vector<RingCase> cases;
  for (const Case& k : table) {
    RingCase c;
    c.passes = k.passes;
    c.stepover = k.stepover;
    c.inch = k.inch;
    c.x = -4321.5, c.y = 765.25;
    c.neighbour = true;
    c.gap = k.gap;
    c.neighbour_width = 2;
    cases.push_back(c);
  }
  const std::vector<std::string> faults = judge_cases(cases);
  for (size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(describe(cases[n]));
    EXPECT_EQ(faults[n], "");
    const Made& m = made_[n];
    EXPECT_EQ(m.program < 0, table[n].refused) << m.refusal;
    if (!table[n].refused) continue;
    EXPECT_EQ(m.refusal.rfind("item 1 at ", 0), 0u) << m.refusal;
    EXPECT_NE(m.refusal.find(" cuts into item 2 at "), std::string::npos) << m.refusal;
    EXPECT_TRUE(m.back_to_drawing);
    EXPECT_EQ(m.problem_item, ITEM_ID);
    EXPECT_FALSE(m.paths_kept) << "a refused run keeps no tool path";
  }
}

// What a tool path may come near without a refusal: the islands of its own pocket, a letter's
// counters, a pocket that clears the other item's whole area at least as deep, and an item whose
// own cut stays clear of it however close its outline.
TEST_F(MultiRingCuts, GoodJobsBesideOtherItemsAreNotRefused) {
  REQUIRE_RS274();
  struct Case {
    Shape shape;
    Cut cut;
    bool island, neighbour, inside, pocket, deep;
    double gap, neighbour_width;
  };
  const Case table[] = {
      {Shape::ROUNDED_RECTANGLE, Cut::POCKET_ROUGHED, true, false, false, false, false, 0, 0},
      {Shape::LETTER, Cut::INSIDE, false, false, false, false, false, 0, 0},
      {Shape::LETTER, Cut::POCKET, false, false, false, false, false, 0, 0},
      {Shape::LETTER, Cut::OUTSIDE, false, false, false, false, false, 0, 0},
      {Shape::ROUNDED_RECTANGLE, Cut::OUTSIDE, false, true, false, true, true, 1, 2},
      {Shape::ROUNDED_RECTANGLE, Cut::POCKET, false, true, true, true, true, 6, 1.5},
      {Shape::OVAL, Cut::INSIDE, false, true, false, false, false, 4.5, 4}};
  std::vector<RingCase> cases;
  for (const Case& k : table) {
    RingCase c;
    c.shape = k.shape;
    c.cut = k.cut;
    c.passes = 3;
    c.stepover = 40;
    c.island = k.island;
    c.neighbour = k.neighbour;
    c.neighbour_inside = k.inside;
    c.neighbour_pocket = k.pocket;
    c.neighbour_deep = k.deep;
    c.gap = k.gap;
    c.neighbour_width = k.neighbour_width;
    c.x = 812.5, c.y = 96.75;
    cases.push_back(c);
  }
  const std::vector<std::string> faults = judge_cases(cases);
  for (size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(describe(cases[n]));
    EXPECT_EQ(faults[n], "");
    EXPECT_GE(made_[n].program, 0) << made_[n].refusal;
  }
}

// The rules that shape a ring path beside the rings themselves keep the tool off the item's walls,
// each as the sweep met it: a half-circle entry from the second of six contour passes that would
// swing into a letter's waist; a roughing step across that waist; a V-bit carrying a second-pass
// depth (a centreline cut's, which a ring path does not take deeper or wider) round a pocket's
// island; and, far from the origin, an arc beside a line of no length, refitted from its
// single-precision sweep when the line went.
TEST_F(MultiRingCuts, TheRulesOfARingPathKeepTheToolOffTheWalls) {
  REQUIRE_RS274();
  std::vector<RingCase> cases(4);
  RingCase& entry = cases[0];
  entry.shape = Shape::LETTER;
  entry.passes = 6, entry.stepover = 38, entry.width = 2.425;
  entry.soft_entry = true;
  RingCase& step = cases[1];
  step.cut = Cut::POCKET_ROUGHED, step.shape = Shape::LETTER;
  step.stepover = 32, step.width = 4.848, step.rough_width = 6.44, step.rough_stepover = 56;
  step.allowance = 0.284;
  step.x = 298.08, step.y = -2648.82;
  RingCase& second = cases[2];
  second.cut = Cut::POCKET_ROUGHED, second.tip = Tip::V, second.island = true;
  second.stepover = 79, second.width = 4.663, second.rough_width = 7.845, second.rough_stepover = 11;
  second.allowance = 0.434, second.inch = true, second.second_pass = true, second.climb = true;
  second.x = 2506.127, second.y = -340.151;
  RingCase& far = cases[3];
  far.cut = Cut::POCKET_ROUGHED, far.shape = Shape::OVAL;
  far.stepover = 15, far.width = 1.0549, far.rough_width = 1.3077, far.rough_stepover = 41;
  far.allowance = 0.476;
  far.x = 18349.0456, far.y = 49506.4491;
  const std::vector<std::string> faults = judge_cases(cases);
  for (size_t n = 0; n < cases.size(); ++n) EXPECT_EQ(faults[n], "") << describe(cases[n]);
}

// ---- the sweep ------------------------------------------------------------------------------------

// How many jobs a run judges, and from which seed: a few in every run, more by the switch.
int sweep_count() {
  const char* asked = std::getenv("BRENVIK_RING_SWEEP");
  return asked != nullptr ? std::max(1, std::atoi(asked)) : 12;
}
uint32_t sweep_seed() {
  const char* asked = std::getenv("BRENVIK_RING_SWEEP_SEED");
  return asked != nullptr ? static_cast<uint32_t>(std::strtoul(asked, nullptr, 10)) : 120;
}

// A seeded job: any cut of several rings, pass counts 1 to 8, stepovers 10 to 90 %, flat, ball
// and V tools, shapes with arcs, chords and a letter, another item 0.5 to 3 tool widths away
// (beside it, or inside a pocket or a contour inside), at places up to the format's range, in
// millimetres and inches.
RingCase random_case(std::mt19937* random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto pick = [&](int n) { return std::min(n - 1, static_cast<int>(unit(*random) * n)); };
  RingCase c;
  c.cut = static_cast<Cut>(pick(6));
  c.shape = static_cast<Shape>(pick(6));
  c.tip = static_cast<Tip>(pick(3));
  c.passes = 1 + pick(8);
  c.stepover = 10 + pick(81);
  c.width = 1 + 5 * unit(*random);
  c.rough_width = c.width * (1.1 + 0.9 * unit(*random));
  c.rough_stepover = 10 + pick(81);
  c.allowance = 0.5 * unit(*random);
  c.inch = unit(*random) < 0.3;
  // Most places within a few metres; some out to the largest a program writes.
  const double farthest = unit(*random) < 0.7 ? 3000 : (c.inch ? 3500 * RINGS_MM_PER_INCH : 90000);
  c.x = (unit(*random) * 2 - 1) * farthest;
  c.y = (unit(*random) * 2 - 1) * farthest;
  c.climb = unit(*random) < 0.5;
  c.soft_entry = unit(*random) < 0.3;
  c.second_pass = unit(*random) < 0.3;
  c.depth_passes = unit(*random) < 0.3;
  c.island = pocketed(c.cut) && c.shape == Shape::ROUNDED_RECTANGLE && unit(*random) < 0.4;
  c.neighbour = unit(*random) < 0.8;
  c.neighbour_width = 1 + 3 * unit(*random);
  c.gap = (0.5 + 2.5 * unit(*random)) * c.width;
  const bool room = c.shape == Shape::ROUNDED_RECTANGLE || c.shape == Shape::OVAL || c.shape == Shape::CIRCLE;
  c.neighbour_inside = room && !outside(c.cut) && !c.island && unit(*random) < 0.4;
  c.neighbour_pocket = unit(*random) < 0.3;
  c.neighbour_deep = unit(*random) < 0.5;
  return c;
}

TEST_F(MultiRingCuts, EveryRingStandsWhereItsStepoverPutsItAndReachesNoOtherItem) {
  REQUIRE_RS274();
  std::mt19937 random(sweep_seed());
  std::vector<RingCase> cases;
  for (int k = sweep_count(); k > 0; --k) cases.push_back(random_case(&random));
  // One job of the sweep alone, by its number, to look into.
  if (const char* only = std::getenv("BRENVIK_RING_SWEEP_JOB"); only != nullptr)
    cases = {cases.at(static_cast<size_t>(std::atoi(only)))};
  const std::vector<std::string> faults = judge_cases(cases);
  int failed = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    if (faults[k].empty()) continue;
    ++failed;
    ADD_FAILURE() << "job " << k << ": " << describe(cases[k]) << "\n" << faults[k];
  }
  std::printf("%d of %zu jobs failed; the farthest arc centre from its own %.4f mm\n", failed,
              cases.size(), worst_centre_);
}

}  // namespace
}  // namespace multi_ring_cuts
