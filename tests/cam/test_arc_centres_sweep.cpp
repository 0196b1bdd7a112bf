// Every arc a program writes is cut about the centre of the outline it follows, wherever the item
// stands. A seeded sweep builds jobs as the user does: a stadium, a rounded rectangle, a circle, a
// star of arcs and a text, each at the origin and at seeded random places up to 3 m from it, cut
// round the outside, round the inside, pocketed, left standing as an island in a pocket, or
// engraved along its line, with and without roughing, ramps, entries on a half circle, depth
// passes, second passes and contour passes, in every post processor and both units. Each job is
// saved as a file and made into a program, a back-plot of that program and a DXF export of its
// tool path by brenvik-nc, and into the 3-D view's proof here; the program is read back by the
// machine's interpreter (or the engraver's pen), the export by ezdxf, and each is held against
// the outline as drawn: no cut comes nearer the material than the tool's radius less 0.002 mm,
// and no wall the tool can reach is left standing prouder than the job's tolerance. The bounds
// allow the rounding of the numbers each output writes, and a letter's curves their chords.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "cam/item_footprint.h"
#include "nc/post_gm.h"
#include "nc/post_processor.h"
#include "nc/proof_file.h"
#include "platform/exit_status.h"
#include "tests/cam/engraver_walk.h"
#include "tests/cam/nc_tool_fixture.h"
#include "tests/cam/outline_judge.h"
#include "tests/cam/outline_shapes.h"
#include "tests/support/full_sweeps.h"
#include "tests/support/job_builder.h"
#include "tests/support/judge.h"
#include "tests/support/test_folder.h"
#include "tests/support/rs274_cuts.h"
#include "tests/text/text_item_builder.h"
#include "text/stroke_fonts.h"

namespace {

namespace fs = std::filesystem;
using outline_judge::Cut;
using outline_judge::Piece;
using outline_shapes::ShapeNode;
using outline_shapes::pieces_of;
using outline_shapes::rounded_rectangle;
using outline_shapes::stadium;
using outline_shapes::star;

constexpr double SWEEP_MM_PER_INCH = 25.4;
constexpr double SWEEP_DEPTH = 1.2, SWEEP_RAPID = 5;
// No cut comes nearer the material than the tool's radius less this.
constexpr double GOUGE_MOST = 0.002;
// The job's tolerance, millimetres (an inch job's is the nearest ten-thousandth of an inch).
constexpr double TOLERANCE_MM = 0.01;
// The farthest place from the origin, millimetres.
constexpr double FARTHEST = 3000;
// Seeded places of each shape and operation, besides the origin, and the seed.
constexpr int PLACES = 3;
constexpr uint32_t SEED = 104;
constexpr int INCREMENTAL_POST = 4;
constexpr int SWEEP_ENGRAVER_POST = 5;
constexpr int POSTS = 6;
// A single-precision number far from the origin, millimetres: half a step at 3 m, on each axis.
constexpr double SINGLE_ROUNDING = 0.0004;

enum class Shape { STADIUM, ROUNDED_RECTANGLE, CIRCLE, STAR, TEXT };
enum class Operation { OUTSIDE, INSIDE, POCKET, ISLAND, CENTRELINE };

const char* shape_name(Shape s) {
  static const char* const NAMES[] = {"stadium", "rounded rectangle", "circle", "star of arcs", "text"};
  return NAMES[static_cast<int>(s)];
}
const char* operation_name(Operation o) {
  static const char* const NAMES[] = {"contour outside", "contour inside", "pocket",
                                      "island in a pocket", "centre line"};
  return NAMES[static_cast<int>(o)];
}

// One job of the sweep.
struct SweepCase {
  Shape shape;
  Operation operation;
  int post = 0;
  bool inch = false;
  double x = 0, y = 0;   // the shape's place, millimetres
  double tool = 3;       // the finishing tool's width, millimetres
  bool climb = false;
  bool depth_passes = false;
  bool roughing = false;  // a wider roughing tool first, ramping in where `ramp`
  bool ramp = false;
  bool half_circle_entry = false;
  bool two_contour_passes = false;
  bool second_pass = false;
  bool contour_islands = false;  // the pocket round an island is a contour with islands
};

std::string describe(const SweepCase& c) {
  char text[400];
  std::snprintf(text, sizeof text,
                "%s, %s, post %d, %s, at X %.4f Y %.4f mm, tool %.1f%s%s%s%s%s%s%s%s",
                shape_name(c.shape), operation_name(c.operation), c.post,
                c.inch ? "inch" : "mm", c.x, c.y, c.tool, c.climb ? ", climb" : "",
                c.depth_passes ? ", depth passes" : "", c.roughing ? ", roughing" : "",
                c.ramp ? ", ramps" : "", c.half_circle_entry ? ", half-circle entries" : "",
                c.two_contour_passes ? ", two contour passes" : "",
                c.second_pass ? ", second pass" : "",
                c.contour_islands ? ", contour with islands" : "");
  return text;
}

// The cases of a shape: every operation, at the origin and at seeded places, the posts and units
// in turn and the options drawn by the seed.
std::vector<SweepCase> sweep_cases(Shape shape) {
  std::mt19937 random(SEED + static_cast<uint32_t>(shape));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<SweepCase> cases;
  int turn = static_cast<int>(shape);
  for (const Operation op : {Operation::OUTSIDE, Operation::INSIDE, Operation::POCKET,
                             Operation::ISLAND, Operation::CENTRELINE}) {
    for (int place = 0; place <= PLACES; ++place, ++turn) {
      SweepCase c{shape, op};
      c.post = turn % POSTS;
      c.inch = (turn / POSTS) % 2 == 1;
      if (place > 0) {
        const double r = FARTHEST * std::sqrt(unit(random)), a = 2 * M_PI * unit(random);
        c.x = r * std::cos(a);
        c.y = r * std::sin(a);
      }
      c.tool = 2 + std::floor(unit(random) * 3);
      c.climb = unit(random) < 0.5;
      c.depth_passes = unit(random) < 0.4;
      // The engraver's pen takes one tool.
      c.roughing = c.post != SWEEP_ENGRAVER_POST && op != Operation::CENTRELINE && unit(random) < 0.4;
      c.ramp = c.roughing && unit(random) < 0.6;
      c.half_circle_entry = unit(random) < 0.5;
      c.two_contour_passes = (op == Operation::OUTSIDE || op == Operation::INSIDE) && unit(random) < 0.4;
      c.second_pass = op == Operation::CENTRELINE && unit(random) < 0.5;
      c.contour_islands = op == Operation::ISLAND && unit(random) < 0.3;
      cases.push_back(c);
    }
  }
  return cases;
}

// The cases a run judges: every case of a shape with BRENVIK_FULL_SWEEPS=1, by default half the
// places of each operation, turning from one operation to the next (the origin and the second
// seeded place, then the first and third): every operation still stands far from the origin,
// and the posts and units, which turn with every case, all come round.
std::vector<SweepCase> cases_judged(Shape shape) {
  const std::vector<SweepCase> every = sweep_cases(shape);
  std::vector<SweepCase> judged;
  for (size_t k = 0; k < every.size(); ++k) {
    const size_t place = k % (PLACES + 1), operation = k / (PLACES + 1);
    if (sweep_takes(place, 2, operation)) judged.push_back(every[k]);
  }
  return judged;
}

constexpr double SWEEP_CIRCLE_R = 12.5;
constexpr double TEXT_H = 60;
// How near the text's outline to judge by comes to its letters, millimetres.
constexpr double REFERENCE_TOLERANCE = 0.001;
constexpr char TEXT_BODY[] = "Sg";
constexpr char TEXT_FACE[] = "DejaVu Sans";

// How far an output may come into the material and leave a wall standing, millimetres.
struct Bounds {
  double gouge, proud;
};

// What is wrong with the verdict on an output ("" when nothing).
std::string verdict_fault(const char* output, const outline_judge::Verdict& v, const Bounds& b) {
  if (v.cuts == 0) return std::string(output) + " cuts nothing";
  if (v.gouge <= b.gouge && v.proud <= b.proud) return "";
  char said[400];
  std::snprintf(said, sizeof said,
                "%s: %.4f mm into the material at X %.4f Y %.4f from the place (%.4f allowed); "
                "a wall %.4f mm proud at X %.4f Y %.4f (%.4f allowed)",
                output, v.gouge, v.gouge_x, v.gouge_y, b.gouge, v.proud, v.proud_x, v.proud_y, b.proud);
  return said;
}

// A job whose DXF export is read back with the others at the end: one run of the reader for all.
struct ExportedJob {
  std::string what;
  SweepCase c;
  std::shared_ptr<const outline_judge::Outline> outline;
  std::string text;  // the DXF file
  fs::path file;     // where it is read back
  double place_x, place_y, unit;  // millimetres; millimetres of a job unit
  Bounds bounds;
};

// What a sweep found: the jobs that failed, and the deepest cut into the material of any output.
struct SweepTally {
  std::set<std::string> failed;
  double worst_gouge = -1e300;
  void fault(const std::string& what, const std::string& fault) {
    if (fault.empty()) return;
    ADD_FAILURE() << what << "\n" << fault;
    failed.insert(what);
  }
};

class ArcCentresJobs : public NcToolFixture {
 protected:
  void SetUp() override {
    NcToolFixture::SetUp();
    last_id_ = 0;
    reset_font_registry();
    fs::copy_file(fs::path(BRENVIK_PROGRAM_DIR) / "0.Q2F", folder_ / "0.Q2F");
    EXPECT_EQ(register_folder_fonts(folder_.string()), 1);
  }
  void TearDown() override {
    reset_font_registry();
    NcToolFixture::TearDown();
  }

  // Job units of a length in millimetres.
  double units(double mm) const { return c_.inch ? mm / SWEEP_MM_PER_INCH : mm; }
  float at_x(double mm) const { return static_cast<float>(units(c_.x + mm)); }
  float at_y(double mm) const { return static_cast<float>(units(c_.y + mm)); }

  CamParams cut(uint8_t operation) const {
    const double tool = c_.tool;
    CamParams p = one_tool_cut(operation, 1, static_cast<float>(units(SWEEP_RAPID)),
                               flat_cut(1, static_cast<float>(units(tool)),
                                        static_cast<float>(units(SWEEP_DEPTH)),
                                        c_.depth_passes ? static_cast<float>(units(SWEEP_DEPTH / 2)) : 0,
                                        static_cast<float>(units(600))));
    p.cut_direction = c_.climb ? 1 : 0;
    p.finish_option = c_.half_circle_entry ? 1 : 0;
    p.contour_passes = c_.two_contour_passes ? 2 : 1;
    if (c_.roughing) {
      p.roughing = flat_cut(2, static_cast<float>(units(tool * 1.5)), static_cast<float>(units(SWEEP_DEPTH)),
                            c_.depth_passes ? static_cast<float>(units(SWEEP_DEPTH / 2)) : 0,
                            static_cast<float>(units(900)));
      p.roughing.ramp_angle = c_.ramp ? 10 : 90;
      p.finish_allowance = static_cast<float>(units(0.3));
    }
    if (c_.second_pass) {
      p.finishing.second_pass_depth = static_cast<float>(units(0.2));
      p.finishing.second_pass_feed = static_cast<float>(units(300));
      p.finishing.second_pass_rpm = 8000;
    }
    return p;
  }

  // The shape as a drawing item at the case's place.
  void add_shape_item(const std::vector<ShapeNode>& nodes, const CamParams& p) {
    const std::vector<CamNode> cam = outline_shapes::cam_nodes_of(
        nodes, [this](double v) { return at_x(v); }, [this](double v) { return at_y(v); },
        [this](double v) { return units(v); });
    make_item(ITEM_POLYLINE, cam, p);
  }

  // A text item standing on (x, y) job units, in the stroke font 0 or the TrueType face.
  DrawingItem* add_text(float x, float y, const CamParams& p, bool stroke) {
    return add_text_item(TEXT_BODY, {x, y}, static_cast<float>(units(TEXT_H)), p, ++last_id_,
                        stroke ? nullptr : TEXT_FACE, 700);
  }

  // The text's outline in millimetres from its place: its letters as they are drawn at the
  // origin, where a single-precision point is good to a millionth.
  std::vector<Piece> text_pieces(const CamParams& p, bool stroke) {
    DrawingItem* item = add_text(0, 0, p, stroke);
    // The letters' curves are drawn within the run's tolerance.
    const float tolerance = g_encoder_inputs.tolerance;
    g_encoder_inputs.tolerance = static_cast<float>(units(REFERENCE_TOLERANCE));
    const ItemFootprint f = item_footprint(item, units(REFERENCE_TOLERANCE));
    g_encoder_inputs.tolerance = tolerance;
    std::vector<Piece> out;
    const double mm = c_.inch ? SWEEP_MM_PER_INCH : 1.0;
    for (const std::vector<PointD>& run : f.runs) {
      // A letter's outline of a TrueType face is closed, whether its walk ends on its start or
      // not; a stroke font's strokes are open.
      const size_t n = run.size(), links = stroke ? n - 1 : n;
      for (size_t k = 0; k < links; ++k) {
        const PointD& a = run[k];
        const PointD& b = run[(k + 1) % n];
        if (a.x != b.x || a.y != b.y)
          out.push_back(outline_judge::line_piece(a.x * mm, a.y * mm, b.x * mm, b.y * mm));
      }
    }
    delete_line(item);
    --last_id_;
    return out;
  }

  // Builds the case's job; the outline to judge by, millimetres from the place.
  std::vector<Piece> build_job() {
    g_job_settings.units = c_.inch ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
    g_job_settings.tolerance = static_cast<float>(c_.inch ? 0.0004 : TOLERANCE_MM);
    g_job_settings.post_processor_number = static_cast<int16_t>(c_.post);
    const Operation op = c_.operation;
    const uint8_t cam_op = op == Operation::OUTSIDE ? CAM_OP_CONTOUR_OUTSIDE
                           : op == Operation::INSIDE ? CAM_OP_CONTOUR_INSIDE
                           : op == Operation::POCKET ? CAM_OP_SPIRAL_POCKET
                           : op == Operation::ISLAND ? CAM_OP_ISLAND
                                                     : CAM_OP_CENTERLINE;
    const CamParams p = cut(cam_op);
    std::vector<Piece> pieces;
    std::vector<ShapeNode> nodes;
    switch (c_.shape) {
      case Shape::STADIUM: nodes = stadium(); break;
      case Shape::ROUNDED_RECTANGLE: nodes = rounded_rectangle(); break;
      case Shape::STAR: nodes = star(); break;
      case Shape::CIRCLE:
        pieces = {outline_judge::arc_piece(SWEEP_CIRCLE_R, 0, -SWEEP_CIRCLE_R, 0, 0, 0, true),
                  outline_judge::arc_piece(-SWEEP_CIRCLE_R, 0, SWEEP_CIRCLE_R, 0, 0, 0, true)};
        make_circle(at_x(0), at_y(0), static_cast<float>(units(SWEEP_CIRCLE_R)), p);
        break;
      case Shape::TEXT: {
        const bool stroke = op == Operation::CENTRELINE;
        pieces = text_pieces(p, stroke);
        add_text(at_x(0), at_y(0), p, stroke);
        break;
      }
    }
    if (!nodes.empty()) {
      pieces = pieces_of(nodes);
      add_shape_item(nodes, p);
    }
    if (op == Operation::ISLAND) {
      // The pocket round the island, 12 mm clear of its box.
      double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
      for (const Piece& q : pieces) {
        double a, b, c, d;
        outline_judge::piece_box(q, &a, &b, &c, &d);
        x0 = std::min(x0, a), y0 = std::min(y0, b), x1 = std::max(x1, c), y1 = std::max(y1, d);
      }
      x0 -= 12, y0 -= 12, x1 += 12, y1 += 12;
      const CamParams pocket = cut(c_.contour_islands ? CAM_OP_CONTOUR_ISLANDS : CAM_OP_SPIRAL_POCKET);
      make_item(ITEM_POLYLINE,
                {{at_x(x0), at_y(y0)}, {at_x(x1), at_y(y0)}, {at_x(x1), at_y(y1)},
                 {at_x(x0), at_y(y1)}, {at_x(x0), at_y(y0)}},
                pocket);
      const double wall[][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
      for (const auto& w : wall) pieces.push_back(outline_judge::line_piece(w[0], w[1], w[2], w[3]));
    }
    g_job_settings.item_id_counter = last_id_;
    // An incremental program counts from the upper left corner of the drawing's box.
    PointF low{1e30f, 1e30f}, high{-1e30f, -1e30f};
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
      item_bounding_boxes(item);
      grow_box_by_item(item, &low, &high);
    }
    const double mm = c_.inch ? SWEEP_MM_PER_INCH : 1.0;
    start_x_ = c_.post == INCREMENTAL_POST ? low.x * mm : 0.0;
    start_y_ = c_.post == INCREMENTAL_POST ? high.y * mm : 0.0;
    return pieces;
  }

  // Runs the tool on the saved job with `mode` ("", "--dxf" or "--proof"); the exit status.
  int run(const std::string& mode, const std::string& arguments) {
    const int status = run_tool(mode + " " + arguments);
    log_ = tool_log();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Millimetres of a job unit, and the place less where the machine starts, millimetres.
  double mm() const { return c_.inch ? SWEEP_MM_PER_INCH : 1.0; }
  double place_x() const { return units(c_.x) * mm() - start_x_; }
  double place_y() const { return units(c_.y) * mm() - start_y_; }

  // The program's cuts below the surface, millimetres from the place; false with *error when it
  // could not be read back.
  bool read_program_cuts(std::vector<Cut>* cuts, std::string* error) {
    const double px = place_x(), py = place_y();
    if (c_.post == SWEEP_ENGRAVER_POST) {
      const Engraver e = run_engraver(file_text(program_));
      if (!e.unknown.empty()) {
        *error = "the engraver does not know " + e.unknown.front();
        return false;
      }
      for (const Engraver::Cut& k : e.cuts) {
        if (k.depth <= 0) continue;
        cuts->push_back({outline_judge::line_piece(k.x1 * mm() - px, k.y1 * mm() - py,
                                                   k.x2 * mm() - px, k.y2 * mm() - py),
                         c_.tool / 2, -k.depth * mm()});
      }
      return true;
    }
    const std::string log = program_.string() + ".rs274";
    const std::string command = "'" RS274_RUNNER "' '" + program_.string() + "' > '" + log + "' 2>&1";
    if (std::system(command.c_str()) == -1) {
      *error = "rs274 could not be run";
      return false;
    }
    const std::string said = file_text(log);
    bool inch = false, ended = false;
    for (const rs274_cuts::Move& m : rs274_cuts::moves_of(said, &inch, &ended)) {
      if (m.traverse || std::max(m.z0, m.z1) >= -1e-6) continue;
      if (!m.arc && std::hypot(m.x1 - m.x0, m.y1 - m.y0) <= 1e-9) continue;
      const Piece path = m.arc ? outline_judge::arc_piece(m.x0 - px, m.y0 - py, m.x1 - px, m.y1 - py,
                                                          m.cx - px, m.cy - py, m.turns > 0)
                               : outline_judge::line_piece(m.x0 - px, m.y0 - py, m.x1 - px, m.y1 - py);
      cuts->push_back({path, radius_of_tool(m.tool), std::min(m.z0, m.z1)});
    }
    if (!ended) *error = "rs274 did not run the program to its end:\n" + said.substr(0, 2000);
    return ended;
  }

  double radius_of_tool(int tool) const { return (tool == 2 ? c_.tool * 1.5 : c_.tool) / 2; }

  // The proof's points below the surface, millimetres from the place: where each move and each
  // chord of an arc ends. `unit`: millimetres of the proof's unit; (px, py): the place less where
  // the proof starts, millimetres.
  bool read_proof_points(const fs::path& proof, double unit, double px, double py,
                         std::vector<Cut>* cuts) {
    std::vector<ProofRecord> records;
    if (!read_proof_file(proof.string(), &records)) return false;
    int tool = 1;
    for (const ProofRecord& r : records) {
      if (r.kind == PROOF_TOOL) tool = proof_field_i32(r, 0);
      if (std::string("1489V").find(static_cast<char>(r.kind)) == std::string::npos) continue;
      const double x = proof_field_f32(r, 0) * unit - px, y = proof_field_f32(r, 1) * unit - py;
      const double z = proof_field_f32(r, 2) * unit;
      if (z < -1e-6) cuts->push_back({outline_judge::line_piece(x, y, x, y), radius_of_tool(tool), z});
    }
    return true;
  }

  // The back-plot counts engraver commands in thousandths of the unit.
  double proof_unit() const { return c_.post == SWEEP_ENGRAVER_POST ? mm() / 1000 : mm(); }

  // The 3-D view's proof of the job, made in this process from the run's path code as the view
  // makes it, with the job's own post processor.
  bool view_proof_points(std::vector<Cut>* cuts, std::string* error) {
    read_post_processors(BRENVIK_PROGRAM_DIR, !c_.inch);
    g_job_settings.post_processor = find_post_processor(static_cast<int16_t>(c_.post));
    list_tools({flat_tool(1, static_cast<float>(units(c_.tool)), 600, c_.inch ? TOOL_UNITS_INCH : TOOL_UNITS_MM),
                flat_tool(2, static_cast<float>(units(c_.tool * 1.5)), 600,
                          c_.inch ? TOOL_UNITS_INCH : TOOL_UNITS_MM)});
    g_proof.run_level = 1;
    const int made = make_nc_program();
    g_proof.run_level = 0;
    const bool read = made == POST_PROOF_DONE &&
                      read_proof_points(proof_file_path(), mm(), units(c_.x) * mm(), units(c_.y) * mm(), cuts);
    if (!read) *error = "the 3-D view's proof was not made: " + g_make_nc.failure;
    proof_delete_file();
    free_tool_list();
    free_post_processors();
    return read;
  }

  // The rounding of a written coordinate and an arc's centre, millimetres: a step of the
  // format's last digit on each axis.
  double written_rounding() const {
    const double step = c_.post == SWEEP_ENGRAVER_POST ? (c_.inch ? 0.001 * SWEEP_MM_PER_INCH : 0.001)
                                                 : (c_.inch ? 0.0001 * SWEEP_MM_PER_INCH : 0.001);
    return step * std::sqrt(2.0);
  }

  void judge_cases(const std::vector<SweepCase>& cases, SweepTally* tally);

  SweepCase c_;
  double start_x_ = 0, start_y_ = 0;  // where the machine starts, millimetres
  fs::path program_;
  std::string log_;
};

// The entities of each file read back by ezdxf, as the cuts of the tool's centre.
std::map<std::string, std::vector<Cut>> read_exports(const std::vector<ExportedJob>& jobs,
                                                      std::string* error) {
  std::map<std::string, std::vector<Cut>> cuts;
  if (jobs.empty()) return cuts;
  std::string command = "/usr/bin/python3 '" BRENVIK_SOURCE_DIR "/tests/nc/read_dxf.py'";
  for (const ExportedJob& j : jobs) command += " '" + j.file.string() + "'";
  const fs::path said = jobs.front().file.parent_path() / "read.txt";
  if (std::system((command + " > '" + said.string() + "' 2>&1").c_str()) != 0) {
    std::ifstream in(said);
    *error = "ezdxf could not read the exports: " + std::string(std::istreambuf_iterator<char>(in), {});
    return cuts;
  }
  std::ifstream in(said);
  // One file comes without its name.
  const ExportedJob* job = jobs.size() == 1 ? &jobs.front() : nullptr;
  std::vector<Cut>* into = job == nullptr ? nullptr : &cuts[job->file.string()];
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "FILE") {
      std::string path;
      words >> path;
      job = nullptr;
      for (const ExportedJob& j : jobs)
        if (j.file.string() == path) job = &j;
      into = job == nullptr ? nullptr : &cuts[path];
      continue;
    }
    if (job == nullptr) continue;
    std::vector<double> v;
    for (double d; words >> d;) v.push_back(d);
    if (kind == "audit") {
      if (v.empty() || v[0] != 0) *error += job->file.string() + ": the audit found errors\n";
      continue;
    }
    const double u = job->unit, px = job->place_x, py = job->place_y, r = job->c.tool / 2;
    if (kind == "LINE" && v.size() == 6 && std::min(v[2], v[5]) < -1e-6) {
      into->push_back({outline_judge::line_piece(v[0] * u - px, v[1] * u - py, v[3] * u - px, v[4] * u - py),
                       r, std::min(v[2], v[5]) * u});
    } else if ((kind == "ARC" || kind == "CIRCLE") && v.size() >= 4 && v[2] < -1e-6) {
      // An arc runs counter-clockwise from its start angle to its end angle, in degrees.
      const double from = kind == "ARC" ? v[4] * M_PI / 180 : 0.0;
      const double to = kind == "ARC" ? v[5] * M_PI / 180 : M_PI;
      const double cx = v[0] * u - px, cy = v[1] * u - py, radius = v[3] * u;
      auto at = [&](double a) { return std::pair{cx + radius * std::cos(a), cy + radius * std::sin(a)}; };
      const auto [ax, ay] = at(from);
      const auto [bx, by] = at(to);
      into->push_back({outline_judge::arc_piece(ax, ay, bx, by, cx, cy, true), r, v[2] * u});
      if (kind == "CIRCLE")
        into->push_back({outline_judge::arc_piece(bx, by, ax, ay, cx, cy, true), r, v[2] * u});
    }
  }
  return cuts;
}

// Reads back the exports of the jobs together, by one run of the reader, and judges them.
void judge_exports(std::vector<ExportedJob>* exported, SweepTally* tally) {
  const fs::path exports = make_test_folder("brenvik_arc_sweep_exports");
  for (size_t k = 0; k < exported->size(); ++k) {
    (*exported)[k].file = exports / ("job" + std::to_string(k) + ".dxf");
    std::ofstream((*exported)[k].file, std::ios::binary) << (*exported)[k].text;
  }
  std::string error;
  const std::map<std::string, std::vector<Cut>> read = read_exports(*exported, &error);
  EXPECT_EQ(error, "");
  for (const ExportedJob& j : *exported) {
    const auto found = read.find(j.file.string());
    const std::vector<Cut> none;
    const std::vector<Cut>& cuts = found == read.end() ? none : found->second;
    const outline_judge::Verdict v =
        j.c.operation == Operation::CENTRELINE
            ? outline_judge::judge_line(*j.outline, cuts, true)
            : outline_judge::judge_cuts(*j.outline, j.c.operation == Operation::OUTSIDE, cuts, j.c.tool / 2);
    tally->worst_gouge = std::max(tally->worst_gouge, v.gouge);
    tally->fault(j.what, verdict_fault("its DXF export", v, j.bounds));
  }
  std::error_code ignored;
  if (std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(exports, ignored);
}

// Makes the job of each case into a program, its back-plot, its 3-D view's proof and its DXF
// export, and judges them; the exports are judged together at the end.
void ArcCentresJobs::judge_cases(const std::vector<SweepCase>& cases, SweepTally* tally) {
  std::vector<ExportedJob> exported;
  for (const SweepCase& c : cases) {
    SetUp();
    c_ = c;
    const std::string what = describe(c_);
    auto outline = std::make_shared<const outline_judge::Outline>(build_job());
    const fs::path job = save_job();
    program_ = folder_ / "job.nc";
    const fs::path proof = folder_ / "job.v3d";
    const fs::path dxf = folder_ / "job.dxf";
    std::vector<Cut> cuts, plotted, viewed;
    std::string error;
    const bool made = run("", quoted(job) + " " + quoted(program_)) == EXIT_STATUS_DONE &&
                      read_program_cuts(&cuts, &error) &&
                      run("--proof", quoted(job) + " " + quoted(program_) + " " + quoted(proof)) ==
                          EXIT_STATUS_DONE &&
                      read_proof_points(proof, proof_unit(), place_x(), place_y(), &plotted) &&
                      run("--dxf", quoted(job) + " " + quoted(dxf)) == EXIT_STATUS_DONE &&
                      view_proof_points(&viewed, &error);
    if (!made) {
      tally->fault(what, log_ + error);
      TearDown();
      continue;
    }
    const bool centre_line = c_.operation == Operation::CENTRELINE;
    const bool outside = c_.operation == Operation::OUTSIDE;
    const double tolerance = c_.inch ? 0.0004 * SWEEP_MM_PER_INCH : TOLERANCE_MM;
    // A letter's curves are cut as chords within the job's tolerance; the arcs about their
    // corners are held as every other arc.
    const double curves = c_.shape == Shape::TEXT ? tolerance + REFERENCE_TOLERANCE : 0.0;
    const double off = (centre_line ? tolerance : GOUGE_MOST) + curves;
    // The program's numbers are rounded to the format's digits; the proofs and the export hold
    // single-precision numbers (the back-plot those of the program); a proof's chords run
    // inside its arcs, so only their ends are judged.
    const Bounds written{off + written_rounding(), tolerance + curves + written_rounding()};
    const Bounds single{off + SINGLE_ROUNDING, tolerance + curves + SINGLE_ROUNDING};
    const Bounds plot{off + written_rounding() + SINGLE_ROUNDING, 0};
    auto judge = [&](const std::vector<Cut>& judged, bool walls) {
      return centre_line ? outline_judge::judge_line(*outline, judged, walls)
                         : outline_judge::judge_cuts(*outline, outside, judged, walls ? c_.tool / 2 : 0);
    };
    const outline_judge::Verdict program = judge(cuts, true);
    const outline_judge::Verdict back_plot = judge(plotted, false);
    const outline_judge::Verdict view = judge(viewed, false);
    tally->worst_gouge = std::max({tally->worst_gouge, program.gouge, back_plot.gouge, view.gouge});
    tally->fault(what, verdict_fault("the program", program, written));
    tally->fault(what, verdict_fault("its back-plot", back_plot, plot));
    tally->fault(what, verdict_fault("the 3-D view", view, plot));
    exported.push_back({what, c_, outline, file_text(dxf), {}, units(c_.x) * mm(),
                        units(c_.y) * mm(), mm(), single});
    TearDown();
  }
  judge_exports(&exported, tally);
}

// The judges of the sweep: the machine's interpreter and ezdxf; false with the one missing.
bool judges_there(std::string* judge, std::string* why) {
  *judge = "rs274";
  if (!rs274::available(why)) return false;
  *judge = "ezdxf";
  *why = "Debian's python3-ezdxf is not installed: run tools/install-deps.sh";
  return std::system("/usr/bin/python3 -c 'import ezdxf' > /dev/null 2>&1") == 0;
}

class ArcCentresSweep : public ArcCentresJobs, public ::testing::WithParamInterface<Shape> {};

TEST_P(ArcCentresSweep, EveryArcIsCutAboutItsOwnCentreWhereverTheItemStands) {
  std::string judge, why;
  if (!judges_there(&judge, &why)) SKIP_WITHOUT_JUDGE(judge, why);
  const std::vector<SweepCase> cases = cases_judged(GetParam());
  SweepTally tally;
  judge_cases(cases, &tally);
  std::printf("%s: %zu of %zu jobs failed; the deepest cut into the material %.4f mm\n",
              shape_name(GetParam()), tally.failed.size(), cases.size(), tally.worst_gouge);
}

// A letter contoured inside goes round its counters on the same side of its strokes: where a
// stroke is narrower than the rings of its outline and of a counter reach (the bowl of a "g"
// beside its stem), the rings are trimmed against each other, never cut across the stroke.
TEST_F(ArcCentresJobs, ALettersRingsInsideAreTrimmedAgainstItsCounters) {
  std::string judge, why;
  if (!judges_there(&judge, &why)) SKIP_WITHOUT_JUDGE(judge, why);
  SweepCase rough{Shape::TEXT, Operation::INSIDE, 3};
  rough.tool = 4;
  rough.climb = rough.roughing = rough.ramp = rough.two_contour_passes = true;
  SweepCase passes{Shape::TEXT, Operation::INSIDE, 1, false, 1234.567, -876.54, 4};
  passes.two_contour_passes = true;
  SweepCase inch{Shape::TEXT, Operation::INSIDE, 2, true, -2111.1, 1500.2, 4};
  inch.roughing = true;
  SweepTally tally;
  judge_cases({rough, passes, inch}, &tally);
  EXPECT_TRUE(tally.failed.empty());
}

std::string shape_test_name(const ::testing::TestParamInfo<Shape>& info) {
  static const char* const NAMES[] = {"Stadium", "RoundedRectangle", "Circle", "Star", "Text"};
  return NAMES[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Shapes, ArcCentresSweep,
                         ::testing::Values(Shape::STADIUM, Shape::ROUNDED_RECTANGLE, Shape::CIRCLE,
                                           Shape::STAR, Shape::TEXT),
                         shape_test_name);

}  // namespace
