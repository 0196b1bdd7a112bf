// Item walkers: each kind of item walked into path code (positions within tolerance), the
// lifts, resumes and tool changes between items, depth passes and the second pass, drill
// points and their arrays, tool-path items, and text items that can not be walked yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cam/item_walkers.h"
#include "cam/machining_block.h"
#include "geometry/drawing_item.h"
#include "geometry/point_arrays.h"
#include "geometry/spline_run.h"
#include "nc/nc_extents.h"
#include "nc/path_code.h"
#include "nc/post_processor.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/cam/cam_item_builder.h"
#include "tests/nc/path_code_reader.h"
#include "tests/support/listed_tool_number.h"

namespace {

constexpr float PI_F = 3.14159265f;
constexpr float RAPID_HEIGHT = 0.05f;
// Depths are given as positive numbers and come out negative in the path: a cut depth of 0.1 is
// read back as a Z of -0.1.
constexpr float WALK_DEPTH = 0.1f;

// The base block of these tests: one finishing pass, with no step-down or second pass set here.
// Tests of passes, speeds or markers change a copy of it. The plunge feed is a share of the feed,
// so 30 at 50 percent is sent as 15.
CamParams centerline_params(float depth = WALK_DEPTH, int16_t tool = 1) {
  CamParams p;
  p.operation = CAM_OP_CENTERLINE;
  p.rapid_height = RAPID_HEIGHT;
  p.finishing.cut_depth = depth;
  p.finishing.feed = 30.0f;
  p.finishing.rpm = 5000;
  p.finishing.plunge_percent = 50;
  p.finishing.tool_number = test_tool_number(tool);
  // A flat tool as wide as its cut: a block always carries its tool's size.
  p.finishing.size = p.finishing.cut_width = 0.02f;
  return p;
}

// One move as the walker hands it to its sink, before encoding. dx and dy are steps from the pen's
// place, while the ops of decode_path hold end points. The circle mode is copied along because the
// walker has set it back to 0 by the time a test looks.
struct Recorded {
  char code;
  double dx, dy;
  float dz;
  double i, j;
  uint8_t circle_mode;
};
// The sink is a plain function without a context of its own, so the moves it keeps have to stand
// in a global. SetUp empties it, restart_run does not.
std::vector<Recorded> g_recorded;

// A sink that keeps every move and moves the pen as the plotter would.
void record_move() {
  const PenMove& m = g_pen_move;
  g_recorded.push_back({m.code, m.dx, m.dy, m.dz, m.i, m.j, g_encoder_inputs.circle_mode});
  // These codes carry a step in X and Y. The others that the tests see here (A, Z, z, f) are
  // recorded but leave the pen where it is, so the next step is measured from the right place.
  if (std::string("01234LVu").find(m.code) != std::string::npos) {
    g_pen_move.x += m.dx;
    g_pen_move.y += m.dy;
  }
}

// One letter per move in the order they were sent, so that a whole walk compares as one string
// such as AZ2f.
std::string recorded_codes() {
  std::string s;
  for (const Recorded& r : g_recorded) s += r.code;
  return s;
}

// Walker, encoder, path buffer and item list keep their state in globals. The fixture brings them
// to a known start, and its helpers feed items in either through walk, which goes straight to
// curve_to_moves, or leave the test to call the encode functions itself.
class WalkerTest : public ::testing::Test {
 public:
  // The walk run is started last, on an emptied list and a fresh path buffer. If path_alloc fails,
  // the assertion ends SetUp and the test body does not run.
  void SetUp() override {
    reset_list_store();
    reset_path_code();
    reset_spline_samples();
    g_job_settings = JobSettings{};
    reset_nc_extents();
    g_pen_move = PenMove{};
    g_recorded.clear();
    ASSERT_EQ(path_alloc(), 0);
    start_walk_run();
  }
  void TearDown() override {
    free_current_list();
    // The definitions were taken out of the current list by use_definition, so freeing that list
    // does not reach them. For a test without a definition this list is empty.
    free_post_processor_list(&definitions_);
    reset_path_code();
    reset_item_walkers();
  }

  // The tests do not free the item they get back; the lists are freed in TearDown, or earlier by
  // restart_run, after which a pointer from before must not be used.
  DrawingItem* make_item(uint8_t type, const std::vector<CamNode>& nodes,
                         const CamParams& params = centerline_params(),
                         uint8_t cam_kind = GEOMETRY_KIND_MACHINABLE) {
    return add_cam_item(type, nodes, params, cam_kind);
  }

  // A fresh drawing, path buffer and walk run with the pen at the origin, for each case of
  // a table.
  void restart_run() {
    // Job settings, the encoder's inputs and g_recorded are kept as they are, so a case that
    // depends on them must set them itself. The assertion below returns from this helper alone,
    // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    reset_path_code();
    free_current_list();
    ASSERT_EQ(path_alloc(), 0);
    start_walk_run();
    g_pen_move = PenMove{};
  }

  // Walks a drawing item into the encoder with its own machining block.
  void walk(DrawingItem* item) {
    // curve_to_moves works from the encoder's current block, so the item's own block is put there
    // first. This way round encode_direct_item sends no speeds and no tool: paths made here start
    // with AdZ, where encode_direct_item gives StAdZ.
    CamParams params;
    ASSERT_TRUE(get_block_cam(item_block(item), &params));
    g_encoder_inputs.current_cam_params = params;
    g_encoder_inputs.current_tool_block = params.finishing;
    curve_to_moves(item, path_encode_move);
  }

  // A definition whose every code section is one plain line, so that each section shows as
  // one '#' line wherever it is expanded.
  void use_definition() {
    TextLine* entry = default_post_processor("Test", 1);
    // The list that holds the new entry is kept aside and the current list is then emptied without
    // freeing, so the items a test makes afterwards stand in a list of their own. The entry stays
    // valid and is used below.
    definitions_ = g_lists.current;
    clear_current_list();
    for (LineList& section : post_processor_def(entry)->sections) {
      // The section's default lines are freed before the reference is given the new list; without
      // this they would be lost.
      free_list(section.first);
      const char* const line[] = {"(SECTION)"};
      section = make_code_section(line, 1);
    }
    // The encoder gets a bare pointer to the entry, which definitions_ owns until TearDown.
    g_encoder_inputs.post_processor = entry;
  }

  // Owns the post-processor definitions of a test that called use_definition.
  LineList definitions_;
};

// The end points of the moves after the run's start (and plunge).
std::vector<PointD> end_points(const std::vector<DecodedOp>& ops, size_t from) {
  // The first two values are taken as X and Y, which holds for cutting moves but not for a plunge
  // or lift, whose first value is a height. Check the codes before calling this. With from at 3
  // the leading A, d and Z are passed over.
  std::vector<PointD> points;
  for (size_t k = from; k < ops.size(); ++k) points.push_back({ops[k].values[0], ops[k].values[1]});
  return points;
}

// Collects the plunges (Z) in path order and leaves out the lifts (z), so its length is the number
// of times the tool went down into the work.
std::vector<float> plunge_depths(const std::vector<DecodedOp>& ops) {
  std::vector<float> z;
  for (const DecodedOp& op : ops)
    if (op.code == 'Z') z.push_back(op.values[0]);
  return z;
}

// ---- each kind of item ------------------------------------------------------------------------

TEST_F(WalkerTest, EachKindOfItemIsWalkedIntoItsMoves) {
  // The points run beside the codes, one for each letter: 1313 needs four points.
  struct Case {
    const char* name;
    std::function<DrawingItem*(WalkerTest*)> build;
    std::string codes;             // after "AdZ"
    std::vector<PointF> points;    // end point of each of those moves
    PointF start;
  };
  const CamNode ccw_below{0, 0, 1.0f, 0, 0, {1, 0}};  // semicircle to (2, 0) under the centre
  const Case cases[] = {
      {"polyline of lines",
       [](WalkerTest* t) { return t->make_item(ITEM_POLYLINE, {{0, 0}, {2, 0}, {2, 1}}); },
       "11", {{2, 0}, {2, 1}}, {0, 0}},
      {"polyline with an arc",
       [&](WalkerTest* t) { return t->make_item(ITEM_POLYLINE, {ccw_below, {2, 0}}); },
       "3", {{2, 0}}, {0, 0}},
      {"rectangle",
       [](WalkerTest* t) {
         return t->make_item(ITEM_RECTANGLE, {{0, 0}, {3, 0}, {3, 2}, {0, 2}, {0, 0}});
       },
       "1111", {{3, 0}, {3, 2}, {0, 2}, {0, 0}}, {0, 0}},
      {"regular polygon",
       [](WalkerTest* t) {
         // Seven nodes for six sides: the last one, at k = 6, comes round to the first. At k = 1
         // the angle is 60 degrees, which gives (0.5, 0.866), the first expected end point.
         std::vector<CamNode> nodes;
         for (int k = 0; k <= 6; ++k)
           nodes.push_back({std::cos(k * PI_F / 3), std::sin(k * PI_F / 3)});
         return t->make_item(ITEM_POLYGON, nodes);
       },
       "111111",
       {{0.5f, 0.8660254f}, {-0.5f, 0.8660254f}, {-1, 0}, {-0.5f, -0.8660254f},
        {0.5f, -0.8660254f}, {1, 0}},
       {1, 0}},
      {"slot",
       [](WalkerTest* t) {
         // Two straight sides joined by half circles: (4, 0) to (4, 2) turns about (4, 1), and (0,
         // 2) to (0, 0) about (0, 1), hence line, arc, line, arc.
         return t->make_item(ITEM_SLOT, {{0, 0}, {4, 0, 1.0f, 0, 0, {4, 1}}, {4, 2},
                                         {0, 2, 1.0f, 0, 0, {0, 1}}, {0, 0}});
       },
       "1313", {{4, 0}, {4, 2}, {0, 2}, {0, 0}}, {0, 0}},
      {"circle: one whole arc from the point on the circle",
       [](WalkerTest* t) {
         // The first node holds the centre (1, 1) and the second a point on the circle (2, 1), so
         // the radius is 1 and the cut starts and ends at (2, 1).
         DrawingItem* item = t->make_item(ITEM_CIRCLE, {{1, 1, 1.0f, 0, 0, {1, 1}}, {2, 1}});
         item_nodes(item)[0].sweep = SWEEP_RADIUS_CIRCLE;
         return item;
       },
       "c", {{2, 1}}, {2, 1}},
      {"3-D line",
       [](WalkerTest* t) { return t->make_item(ITEM_POLYLINE, {{0, 0}, {1, 0, 0, -0.05f}}); },
       "V", {{1, 0}}, {0, 0}},
  };
  for (const Case& c : cases) {
    reset_path_code();
    ASSERT_EQ(path_alloc(), 0);
    start_walk_run();
    g_pen_move = PenMove{};
    walk(c.build(this));
    const std::vector<DecodedOp> ops = decode_path();
    // This has to stop the test on a mismatch, because the loop below indexes c.points by the
    // number of moves found.
    ASSERT_EQ(op_codes(ops), "AdZ" + c.codes) << c.name;
    // The A op holds a depth first, then X and Y, so the start point is in its second and third
    // values.
    EXPECT_NEAR(ops[0].values[1], c.start.x, 1e-5) << c.name;
    EXPECT_NEAR(ops[0].values[2], c.start.y, 1e-5) << c.name;
    EXPECT_FLOAT_EQ(ops[1].values[0], RAPID_HEIGHT) << c.name;
    EXPECT_FLOAT_EQ(ops[2].values[0], -WALK_DEPTH) << c.name;
    const std::vector<PointD> points = end_points(ops, 3);
    for (size_t k = 0; k < points.size(); ++k) {
      EXPECT_NEAR(points[k].x, c.points[k].x, 1e-5) << c.name << " move " << k;
      EXPECT_NEAR(points[k].y, c.points[k].y, 1e-5) << c.name << " move " << k;
    }
    EXPECT_EQ(g_walker.walk_state, WALK_ITEM_DONE) << c.name;
  }
}

TEST_F(WalkerTest, ArcsCarryTheirCentreAsAnOffsetFromTheirStart) {
  walk(make_item(ITEM_SLOT, {{0, 0}, {4, 0, 1.0f, 0, LINK_CLOCKWISE, {4, -1}}, {4, -2}}));
  const std::vector<DecodedOp> ops = decode_path();
  ASSERT_EQ(op_codes(ops), "AdZ12");
  // X and Y of the end, then the centre measured from the arc's start: (4, -1) less (4, 0) is (0,
  // -1). The clockwise link gives code 2, where the arcs without that flag give 3.
  EXPECT_EQ(ops[4].values, (std::vector<double>{4, -2, 0, -1}));
  // A circle item is cut in circle mode: centre offset from the point on the circle.
  reset_path_code();
  ASSERT_EQ(path_alloc(), 0);
  start_walk_run();
  g_pen_move = PenMove{};
  DrawingItem* circle = make_item(ITEM_CIRCLE, {{1, 1, 1.0f, 0, 0, {1, 1}}, {2, 1}});
  item_nodes(circle)[0].sweep = SWEEP_RADIUS_CIRCLE;
  walk(circle);
  const std::vector<DecodedOp> circle_ops = decode_path();
  ASSERT_EQ(op_codes(circle_ops), "AdZc");
  // A whole circle has its own op, c, so the turning direction travels as the parameter. The
  // offset (-1, 0) leads from the point (2, 1) back to the centre (1, 1).
  EXPECT_EQ(circle_ops[3].param, '3');
  EXPECT_EQ(circle_ops[3].values, (std::vector<double>{2, 1, -1, 0}));
}

TEST_F(WalkerTest, ACircleItemSendsOneWholeArcInCircleMode) {
  DrawingItem* circle = make_item(ITEM_CIRCLE, {{1, 1, 1.0f, 0, LINK_CLOCKWISE, {1, 1}}, {2, 1}});
  item_nodes(circle)[0].sweep = SWEEP_RADIUS_CIRCLE;
  g_encoder_inputs.current_cam_params = centerline_params();
  g_encoder_inputs.current_tool_block = centerline_params().finishing;
  curve_to_moves(circle, record_move);
  // The sink sees the moves before they are encoded: a plain 2 where the path would hold c, and a
  // closing f that leaves no op of its own in the paths decoded above.
  ASSERT_EQ(recorded_codes(), "AZ2f");
  const Recorded& arc = g_recorded[2];
  // A whole circle ends where it starts, so its step is zero. The circle mode is what tells it
  // from an arc of no length.
  EXPECT_EQ(arc.dx, 0.0f);
  EXPECT_EQ(arc.dy, 0.0f);
  EXPECT_EQ(arc.circle_mode, 1);
  EXPECT_FLOAT_EQ(arc.i, -1.0f);
  // Put back after the arc, so that the next item's arcs are not taken for whole circles.
  EXPECT_EQ(g_encoder_inputs.circle_mode, 0);
}

// The cut ellipse is the drawn one: the second node lies on it along its rotation.
TEST_F(WalkerTest, AnEllipseIsCutAsDrawnStartingOnItsSecondNode) {
  // The nodes give half axes of 1 along Y and 2 along X about the origin, so every end point must
  // satisfy (x/2)^2 + y^2 = 1.
  DrawingItem* item = make_item(ITEM_ELLIPSE, {{0, 1, LINK_ELLIPSE, 0, 0, {0, 0}}, {2, 0}});
  walk(item);
  const std::vector<DecodedOp> ops = decode_path();
  const std::string codes = op_codes(ops);
  ASSERT_EQ(codes.substr(0, 3), "AdZ");
  // From the fourth letter on nothing but lines may follow: the ellipse is cut as a chain of
  // chords, with no arc and no lift between them.
  EXPECT_EQ(codes.find_first_not_of('1', 3), std::string::npos);
  EXPECT_GE(ops.size(), 3u + 4u);
  EXPECT_FLOAT_EQ(ops[0].values[1], 2.0f);
  EXPECT_FLOAT_EQ(ops[0].values[2], 0.0f);
  float highest = 0.0f;
  for (size_t k = 3; k < ops.size(); ++k) {
    const float x = ops[k].values[0];
    const float y = ops[k].values[1];
    EXPECT_NEAR((x / 2) * (x / 2) + y * y, 1.0f, 1e-4) << k;
    highest = std::max(highest, y);
  }
  EXPECT_NEAR(highest, 1.0f, 0.01f);  // it passes the first node
  EXPECT_NEAR(ops.back().values[0], 2.0f, 1e-5);
  EXPECT_NEAR(ops.back().values[1], 0.0f, 1e-5);
}

TEST_F(WalkerTest, SplineAndBezierRunsEndOnTheirLastNode) {
  struct Case {
    const char* name;
    float code;
    int nodes;
  };
  const Case cases[] = {
      {"spline", LINK_SPLINE, 4},
      {"spline of two nodes is one line", LINK_SPLINE, 2},
      // Longer than one gathered run: walked as runs of its own, never dropped.
      {"spline of 250 nodes", LINK_SPLINE, 250},
      {"Bezier", LINK_BEZIER, 4},
  };
  for (const Case& c : cases) {
    reset_path_code();
    ASSERT_EQ(path_alloc(), 0);
    start_walk_run();
    g_pen_move = PenMove{};
    std::vector<CamNode> nodes;
    // A zigzag with Y at 0 for even and 1 for odd nodes. The last node of 250 is number 249, so
    // its run must end at (249, 1).
    for (int k = 0; k < c.nodes; ++k)
      nodes.push_back({static_cast<float>(k), (k % 2) ? 1.0f : 0.0f, c.code});
    walk(make_item(ITEM_POLYLINE, nodes));
    const std::vector<DecodedOp> ops = decode_path();
    const std::string codes = op_codes(ops);
    ASSERT_EQ(codes.substr(0, 3), "AdZ") << c.name;
    EXPECT_EQ(codes.find_first_not_of('1', 3), std::string::npos) << c.name;
    if (c.nodes == 2) {
      EXPECT_EQ(codes, "AdZ1") << c.name;
    } else {
      // More moves than links shows that the curve was divided: four nodes have three links, and
      // after the three starting ops more than three lines must follow.
      EXPECT_GT(ops.size(), static_cast<size_t>(3 + c.nodes - 1)) << c.name;
    }
    EXPECT_NEAR(ops.back().values[0], c.nodes - 1, 1e-4) << c.name;
    EXPECT_NEAR(ops.back().values[1], ((c.nodes - 1) % 2) ? 1.0f : 0.0f, 1e-4) << c.name;
    for (size_t k = 3; k < ops.size(); ++k) {
      // The curve may swing a little past its nodes, which lie between 0 and 1, but by less than
      // half a unit. A wild swing where two gathered runs meet would show here.
      EXPECT_GT(ops[k].values[1], -0.5f) << c.name;
      EXPECT_LT(ops[k].values[1], 1.5f) << c.name;
    }
  }
}

TEST_F(WalkerTest, SpecialLinksOfAPolyline) {
  struct Case {
    const char* name;
    std::vector<CamNode> nodes;
    const char* codes;  // recorded moves
  };
  // A gap or jump mark on a node belongs to the link that leaves it. In the gap case (0, 0) to (1,
  // 0) is cut, (1, 0) to (2, 0) is crossed by z, 0 and Z, and the rest is cut. The jump is the
  // item's last link, so its plunge is followed at once by the end.
  const Case cases[] = {
      {"an arc nearly flat and huge is a line", {{0, 0, 100000.0f, 0, 0, {0.5f, -99999.0f}}, {1, 0}},
       "AZ1f"},
      {"a gap lifts, moves and plunges", {{0, 0}, {1, 0, LINK_GAP}, {2, 0}, {3, 0}}, "AZ1z0Z1f"},
      {"a jump link lifts as well", {{0, 0}, {1, 0, 0, 0, LINK_JUMP}, {2, 0}}, "AZ1z0Zf"},
      {"a gap without length is nothing", {{0, 0}, {1, 0, LINK_GAP}, {1, 0}, {2, 0}}, "AZ11f"},
  };
  for (const Case& c : cases) {
    g_recorded.clear();
    start_walk_run();
    g_pen_move = PenMove{};
    DrawingItem* item = make_item(ITEM_POLYLINE, c.nodes);
    // Of these cases only the huge arc has a first node with a code above 0, so it alone gets a
    // sweep, and a tiny one.
    item_nodes(item)[0].sweep = c.nodes[0].code > 0 ? 0.0005f : 0.0f;
    g_encoder_inputs.current_cam_params = centerline_params();
    g_encoder_inputs.current_tool_block = centerline_params().finishing;
    curve_to_moves(item, record_move);
    EXPECT_EQ(recorded_codes(), c.codes) << c.name;
  }
}

TEST_F(WalkerTest, ASymmetricPolylineSkipsItsSymmetryLine) {
  DrawingItem* item = make_item(ITEM_POLYLINE, {{0, -5}, {0, 5}, {1, 0}, {2, 0}});
  // The flag on the first node makes the first two nodes the symmetry line. The cut therefore
  // starts on the third node, (1, 0), and has one line, to (2, 0).
  item_nodes(item)[0].node_flags = NODE_FIRST | NODE_DUAL;
  walk(item);
  const std::vector<DecodedOp> ops = decode_path();
  ASSERT_EQ(op_codes(ops), "AdZ1");
  EXPECT_FLOAT_EQ(ops[0].values[1], 1.0f);
  EXPECT_FLOAT_EQ(ops[3].values[0], 2.0f);
}

// ---- drill points --------------------------------------------------------------------------------

DrawingItem* make_drill(WalkerTest* t, uint8_t columns, uint8_t rows, uint8_t kind,
                        float radius = 0.0f) {
  CamParams p = centerline_params();
  // For a point the centre field holds the spacing of the copies in X and Y, here 1 and 1, and the
  // node's Z holds the radius of a circular array.
  DrawingItem* item = t->make_item(ITEM_POINT, {{0, 0, LINK_POINT, radius, 0, {1, 1}}, {0, 0}}, p);
  // Counts and kind of the array stand in the item's closing record, so they can be set once the
  // item exists.
  set_point_array(item_closing_record(item), columns, rows, kind);
  return item;
}

TEST_F(WalkerTest, DrillPointsSendOneDrillMovePerCopyAndNoPlunge) {
  walk(make_drill(this, 2, 2, POINT_ARRAY_ROWS));
  const std::vector<DecodedOp> ops = decode_path();
  ASSERT_EQ(op_codes(ops), "Aduuuu");
  // The second row is drilled backwards, from (1, 1) to (0, 1), so the tool does not travel back
  // across the array.
  const std::vector<PointF> expected = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_FLOAT_EQ(ops[2 + k].values[0], expected[k].x) << k;
    EXPECT_FLOAT_EQ(ops[2 + k].values[1], expected[k].y) << k;
    // Each u carries its own depth as its third value, which is why no Z stands before the holes.
    EXPECT_FLOAT_EQ(ops[2 + k].values[2], -WALK_DEPTH) << k;
  }
  EXPECT_EQ(g_walker.walk_state, WALK_ITEM_DONE);
}

TEST_F(WalkerTest, ACircularArrayWithoutRadiusDrillsNothing) {
  walk(make_drill(this, 6, 0, POINT_ARRAY_CIRCLE, 0.0f));
  // Not even a start is written, so an empty array leaves no trace in the path.
  EXPECT_EQ(path_codes(), "");
  // Its Z is the array's radius, not a height: a real circle starts on its first copy.
  reset_path_code();
  ASSERT_EQ(path_alloc(), 0);
  walk(make_drill(this, 4, 0, POINT_ARRAY_CIRCLE, 2.0f));
  const std::vector<DecodedOp> ops = decode_path();
  ASSERT_EQ(op_codes(ops), "Aduuuu");
  // The first copy lies at angle 0, one radius from the centre: (2, 0). The depth checked next is
  // still -0.1 and has not taken up the 2.
  EXPECT_FLOAT_EQ(ops[0].values[1], 2.0f);
  EXPECT_FLOAT_EQ(ops[2].values[2], -WALK_DEPTH);
}

TEST(PointArrays, CopyPositionsFollowTheArrayKind) {
  struct Case {
    const char* name;
    uint8_t columns, rows, kind;
    std::vector<PointF> positions;  // in units of the spacing
  };
  const Case cases[] = {
      {"single point", 0, 0, POINT_ARRAY_NONE, {{0, 0}}},
      {"frame 3 x 2", 3, 2, POINT_ARRAY_FRAME, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}},
      {"frame of one row", 3, 1, POINT_ARRAY_FRAME, {{0, 0}, {1, 0}}},
      {"frame of one column", 1, 3, POINT_ARRAY_FRAME, {{0, 0}, {0, 1}, {0, 2}}},
      {"rows", 2, 2, POINT_ARRAY_ROWS, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"staggered", 3, 2, POINT_ARRAY_STAGGERED,
       {{0, 0}, {1, 0}, {2, 0}, {2.5f, 1}, {1.5f, 1}, {0.5f, 1}}},
      {"staggered wide", 3, 2, POINT_ARRAY_STAGGERED_WIDE,
       {{0, 0}, {1, 0}, {1.5f, 1}, {0.5f, 1}, {-0.5f, 1}}},
      {"staggered narrow", 3, 2, POINT_ARRAY_STAGGERED_NARROW,
       {{0, 0}, {1, 0}, {2, 0}, {1.5f, 1}, {0.5f, 1}}},
  };
  for (const Case& c : cases) {
    LinkRecord records[2] = {};
    records[0].node_flags = NODE_FIRST;
    records[0].point = PointF{10, 20};
    // Origin and spacing differ in X and Y so that mixed-up axes show. The third copy of the 3 x 2
    // frame, (2, 0) in spacings, must land on (14, 20).
    records[0].centre = PointF{2, 3};
    records[1].node_flags = NODE_CLOSING;
    set_point_array(&records[1], c.columns, c.rows, c.kind);
    std::vector<PointF> seen;
    for_each_array_position(records, [&](const PointF& p) { seen.push_back(p); });
    ASSERT_EQ(seen.size(), c.positions.size()) << c.name;
    for (size_t k = 0; k < seen.size(); ++k) {
      EXPECT_FLOAT_EQ(seen[k].x, 10 + 2 * c.positions[k].x) << c.name << " " << k;
      EXPECT_FLOAT_EQ(seen[k].y, 20 + 3 * c.positions[k].y) << c.name << " " << k;
    }
  }
}

TEST(PointArrays, ACircleWithoutAStepSpreadsItsCopiesEvenly) {
  LinkRecord records[2] = {};
  records[0].node_flags = NODE_FIRST;
  records[0].z = 2.0f;  // radius
  records[0].start_angle = 0.0f;
  records[1].node_flags = NODE_CLOSING;
  // Four copies with no step given share the full turn, 90 degrees apart, and run counterclockwise
  // from the start angle.
  set_point_array(&records[1], 4, 0, POINT_ARRAY_CIRCLE);
  std::vector<PointF> seen;
  for_each_array_position(records, [&](const PointF& p) { seen.push_back(p); });
  const std::vector<PointF> expected = {{2, 0}, {0, 2}, {-2, 0}, {0, -2}};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t k = 0; k < seen.size(); ++k) {
    EXPECT_NEAR(seen[k].x, expected[k].x, 1e-5) << k;
    EXPECT_NEAR(seen[k].y, expected[k].y, 1e-5) << k;
  }
}

// ---- between items -------------------------------------------------------------------------------

TEST_F(WalkerTest, TheNextItemElsewhereIsReachedByLiftResumeRapidAndPlunge) {
  struct Case {
    const char* name;
    float z_shift;
    float first_rapid_height;
    const char* codes;
    float lift_z;
  };
  // The lift goes to the greatest height that either item or the shift asks for: 0.05 plus a shift
  // of 0.1 gives 0.15. When that is above the next item's rapid height, a d brings the tool down
  // to 0.05 before the plunge; in the plain case it is already there and no d is written.
  const Case cases[] = {
      {"plain", 0.0f, RAPID_HEIGHT, "AdZ1z0Z1", RAPID_HEIGHT},
      {"Z shift lifts higher, then descends", 0.1f, RAPID_HEIGHT, "AdZ1z0dZ1", 0.15f},
      {"a higher rapid before raises the lift", 0.0f, 0.5f, "AdZ1z0dZ1", 0.5f},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(restart_run());
    // Set anew for each case because restart_run leaves the job settings alone.
    g_job_settings.z_shift = c.z_shift;
    CamParams first = centerline_params();
    first.rapid_height = c.first_rapid_height;
    walk(make_item(ITEM_POLYLINE, {{0, 0}, {1, 0}}, first));
    walk(make_item(ITEM_POLYLINE, {{5, 5}, {6, 5}}));
    const std::vector<DecodedOp> ops = decode_path();
    ASSERT_EQ(op_codes(ops), c.codes) << c.name;
    EXPECT_NEAR(ops[4].values[0], c.lift_z, 1e-6) << c.name;
    // The rapid carries the height of the lift before it, so the tool stays up there while it
    // crosses.
    EXPECT_EQ(ops[5].values, (std::vector<double>{5, 5, ops[4].values[0]})) << c.name;
    if (ops[6].code == 'd') {
      EXPECT_FLOAT_EQ(ops[6].values[0], RAPID_HEIGHT) << c.name;
    }
  }
}

TEST_F(WalkerTest, TheLiftResumesWithTheFinishedWithLineSection) {
  use_definition();
  walk(make_item(ITEM_POLYLINE, {{0, 0}, {1, 0}}));
  walk(make_item(ITEM_POLYLINE, {{5, 5}, {6, 5}}));
  // START section, start, item; lift, Finished-With-Line section, rapid, plunge, item.
  EXPECT_EQ(path_codes(), "#AdZ1z#0Z1");
}

TEST_F(WalkerTest, AToolChangeResumesAtTheItemsStartWithTheToolChangeSection) {
  use_definition();
  encode_direct_item(make_item(ITEM_POLYLINE, {{0, 0}, {1, 0}}, centerline_params(WALK_DEPTH, 1)));
  encode_direct_item(make_item(ITEM_POLYLINE, {{5, 5}, {6, 5}}, centerline_params(WALK_DEPTH, 2)));
  const std::vector<DecodedOp> ops = decode_path();
  // The old tool leaves the work (z) before the change: no rapid in X and Y at its depth.
  ASSERT_EQ(op_codes(ops), "St#AdZ1Stz#AdZ1");
  EXPECT_EQ(ops[1].text, "1");
  EXPECT_EQ(ops[8].text, "2");
  ASSERT_EQ(ops[9].values.size(), 1u);
  // Above 0 means clear of the drawing's surface before the tool is changed.
  EXPECT_GT(ops[9].values[0], 0.0f);
  // The new tool begins with a fresh start op at the second item's first point, (5, 5), and not
  // with a rapid from where the old tool stopped.
  EXPECT_EQ(ops[11].values, (std::vector<double>{-WALK_DEPTH, 5, 5, PATH_NO_Z}));
  EXPECT_EQ(g_walker.current_tool, 2);
  EXPECT_EQ(g_encoder_inputs.tool_change_pending, 0);
}

TEST_F(WalkerTest, SpeedsComeFromTheToolBlock) {
  CamParams p = centerline_params();
  p.finishing.feed_unit = 1;
  encode_direct_item(make_item(ITEM_POLYLINE, {{0, 0}, {1, 0}}, p));
  const std::vector<DecodedOp> ops = decode_path();
  ASSERT_GE(ops.size(), 1u);
  ASSERT_EQ(ops[0].code, 'S');
  EXPECT_EQ(ops[0].param, 1);
  // Feed, plunge feed and spindle speed in that order. The plunge feed is worked out as 50 percent
  // of 30; the feed unit goes into the op's parameter.
  EXPECT_EQ(ops[0].values, (std::vector<double>{30.0f, 15.0f, 5000.0f}));
}

// ---- depth passes and the second pass ------------------------------------------------------------

TEST(CenterlinePasses, PassCountFollowsDepthOverStepDown) {
  struct Case {
    float depth, step_down;
    int passes;
  };
  // The quotient is rounded up: 0.1 / 0.03 is 3.33 and takes 4 passes. Float error must not add
  // one, so 0.06 / 0.03 stays at 2. A step of 0 or as small as 0.00005 counts as no step, which
  // gives one pass and not 2000.
  const Case cases[] = {
      {0.1f, 0.03f, 4},    {0.1f, 0.1f, 1},  {0.1f, 0.2f, 1},     {0.1f, 0.0f, 1},
      {0.1f, 0.00005f, 1}, {0.06f, 0.03f, 2}, {1.0f, 0.25f, 4},   {1.0f, 0.3f, 4},
      {0.1f, 0.0333334f, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(centerline_pass_count(c.depth, c.step_down), c.passes)
        << c.depth << " / " << c.step_down;
}

TEST_F(WalkerTest, ACenterlineItemIsCutInEqualDepthPasses) {
  struct Case {
    const char* name;
    bool closed;
    const char* codes;
  };
  // An open line ends away from its start, so the tool lifts (z), returns (0) and plunges again. A
  // closed one ends on its start and can plunge there without lifting.
  const Case cases[] = {
      {"open: each pass goes back to the start", false, "StAdZ1z0Z1z0Z1z0Z1"},
      {"closed: each pass plunges where the last ended", true, "StAdZ1111Z1111Z1111Z1111"},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(restart_run());
    CamParams p = centerline_params(0.1f);
    p.finishing.step_down = 0.03f;
    std::vector<CamNode> nodes = {{0, 0}, {1, 0}};
    if (c.closed) nodes = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    ASSERT_EQ(encode_direct_item(make_item(ITEM_POLYLINE, nodes, p)), WALK_ENCODED);
    const std::vector<DecodedOp> ops = decode_path();
    EXPECT_EQ(op_codes(ops), c.codes) << c.name;
    const std::vector<float> depths = plunge_depths(ops);
    // The depth is shared evenly, 0.1 / 4 = 0.025 a pass, and not cut as three steps of 0.03 with
    // a thin rest.
    const std::vector<float> expected = {-0.025f, -0.05f, -0.075f, -0.1f};
    ASSERT_EQ(depths.size(), expected.size()) << c.name;
    for (size_t k = 0; k < depths.size(); ++k) EXPECT_NEAR(depths[k], expected[k], 1e-6) << c.name;
    EXPECT_FLOAT_EQ(depths.back(), -0.1f) << c.name << ": the last pass reaches the depth";
  }
}

TEST_F(WalkerTest, TheSecondPassCutsDeeperAtItsOwnSpeeds) {
  CamParams p = centerline_params(0.1f);
  p.finishing.second_pass_depth = 0.02f;
  encode_direct_item(make_item(ITEM_POLYLINE, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, p));
  const std::vector<DecodedOp> ops = decode_path();
  // The first pass's speeds are in force again after the second.
  ASSERT_EQ(op_codes(ops), "StAdZ1111SZ1111S");
  // The plunge feed is again half the feed, 2.5 of 5. The test sets no speeds for the second pass,
  // so these come from the block as it is made.
  EXPECT_EQ(ops[9].values, (std::vector<double>{5.0f, 2.5f, 3000.0f}));
  // The second pass's depth is added to the first: 0.1 + 0.02.
  EXPECT_NEAR(ops[10].values[0], -0.12f, 1e-6);
  // A following item with the same tool would otherwise run on at the second pass's feed and
  // speed.
  EXPECT_EQ(ops[15].values, ops[0].values);
  EXPECT_EQ(g_walker.second_pass, 0);
  EXPECT_EQ(g_walker.walk_state, WALK_ITEM_DONE);
}

TEST_F(WalkerTest, AThreeDItemStandsOnItsFirstNodesHeightInEveryPass) {
  CamParams p = centerline_params(0.1f);
  p.finishing.step_down = 0.05f;
  encode_direct_item(
      make_item(ITEM_POLYLINE, {{0, 0, 0, 0.5f}, {1, 0, 0, 0.5f}, {0, 0, 0, 0.5f}}, p));
  const std::vector<float> depths = plunge_depths(decode_path());
  ASSERT_EQ(depths.size(), 2u);
  // Depths count from the first node's height of 0.5: two passes of 0.05 end at 0.45 and 0.4, both
  // above zero.
  EXPECT_NEAR(depths[0], 0.45f, 1e-6);
  EXPECT_NEAR(depths[1], 0.4f, 1e-6);
}

// ---- what the direct phase can not cut -------------------------------------------------------------

TEST_F(WalkerTest, TextItemsAreCountedAsSkippedAndDrawingAidsRefused) {
  ASSERT_EQ(new_geometry_block("HELLO", nullptr, 4, 0, GEOMETRY_KIND_TEXT), 0);
  DrawingItem* text = g_lists.current.last;
  text->kind = ITEM_TEXT;
  EXPECT_EQ(encode_direct_item(text), WALK_SKIPPED_TEXT);
  EXPECT_EQ(encode_direct_item(text), WALK_SKIPPED_TEXT);
  // Calls are counted, not different items: the same text given twice makes 2. A new run sets the
  // count to 0, as checked at the end.
  EXPECT_EQ(g_walker.skipped_text_items, 2);
  EXPECT_EQ(path_codes(), "");
  DrawingItem* aid =
      make_item(ITEM_POLYLINE, {{0, 0}, {1, 0}}, CamParams{}, GEOMETRY_KIND_DRAWING_AID);
  // A drawing aid has a result of its own and, like the text, writes nothing into the path.
  EXPECT_EQ(encode_direct_item(aid), WALK_NOT_MACHINABLE);
  EXPECT_EQ(path_codes(), "");
  start_walk_run();
  EXPECT_EQ(g_walker.skipped_text_items, 0);
}

TEST_F(WalkerTest, AnItemMarkedForAResetIsOneResetMove) {
  use_definition();
  CamParams p = centerline_params();
  p.item_marker = CAM_ITEM_MARKER_MOVE;
  EXPECT_EQ(encode_direct_item(make_item(ITEM_POLYLINE, {{0, 0}, {1, 0}}, p)), WALK_ENCODED);
  // The item's nodes are not walked at all: no speeds, tool, start or cut, just the one section
  // line.
  EXPECT_EQ(path_codes(), "#");
}

TEST_F(WalkerTest, OutlineCopiesAreFramedByContourStartAndEnd) {
  CamParams p = centerline_params();
  p.operation = CAM_OP_CONTOUR_OUTSIDE;
  p.surface_z = -0.01f;
  encode_direct_item(make_item(ITEM_RECTANGLE, {{2, 3}, {4, 3}, {4, 4}, {2, 4}, {2, 3}}, p));
  const std::vector<DecodedOp> ops = decode_path();
  // The frame is o before the start and $ after the last cut. No t op is written here, unlike a
  // centerline item encoded the same way.
  ASSERT_EQ(op_codes(ops), "SoAdZ1111$");
  // The opening op takes the first node's X and Y and the block's surface height.
  EXPECT_EQ(ops[1].values, (std::vector<double>{2, 3, -0.01f}));
  EXPECT_EQ(g_walker.contour_started, 1);
}

// ---- tool-path items -----------------------------------------------------------------------------

TEST_F(WalkerTest, AThreeDLineOfAToolPathItemPlungesToItsStartOnlyFromAbove) {
  struct Case {
    const char* name;
    bool pen_at_start;
    const char* codes;
  };
  const Case cases[] = {
      {"pen at the rapid height", false, "AdZV"},
      {"pen already at the start", true, "V"},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(restart_run());
    if (c.pen_at_start) {
      // Makes the walker believe that an item has just ended with the pen at (0, 0, -0.2), the
      // line's own start, so that neither a start nor a plunge is needed.
      g_walker.walk_state = WALK_ITEM_DONE;
      g_pen_move.z = -0.2f;
    }
    DrawingItem* item = make_item(
        ITEM_POLYLINE, {{0, 0, TOOL_PATH_3D_LINE_CODE, -0.2f}, {1, 0, 0, -0.3f}});
    ASSERT_EQ(encode_tool_path_item(item, PATH_OP_TOOL_FINISHING), WALK_ENCODED);
    std::vector<DecodedOp> ops = decode_path();
    ASSERT_GE(ops.size(), 2u) << c.name;
    // In the path f is the finishing tool's change op; the f that record_move sees at the end of a
    // walk is another thing. Both ops are taken off so that the rest compares with a plain walk.
    ASSERT_EQ(op_codes(ops).substr(0, 2), "Sf") << c.name;
    ops.erase(ops.begin(), ops.begin() + 2);
    EXPECT_EQ(op_codes(ops), c.codes) << c.name;
    if (!c.pen_at_start) {
      EXPECT_FLOAT_EQ(ops[2].values[0], -0.2f) << c.name;
    }
    EXPECT_EQ(ops.back().values, (std::vector<double>{1, 0, -0.3f})) << c.name;
  }
}

TEST_F(WalkerTest, RapidLinksOfAToolPathItemLiftAndComeDownAtTheNextDepth) {
  DrawingItem* item = make_item(ITEM_POLYLINE, {{0, 0, 0, -0.1f},
                                                {1, 0, 0, -0.1f, TOOL_PATH_RAPID_LINK},
                                                {3, 0, 0, -0.2f},
                                                {4, 0, 0, -0.2f}});
  // item_to_moves is called directly, so the encoder's current block is set by hand and no speed
  // or tool op stands before the start. The depths come from the nodes' own Z values.
  g_encoder_inputs.current_cam_params = centerline_params();
  item_to_moves(item);
  const std::vector<DecodedOp> ops = decode_path();
  ASSERT_EQ(op_codes(ops), "AdZ1z0Z1");
  EXPECT_FLOAT_EQ(ops[2].values[0], -0.1f);
  EXPECT_FLOAT_EQ(ops[4].values[0], RAPID_HEIGHT);
  // The plunge goes to the height of the node the rapid link leads to, -0.2, and not back to the
  // -0.1 it left.
  EXPECT_FLOAT_EQ(ops[6].values[0], -0.2f);
}

TEST_F(WalkerTest, AToolPathItemElsewhereIsReachedByTheLiftAndPlungesToItsFirstCut) {
  g_encoder_inputs.current_cam_params = centerline_params();
  item_to_moves(make_item(ITEM_POLYLINE, {{0, 0, 0, -0.1f}, {1, 0, 0, -0.1f}}));
  item_to_moves(make_item(ITEM_POLYLINE, {{5, 0, 0, -0.2f}, {6, 0, 0, -0.2f}}));
  const std::vector<DecodedOp> ops = decode_path();
  // Two separate items give the same path as one item with a rapid link between its halves.
  ASSERT_EQ(op_codes(ops), "AdZ1z0Z1");
  EXPECT_FLOAT_EQ(ops[6].values[0], -0.2f);
  // Roughing and finishing tools change with their own opcodes.
  reset_path_code();
  ASSERT_EQ(path_alloc(), 0);
  start_walk_run();
  CamParams p = centerline_params();
  // A copy of the finishing block in which the number alone is changed, so the two blocks differ
  // by their tool and not by feed or size.
  p.roughing = p.finishing;
  p.roughing.tool_number = test_tool_number(3);
  encode_tool_path_item(make_item(ITEM_POLYLINE, {{0, 0}, {1, 0}}, p), PATH_OP_TOOL_ROUGHING);
  encode_tool_path_item(make_item(ITEM_POLYLINE, {{1, 0}, {2, 0}}, p), PATH_OP_TOOL_FINISHING);
  const std::vector<DecodedOp> tool_ops = decode_path();
  const std::string codes = op_codes(tool_ops);
  ASSERT_EQ(codes.substr(0, 2), "Sr");
  EXPECT_EQ(tool_ops[1].text, "3");
  // The roughing op is checked by place and number, the finishing op just by being there: the
  // second item starts where the first ended, and the moves between are not this check's concern.
  EXPECT_NE(codes.find('f'), std::string::npos);
}

}  // namespace
