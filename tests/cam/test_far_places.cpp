// Items far from the origin are cut along their own geometry: a job keeps its places in single
// precision, and every point the program derives from them (the chords of an arc, an ellipse, a
// spline or a letter, the copies of a drilled point, a contour's offset) is worked out in double
// from those floats. A seeded sweep builds jobs in millimetres and in inches whose items of every
// kind (lines, arcs, circles, ellipses, slots, polygons, splines, stroke and TrueType text,
// drilled points in arrays) stand up to the farthest place an NC program carries, engraved along
// their lines, drilled, or cut round outside and inside. Each program is read back by the
// machine's interpreter: every arc ends on its circle about its written centre, and every point
// the tool cuts at lies on its item's geometry, worked out here in double from the item's floats,
// within the program's digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "cam/item_footprint.h"
#include "cam/make_nc.h"
#include "tests/cam/make_nc_fixture.h"
#include "tests/nc/nc_program_lines.h"
#include "tests/support/job_builder.h"
#include "tests/support/judge.h"
#include "tests/support/rs274_cuts.h"
#include "tests/support/test_folder.h"
#include "tests/text/text_item_builder.h"
#include "text/stroke_fonts.h"

namespace {

namespace fs = std::filesystem;

constexpr double FAR_MM_PER_INCH = 25.4;
constexpr uint32_t FAR_SEED = 120;
// Jobs of the sweep, in turn in millimetres and in inches.
constexpr int FAR_JOBS = 6;
// The items of one job stand in a square grid this far apart (millimetres) about the job's
// place, each within a square of half that size about its cell's middle.
constexpr double FAR_CELL_MM = 160;
constexpr int FAR_GRID = 4;
// Sizes of the cut, millimetres.
constexpr double FAR_DEPTH_MM = 0.5, FAR_RAPID_MM = 3, FAR_TOOL_MM = 3;
// The job's tolerance, millimetres; how far the chords of a curve drawn at the origin may end
// from those of the far curve, as rounding in double leaves them.
constexpr double FAR_TOLERANCE_MM = 0.01, FAR_REFERENCE_MM = 0.00001;
// An arc's two radii about its written centre agree within this in a millimetre program.
constexpr double FAR_ARC_RADII_MM = 0.001;

enum class FarKind { LINE, ARC, CIRCLE, ELLIPSE, SLOT, POLYGON, SPLINE, STROKE_TEXT, TRUETYPE_TEXT, DRILL,
                  CIRCLE_OUTSIDE, SLOT_OUTSIDE, POLYGON_INSIDE };
constexpr int FAR_KINDS = 13;

const char* far_kind_name(FarKind k) {
  static const char* const NAMES[] = {"line",    "arc",    "circle",      "ellipse",       "slot",
                                      "polygon", "spline", "stroke text", "TrueType text", "drilled array",
                                      "circle cut outside", "slot cut outside", "polygon cut inside"};
  return NAMES[static_cast<int>(k)];
}

// One piece of an item's geometry, millimetres: a segment (a point when its ends meet), or an
// arc about (cx, cy) from the angle `from` counter-clockwise by `sweep`.
struct FarPiece {
  bool arc = false;
  double ax = 0, ay = 0, bx = 0, by = 0;
  double cx = 0, cy = 0, r = 0, from = 0, sweep = 0;
};

double far_segment_distance(const FarPiece& p, double x, double y) {
  const double dx = p.bx - p.ax, dy = p.by - p.ay, d2 = dx * dx + dy * dy;
  const double t = d2 > 0 ? std::clamp(((x - p.ax) * dx + (y - p.ay) * dy) / d2, 0.0, 1.0) : 0.0;
  return std::hypot(x - (p.ax + t * dx), y - (p.ay + t * dy));
}

double far_piece_distance(const FarPiece& p, double x, double y) {
  if (!p.arc) return far_segment_distance(p, x, y);
  const double turn = 2 * std::numbers::pi;
  const double along = std::fmod(std::atan2(y - p.cy, x - p.cx) - p.from + 2 * turn, turn);
  if (along <= p.sweep) return std::fabs(std::hypot(x - p.cx, y - p.cy) - p.r);
  const double ends[2][2] = {{p.cx + p.r * std::cos(p.from), p.cy + p.r * std::sin(p.from)},
                             {p.cx + p.r * std::cos(p.from + p.sweep), p.cy + p.r * std::sin(p.from + p.sweep)}};
  return std::min(std::hypot(x - ends[0][0], y - ends[0][1]), std::hypot(x - ends[1][0], y - ends[1][1]));
}

// An item as the judge sees it: its pieces, the distance the tool's centre keeps from them (0
// along the line, the tool's radius round a contour), and how far off a point on them may be
// besides the program's digits (a curve worked out at the origin: its reference tolerance).
struct FarItem {
  FarKind kind;
  std::vector<FarPiece> pieces = {};
  double keep = 0;
  double allowance = 0;
  // Ellipse: centre, semi-axis b along the bearing, a across it (millimetres, radians).
  bool ellipse = false;
  double ex = 0, ey = 0, ea = 0, eb = 0, bearing = 0;
  double cut_points = 0;  // points of the program judged against this item
};

// The distance of a point from an ellipse, to the first order of its small distance.
double far_ellipse_distance(const FarItem& e, double x, double y) {
  const double c = std::cos(e.bearing), s = std::sin(e.bearing);
  const double u = (x - e.ex) * c + (y - e.ey) * s, v = -(x - e.ex) * s + (y - e.ey) * c;
  const double g = u * u / (e.eb * e.eb) + v * v / (e.ea * e.ea) - 1;
  const double gu = 2 * u / (e.eb * e.eb), gv = 2 * v / (e.ea * e.ea);
  return std::fabs(g) / std::hypot(gu, gv);
}

double far_item_distance(const FarItem& item, double x, double y) {
  if (item.ellipse) return far_ellipse_distance(item, x, y);
  double d = 1e300;
  for (const FarPiece& p : item.pieces) d = std::min(d, far_piece_distance(p, x, y));
  return d;
}

class FarPlaces : public MakeNcFixture {
 protected:
  void SetUp() override {
    MakeNcFixture::SetUp();
    folder_ = make_test_folder("brenvik_far_places");
    reset_font_registry();
    fs::copy_file(fs::path(BRENVIK_PROGRAM_DIR) / "0.Q2F", folder_ / "0.Q2F");
    EXPECT_EQ(register_folder_fonts(folder_.string()), 1);
  }
  void TearDown() override {
    reset_font_registry();
    MakeNcFixture::TearDown();
    std::error_code ignored;
    if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder_, ignored);
  }

  double mm() const { return inch_ ? FAR_MM_PER_INCH : 1.0; }
  // A length in the job's unit on the grid of places a float holds exactly out to the farthest
  // place (1/64 mm, 1/1024 inch), so that an item's nodes stand where the test means them to.
  float snapped(double mm_value) const {
    const double grid = inch_ ? 1024.0 : 64.0;
    return static_cast<float>(std::round(mm_value / mm() * grid) / grid);
  }
  // Millimetres of a float of the job.
  double in_mm(float v) const { return v * mm(); }

  CamParams cut(uint8_t operation) const {
    const float u = static_cast<float>(1 / mm());
    CamParams p = one_tool_cut(operation, 1, static_cast<float>(FAR_RAPID_MM) * u,
                               flat_cut(1, static_cast<float>(FAR_TOOL_MM) * u,
                                        static_cast<float>(FAR_DEPTH_MM) * u, 0, 600 * u));
    return p;
  }

  // Pieces of a polyline item read from its floats (lines and arcs), millimetres.
  std::vector<FarPiece> pieces_of(DrawingItem* item) const {
    std::vector<FarPiece> out;
    const LinkRecord* r = item_nodes(item);
    for (int k = 0; k < item_link_count(item); ++k) {
      FarPiece p;
      p.ax = in_mm(r[k].point.x), p.ay = in_mm(r[k].point.y);
      p.bx = in_mm(r[k + 1].point.x), p.by = in_mm(r[k + 1].point.y);
      if (code_is_arc(r[k].code)) {
        p.arc = true;
        p.cx = in_mm(r[k].centre.x), p.cy = in_mm(r[k].centre.y);
        p.r = std::hypot(p.ax - p.cx, p.ay - p.cy);
        const double a0 = std::atan2(p.ay - p.cy, p.ax - p.cx), a1 = std::atan2(p.by - p.cy, p.bx - p.cx);
        const bool cw = (r[k].link_flags & LINK_CLOCKWISE) != 0;
        double sweep = cw ? a0 - a1 : a1 - a0;
        while (sweep <= 0) sweep += 2 * std::numbers::pi;
        if (p.ax == p.bx && p.ay == p.by) sweep = 2 * std::numbers::pi;
        p.from = cw ? a1 : a0;
        p.sweep = sweep;
      }
      out.push_back(p);
    }
    return out;
  }

  // The curve of an item as the program draws it at the origin, where a float is good to a
  // millionth, moved to where the item stands: the same item less its place, in double, its
  // chords drawn within the job's tolerance as the far item's are, so that they end on the same
  // points of the curve.
  std::vector<FarPiece> reference_pieces(DrawingItem* at_origin, double shift_x, double shift_y) const {
    const float tolerance = g_encoder_inputs.tolerance;
    g_encoder_inputs.tolerance = static_cast<float>(FAR_TOLERANCE_MM / mm());
    const ItemFootprint f = item_footprint(at_origin, FAR_TOLERANCE_MM / mm());
    g_encoder_inputs.tolerance = tolerance;
    std::vector<FarPiece> out;
    for (const std::vector<PointD>& run : f.runs) {
      for (size_t k = 0; k + 1 < run.size(); ++k) {
        FarPiece p;
        p.ax = run[k].x * mm() + shift_x, p.ay = run[k].y * mm() + shift_y;
        p.bx = run[k + 1].x * mm() + shift_x, p.by = run[k + 1].y * mm() + shift_y;
        out.push_back(p);
      }
      // A TrueType letter's outline closes whether its walk ends on its start or not.
      if (run.size() > 2) {
        FarPiece p;
        p.ax = run.back().x * mm() + shift_x, p.ay = run.back().y * mm() + shift_y;
        p.bx = run.front().x * mm() + shift_x, p.by = run.front().y * mm() + shift_y;
        out.push_back(p);
      }
    }
    return out;
  }

  // An arc about (cx, cy) from cx + (a, b) to the end the case's turn gives, the second end
  // lying on the same circle as exactly as the first: the offset turned by quarter turns or
  // mirrored, never rounded.
  void add_arc(double cx, double cy, std::mt19937* random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const float x = snapped(cx), y = snapped(cy);
    const float a = snapped(8 + 30 * unit(*random)), b = snapped(-20 + 40 * unit(*random));
    const float ends[][2] = {{-b, a}, {-a, -b}, {b, -a}, {b, a}, {-a, b}, {a, -b}};
    const auto& e = ends[static_cast<int>(unit(*random) * 6)];
    const bool clockwise = unit(*random) < 0.5;
    const float r = static_cast<float>(std::hypot(static_cast<double>(a), static_cast<double>(b)));
    CamNode start{x + a, y + b, r};
    start.centre = {x, y};
    start.link_flags = clockwise ? LINK_CLOCKWISE : 0;
    DrawingItem* item = make_item(ITEM_POLYLINE, {start, {x + e[0], y + e[1]}, {x + e[0] + snapped(9), y + e[1]}},
                                  cut(CAM_OP_CENTERLINE));
    judged_.push_back({FarKind::ARC, pieces_of(item)});
  }

  // A slot along (p, q) from (cx, cy), its half width the length of (p, q) turned a quarter.
  DrawingItem* add_slot(double cx, double cy, std::mt19937* random, uint8_t operation) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const float x = snapped(cx), y = snapped(cy);
    const float p = snapped(-6 + 12 * unit(*random)), q = snapped(3 + 5 * unit(*random));
    const float k = static_cast<float>(2 + static_cast<int>(unit(*random) * 4));
    const float r = static_cast<float>(std::hypot(static_cast<double>(p), static_cast<double>(q)));
    const float wx = -q, wy = p;  // across the slot
    const float lx = k * p, ly = k * q;
    CamNode n0{x + wx, y + wy};
    CamNode n1{x + lx + wx, y + ly + wy, r};
    n1.centre = {x + lx, y + ly};
    n1.link_flags = LINK_CLOCKWISE;
    CamNode n2{x + lx - wx, y + ly - wy};
    CamNode n3{x - wx, y - wy, r};
    n3.centre = {x, y};
    n3.link_flags = LINK_CLOCKWISE;
    return make_item(ITEM_SLOT, {n0, n1, n2, n3, {x + wx, y + wy}}, cut(operation));
  }

  // A regular polygon of n sides about (cx, cy), its nodes the floats nearest the corners.
  DrawingItem* add_polygon(double cx, double cy, std::mt19937* random, uint8_t operation) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = 3 + static_cast<int>(unit(*random) * 6);
    const double r = 15 + 25 * unit(*random), turn = 2 * std::numbers::pi * unit(*random);
    std::vector<CamNode> nodes;
    for (int k = 0; k <= n; ++k) {
      const double a = turn + 2 * std::numbers::pi * (k % n) / n;
      nodes.push_back({static_cast<float>((cx + r * std::cos(a)) / mm()),
                       static_cast<float>((cy + r * std::sin(a)) / mm()), LINK_RIGID_LINE});
    }
    return make_item(ITEM_POLYGON, nodes, cut(operation));
  }

  // Builds the job of `place` (millimetres); the items to judge in judged_.
  void build_job(double place_x, double place_y, std::mt19937* random) {
    g_job_settings.units = inch_ ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = static_cast<float>(FAR_TOLERANCE_MM / mm());
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    judged_.clear();
    for (int k = 0; k < FAR_KINDS; ++k) {
      const FarKind kind = static_cast<FarKind>(k);
      const double cx = place_x + FAR_CELL_MM * (k % FAR_GRID - FAR_GRID / 2.0 + 0.5) + FAR_CELL_MM / 4 * (unit(*random) - 0.5);
      const double cy = place_y + FAR_CELL_MM * (k / FAR_GRID - FAR_GRID / 2.0 + 0.5) + FAR_CELL_MM / 4 * (unit(*random) - 0.5);
      const float x = snapped(cx), y = snapped(cy);
      switch (kind) {
        case FarKind::LINE: {
          DrawingItem* item = make_item(ITEM_POLYLINE,
                                        {{x, y}, {x + snapped(31.3), y + snapped(-17.7)},
                                         {x + snapped(-12.1), y + snapped(40.9)}},
                                        cut(CAM_OP_CENTERLINE));
          judged_.push_back({kind, pieces_of(item)});
          break;
        }
        case FarKind::ARC: add_arc(cx, cy, random); break;
        case FarKind::CIRCLE:
        case FarKind::CIRCLE_OUTSIDE: {
          const bool outside = kind == FarKind::CIRCLE_OUTSIDE;
          const float r = snapped(5 + 30 * unit(*random));
          make_circle(x, y, r, cut(outside ? CAM_OP_CONTOUR_OUTSIDE : CAM_OP_CENTERLINE));
          FarPiece circle;
          circle.arc = true;
          circle.cx = in_mm(x), circle.cy = in_mm(y), circle.r = in_mm(r), circle.sweep = 2 * std::numbers::pi;
          judged_.push_back({kind, {circle}, outside ? FAR_TOOL_MM / 2 : 0.0});
          break;
        }
        case FarKind::ELLIPSE: {
          // The node of semi-axis a and the node of b along its own bearing.
          const double bearing = 2 * std::numbers::pi * unit(*random);
          const double a = 8 + 20 * unit(*random), b = 10 + 30 * unit(*random);
          const float bx = static_cast<float>((cx + b * std::cos(bearing)) / mm());
          const float by = static_cast<float>((cy + b * std::sin(bearing)) / mm());
          const float ax = static_cast<float>((cx - a * std::sin(bearing)) / mm());
          const float ay = static_cast<float>((cy + a * std::cos(bearing)) / mm());
          const float ex = static_cast<float>(cx / mm()), ey = static_cast<float>(cy / mm());
          make_item(ITEM_ELLIPSE, {{ax, ay, LINK_ELLIPSE, 0, 0, {ex, ey}}, {bx, by}}, cut(CAM_OP_CENTERLINE));
          FarItem e{kind};
          e.ellipse = true;
          e.ex = in_mm(ex), e.ey = in_mm(ey);
          e.ea = std::hypot(in_mm(ax) - e.ex, in_mm(ay) - e.ey);
          e.eb = std::hypot(in_mm(bx) - e.ex, in_mm(by) - e.ey);
          e.bearing = std::atan2(in_mm(by) - e.ey, in_mm(bx) - e.ex);
          e.allowance = 1e-6;
          judged_.push_back(e);
          break;
        }
        case FarKind::SLOT:
        case FarKind::SLOT_OUTSIDE: {
          const bool outside = kind == FarKind::SLOT_OUTSIDE;
          DrawingItem* item = add_slot(cx, cy, random, outside ? CAM_OP_CONTOUR_OUTSIDE : CAM_OP_CENTERLINE);
          judged_.push_back({kind, pieces_of(item), outside ? FAR_TOOL_MM / 2 : 0.0});
          break;
        }
        case FarKind::POLYGON:
        case FarKind::POLYGON_INSIDE: {
          const bool inside = kind == FarKind::POLYGON_INSIDE;
          DrawingItem* item = add_polygon(cx, cy, random, inside ? CAM_OP_CONTOUR_INSIDE : CAM_OP_CENTERLINE);
          judged_.push_back({kind, pieces_of(item), inside ? FAR_TOOL_MM / 2 : 0.0});
          break;
        }
        case FarKind::SPLINE: {
          std::vector<PointF> far, near;
          for (int n = 0; n < 6; ++n) {
            const float dx = snapped(n * 9.0), dy = snapped(25 * unit(*random));
            far.push_back({x + dx, y + dy});
            near.push_back({dx, dy});
          }
          make_spline(far, cut(CAM_OP_CENTERLINE));
          DrawingItem* origin = make_spline(near, cut(CAM_OP_CENTERLINE));
          judged_.push_back({kind, reference_pieces(origin, in_mm(x), in_mm(y)), 0.0, FAR_REFERENCE_MM});
          delete_line(origin);
          --last_id_;
          break;
        }
        case FarKind::STROKE_TEXT:
        case FarKind::TRUETYPE_TEXT: {
          const bool stroke = kind == FarKind::STROKE_TEXT;
          const char* body = stroke ? "Rg8" : "Sg";
          const float height = static_cast<float>(40 / mm());
          DrawingItem* item = add_text_item(body, {x, y}, height, cut(CAM_OP_CENTERLINE), ++last_id_,
                                            stroke ? nullptr : "DejaVu Sans", 700);
          DrawingItem* origin = add_text_item(body, {0, 0}, height, cut(CAM_OP_CENTERLINE), last_id_ + 1,
                                              stroke ? nullptr : "DejaVu Sans", 700);
          TextLayout far_layout, near_layout;
          read_text_layout(block_text_layout(item_block(item)), &far_layout);
          read_text_layout(block_text_layout(item_block(origin)), &near_layout);
          // The letters stand on the start the far text keeps, a float of its own.
          judged_.push_back({kind,
                             reference_pieces(origin, in_mm(far_layout.start.x) - in_mm(near_layout.start.x),
                                              in_mm(far_layout.start.y) - in_mm(near_layout.start.y)),
                             0.0, FAR_REFERENCE_MM});
          delete_line(origin);
          break;
        }
        case FarKind::DRILL: {
          // Copies spaced by steps no float of the place holds, in rows.
          const float step_x = static_cast<float>((7.3 + unit(*random)) / mm());
          const float step_y = static_cast<float>((5.1 + unit(*random)) / mm());
          DrawingItem* item = make_drill_pattern(x, y, 4, 3, step_x, step_y, cut(CAM_OP_CENTERLINE));
          FarItem d{kind};
          for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column) {
              FarPiece p;
              p.ax = p.bx = in_mm(x) + column * in_mm(step_x);
              p.ay = p.by = in_mm(y) + row * in_mm(step_y);
              d.pieces.push_back(p);
            }
          judged_.push_back(d);
          (void)item;
          break;
        }
      }
    }
    g_job_settings.item_id_counter = last_id_;
  }

  // Makes the program with the factory post processor `post` of the job's unit; its file.
  bool make_program(int16_t post, fs::path* program, std::string* error) {
    read_post_processors(BRENVIK_PROGRAM_DIR, !inch_);
    g_job_settings.post_processor_number = post;
    g_job_settings.post_processor = find_post_processor(post);
    list_tools({flat_tool(1, static_cast<float>(FAR_TOOL_MM / mm()), static_cast<float>(600 / mm()),
                          inch_ ? TOOL_UNITS_INCH : TOOL_UNITS_MM)});
    const int made = make_nc_program();
    free_tool_list();
    free_post_processors();
    if (made != 1) {
      *error = "no program was made: " + g_make_nc.failure;
      return false;
    }
    *program = folder_ / "far.nc";
    std::ofstream out(*program, std::ios::binary);
    for (const std::string& line : nc_program_lines()) out << line << "\n";
    return true;
  }

  bool inch_ = false;
  fs::path folder_;
  std::vector<FarItem> judged_;
};

// What a sweep found.
struct FarTally {
  int programs = 0, arcs = 0, points = 0, faults = 0;
  double worst_off = 0, worst_radii = 0;
  double worst_of_kind[FAR_KINDS] = {};
  int faults_of_kind[FAR_KINDS] = {};
  void fault(const std::string& what) {
    if (++faults <= 12) ADD_FAILURE() << what;
  }
};

TEST_F(FarPlaces, EveryCutOfAFarItemLiesOnItsGeometry) {
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  std::mt19937 random(FAR_SEED);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  FarTally tally;
  for (int job = 0; job < FAR_JOBS; ++job) {
    if (job > 0) {
      TearDown();
      SetUp();
    }
    inch_ = job % 2 == 1;
    // Places out to the farthest the format carries, less the job's own size.
    const double reach = (inch_ ? 9999.9999 * FAR_MM_PER_INCH : 99999.999) - FAR_CELL_MM * FAR_GRID;
    const double place_x = (unit(random) < 0.5 ? -1 : 1) * reach * (0.5 + 0.5 * unit(random));
    const double place_y = (unit(random) < 0.5 ? -1 : 1) * reach * (0.5 + 0.5 * unit(random));
    build_job(place_x, place_y, &random);
    // The absolute posts of the factory formats, in turn.
    const int16_t post = static_cast<int16_t>(job / 2 % 2 == 0 ? 1 : 3);
    char what[160];
    std::snprintf(what, sizeof what, "job %d (%s, post %d) at X %.3f Y %.3f mm", job, inch_ ? "inch" : "mm",
                  post, place_x, place_y);
    fs::path program;
    std::string error;
    if (!make_program(post, &program, &error)) {
      tally.fault(std::string(what) + ": " + error);
      continue;
    }
    ++tally.programs;
    const std::string log = program.string() + ".rs274";
    ASSERT_NE(std::system(("'" RS274_RUNNER "' '" + program.string() + "' > '" + log + "' 2>&1").c_str()), -1);
    std::ifstream in(log);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool inch_program = false, ended = false;
    const std::vector<rs274_cuts::Move> moves = rs274_cuts::moves_of(said, &inch_program, &ended);
    if (!ended) tally.fault(std::string(what) + ": rs274 did not run the program to its end:\n" + said.substr(0, 1500));
    // A point the program writes is off by half its last digit on each axis; a point along an
    // arc by that of the arc's start and of its centre as well.
    const double half_digit = (inch_ ? 0.00005 * FAR_MM_PER_INCH : 0.0005) * std::sqrt(2.0);
    // An arc's radii about its written centre agree within 0.001 mm; an inch program's last digit
    // is 0.00254 mm, and its centre's rounding alone parts the radii by up to twice its half.
    const double radii_allowed = inch_ ? 2 * half_digit : FAR_ARC_RADII_MM;
    for (const rs274_cuts::Move& m : moves) {
      const bool in_xy = m.arc || m.x0 != m.x1 || m.y0 != m.y1;
      if (m.traverse) {
        if (in_xy && std::min(m.z0, m.z1) < -1e-6) tally.fault(std::string(what) + ": a rapid below the surface: " + m.line);
        continue;
      }
      if (std::min(m.z0, m.z1) >= -1e-6) continue;
      std::vector<std::pair<double, double>> points = {{m.x0, m.y0}, {m.x1, m.y1}};
      double off_allowed = half_digit;
      if (m.arc) {
        ++tally.arcs;
        const double r0 = std::hypot(m.x0 - m.cx, m.y0 - m.cy), r1 = std::hypot(m.x1 - m.cx, m.y1 - m.cy);
        tally.worst_radii = std::max(tally.worst_radii, std::fabs(r0 - r1));
        if (std::fabs(r0 - r1) > radii_allowed)
          tally.fault(std::string(what) + ": an arc's radius is " + std::to_string(r0) + " at its start and " +
                      std::to_string(r1) + " at its end: " + m.line);
        points = rs274_cuts::arc_points(m, 8);
        off_allowed = 2 * half_digit;
      }
      for (const auto& [x, y] : points) {
        ++tally.points;
        // The item it belongs to is the nearest: the items stand far apart.
        FarItem* nearest = nullptr;
        double off = 1e300;
        for (FarItem& item : judged_) {
          // Round a contour the tool stands on its ring, one radius off the outline, or where
          // the cut leads in to it, on the ring one tool width further out.
          const double from = far_item_distance(item, x, y);
          double d = std::fabs(from - item.keep);
          if (item.keep > 0) d = std::min(d, std::fabs(from - 2 * item.keep));
          if (d < off) off = d, nearest = &item;
        }
        nearest->cut_points += 1;
        const double allowed = off_allowed + nearest->allowance + 0.0002;
        tally.worst_off = std::max(tally.worst_off, off - nearest->allowance);
        const int kind = static_cast<int>(nearest->kind);
        tally.worst_of_kind[kind] = std::max(tally.worst_of_kind[kind], off - nearest->allowance);
        if (off > allowed) {
          ++tally.faults_of_kind[kind];
          char said_off[300];
          std::snprintf(said_off, sizeof said_off, ": the %s is cut at X %.4f Y %.4f, %.4f mm off its geometry (%.4f allowed): ",
                        far_kind_name(nearest->kind), x, y, off, allowed);
          tally.fault(what + std::string(said_off) + m.line);
        }
      }
    }
    for (const FarItem& item : judged_)
      if (item.cut_points == 0) tally.fault(std::string(what) + ": the " + far_kind_name(item.kind) + " was not cut");
  }
  std::printf("%d programs, %d arcs, %d points judged; the farthest point off its item %.4f mm, the widest "
              "difference of an arc's radii %.4f mm; %d faults\n",
              tally.programs, tally.arcs, tally.points, tally.worst_off, tally.worst_radii, tally.faults);
  for (int k = 0; k < FAR_KINDS; ++k)
    std::printf("  %s: %d points off, the farthest %.4f mm\n", far_kind_name(static_cast<FarKind>(k)),
                tally.faults_of_kind[k], tally.worst_of_kind[k]);
  EXPECT_EQ(tally.programs, FAR_JOBS);
  EXPECT_EQ(tally.faults, 0);
}

}  // namespace
