// Every G-code (G0 .. G99.9, in tenths) and every M-code (M0 .. M199) against the machine's
// interpreter: a code the interpreter refuses as unknown is named in the note, and the job is a
// partial one; a code it runs leaves the cuts after it as the interpreter makes them, or is
// named in the note of a partial job. Each code stands on a line of its own between seeded
// cuts, written in a seeded form (case, leading zeros, a blank after the letter); rs274 runs
// every code in one session, each after a line that puts back the modes the others change.
// BRENVIK_NC_CODE_SEEDS=N runs N seeds instead of one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "import/import_drawing.h"
#include "tests/import/import_fixture.h"
#include "tests/import/rs274_judge.h"
#include "tests/support/judge.h"

namespace {

// The modes every code starts from, as the import's program and the interpreter's session set
// them.
// The spindle turns, so that feed per revolution (G95) feeds.
constexpr char MODES[] = "G21 G90 G17 G40 G49 G80 G54 G94 G97 G64 G91.1 G92.1 G8 G99 F100 S1000 M3";

struct Code {
  std::string name;     // "G54.1", "M10"
  std::string written;  // as the program writes it: "g054.1"
  double cuts[2][2];    // the two cuts' ends
};

std::vector<Code> all_codes(std::mt19937* random) {
  std::vector<Code> codes;
  std::uniform_int_distribution<int> form(0, 3), place(-400, 400);
  const auto add = [&](char letter, const std::string& number) {
    Code c;
    c.name = letter + number;
    const int f = form(*random);
    c.written = std::string(1, f == 1 ? static_cast<char>(std::tolower(letter)) : letter) + (f == 2 ? " " : "") +
                (f == 3 ? "0" : "") + number;
    for (auto& cut : c.cuts)
      for (double& v : cut) v = place(*random) / 4.0;
    codes.push_back(c);
  };
  for (int tenths = 0; tenths < 1000; ++tenths)
    add('G', std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : ""));
  for (int m = 0; m < 200; ++m) add('M', std::to_string(m));
  return codes;
}

std::string cut_lines(const Code& c) {
  std::ostringstream text;
  // Each with its feed, as inverse time (G93) asks.
  for (const auto& cut : c.cuts) text << "G1 X" << cut[0] << " Y" << cut[1] << " F100\n";
  return text.str();
}

// What the interpreter did with one code: refused it as unknown, or the cuts it made after it.
struct Verdict {
  bool unknown = false;
  std::vector<rs274::Move> cuts;
};

// The session's canonical calls, cut at each code's message: the straight feeds after it in
// millimetres (its offsets stay at zero: no code is given the words that would set one).
std::vector<Verdict> read_session(const std::string& log, size_t count) {
  std::vector<Verdict> verdicts(count);
  std::istringstream lines(log);
  std::string line;
  long at = -1;
  double scale = 1, x = 0, y = 0;
  bool ended = false;
  while (std::getline(lines, line)) {
    const size_t message = line.find("MESSAGE(\"code ");
    if (message != std::string::npos) {
      at = std::strtol(line.c_str() + message + 14, nullptr, 10);
      ended = false;
      continue;
    }
    if (at < 0 || at >= static_cast<long>(count)) continue;
    Verdict& v = verdicts[at];
    if (line.find("Unknown g code used") != std::string::npos || line.find("Unknown m code used") != std::string::npos)
      v.unknown = true;
    // A program's end ends what a file would run; the session goes on.
    if (line.find("PROGRAM_END") != std::string::npos) ended = true;
    if (line.find("USE_LENGTH_UNITS") != std::string::npos)
      scale = line.find("INCHES") != std::string::npos ? 25.4 : line.find("_CM") != std::string::npos ? 10 : 1;
    const bool feed = line.find("STRAIGHT_FEED(") != std::string::npos;
    if (!feed && line.find("STRAIGHT_TRAVERSE(") == std::string::npos) continue;
    const std::vector<double> n = rs274::call_numbers(line, line.find('('));
    const double nx = n[0] * scale, ny = n[1] * scale;
    if (feed && !ended && std::hypot(nx - x, ny - y) > 1e-9)
      v.cuts.push_back({"STRAIGHT_FEED", {{x, y}, {nx, ny}}});
    x = nx, y = ny;
  }
  return verdicts;
}

// The note names the code as a word of its own ("G7" in "where G7 reads", not in "G70").
bool names_code(const std::string& note, const std::string& name) {
  for (size_t at = note.find(name); at != std::string::npos; at = note.find(name, at + 1)) {
    const char after = at + name.size() < note.size() ? note[at + name.size()] : ' ';
    const char before = at > 0 ? note[at - 1] : ' ';
    if (!std::isalnum(static_cast<unsigned char>(before)) && !std::isdigit(static_cast<unsigned char>(after)) &&
        after != '.')
      return true;
  }
  return false;
}

class NcCodes : public ImportFixture {
 protected:
  // The interpreter's verdict on every code, from one session.
  std::vector<Verdict> run_session(const std::vector<Code>& codes) {
    std::string session;
    for (size_t k = 0; k < codes.size(); ++k)
      session += "(MSG,code " + std::to_string(k) + ")\n" + MODES + "\nG0 X1 Y1\n" + codes[k].written + "\n" +
                 cut_lines(codes[k]);
    const std::string input = write_file("session.txt", session + "quit\n");
    const std::filesystem::path pkg = std::filesystem::path(RS274_RUNNER).parent_path() / "pkg";
    const std::string home = (folder_ / "home").string();
    std::filesystem::create_directories(home);
    const std::string log = (folder_ / "session.log").string();
    const std::string command = "HOME='" + home + "' LD_LIBRARY_PATH='" + (pkg / "usr/lib").string() + "' '" +
                                (pkg / "usr/bin/rs274").string() + "' -g -t '" +
                                (pkg / "usr/share/doc/linuxcnc/examples/sample-configs/common/tool.tbl").string() +
                                "' < '" + input + "' > '" + log + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read_session(read_file_bytes(log), codes.size());
  }

  // The code's failure, empty where the import agrees with the interpreter.
  std::string judge(const Code& c, const Verdict& v) {
    free_list(g_lists.current.first);
    reset_list_store();
    g_job_host_log.messages.clear();
    const std::string program = std::string(MODES) + "\nG0 X1 Y1\n" + c.written + "\n" + cut_lines(c) + "M2\n";
    const int read = import_file(write_file("code.ngc", program), IMPORT_NC);
    const std::string note = messages();
    const bool partial = g_import.left_out;
    const bool named = partial && names_code(note, c.name);
    if (v.unknown) return named ? "" : "refused by the interpreter as unknown, not named in a partial job's note";
    if (named) return "";
    if (read != TEMP_READ_OK) return "not imported";
    const std::vector<DrawingItem*> drawn = items();
    if (drawn.size() != v.cuts.size())
      return std::to_string(drawn.size()) + " cuts drawn, the interpreter makes " + std::to_string(v.cuts.size());
    for (size_t k = 0; k < drawn.size(); ++k) {
      const std::vector<PointF> s = item_samples(drawn[k], 1);
      const JudgePoint& a = v.cuts[k].points.front();
      const JudgePoint& b = v.cuts[k].points.back();
      if (std::hypot(s.front().x - a.x, s.front().y - a.y) > 2e-3 || std::hypot(s.back().x - b.x, s.back().y - b.y) > 2e-3)
        return "cut " + std::to_string(k + 1) + " drawn elsewhere than the interpreter makes it";
    }
    return "";
  }
};

TEST_F(NcCodes, EveryCodeIsRunAsTheInterpreterRunsItOrNamedInAPartialJob) {
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  const char* seeds = std::getenv("BRENVIK_NC_CODE_SEEDS");
  const int runs = seeds != nullptr ? std::max(1, std::atoi(seeds)) : 1;
  for (int seed = 0; seed < runs; ++seed) {
    std::mt19937 random(1210 + seed);
    const std::vector<Code> codes = all_codes(&random);
    const std::vector<Verdict> verdicts = run_session(codes);
    int unknown = 0, failed = 0;
    std::string failures;
    for (size_t k = 0; k < codes.size(); ++k) {
      unknown += verdicts[k].unknown;
      const std::string failure = judge(codes[k], verdicts[k]);
      if (failure.empty()) continue;
      ++failed;
      failures += codes[k].name + " (written " + codes[k].written + "): " + failure + "\n";
    }
    // The session ran: the interpreter knows fewer than a tenth of the numbers.
    EXPECT_GT(unknown, 900) << "the interpreter's session did not run";
    EXPECT_EQ(failed, 0) << "seed " << 1210 + seed << ", " << codes.size() << " codes:\n" << failures;
  }
}

// Compensation by a diameter the D word gives is compensation as G41 and G42 are: the cuts are
// drawn as programmed and said so, not taken for an unknown code.
TEST_F(NcCodes, CompensationByADiameterIsSaidAsCompensation) {
  ASSERT_EQ(import_file(write_file("d.ngc", "G21 G90 F100\nG41.1 D3 G1 X10\nG42.1 D4 G1 Y10\nG40 G1 X20\nM2\n"),
                        IMPORT_NC),
            TEMP_READ_OK);
  EXPECT_EQ(items().size(), 3u);
  EXPECT_NE(messages().find("Drawn as programmed: 2 cuts under cutter compensation (G41, G42, G41.1, G42.1)"),
            std::string::npos)
      << messages();
  EXPECT_EQ(messages().find("Left out"), std::string::npos) << messages();
  EXPECT_TRUE(g_import.left_out);
}

}  // namespace
