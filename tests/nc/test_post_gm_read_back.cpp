// The G & M post processor's own decisions, read back by the outside G-code reader: which short
// arcs stay arcs (a chord too short for a control is cut straight unless the arc turns far round
// its centre, and then the whole turn is cut), and how the tool goes between two cuts within the
// job's hop distance (a feed up, across and down at the hop feed, never a rapid) and between two
// cuts farther apart (a rapid).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "tests/cam/gcode_reading.h"
#include "tests/nc/post_fixture.h"
#include "tests/support/judge.h"

namespace {

namespace fs = std::filesystem;
using std::numbers::pi;

class PostReadBack : public PostFixture {
 protected:
  void SetUp() override {
    PostFixture::SetUp();
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
  }
  // The program the run wrote, after a G21 that gives its unit, as the reader runs it.
  Reading read_back(const std::string& name) {
    const fs::path program = temp_->path() / name;
    {
      std::ofstream out(program);
      out << "G21\n";
      for (const std::string& line : nc_program_lines()) out << line << "\n";
    }
    Reading reading;
    std::string error;
    EXPECT_TRUE(read_program(program, "0,0,5", &reading, &error, ProgramFormat::OWN)) << error;
    return reading;
  }
};

// How far round its centre a read arc turns, in its own direction: (0, 2 pi].
double turn_of(const ReadMove& m) {
  const double a0 = std::atan2(m.y1 - m.cy, m.x1 - m.cx);
  const double a1 = std::atan2(m.y2 - m.cy, m.x2 - m.cx);
  double turn = m.motion == "G2" ? a0 - a1 : a1 - a0;
  while (turn <= 0) turn += 2 * pi;
  while (turn > 2 * pi) turn -= 2 * pi;
  return turn;
}

// Arcs of 0.2 mm radius, every chord below the shortest a control takes as an arc (0.001 in):
// one that turns nearly round its centre stays an arc and is cut all the way round, in either
// direction; one that turns a little is cut straight across. A sweep measured the other way round
// would swap the two: a near circle cut as a dash, a sliver cut as a near circle.
TEST_F(PostReadBack, AShortArcStaysAnArcOnlyWhenItTurnsFarRound) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  struct Case {
    char digit;     // '2' clockwise, '3' counter-clockwise
    double sweep;   // radians
    bool arc;       // cut as an arc (else straight)
  };
  const Case cases[] = {{'3', 6.2, true}, {'2', 6.2, true}, {'3', 0.1, false}, {'2', 0.1, false}};
  const double radius = 0.2;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.digit) + " sweep " + std::to_string(c.sweep));
    restart();
    g_job_settings.units = JOB_UNITS_MILLIMETRE;
    // From (10, 10) about a centre straight below it, to the point the sweep reaches.
    const double cx = 10, cy = 10 - radius;
    const double start = pi / 2, end = c.digit == '3' ? start + c.sweep : start - c.sweep;
    const float ex = static_cast<float>(cx + radius * std::cos(end));
    const float ey = static_cast<float>(cy + radius * std::sin(end));
    start_at(10, 10);
    op(c.digit, {ex, ey, 0, static_cast<float>(-radius)});
    ASSERT_EQ(run(), POST_DONE);
    const Reading reading = read_back("short_arc.nc");
    std::vector<ReadMove> cuts;
    for (const ReadMove& m : reading.moves)
      if (m.motion != "G0" && moves_sideways(m) && m.z1 < 0) cuts.push_back(m);
    ASSERT_EQ(cuts.size(), 1u);
    const ReadMove& cut = cuts[0];
    EXPECT_EQ(cut.arc, c.arc) << cut.motion;
    EXPECT_NEAR(std::hypot(cut.x2 - ex, cut.y2 - ey), 0, 0.002);
    if (c.arc) {
      EXPECT_EQ(cut.motion, c.digit == '3' ? "G3" : "G2");
      EXPECT_NEAR(turn_of(cut), c.sweep, 0.05);
      EXPECT_NEAR(std::hypot(cut.x1 - cut.cx, cut.y1 - cut.cy), radius, 0.002);
    }
  }
}

// Two cuts 3 mm apart with a hop distance of 5 mm: the tool leaves the first, crosses and goes
// down to the second at the hop feed, as feed moves; from the second to a cut 40 mm away it
// goes up and across at rapid.
TEST_F(PostReadBack, AHopBetweenNearCutsIsFedAtTheHopFeedAndAFarMoveIsARapid) {
  std::string why;
  if (!reader_available(&why)) SKIP_WITHOUT_JUDGE("the G-code reader", why);
  g_job_settings.short_move_limit = 5.0f;
  g_job_settings.short_move_feed = 300;
  start_at(0, 0, -0.5f, 2.0f);
  op('1', {4, 0, -0.5f});
  op('z', {2});
  op('0', {4, 3, 2});
  op('Z', {-0.5f});
  op('1', {0, 3, -0.5f});
  op('z', {2});
  op('0', {40, 3, 2});
  op('Z', {-0.5f});
  op('1', {44, 3, -0.5f});
  op('z', {2});
  ASSERT_EQ(run(), POST_DONE);
  const Reading reading = read_back("hops.nc");
  struct Expected {
    double x, y, z;
    bool hop;  // fed at the hop feed; else a rapid
  };
  const Expected expected[] = {{4, 0, 2, true},    // out of the first cut
                               {4, 3, 2, true},    // across to the second
                               {0, 3, 2, false},   // out of the second: the next cut is far
                               {40, 3, 2, false},  // across to it
                               {44, 3, 2, false}};  // out of the last
  for (const Expected& e : expected) {
    SCOPED_TRACE("the move to (" + std::to_string(e.x) + ", " + std::to_string(e.y) + ", " +
                 std::to_string(e.z) + ")");
    const ReadMove* found = nullptr;
    for (const ReadMove& m : reading.moves)
      if (std::hypot(m.x2 - e.x, m.y2 - e.y) < 1e-3 && std::fabs(m.z2 - e.z) < 1e-3 &&
          (moves_sideways(m) || m.z1 < e.z - 1e-3))
        found = &m;
    ASSERT_NE(found, nullptr);
    if (e.hop) {
      EXPECT_EQ(found->motion, "G1");
      EXPECT_NEAR(found->feed, 300, 1e-6);
    } else {
      EXPECT_EQ(found->motion, "G0");
    }
  }
}

}  // namespace
