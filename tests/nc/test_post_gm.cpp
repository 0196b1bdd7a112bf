// The G & M post processor walked over path code built by hand: word formats, modal words,
// feeds, arcs, drilling cycles, code-section placeholders and a walk that meets a byte it does
// not handle.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "nc/code_section_expand.h"
#include "nc/post_gm.h"
#include "store/float_text.h"
#include "tests/nc/nc_gate_for_tests.h"
#include "tests/nc/post_fixture.h"
#include "tests/support/pi.h"
#include "tests/support/listed_tool_number.h"

namespace {

// Words as printf prints them, then their number trimmed.
std::string word_by_printf(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  std::string word = text;
  size_t start = word.size();
  while (start > 0 && (std::isdigit(static_cast<unsigned char>(word[start - 1])) ||
                       word[start - 1] == '.' || word[start - 1] == '-'))
    --start;
  std::string number = word.substr(start);
  return word.substr(0, start) + trim_float_zeros(number);
}

// Words the gate makes are printed as printf prints them, then trimmed: the reference its
// quicker printing must match byte for byte. A value past what a word carries is written as 0
// and counted, so that no run writes it.
TEST(NcGateWordTest, EveryWordIsPrintedAsPrintfPrintsIt) {
  // Ties that only an exact decimal expansion rounds right, values near a carry, tiny and
  // large values, both zeros; then seeded random coordinates in output units.
  std::vector<double> values = {0.0,      -0.0,     0.5,        1.5,       2.5,      0.125,
                                -0.125,   0.00005,  -0.00005,   0.15,      1.0005,   2.675,
                                9.99995,  -9.99995, 1e-7,       -1e-7,     123456.78125,
                                1e12,     -1e12,    0.3,        1.0 / 3.0, 299.99999999,
                                99999.999, -99999.999, 100000.0, NAN, INFINITY};
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const double units = static_cast<double>(static_cast<int64_t>(seed >> 20) % 20000000 - 10000000);
    values.push_back(units / (i % 2 == 0 ? 10000.0 : 25.4));
    values.push_back(static_cast<double>(static_cast<float>(units / 1000.0)));
  }
  for (const int decimals : {0, 1, 2, 3, 4, 6, 12}) {
    const std::string format = "X%." + std::to_string(decimals) + "f";
    for (double value : values) {
      NcGate::reset_words_refused();
      const bool carried = std::fabs(value) < 100000.0;
      const std::string expected = carried ? word_by_printf(format.c_str(), value) : "X0";
      ASSERT_EQ(NcGateForTests::trimmed_word(NcAddress::X, value, decimals).text(), expected)
          << format << " of " << value;
      ASSERT_EQ(NcGate::words_refused(), carried ? 0 : 1) << value;
    }
  }
  NcGate::reset_words_refused();
}

// A coordinate counted in output units is written as the gate writes the same coordinate
// divided out, for every count a word can carry, whether or not a bare point is cut; a count
// past 8 digits is written as 0.
TEST(NcGateWordTest, AWordOfOutputUnitsIsTheWordOfItsValue) {
  std::vector<int64_t> counts = {0,       1,       -1,         9,          10,      -10,
                                 999,     1000,    -1000,      1001,       -1500,   100000,
                                 99999999, -99999999, 100000000, 123456789, -987654321,
                                 1000000000000, -1000000000000, 5, 50};
  uint64_t seed = 0xD1B54A32D192ED03ull;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const int64_t span = i % 3 == 0 ? 2000 : i % 3 == 1 ? 200000000 : 2000000000000;
    counts.push_back(static_cast<int64_t>(seed >> 11) % span - span / 2);
  }
  const uint8_t cut_before = g_number_text.cut_bare_point;
  for (const uint8_t cut : {uint8_t{1}, uint8_t{0}}) {
    g_number_text.cut_bare_point = cut;
    for (const int decimals : {3, 4}) {
      for (const int64_t units : counts) {
        const bool carried = units <= 99999999 && units >= -99999999;
        const std::string by_value =
            carried ? std::string(NcGateForTests::trimmed_word(NcAddress::X,
                                                       static_cast<double>(units) / std::pow(10.0, decimals),
                                                       decimals)
                                      .text())
                    : cut != 0 ? "X0" : "X0.";
        ASSERT_EQ(NcGateForTests::units_word(NcAddress::X, units, decimals).text(), by_value)
            << units << " units at " << decimals << " decimals, cut " << int(cut);
      }
    }
  }
  g_number_text.cut_bare_point = cut_before;
  NcGate::reset_words_refused();
}

class PostGmTest : public PostFixture {
 protected:
  int count(const std::string& text) const {
    int n = 0;
    for (const std::string& l : nc_program_lines()) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_F(PostGmTest, AbsoluteFeedMoveWritesOnlyTheWordThatChanges) {
  op_byte('S', 0, {10, 10, 5000});
  start_at(0, 0);
  op('1', {1, 0, -0.1f});
  op('1', {2, 0, -0.1f});
  ASSERT_EQ(run(), POST_DONE);
  const std::vector<std::string> l = nc_program_lines();
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[l.size() - 2], "G01X1 F10");  // the feed after the plunge's own
  EXPECT_EQ(l.back(), "G01X2");
}

TEST_F(PostGmTest, LineNumbersSkipLinesThatStartWithPercentOrO) {
  def_.line_numbers = 1;
  path_put_line(NcCode("%\n"));
  path_put_line(NcCode("O1234\n"));
  path_put_line(NcCode("G90\n"));
  start_at(0, 0);
  ASSERT_EQ(run(), POST_DONE);
  const std::vector<std::string> l = nc_program_lines();
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[0], "%");
  EXPECT_EQ(l[1], "O1234");
  EXPECT_EQ(l[2], "N1 G90");
  EXPECT_EQ(l[3].rfind("N2 ", 0), 0u) << l[3];
}

TEST_F(PostGmTest, RapidToTheCurrentPointWritesNothing) {
  start_at(2, 3);
  op('z', {0.1f});
  op('0', {2, 3, 0.1f});
  ASSERT_EQ(run(), POST_DONE);
  EXPECT_EQ(last_line(), "G00Z0.1");
}

TEST_F(PostGmTest, ModeOneWritesIncrementalZInFeedMovesAndAbsoluteZInPlunges) {
  def_.coordinate_mode = PP_COORDS_INCREMENTAL_XY;
  op_byte('S', 0, {10, 10, 5000});
  start_at(0, 0, -0.1f);
  op('1', {0, 0, -0.3f});
  ASSERT_EQ(run(), POST_DONE);
  const std::vector<std::string> l = nc_program_lines();
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[l.size() - 2], "G01Z-0.1 F10");
  EXPECT_EQ(l.back(), "G01Z-0.2 F10");
}

// Feed words by the definition's feed decimals; with 0 decimals whole tenths without a point. A
// byte past 2 (a damaged or hand-made file) writes 2, never a word of hundreds of digits.
TEST_F(PostGmTest, FeedWordsFollowTheFeedDecimals) {
  struct Case {
    uint8_t decimals;
    float feed;
    const char* expected;
  };
  const Case cases[] = {{0, 12.56f, "F125"}, {1, 12.56f, " F12.6"}, {2, 12.56f, " F12.56"},
                        {1, 20.0f, " F20"}, {0, 7.0f, "F70"}, {200, 12.56f, " F12.56"}};
  for (const Case& c : cases) {
    def_.feed_decimals = c.decimals;
    build_coord_formats(def_);
    EXPECT_EQ(NcGateForTests::feed_word(c.feed, g_post_formats.feed_decimals).text(), c.expected) << "decimals " << int(c.decimals) << " feed " << c.feed;
  }
}

TEST_F(PostGmTest, FeedAfterAPlungeWithAnotherFeedIsWrittenOnce) {
  op_byte('S', 0, {10, 5, 5000});
  start_at(0, 0);
  op('1', {1, 0, -0.1f});
  op('1', {2, 0, -0.1f});
  ASSERT_EQ(run(), POST_DONE);
  const std::vector<std::string> l = nc_program_lines();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[2], "G01Z-0.1 F5");
  EXPECT_EQ(l[3], "G01X1 F10");
  EXPECT_EQ(l[4], "G01X2");
}

// Arcs with a chord below the shortest arc chord are lines unless their sweep is wide: past an
// eighth of a turn and short of a whole one. A near circle and a sliver of one (each the other's
// sweep measured the other way round) come out as an arc and as a line.
TEST_F(PostGmTest, ShortArcsAreArcsOnlyWithAWideSweep) {
  struct Case {
    float chord;
    double sweep;
    const char* expected_start;
  };
  const Case cases[] = {{0.0005f, 6.28, "G01X0.0005"}, {0.0005f, 1.0, "G03X0.0005"},
                        {0.5f, 1.0, "G03X0.5"},        {0.0005f, 6.2, "G03X0.0005"},
                        {0.0005f, 0.5, "G01X0.0005"}};
  for (const Case& c : cases) {
    restart();
    start_at(0, 0);
    const double h = (c.chord / 2.0) / std::tan(c.sweep / 2.0);
    op('3', {c.chord, 0, c.chord / 2.0f, static_cast<float>(h)});
    ASSERT_EQ(run(), POST_DONE);
    EXPECT_EQ(last_line().rfind(c.expected_start, 0), 0u)
        << "chord " << c.chord << " sweep " << c.sweep << ": " << last_line();
  }
}

// An arc keeps the centre the path gave it. Fitted to its ends as they are written, the centre of
// a short arc would move across its chord by the ends' rounding over its turn, hundredths of a
// millimetre on the arcs round a ring's corners. The control reads the centre within the rounding
// of I and J, and its two radii differ by no more than the ends' rounding and what the path's own
// centre lacks.
TEST_F(PostGmTest, ArcCentreStaysWhereThePathPutIt) {
  struct Case {
    float x, y;        // the start, on the written digits
    double cx, cy;     // the path's centre
    double turn;       // counter-clockwise, radians
    double off;        // how far the path's centre lies from the circle through its start and end
  };
  const Case cases[] = {{1, 0, -0.0003, 0.0002, PI / 2, 0.0005},  // a quarter, its centre off
                        {12.3457f, -3.211f, 11.02351, -1.72833, 0.07, 0},
                        {-250.5f, 80.25f, -251.87113, 81.63187, 0.035, 0},
                        {3.5f, 4.5f, 1.62218, 3.81491, 2.9, 0}};
  constexpr double DIGIT = 0.0001;  // the definition's four decimals
  for (const Case& c : cases) {
    restart();
    start_at(c.x, c.y);
    const double a = std::atan2(c.y - c.cy, c.x - c.cx) + c.turn, r = std::hypot(c.x - c.cx, c.y - c.cy);
    const double ex = c.cx + r * std::cos(a), ey = c.cy + r * std::sin(a);
    op('3', {static_cast<float>(ex), static_cast<float>(ey), static_cast<float>(c.cx - c.x),
             static_cast<float>(c.cy - c.y)});
    ASSERT_EQ(run(), POST_DONE);
    const std::string line = last_line();
    ASSERT_EQ(line.rfind("G03", 0), 0u) << line;
    auto word = [&](char letter) { return std::stod(line.substr(line.find(letter) + 1)); };
    // The start is written as it is: its digits end within the format's.
    const double cx = c.x + word('I'), cy = c.y + word('J');
    const double path_cx = c.x + double{static_cast<float>(c.cx - c.x)};
    const double path_cy = c.y + double{static_cast<float>(c.cy - c.y)};
    EXPECT_LE(std::hypot(cx - path_cx, cy - path_cy), DIGIT * 0.5 * std::sqrt(2.0) + 1e-7) << line;
    EXPECT_NEAR(std::hypot(c.x - cx, c.y - cy), std::hypot(word('X') - cx, word('Y') - cy),
                c.off + 2 * DIGIT * std::sqrt(2.0))
        << line;
  }
}

// The start, the end and the centre of an arc are each rounded to the digits as they are
// written, and together they can part the two radii a control reads by more than a digit: a half
// circle of a slot far out was read 7.4406 at its start and 7.4392 at its end. Seeded arcs that
// turn a useful way (short arcs and nearly whole turns aside, where no centre near the path's
// could help), near and far from the origin, each way round, their centres written from the
// start or absolute: both radii agree within a digit, and the centre stays within a digit and a
// half of the path's.
TEST_F(PostGmTest, AnArcsTwoRadiiAgreeWithinADigitAndItsCentreStaysNearThePaths) {
  std::mt19937 random(120);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int n = 0; n < 300; ++n) {
    restart();
    const bool absolute_centres = n % 2 == 1, inch = n / 2 % 2 == 1;
    if (absolute_centres) def_.arc_centre_mode = PP_ARC_CENTRES_ABSOLUTE;
    g_job_settings.units = inch ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
    const double digit = inch ? 0.0001 : 0.001;
    // Out to the farthest place a program of the unit carries.
    const double place = std::array{10.0, 500.0, inch ? 9000.0 : 99000.0}[n / 4 % 3];
    const double cx = (2 * unit(random) - 1) * place, cy = (2 * unit(random) - 1) * place;
    const double r = (0.5 + 40 * unit(random)) * (inch ? 0.1 : 1);
    const double a0 = 2 * PI * unit(random), turn = 0.5 + 5.2 * unit(random);
    const bool ccw = unit(random) < 0.5;
    const double a1 = a0 + (ccw ? turn : -turn);
    const double sx = cx + r * std::cos(a0), sy = cy + r * std::sin(a0);
    const double ex = cx + r * std::cos(a1), ey = cy + r * std::sin(a1);
    op_byte('S', 0, {10, 10, 5000});
    op('A', {-0.1, sx, sy, PATH_NO_Z});
    op('d', {0.1});
    op('Z', {-0.1});
    op(ccw ? '3' : '2', {ex, ey, cx - sx, cy - sy});
    ASSERT_EQ(run(), POST_DONE) << g_post_run.failure;
    const std::vector<std::string> lines = nc_program_lines();
    ASSERT_GE(lines.size(), 2u);
    const std::string& arc = lines.back();
    ASSERT_EQ(arc.rfind(ccw ? "G03" : "G02", 0), 0u) << arc;
    auto word = [](const std::string& line, char letter) {
      const size_t at = line.find(letter);
      return at == std::string::npos ? NAN : std::stod(line.substr(at + 1));
    };
    // The start as the rapid to it wrote it.
    double wx = NAN, wy = NAN;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
      if (!std::isnan(word(lines[k], 'X'))) wx = word(lines[k], 'X');
      if (!std::isnan(word(lines[k], 'Y'))) wy = word(lines[k], 'Y');
    }
    ASSERT_FALSE(std::isnan(wx) || std::isnan(wy)) << arc;
    const double wcx = (absolute_centres ? 0 : wx) + word(arc, 'I');
    const double wcy = (absolute_centres ? 0 : wy) + word(arc, 'J');
    const double from_start = std::hypot(wx - wcx, wy - wcy);
    const double from_end = std::hypot(word(arc, 'X') - wcx, word(arc, 'Y') - wcy);
    EXPECT_LE(std::fabs(from_start - from_end), digit * (1 + 1e-6))
        << arc << " from X" << wx << " Y" << wy << ": radii " << from_start << " and " << from_end;
    EXPECT_LE(std::hypot(wcx - cx, wcy - cy), 1.5 * digit * (1 + 1e-6)) << arc;
  }
}

// A drilling cycle the path code cannot hold stops the walk: no "G8" and a stray byte is written.
TEST_F(PostGmTest, ADrillingCycleOfNoKnownKindStopsTheWalk) {
  start_at(0, 0);
  op('z', {0.1f});
  op_byte('u', '7', {1, 1, -0.2f, 0.1f, 0, 5, 0});
  EXPECT_EQ(run(), POST_FAILED);
  EXPECT_EQ(count("G8"), 0);
  EXPECT_FALSE(g_post_run.failure.empty());
}

TEST_F(PostGmTest, TwoDrillPointsGiveTwoCyclesAndOneCancel) {
  start_at(0, 0);
  op('z', {0.1f});
  op_byte('u', '1', {1, 1, -0.2f, 0.1f, 0, 5, 0});
  op_byte('u', '1', {2, 1, -0.2f, 0.1f, 0, 5, 0});
  op('z', {0.5f});
  ASSERT_EQ(run(), POST_DONE);
  EXPECT_EQ(count("G81"), 2);
  EXPECT_EQ(count("G80"), 1);
  const std::vector<std::string> l = nc_program_lines();
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[l.size() - 4], "G81X1Y1Z-0.2R0.1 F5");
  EXPECT_EQ(l[l.size() - 2], "G80");
}

TEST_F(PostGmTest, PeckDrillWritesItsPeckStepAsQ) {
  op_byte('u', '3', {1, 2, -0.5f, 0.1f, 0.05f, 4, 0});
  ASSERT_EQ(run(), POST_DONE);
  EXPECT_EQ(nc_program_lines().front(), "G83X1Y2Z-0.5Q0.05R0.1 F4");
  EXPECT_EQ(last_line(), "G80");
}

TEST_F(PostGmTest, ByteThatIsNoOpcodeStopsTheWalkAndKeepsTheLinesBefore) {
  start_at(0, 0);
  op('1', {1, 0, -0.1f});
  op('Q');
  op('1', {2, 0, -0.1f});
  EXPECT_EQ(run(), POST_FAILED);
  EXPECT_FALSE(g_post_run.failure.empty());
  EXPECT_EQ(last_line(), "G01X1 F10");
}

TEST_F(PostGmTest, OneDigitWordsAndCommentStyle) {
  def_.one_digit_g = 1;
  def_.comment_style = PP_COMMENTS_PARENTHESES;
  path_put_text_op('*', "plate (a)");
  start_at(0, 0);
  op('2', {2, 0, 1, 0});
  ASSERT_EQ(run(), POST_DONE);
  const std::vector<std::string> l = nc_program_lines();
  EXPECT_EQ(l.front(), "(PLATE [A])");
  EXPECT_EQ(l[1], "G0Z0.1");
  EXPECT_EQ(l[2], "G0X0Y0");
  EXPECT_EQ(l.back(), "G2X2Y0I1J0 F10");
}

TEST_F(PostGmTest, IncrementalModeStartsFromTheUpperLeftOfTheExtents) {
  def_.coordinate_mode = PP_COORDS_INCREMENTAL_XYZ;
  g_nc_extents.min = PointF{-1, -1};
  g_nc_extents.max = PointF{3, 2};
  start_at(0, 0);
  op('1', {1, 1, -0.1f});
  ASSERT_EQ(run(), POST_DONE);
  const std::vector<std::string> l = nc_program_lines();
  ASSERT_GE(l.size(), 6u);
  // The rapid height is said once, absolutely, before the tool moves sideways; the increments
  // count from it.
  EXPECT_EQ(l[0], "G90");
  EXPECT_EQ(l[1], "G00Z0.1");
  EXPECT_EQ(l[2], "G91");
  EXPECT_EQ(l[3], "G00X1Y-2");
  EXPECT_EQ(l[4], "G01Z-0.2 F10");
  EXPECT_EQ(l[5], "G01X1Y1 F10");
}

TEST_F(PostGmTest, ProofRunWritesRecordsInsteadOfLines) {
  g_proof.run_level = 1;
  path_put_text_op('t', "3");
  start_at(0, 0);
  op('1', {1, 0, -0.1f});
  op_byte('u', '1', {2, 2, -0.2f, 0.1f, 0, 5, 0});
  EXPECT_EQ(run(), POST_PROOF_DONE);
  EXPECT_TRUE(nc_program_lines().empty());
  std::vector<ProofRecord> records;
  ASSERT_TRUE(read_proof_file(proof_file_path(), &records));
  ASSERT_GE(records.size(), 7u);
  EXPECT_EQ(records[0].kind, 'T');
  EXPECT_EQ(proof_field_i32(records[0], 0), 3);
  EXPECT_EQ(records[1].kind, 'A');  // the first move after a tool change only positions
  bool cut = false;
  int drill_records = 0;
  for (const ProofRecord& r : records) {
    if (r.kind == '1' && proof_field_f32(r, 0) == 1.0f) cut = true;
    if ((r.kind == 'Z' || r.kind == 'z') && proof_field_f32(r, 0) == 2.0f) ++drill_records;
  }
  EXPECT_TRUE(cut);
  EXPECT_EQ(drill_records, 2);
  proof_delete_file();
}

// The 3-D view's chords of a circle three metres from the origin end on its circle within the
// rounding of a single-precision point there, not a rounding further off with each chord.
TEST_F(PostGmTest, ProofChordsFarFromTheOriginEndOnTheirCircle) {
  g_proof.run_level = 1;
  const float x = -2987.123f, y = 2450.877f, radius = 12.5f;
  start_at(x, y);
  op_byte('c', '3', {x, y, radius, 0});
  EXPECT_EQ(run(), POST_PROOF_DONE);
  std::vector<ProofRecord> records;
  ASSERT_TRUE(read_proof_file(proof_file_path(), &records));
  int chords = 0;
  for (const ProofRecord& r : records) {
    if (r.kind != '8') continue;
    ++chords;
    EXPECT_NEAR(std::hypot(proof_field_f32(r, 0) - (double{x} + radius), proof_field_f32(r, 1) - double{y}),
                radius, 2.5e-4);
  }
  EXPECT_GT(chords, 50);
  proof_delete_file();
}

// ---- Code-section placeholders ------------------------------------------------------------------

class CodeSectionTest : public PostGmTest {
 protected:
  // Expands one section line and returns the texts of the '#' lines it wrote.
  std::vector<std::string> expand(const char* text) {
    const char* const lines_in[] = {text};
    LineList section = make_code_section(lines_in, 1);
    const int32_t from = g_path_code.op_count;
    expand_code_section(NcSectionLineForTests::first(section.first));
    free_list(section.first);
    std::vector<std::string> out;
    PathReader reader;
    reader.op_at = from;
    reader.value_at = 0;
    PathOp read;
    while (path_read_op(&reader, &read) == PATH_READ_OP) {
      if (read.code != '#') continue;
      std::string t = read.text;
      if (!t.empty() && t.back() == '\n') t.pop_back();
      out.push_back(t);
    }
    return out;
  }
};

TEST_F(CodeSectionTest, ToolNumberFormats) {
  struct Case {
    const char* line;
    int16_t tool;
    const char* expected;
  };
  const Case cases[] = {{"M06 T0#", 7, "M06 T07"}, {"M06 T0#", 12, "M06 T12"},
                        {"T0##", 7, "T0707"},      {"T0##", 12, "T1212"},
                        {"T#", 7, "T7"},           {"T##", 7, "T07"},
                        {"H#", 3, "H3"},           {"#1 T#", 4, "#1 T4"}};
  for (const Case& c : cases) {
    g_encoder_inputs.current_tool_block.tool_number = test_tool_number(c.tool);
    const std::vector<std::string> out = expand(c.line);
    ASSERT_EQ(out.size(), 1u) << c.line;
    EXPECT_EQ(out[0], c.expected) << c.line << " tool " << c.tool;
  }
}

// The job's title goes into a line as one part of it: a line end in the title would start a line
// of its own, a move the section never wrote.
TEST_F(CodeSectionTest, ATitleWithALineEndStaysInItsLine) {
  g_code_section.title = "PLATE\nX99\rY1";
  EXPECT_EQ(expand("(N#)"), std::vector<std::string>{"(PLATE X99 Y1)"});
  g_code_section.title.clear();
}

TEST_F(CodeSectionTest, SpindleSpeedIsWrittenOnlyWhenItChanged) {
  g_pen_move.rpm = 5000;
  g_pen_move.feed = 12;
  def_.feed_decimals = 1;
  EXPECT_EQ(expand("M03 S# F#"), std::vector<std::string>{"M03 S5000 F12.0"});
  // Unchanged speeds: the words go, and a line left blank is left out.
  EXPECT_EQ(expand("M03 S# F#"), std::vector<std::string>{"M03  "});
  EXPECT_TRUE(expand("S#").empty());
  // A program start clears what was written: the speed comes again.
  g_path_encoder.last_rpm = 0;
  EXPECT_EQ(expand("S#"), std::vector<std::string>{"S5000"});
}

TEST_F(CodeSectionTest, RapidHeightAndPositionLine) {
  g_pen_move.rapid_z = 0.25f;
  g_pen_move.x = 1;
  g_pen_move.y = 2;
  EXPECT_EQ(expand("G00 Z#"), std::vector<std::string>{"G00 Z0.25"});
  const int32_t before = g_path_code.op_count;
  EXPECT_TRUE(expand("A# G00").empty());
  EXPECT_EQ(g_path_code.ops[before], static_cast<uint8_t>('a'));
}

}  // namespace
