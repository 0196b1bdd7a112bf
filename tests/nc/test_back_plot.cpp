// The NC back-plot: programs read line by line into proof records as a control would read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "nc/back_plot.h"
#include "nc/cam_host.h"
#include "nc/nc_extents.h"
#include "nc/post_processor.h"
#include "nc/proof_file.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs the back-plot in a temp folder of the test's own, then reads its proof file back into
// records_. A test calls plot() with program lines and checks the result through shown(), which
// gives the whole record stream as text, or motions(), which keeps the records that hold
// coordinates. The fixture owns both the program and the post processor list, and the global job
// settings may point into the latter.
class BackPlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old TMP is kept as an optional so that TearDown can tell a variable that was not set
    // from one that was empty, and unset it again in the first case.
    const char* old = std::getenv("TMP");
    if (old != nullptr) saved_tmp_ = old;
    folder_ = make_test_folder("brenvik_backplot");
    setenv("TMP", folder_.c_str(), 1);
    reset_list_store();
    g_job_settings = JobSettings{};
    // Millimetres give a chord tolerance of 0.025; tests that need the inch value of 0.001 change
    // the units before they plot.
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
    reset_nc_extents();
    reset_proof_file();
    reset_back_plot();
    reset_cam_host();
  }
  void TearDown() override {
    // The proof file is reset while TMP still names the test's folder; the variable is restored
    // and the folder removed after that.
    reset_proof_file();
    free_list(program_.first);
    free_post_processor_list(&posts_);
    if (saved_tmp_) setenv("TMP", saved_tmp_->c_str(), 1);
    else unsetenv("TMP");
    fs::remove_all(folder_);
  }

  // The job's post processor writes engraver commands.
  void use_engraver() {
    // default_post_processor() adds its entry to the current list, so the list in use is pushed
    // aside, an empty one takes its place, and posts_ takes over what was added. The job settings
    // then point at an entry inside posts_: the list must outlive each plot, and freeing it means
    // clearing or replacing that pointer before the next run.
    push_list();
    g_lists.current = LineList{};
    TextLine* entry = default_post_processor("engraver", 1);
    posts_ = g_lists.current;
    pop_list();
    post_processor_def(entry)->output_kind = PP_OUTPUT_VELKOR;
    g_job_settings.post_processor = entry;
  }

  // Runs the back-plot over the lines; the records it wrote (empty without a file).
  int plot(const std::vector<std::string>& lines, uint32_t options = PROOF_NO_DECORATION) {
    // The program of an earlier call is freed first, so a test may plot several times.
    // append_line() works on the current list, hence the same push and pop as for the post
    // processor. Nothing of the back-plot's own state is reset here: a test that wants a fresh
    // start calls reset_back_plot() itself.
    free_list(program_.first);
    push_list();
    g_lists.current = LineList{};
    for (const std::string& text : lines) append_line(text.c_str());
    program_ = g_lists.current;
    pop_list();
    const int result = nc_to_proof_file(program_.first, options);
    // Cleared before the file is looked for, so a run that leaves no file shows no records rather
    // than those of the run before.
    records_.clear();
    if (fs::exists(proof_file_path())) read_proof_file(proof_file_path(), &records_);
    return result;
  }

  // The records as text: "L1 A(1,1,0) 1(2,1,0)"; tool records "T3", pauses their text.
  std::string shown(bool with_rows = true) const {
    std::ostringstream out;
    for (const ProofRecord& r : records_) {
      const char kind = static_cast<char>(r.kind);
      // The space goes before a record and not after it. A row record that is being left out adds
      // no space either, or two would stand between its neighbours.
      if (!out.str().empty() && !(kind == 'L' && !with_rows)) out << ' ';
      if (kind == 'L') {
        if (with_rows) out << 'L' << proof_field_i32(r, 0);
      } else if (kind == 'T') {  // producers write the tool's number, never text
        out << 'T' << proof_field_i32(r, 0);
      } else if (kind == 'M') {
        out << proof_record_text(r);
      } else {
        // The stream prints six significant digits, which hides float noise: a stored 1.4f reads
        // as 1.4 in the expected text.
        out << kind << '(' << proof_field_f32(r, 0) << ',' << proof_field_f32(r, 1) << ','
            << proof_field_f32(r, 2) << ')';
      }
    }
    return out.str();
  }

  std::vector<ProofRecord> motions() const {
    std::vector<ProofRecord> out;
    // Row, tool and pause records hold no coordinates in their fields; reading these as a point
    // would give nonsense.
    for (const ProofRecord& r : records_)
      if (r.kind != 'L' && r.kind != 'T' && r.kind != 'M') out.push_back(r);
    return out;
  }

  fs::path folder_;
  std::optional<std::string> saved_tmp_;
  LineList program_;
  LineList posts_;
  std::vector<ProofRecord> records_;
};

TEST(BackPlotNumbers, PlainDecimalsOnly) {
  struct Case {
    const char* text;
    double value;
    size_t stop;  // characters passed
  };
  // Conversion stops at the first character that cannot continue a plain decimal. "0x1F" gives 0
  // and stops at the x, and "1e5" gives 1 and stops at the e, where strtod would take both whole.
  // A lone sign is passed over though no digit follows.
  const Case cases[] = {
      {"1.5,2", 1.5, 3},      {"  -0.25Y", -0.25, 7}, {"+3", 3, 2},       {".5", 0.5, 2},
      {"0x1F", 0, 1},         {"inf", 0, 0},          {"nan", 0, 0},      {"1e5", 1, 1},
      {"12/3", 12, 4},        {"", 0, 0},             {"-", 0, 1},        {"7.", 7, 2},
  };
  for (const Case& c : cases) {
    // No case expects -99, so the check fails if the reader leaves the value unwritten when it
    // finds no digits.
    double v = -99;
    const char* end = nc_read_number(c.text, &v);
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.stop) << c.text;
  }
}

// Each program, read from a fresh run, and the records it writes (rows and motion records).
TEST_F(BackPlotTest, ProgramsReadAsAControlReadsThem) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string expected;
  };
  // In the expected text A is the first positioning move, 0 a rapid, 1 a cut, Z and z moves down
  // and up, and 9 an arc drawn straight. For "G81 X1 Y1 Z-0.1 R0.1" followed by "X2", the second
  // line has no Z or R, so the hole at X2 repeats the rapid to 0.1, the plunge to -0.1 and the
  // return. In "G0 X1e3 Y0x2" the number of X ends at the e, and the x after Y0 starts a new X
  // word, so the move goes to X2.
  const Case cases[] = {
      {"the first move positions, the next cuts", {"G1 X1 Y1", "X2"}, "L1 A(1,1,0) L2 1(2,1,0)"},
      {"G91 adds; absent axes stay", {"G0 Y3 Z2", "G91", "X1", "X1"},
       "L1 A(0,3,2) L3 0(1,3,2) L4 0(2,3,2)"},
      {"G91 then G90 keeps X where it stands", {"G0 X1 Y1", "G91", "X0.4", "G90", "G0 Z0.1"},
       "L1 A(1,1,0) L3 0(1.4,1,0) L5 z(1.4,1,0.1)"},
      {"a drilling cycle: rapid to R, down to Z, up to R",
       {"G81 X1 Y1 Z-0.1 R0.1 F5"}, "L1 0(1,1,0.1) Z(1,1,-0.1) z(1,1,0.1)"},
      {"later holes go to the cycle's depth; G80 ends it",
       {"G81 X1 Y1 Z-0.1 R0.1", "X2", "G80", "G0 X3"},
       "L1 0(1,1,0.1) Z(1,1,-0.1) z(1,1,0.1) L2 0(2,1,0.1) Z(2,1,-0.1) z(2,1,0.1) L4 0(3,1,0.1)"},
      {"an R word of a hole line without G sets the R level",
       {"G81 X1 Y1 Z-1 R0.5", "X2 R0.2"},
       "L1 0(1,1,0.5) Z(1,1,-1) z(1,1,0.5) L2 0(2,1,0.2) Z(2,1,-1) z(2,1,0.2)"},
      {"a negative R is no radius: drawn straight", {"G0 X0 Y0", "G2 X1 Y1 R-1"},
       "L1 A(0,0,0) L2 9(1,1,0)"},
      {"an arc by radius with its ends together is drawn straight", {"G0 X1 Y1", "G2 X1 Y1 R2"},
       "L1 A(1,1,0) L2 9(1,1,0)"},
      {"an arc by radius whose circles do not meet is left out",
       {"G0 X0 Y0", "G1 X1", "G2 X5 Y0 R1", "G1 Y1"},
       "L1 A(0,0,0) L2 1(1,0,0) L3 L4 1(1,1,0)"},
      {"M00 pauses, M01 does nothing", {"G0 X1", "M00", "M01"}, "L1 A(1,0,0) L2 M00  (Pause)"},
      {"a tool change before any move counts too", {"T3 M6", "G0 X1"}, "L1 T3 L2 A(1,0,0)"},
      {"a tool change after a move is the tool's number, and the next move positions",
       {"G0 X1", "T51 M6", "G0 X2 Y2 Z1", "G1 Z-1"},
       "L1 A(1,0,0) L2 T51 L3 A(2,2,1) L4 Z(2,2,-1)"},
      {"a tool number never reads as line flags", {"G0 X1", "T1073741825"},
       "L1 A(1,0,0) L2 T999999"},
      {"comments and keywords are passed over",
       {"(X9 Y9) G0 X1 ; X7", "[X5] G1 Y2 * Y8", "#100=5 G1 X3", "' X4", "DWELL Z5"},
       "L1 A(1,0,0) L2 1(1,2,0) L3 1(3,2,0) L5 Z(3,2,5)"},
      {"letters in either case", {"g1 x1 y2 z-1", "x2"}, "L1 A(1,2,-1) L2 1(2,2,-1)"},
      {"no hex, exponent, inf or nan", {"G0 X1e3 Y0x2", "G0 Xinf Y5", "G0 X nan"},
       "L1 A(2,0,0) L3 0(0,0,0)"},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole table, so each case clears the state and extents that the case
    // before it left.
    reset_back_plot();
    reset_nc_extents();
    EXPECT_EQ(plot(c.lines), 1) << c.name;
    EXPECT_EQ(shown(), c.expected) << c.name;
  }
}

TEST_F(BackPlotTest, ModalMotionStartsAtRapidEveryRun) {
  ASSERT_EQ(plot({"G1 X1", "X2"}), 1);
  EXPECT_EQ(shown(), "L1 A(1,0,0) L2 1(2,0,0)");
  // There is no reset between the two runs. The second program has no G word, so its second move
  // shows the motion in force: 0, not the 1 that the first program ended with.
  ASSERT_EQ(plot({"X1", "X2"}), 1);
  EXPECT_EQ(shown(), "L1 A(1,0,0) L2 0(2,0,0)");
}

TEST_F(BackPlotTest, ArcsBecomeChordsOnTheirCircle) {
  g_job_settings.units = JOB_UNITS_INCH;
  // I1 J0 puts the centre at (1,0) with radius 1. At a tolerance of 0.001 a chord may span
  // 2*acos(0.999), about 0.089 radians, well below the limit of 0.5 tested below.
  ASSERT_EQ(plot({"G0 X0 Y0", "G2 X2 Y0 I1 J0"}), 1);
  const std::vector<ProofRecord> m = motions();
  ASSERT_GT(m.size(), 3u);
  double previous_x = 0, previous_y = 0;
  const double tol = back_plot_chord_tolerance();
  EXPECT_DOUBLE_EQ(tol, 0.001);
  // Record 0 is the positioning move to (0,0), so the chords start at 1 and the previous point
  // starts at the arc's own start.
  for (size_t k = 1; k < m.size(); ++k) {
    EXPECT_EQ(m[k].kind, '8');
    const double x = proof_field_f32(m[k], 0), y = proof_field_f32(m[k], 1);
    EXPECT_NEAR(std::hypot(x - 1, y), 1.0, 1e-5);
    EXPECT_GE(y, -1e-6) << "a clockwise arc from (0,0) to (2,0) about (1,0) runs over the top";
    // On a circle of radius 1 a chord of length c spans 2*asin(c/2) radians.
    const double step = 2 * std::asin(std::hypot(x - previous_x, y - previous_y) / 2);
    EXPECT_LE(step, 0.5 + 1e-4);
    previous_x = x;
    previous_y = y;
  }
  EXPECT_NEAR(previous_x, 2, 1e-6);
  EXPECT_NEAR(previous_y, 0, 1e-6);
  EXPECT_NEAR(g_nc_extents.max.y, 1.0, 1e-6) << "the top of the circle";
}

TEST_F(BackPlotTest, AbsoluteArcCentresCountFromTheArcsStart) {
  // With this option I2 J0 is the centre (2,0) itself, giving radius 1. Read as an offset from the
  // start it would be (3,0) with radius 2, and the distance check would fail. The options replace
  // plot()'s default, so PROOF_NO_DECORATION has to be given again.
  ASSERT_EQ(plot({"G0 X1 Y0", "G3 X3 Y0 I2 J0"}, PROOF_ABSOLUTE_ARC_CENTRES | PROOF_NO_DECORATION), 1);
  const std::vector<ProofRecord> m = motions();
  for (size_t k = 1; k < m.size(); ++k)
    EXPECT_NEAR(std::hypot(proof_field_f32(m[k], 0) - 2, proof_field_f32(m[k], 1)), 1.0, 1e-5);
  EXPECT_NEAR(g_nc_extents.min.y, -1.0, 1e-6) << "counter-clockwise from the left runs under";
}

TEST_F(BackPlotTest, AHelixGoesDownAlongItsChords) {
  // The end has the start's X and Y, which with a centre given means a full circle and not an
  // empty move. Z falls from 0 to -2 over its chords.
  ASSERT_EQ(plot({"G0 X0 Y0 Z0", "G3 X0 Y0 I5 J0 Z-2"}), 1);
  const std::vector<ProofRecord> m = motions();
  ASSERT_GT(m.size(), 4u);
  for (size_t k = 2; k < m.size(); ++k)
    EXPECT_LT(proof_field_f32(m[k], 2), proof_field_f32(m[k - 1], 2));
  EXPECT_FLOAT_EQ(proof_field_f32(m.back(), 2), -2.0f);
}

TEST_F(BackPlotTest, AnRWordWithoutGFollowsTheArcInForce) {
  // R has two meanings without a G word: after G81 it sets the level to return to, while after G2
  // it is a radius. The last line therefore draws a second half circle, from (2,0) to (4,0). The
  // kind of the last record proves this, since the first arc alone already gives more than 6
  // chords.
  ASSERT_EQ(plot({"G0 X0 Y0", "G2 X2 Y0 R1", "X4 Y0 R1"}), 1);
  int chords = 0;
  for (const ProofRecord& r : motions()) chords += r.kind == '8';
  const std::vector<ProofRecord> m = motions();
  EXPECT_EQ(m.back().kind, '8');
  EXPECT_NEAR(proof_field_f32(m.back(), 0), 4, 1e-5);
  EXPECT_GT(chords, 6);
}

TEST_F(BackPlotTest, EngraverCommands) {
  use_engraver();
  // ZU and ZD set the heights that later pen moves use: 50 when up and 5 below zero when down. PU
  // with a point travels at 50, PD with a point cuts at -5, and PD300,200 keeps that depth without
  // naming it. PU without a point only lifts.
  ASSERT_EQ(plot({"ZU50;", "ZD5;", "PU100,200;", "PD100,200,5;", "PD300,200;", "PU;", "T3;"}), 1);
  EXPECT_EQ(shown(), "L1 A(0,0,50) L2 z(0,0,-5) L3 0(100,200,50) L4 1(100,200,-5) "
                     "L5 1(300,200,-5) L6 z(300,200,50) L7 T3");
}

TEST_F(BackPlotTest, EngraverToolChangeBeforeAnyMoveIsShown) {
  use_engraver();
  // No ZU came before, so the height is 0. The first move after the tool record is written as 0
  // here, where a G & M program writes A for the same order.
  ASSERT_EQ(plot({"T3;", "PU1,2;"}), 1);
  EXPECT_EQ(shown(), "L1 T3 L2 0(1,2,0)");
}

// Engraver commands count in thousandths, so their arcs would be cut into hundreds of chords:
// once a run, when the larger span of what was drawn so far passes 1000, the chord tolerance
// grows 10,000-fold. G & M programs and smaller engraver spans keep the unit's tolerance.
TEST_F(BackPlotTest, EngraverArcsPastAThousandUnitsTakeTheWiderChordTolerance) {
  struct Case {
    const char* name;
    bool engraver;
    uint8_t units;
    std::vector<std::string> lines;
    double tolerance;  // the one the run must end with
  };
  const Case cases[] = {
      {"engraver, the arc spans 1200", true, JOB_UNITS_MILLIMETRE,
       {"PU0,0;", "G3 X1200 Y0 I600 J0"}, 250},
      {"engraver, the arc spans 800", true, JOB_UNITS_MILLIMETRE,
       {"PU0,0;", "G3 X800 Y0 I400 J0"}, 0.025},
      {"engraver, a span of exactly 1000 is not past it", true, JOB_UNITS_MILLIMETRE,
       {"PU0,0;", "G3 X1000 Y0 I500 J0"}, 0.025},
      {"engraver, the span of the cuts before a small arc counts", true, JOB_UNITS_MILLIMETRE,
       {"PU0,0;", "PD0,1500;", "PU0,0;", "G3 X20 Y0 I10 J0"}, 250},
      {"engraver in an inch job", true, JOB_UNITS_INCH, {"PU0,0;", "G3 X1200 Y0 I600 J0"}, 10},
      {"engraver, two large arcs: the growth happens once", true, JOB_UNITS_MILLIMETRE,
       {"PU0,0;", "G3 X1200 Y0 I600 J0", "G3 X0 Y0 I-600 J0"}, 250},
      {"G & M codes keep the unit's tolerance at any span", false, JOB_UNITS_MILLIMETRE,
       {"G0 X0 Y0", "G3 X1200 Y0 I600 J0"}, 0.025},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_post_processor_list(&posts_);
    // The entry this pointer named has just been freed. The G & M case leaves it null, while
    // use_engraver() sets it anew.
    g_job_settings.post_processor = nullptr;
    if (c.engraver) use_engraver();
    g_job_settings.units = c.units;
    reset_back_plot();
    ASSERT_EQ(plot(c.lines), 1);
    const double tol = back_plot_chord_tolerance();
    EXPECT_NEAR(tol, c.tolerance, c.tolerance * 1e-6);
    // The last arc's chords: each end on the circle, no chord's middle further from it than the
    // tolerance, and as few as the tolerance allows (half a radian at most a chord).
    const std::string& arc = c.lines.back();
    const double i = std::atof(arc.c_str() + arc.find('I') + 1);
    const double j = std::atof(arc.c_str() + arc.find('J') + 1);
    // Row records count from 1, so the number of lines is also the row of the last one.
    const int32_t last_row = static_cast<int32_t>(c.lines.size());
    double px = 0, py = 0;
    size_t k = 0;
    // Walks up to the last line's row record and remembers the end of the latest motion, which is
    // where the arc starts. For the second of the two large arcs that is (1200,0), and I-600 puts
    // the centre at (600,0).
    for (; k < records_.size(); ++k) {
      const ProofRecord& rec = records_[k];
      if (rec.kind == 'L' && proof_field_i32(rec, 0) == last_row) break;
      if (rec.kind != 'L' && rec.kind != 'T' && rec.kind != 'M') {
        px = proof_field_f32(rec, 0);
        py = proof_field_f32(rec, 1);
      }
    }
    ASSERT_LT(k, records_.size());
    const double cx = px + i, cy = py + j, r = std::hypot(i, j);
    int chords = 0;
    // Steps past the row record first. What follows must be chords up to the end, because the arc
    // is the program's last line.
    for (++k; k < records_.size(); ++k) {
      const ProofRecord& rec = records_[k];
      ASSERT_EQ(rec.kind, PROOF_CHORD);
      const double x = proof_field_f32(rec, 0), y = proof_field_f32(rec, 1);
      ++chords;
      EXPECT_NEAR(std::hypot(x - cx, y - cy), r, r * 1e-5);
      // The chord's middle is its furthest point from the arc, so the radius less the distance
      // from the centre to that middle is the chord's whole error.
      const double sagitta = r - std::hypot((x + px) / 2 - cx, (y + py) / 2 - cy);
      EXPECT_LE(sagitta, tol * 1.0001);
      px = x;
      py = y;
    }
    // An arc no larger than the tolerance is cut in steps of 0.8 radians.
    const double step = r <= tol ? 0.8 : std::clamp(2 * std::acos((r - tol) / r), 0.01, 0.5);
    // The small subtraction keeps a quotient that rounding has put just above a whole number from
    // counting one chord more.
    EXPECT_EQ(chords, static_cast<int>(std::ceil(std::numbers::pi / step - 1e-9)))
        << "half a circle";
  }
  // The next run starts again from the unit's tolerance.
  free_post_processor_list(&posts_);
  use_engraver();
  g_job_settings.units = JOB_UNITS_MILLIMETRE;
  // reset_back_plot() is not called before this run, so the tolerance has to return to the unit's
  // value as part of starting a plot.
  ASSERT_EQ(plot({"PU0,0;", "G3 X20 Y0 I10 J0"}), 1);
  EXPECT_DOUBLE_EQ(back_plot_chord_tolerance(), 0.025);
}

TEST_F(BackPlotTest, NothingMovedLeavesNoFile) {
  // Feed, spindle and optional stop words are read but move nothing, so the result is 0, neither
  // the 1 of a written plot nor the -1 of a stopped one.
  EXPECT_EQ(plot({"(only a comment)", "; and another", "M01", "F100 S2000"}), 0);
  EXPECT_FALSE(fs::exists(proof_file_path()));
}

TEST_F(BackPlotTest, ANumberTooLargeStopsThePlotNamingItsRow) {
  // Forty-five nines is about 1e45, past the largest float of about 3.4e38. The two rows before it
  // have moved already, yet no file may remain.
  const std::string huge(45, '9');
  EXPECT_EQ(plot({"G0 X1", "G1 X2", "G1 Y" + huge}), -1);
  EXPECT_FALSE(fs::exists(proof_file_path()));
  ASSERT_EQ(g_cam_host_log.message_count(), 1);
  EXPECT_NE(g_cam_host_log.last_message().find("row 3"), std::string::npos)
      << g_cam_host_log.last_message();
  // Incremental steps that add up past the float range stop too.
  std::vector<std::string> steps = {"G91"};
  // 3e38 still fits a float, so each word is accepted by itself. The second step would reach 6e38,
  // so it is the sum that has to be checked.
  const std::string big = "G1 X3" + std::string(38, '0');
  for (int k = 0; k < 200; ++k) steps.push_back(big);
  EXPECT_EQ(plot(steps), -1);
}

TEST_F(BackPlotTest, RotaryWordsLandOnTheCylinder) {
  g_job_settings.surface_code = 11;
  g_job_settings.surface_flag = 1 << 10;
  g_job_settings.surface_radius = 2.0f;
  // A words turn about Y: X and Z stay on a circle of radius 2 while Y stays at 1. Each line gives
  // one record, and the incremental A-90 counts back from 180 to 90.
  ASSERT_EQ(plot({"G0 Y1 A0", "G1 A90", "A45", "A180", "G91 A-90"}), 1);
  const std::vector<ProofRecord> m = motions();
  ASSERT_EQ(m.size(), 5u);
  for (const ProofRecord& r : m) {
    EXPECT_NEAR(std::hypot(proof_field_f32(r, 0), proof_field_f32(r, 2)), 2.0, 1e-5);
    EXPECT_FLOAT_EQ(proof_field_f32(r, 1), 1.0f);
  }
  EXPECT_NEAR(proof_field_f32(m[0], 2), 2.0, 1e-6) << "angle 0 is the top";
}

TEST_F(BackPlotTest, TheEndOfASphereHasRadiusZeroNotNaN) {
  g_job_settings.surface_code = 13;
  g_job_settings.surface_flag = 1 << 12;
  g_job_settings.surface_radius = 3.0f;
  // At Y3 and Y-3 the sphere's cross-section shrinks to a point. 2.9999999 rounds to 3 as a float;
  // a radius taken as the root of 9 - y*y turns into NaN as soon as rounding makes that difference
  // negative.
  ASSERT_EQ(plot({"G0 X0 Y3 A30", "Y2.9999999 A40", "Y-3 A50"}), 1);
  for (const ProofRecord& r : motions())
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(proof_field_f32(r, k)));
}

TEST_F(BackPlotTest, LineRowsAreTheBuffersNumbersWithTheFeedInForce) {
  ASSERT_EQ(plot({"G0 X1", "", "G1 X2 F30 S9000", "X3"}), 1);
  std::vector<std::pair<int32_t, float>> rows;
  for (const ProofRecord& r : records_)
    if (r.kind == 'L') rows.push_back({proof_field_i32(r, 0), proof_field_f32(r, 1)});
  // The empty second line writes no record but still counts, so G1 is row 3. The feed is 0 until
  // an F word is read, and row 4 keeps the 30 of row 3.
  const std::vector<std::pair<int32_t, float>> expected = {{1, 0.0f}, {3, 30.0f}, {4, 30.0f}};
  EXPECT_EQ(rows, expected);
  // Record 2 is row 3's: row 1 and its move come before it. Its third field holds the spindle
  // speed.
  EXPECT_EQ(proof_field_i32(records_[2], 2), 9000);
}

}  // namespace

// ---- Against the outside reader ------------------------------------------------------------------
#include "tests/nc/back_plot_judge.h"
#include "tests/support/judge.h"

namespace {

// A seeded program: rapids, cuts, arcs by centre and by radius, incremental runs, drilling
// cycles and comments, every move a control accepts.
std::vector<std::string> seeded_program(unsigned seed) {
  // The generator's sequence is fixed by the standard but the distributions' results are not, so a
  // seed repeats its program with the same library and may give another one elsewhere.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> coord(-40, 40), depth(-3, 1), offset(2, 15);
  std::uniform_int_distribution<int> pick(0, 7), feed(50, 900);
  // Words carry three decimals. After a plain G0 or G1 the tracked x and y can be up to 0.0005
  // from the position written in the program.
  const auto num = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return std::string(text);
  };
  std::vector<std::string> lines = {"G90 G21 G17", "G0 X0 Y0 Z5"};
  double x = 0, y = 0;
  for (int k = 0; k < 60; ++k) {
    switch (pick(random)) {
      case 0:
        x = coord(random);
        y = coord(random);
        lines.push_back("G0 X" + num(x) + " Y" + num(y));
        break;
      case 1:
        x = coord(random);
        lines.push_back("G1 X" + num(x) + " Z" + num(depth(random)) + " F" + std::to_string(feed(random)));
        break;
      case 2:
      case 3: {  // by centre: the end is on the circle about the start's centre offset
        const double i = offset(random) * (pick(random) < 4 ? 1 : -1), j = offset(random);
        // atan2(-j, -i) is the start's angle seen from the centre. The end lies 0.7 to 5.6 radians
        // further round, less than a full turn, so the two ends never coincide and the arc cannot
        // become a full circle.
        const double a = std::atan2(-j, -i) + (pick(random) + 1) * 0.7;
        const double r = std::hypot(i, j);
        const double cx = x + i, cy = y + j;
        // Rounded to the three decimals that are printed, so the next move starts from the point
        // the program names.
        x = std::round((cx + r * std::cos(a)) * 1000) / 1000;
        y = std::round((cy + r * std::sin(a)) * 1000) / 1000;
        lines.push_back(std::string(pick(random) < 4 ? "G2" : "G3") + " X" + num(x) + " Y" + num(y) +
                        " I" + num(i) + " J" + num(j) + " (arc)");
        break;
      }
      case 4: {  // by radius, the ends less than a diameter apart
        const double r = offset(random);
        // The coordinate serves as an angle in radians here. The ends lie one radius apart, about
        // half the largest distance an arc of that radius can span, so the rounding below cannot
        // push them out of reach.
        const double a = coord(random);
        x += r * std::cos(a);
        y += r * std::sin(a);
        x = std::round(x * 1000) / 1000;
        y = std::round(y * 1000) / 1000;
        lines.push_back(std::string(pick(random) < 4 ? "G2" : "G3") + " X" + num(x) + " Y" + num(y) +
                        " R" + num(r));
        break;
      }
      case 5: {  // an incremental run
        lines.push_back("G91");
        for (int n = 0; n < 3; ++n) {
          const double dx = coord(random) / 4, dy = coord(random) / 4;
          // Adds the step as printed and not as drawn, or the rounding of each step would add up
          // in the tracked position.
          x += std::stod(num(dx));
          y += std::stod(num(dy));
          lines.push_back("G1 X" + num(dx) + " Y" + num(dy));
        }
        // The other cases write absolute words, so the mode is restored before any of them can
        // follow.
        lines.push_back("G90");
        break;
      }
      case 6:
        x = coord(random);
        y = coord(random);
        lines.push_back("G81 X" + num(x) + " Y" + num(y) + " Z-2 R1 F100");
        // Ends the cycle, so that the next line's Z5 lifts the tool and drills no further hole.
        lines.push_back("G80");
        lines.push_back("G0 Z5");
        break;
      default:
        // The comments hold axis words on purpose: a reader that did not pass them over would
        // move.
        lines.push_back(pick(random) < 4 ? "(a comment X9 Y9)" : "; another comment G0 X5");
        break;
    }
  }
  lines.push_back("M30");
  return lines;
}

TEST_F(BackPlotTest, SeededProgramsAgreeWithTheOutsideReader) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<std::string> lines = seeded_program(seed);
    const fs::path file = folder_ / ("seeded" + std::to_string(seed) + ".nc");
    {
      // The inner block closes the stream, so the whole program is on disk before the outside
      // reader opens the file.
      std::ofstream out(file);
      for (const std::string& l : lines) out << l << "\n";
    }
    Reading reading;
    ASSERT_TRUE(read_program(file, "0,0,0", &reading, &why, ProgramFormat::OWN)) << why;
    reset_back_plot();
    ASSERT_EQ(plot(lines), 1);
    // The tolerance is asked for after the plot because a run can change it; the comparison needs
    // the value these chords were cut with.
    expect_proof_follows_reading(records_, reading, lines, back_plot_chord_tolerance(), {0, 0, 0});
  }
}

}  // namespace
