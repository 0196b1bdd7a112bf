// Every line the NC import leaves out, whatever the reason, leaves the axes it may move where
// only the machine knows them: no cut is drawn from there until the program gives the axes
// again. Judged by the machine's interpreter: each program holds a left-out line twice, each
// time followed by seeded random cuts, and is imported as written; rs274 runs it with that line
// given several values the machine might have found (and as written, where it runs that). The
// moves that are the same in every run are the ones the import draws, move by move, in order;
// those that differ it leaves out and names.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/import/import_fixture.h"
#include "tests/import/judge_geometry.h"
#include "tests/import/rs274_judge.h"
#include "tests/support/judge.h"

namespace {

// One reason a line is left out. "{u}" in `run` and `run_setup` stands for a value only the
// machine knows.
struct Reason {
  const char* label;
  std::string line;          // the left-out line(s) as the file holds them
  std::string run;           // as the machine may run them; empty: judged as written alone
  const char* named;         // what the note says of it; nullptr where only the cuts are named
  bool runs_as_written;      // rs274 also runs the line as written
  bool stops = false;        // the import stops reading at the line
  std::string setup = "";    // lines before the program (subroutines), as the file holds them
  std::string run_setup = "";
};

std::vector<Reason> reasons() {
  const std::string square = "o9 sub\nG1 X#1 Y50\nG1 X[#1 + 10] Y55\no9 endsub\n";
  return {
      {"a machine's parameter", "G1 X#5221 Y50", "G1 X{u} Y50", "#5221 is the machine's", true},
      {"a machine's name the reader does not follow", "G1 X[#<_abs_x> + 5] Y50", "G1 X[{u} + 5] Y50",
       "#<_abs_x> is the machine's", true},
      {"a name never set", "G1 X#<width> Y50", "G1 X{u} Y50", "the parameter #<width> was never set", false},
      {"an expression error", "G1 X[1/0] Y[50]", "G1 X{u} Y50", "a division by zero", false},
      {"a parameter set on a line not read", "#7 = [#5221 + 2]\nG1 X#7 Y50", "#7 = [{u} + 2]\nG1 X#7 Y50",
       "#7 was set on line", true},
      {"a distance mode on a line not read", "G91 G1 X#5221 Y5", "G91 G1 X{u} Y5", "#5221 is the machine's", true},
      {"G28 without a home the program set", "G28", "G0 X{u} Y[{u} * 0.5] Z[{u} / 10]", nullptr, true},
      {"offsets set at G28's home", "G28 X0 Y0\nG10 L20 P1 X0 Y0", "G0 X{u} Y[{u} + 4]\nG10 L20 P1 X0 Y0",
       "G10 L20 sets offsets from where G28 left the tool", true},
      {"a position of G53", "G90 G53 G0 X5 Y30", "G90 G0 X[5 + {u}] Y[30 - {u}]", nullptr, true},
      {"a number beyond 1e10", "G1 X100000000000 Y50", "G1 X{u} Y50", "a value of X beyond 1e10", true},
      {"a shift beyond 1e10", "G92 X100000000000", "G92 X{u}", "a value of X beyond 1e10", true},
      {"a G-code the reader does not know", "G5.1 X60 Y50 I10 J10", "G1 X[60 + {u}] Y[50 - {u}]",
       "moves after an unknown G-code", false},
      {"a coordinate system turned", "G10 L2 P1 R30", "G10 L2 P1 R{u}", "G10 turns the coordinate system", true},
      {"coordinates turned by a code the machine may not know", "G68 X0 Y0 R30", "G10 L2 P1 R{u}", nullptr, false},
      {"a subprogram of M98", "M98 P100", "G0 X{u} Y[{u} + 2]", "M98 calls a subprogram", false},
      {"a call whose value is not read", "o9 call [#<width>]", "o9 call [{u}]", "the parameter #<width> was never set",
       false, false, square, square},
      {"a subroutine not in the file", "o<elsewhere> call", "G0 X{u} Y[{u} + 1]", "is not in the file", false},
      {"a return value not read", "o8 call\nG1 X#<_value> Y50", "o8 call\nG1 X#<_value> Y50", "#<_value> was returned",
       false, false, "o8 sub\no8 return [#<width>]\no8 endsub\n", "o8 sub\no8 return [{u}]\no8 endsub\n"},
      {"words that cannot be told apart", "G1 X[2*3 Y50", "G1 X{u} Y50", "its words cannot be told apart", false, true},
      {"a G-code whose number is not read", "G[#<width>] X30 Y50", "G1 X{u} Y50", "the number of its G-code", false,
       true},
      {"diameters of G7", "G7", "", nullptr, true},
  };
}

// Values the machine might have found for the line.
constexpr double UNKNOWN_VALUES[] = {-37.25, 12.75, 81.5};
constexpr int CUTS_AFTER = 7;

std::string with_value(std::string text, double u) {
  char number[32];
  std::snprintf(number, sizeof number, "%.4f", u);
  for (size_t at; (at = text.find("{u}")) != std::string::npos;) text.replace(at, 3, number);
  return text;
}

// Cuts of every kind after the line: absolute and incremental, on one axis and two, rapids
// between them, whole circles, with and without a distance word of their own. Their absolute
// places end in .37, which no other place of the runs does, so that a cut has no length in one
// run only where it has none in all.
std::string random_cuts(std::mt19937* random) {
  std::uniform_int_distribution<int> kind(0, 6), whole(0, 100), step(1, 20), sign(0, 1), mode(0, 3);
  std::string cuts;
  for (int k = 0; k < CUTS_AFTER; ++k) {
    const std::string a = std::to_string(whole(*random)) + ".37", b = std::to_string(whole(*random)) + ".37";
    const int d = step(*random) * (sign(*random) ? 1 : -1), e = step(*random) * (sign(*random) ? 1 : -1);
    const char* distance[] = {"", "", "G90 ", "G91 "};
    const std::string word = distance[mode(*random)];
    switch (kind(*random)) {
      case 0: cuts += word + "G1 X" + a + " Y" + b; break;
      case 1: cuts += word + "G1 X" + a; break;
      case 2: cuts += word + "G1 Y" + b; break;
      case 3: cuts += word + "G0 X" + a + " Y" + b; break;
      case 4: cuts += "G2 I" + std::to_string(d) + " J0"; break;
      case 5: cuts += "G91 G1 X" + std::to_string(d) + " Y" + std::to_string(e); break;
      default: cuts += "G90 G1 X" + a + " Y" + b; break;
    }
    cuts += "\n";
  }
  return cuts;
}

// The program around the line: a cut before it, the line and cuts after it twice over.
constexpr char HEADER[] = "G21 G90 G17 G40 G80 F200\nG0 X10.3 Y10.3 Z5\nG1 Z-1\nG1 X20.3 Y10.3\n";
constexpr size_t MOVES_BEFORE = 1;

std::string program(const std::string& setup, const std::string& line, const std::vector<std::string>& cuts) {
  std::string text = setup + HEADER;
  for (const std::string& c : cuts) text += line + "\n" + c;
  return text + "M2\n";
}

bool same_move(const rs274::Move& a, const rs274::Move& b) {
  if (a.call != b.call || a.points.size() != b.points.size()) return false;
  for (size_t i = 0; i < a.points.size(); ++i)
    if (std::hypot(a.points[i].x - b.points[i].x, a.points[i].y - b.points[i].y) > 1e-6) return false;
  return true;
}

class NcLeftOut : public ImportFixture {
 protected:
  std::vector<rs274::Move> run_interpreter(const std::string& text, const std::string& label) {
    const std::string path = write_file("run.ngc", text);
    std::vector<rs274::Move> moves;
    std::string error;
    EXPECT_TRUE(rs274::read_moves(path, (folder_ / "rs274.log").string(), &moves, &error)) << label << "\n" << error
                                                                                          << "\n" << text;
    return moves;
  }

  // The item is the interpreter's move: it starts and ends where the move does, and lies on it.
  void expect_item_is_move(DrawingItem* item, const rs274::Move& move, const std::string& at) {
    const std::vector<PointF> samples = item_samples(item, 64);
    EXPECT_LE(std::hypot(samples.front().x - move.points.front().x, samples.front().y - move.points.front().y), 0.003)
        << at;
    EXPECT_LE(std::hypot(samples.back().x - move.points.back().x, samples.back().y - move.points.back().y), 0.003)
        << at;
    expect_agreement({item}, {move.points}, 0.003, at, 1024);
  }
};

TEST_F(NcLeftOut, NoCutIsDrawnFromWhereALeftOutLineMayHaveLeftTheTool) {
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  std::mt19937 random(105);
  for (const Reason& r : reasons()) {
    const std::vector<std::string> cuts = {random_cuts(&random), random_cuts(&random)};
    const std::string imported = program(r.setup, r.line, cuts);
    // The machine's runs: with each value it might have found, and as written.
    std::vector<std::vector<rs274::Move>> runs;
    for (const double u : r.run.empty() ? std::vector<double>{} : std::vector<double>(std::begin(UNKNOWN_VALUES), std::end(UNKNOWN_VALUES))) {
      // The line's second time finds another value.
      std::string text = with_value(r.run_setup, u) + HEADER;
      for (size_t k = 0; k < cuts.size(); ++k) text += with_value(r.run, u + 7.5 * k) + "\n" + cuts[k];
      runs.push_back(run_interpreter(text + "M2\n", r.label));
    }
    if (r.runs_as_written) runs.push_back(run_interpreter(imported, std::string(r.label) + " as written"));
    ASSERT_FALSE(runs.empty()) << r.label;
    free_list(g_lists.current.first);
    reset_list_store();
    g_job_host_log.messages.clear();
    ASSERT_EQ(import_file(write_file("left_out.ngc", imported), IMPORT_NC), TEMP_READ_OK) << r.label << messages();
    const std::vector<DrawingItem*> drawn = items();
    const std::string label = std::string(r.label) + "\n" + imported + messages();
    if (r.named != nullptr) {
      EXPECT_NE(messages().find(r.named), std::string::npos) << label;
    }
    if (runs.size() == 1) {
      // Judged by the run as written alone: every cut drawn is the machine's, in order.
      size_t next = 0;
      for (DrawingItem* item : drawn) {
        const PointF start = item_samples(item).front();
        while (next < runs[0].size() &&
               std::hypot(start.x - runs[0][next].points.front().x, start.y - runs[0][next].points.front().y) > 0.003)
          ++next;
        ASSERT_LT(next, runs[0].size()) << label << ": a cut drawn that the machine does not make";
        expect_item_is_move(item, runs[0][next++], label);
      }
      continue;
    }
    // The moves every run makes alike are drawn; the others are left out.
    std::vector<rs274::Move> certain;
    bool any_left_out = false;
    for (size_t i = 0; i < runs[0].size(); ++i) {
      bool same = true;
      for (const auto& other : runs) {
        ASSERT_EQ(other.size(), runs[0].size()) << label << ": the runs differ in their count of moves";
        same = same && same_move(other[i], runs[0][i]);
      }
      if (same && (!r.stops || i < MOVES_BEFORE)) certain.push_back(runs[0][i]);
      any_left_out = any_left_out || !same;
    }
    ASSERT_EQ(drawn.size(), certain.size()) << label;
    for (size_t i = 0; i < drawn.size(); ++i)
      expect_item_is_move(drawn[i], certain[i], label + "move " + std::to_string(i + 1));
    if (any_left_out) {
      EXPECT_NE(messages().find("NOTE: On importing"), std::string::npos) << label;
    }
    if (r.stops) {
      EXPECT_NE(messages().find("Reading stopped at line"), std::string::npos) << label;
    }
  }
}

}  // namespace
