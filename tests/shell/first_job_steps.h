// The README's first job as a newcomer follows it: each numbered step's keys and clicks, and what
// the NC program and the job it ends with must hold. The headless journey replays the steps on
// the virtual clock, the real-window journey at a hand's pace; both hold the steps to the README
// (every key a README step names is pressed by that step's script, so neither drifts from the
// other) and judge the program through the machine's own interpreter.
// Tests that use it define RS274_RUNNER.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "store/line_list.h"
#include "tests/import/rs274_judge.h"
#include "tests/support/rs274_run.h"
#include "tests/support/test_folder.h"
#include "text/text_items.h"
#include "text/text_layout.h"

// The steps, in the README's order, as its words place them on a 1024 x 768 window (the headless
// runner's and the real window's): the plate (0,0)-(200,100) mm is drawn from pixel (57,563) to
// (694,245) once `a` fitted it. The rests are the headless clock's; a hand takes none of them.
inline const char* const FIRST_JOB_STEPS[] = {
    // 1. Units, and a new job in millimetres.
    "wait 500\nkey Alt+f\nwait 300\nkey e\nwait 500\nclick 505 564\nwait 300\nkey m\nwait 300\n"
    "click 479 156\nwait 500\nkey Ctrl+F4\nwait 500\nkey d\nwait 500\n"
    // (Ctrl+N is named only to say it is not the key.)
    "",
    // 2. The plate.
    "key d\nwait 300\nkey r\nwait 500\nclick 943 190\ntype 0\nkey Enter\ntype 100\nkey Enter\n"
    "click 943 310\ntype 100\nkey Enter\nclick 943 350\ntype 200\nkey Enter\nclick 868 110\n"
    "wait 600\nclick 948 110\nwait 600\nkey a\nwait 600\n",
    // 3. Its cut.
    "move 300 564\nwait 500\nkey e\nwait 800\nclick 800 396\nwait 500\nkey o\nwait 500\n"
    "key Esc\nwait 500\nkey Esc\nwait 600\n",
    // 4. A text.
    "key d\nwait 300\nkey t\nwait 500\ntype BRENVIK\nkey Enter\nwait 500\nclick 121 309\n"
    "wait 300\nclick 630 372\nwait 800\n",
    // 5. A TrueType text, picked by a letter.
    "key d\nwait 300\nkey t\nwait 500\ntype Plate 7\nkey Enter\nwait 500\nclick 152 452\n"
    "wait 300\nclick 598 499\nwait 800\nmove 300 470\nwait 500\nclick 920 350\nwait 500\n"
    "key t\nwait 800\ntype DejaVu Sans\nkey Enter\nwait 800\nkey Esc\n"
    "wait 500\nkey Esc\nwait 600\n",
    // 6. A round pocket.
    "key d\nwait 300\nkey c\nwait 500\nclick 943 150\ntype 190\nkey Enter\ntype 50\nkey Enter\n"
    "click 943 210\ntype 6\nkey Enter\nclick 868 110\nwait 600\nclick 948 110\nwait 600\n"
    "move 681 404\nwait 500\nkey e\nwait 800\nclick 800 348\nwait 500\nkey p\nwait 500\n"
    "click 800 540\nwait 300\ntype 6\nkey Enter\nwait 500\nclick 800 468\nwait 300\ntype 1\n"
    "key Enter\nwait 500\nkey Esc\nwait 500\nkey Esc\nwait 600\n",
    // 7. Four drill holes.
    "key d\nwait 300\nkey p\nwait 500\n"
    "click 943 150\ntype 8\nkey Enter\ntype 8\nkey Enter\nclick 868 110\nwait 600\n"
    "click 943 150\ntype 192\nkey Enter\ntype 8\nkey Enter\nclick 868 110\nwait 600\n"
    "click 943 150\ntype 8\nkey Enter\ntype 92\nkey Enter\nclick 868 110\nwait 600\n"
    "click 943 150\ntype 192\nkey Enter\ntype 92\nkey Enter\nclick 868 110\nwait 600\n"
    "click 948 110\nwait 600\n",
    // 8. The program, and the job.
    "click 650 31\nwait 3000\nkey Ctrl+S\nwait 500\ntype plate7\nkey Enter\nwait 800\n"
    "click 444 31\nwait 1000\nkey Ctrl+S\nwait 500\ntype plate7\nkey Enter\n"
    "wait 1000\n",
};

// The README's first job, one text per numbered step.
inline std::vector<std::string> readme_first_job_steps() {
  const std::string readme =
      read_file_bytes((std::filesystem::path(BRENVIK_SOURCE_DIR) / "README.md").string());
  const size_t start = readme.find("## Your first job");
  const size_t end = readme.find("\n## ", start + 1);
  const std::string job = readme.substr(start, end - start);
  std::vector<std::string> steps;
  const std::regex numbered("\\n(\\d)\\. ");
  std::vector<size_t> at;
  for (std::sregex_iterator i(job.begin(), job.end(), numbered), e; i != e; ++i)
    at.push_back(static_cast<size_t>(i->position()));
  for (size_t k = 0; k < at.size(); ++k) {
    const size_t to = k + 1 < at.size() ? at[k + 1] : job.find("\n\n", at[k] + 1);
    steps.push_back(job.substr(at[k], to - at[k]));
  }
  return steps;
}

// The keys a script presses, spelt as the README spells them: "key Alt+f" is `Alt+F`, a typed
// single letter is that letter's key.
inline std::set<std::string> keys_pressed_by(const std::string& script) {
  std::set<std::string> keys;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("key ", 0) == 0) {
      std::string k = line.substr(4);
      const size_t plus = k.rfind('+');
      if (plus != std::string::npos && k.size() == plus + 2)
        k.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(k.back())));
      keys.insert(k);
    }
  }
  return keys;
}

// Where the program plunges, in millimetres.
struct FirstJobPlunge {
  double x, y;
  double z = 0;  // the depth it reaches
};

// The saved NC program read back by the machine's interpreter, and the saved job: the plate cut
// along its outside, the two texts inside it (the second in the TrueType face it was given), the
// pocket cleared by its end mill and the four holes drilled, every XY rapid at the rapid height.
// `work` takes the interpreter's log.
inline void judge_first_job(const std::filesystem::path& program, const std::filesystem::path& job,
                            const std::filesystem::path& work) {
  using Plunge = FirstJobPlunge;
  std::string why;
  std::vector<rs274::Move> moves;
  const std::string log = (work / "rs274.log").string();
  // The machine holds every tool of the list: the pocket's end mill is tool 6.
  const std::filesystem::path table = work / "tools.tbl";
  rs274_run::write_tool_table(table);
  ASSERT_TRUE(rs274::read_moves(program.string(), log, &moves, &why, nullptr, table.string()))
      << why;
  const std::string calls = read_file_bytes(log);
  EXPECT_NE(calls.find("USE_LENGTH_UNITS(CANON_UNITS_MM)"), std::string::npos) << "not in millimetres";

  // Walk the canonical calls: rapids that move in XY stay at the rapid height; every plunge
  // (a feed down in Z alone) is noted where it happens.
  std::vector<Plunge> plunges;
  double x = 0, y = 0, z = 0;
  std::istringstream lines(calls);
  for (std::string line; std::getline(lines, line);) {
    const bool traverse = line.find("STRAIGHT_TRAVERSE(") != std::string::npos;
    const bool feed = line.find("STRAIGHT_FEED(") != std::string::npos;
    if (!traverse && !feed) continue;
    const std::vector<double> v = rs274::call_numbers(line, line.find('('));
    if (traverse && (v[0] != x || v[1] != y)) {
      EXPECT_GE(z, 0.999) << "a rapid below the rapid height: " << line;
    }
    if (feed && v[0] == x && v[1] == y && v[2] < z && v[2] < 0) plunges.push_back({x, y, v[2]});
    x = v[0], y = v[1], z = v[2];
  }
  // The plate cut along its outside by the 0.6 mm tool: its path runs 0.3 mm outside every edge
  // (through the middle of each side), and nothing is cut farther out than its entry.
  const auto on_path = [&](double px, double py) {
    for (const rs274::Move& m : moves)
      for (size_t k = 0; k + 1 < m.points.size(); ++k) {
        const auto& a = m.points[k];
        const auto& b = m.points[k + 1];
        const double vx = b.x - a.x, vy = b.y - a.y, length2 = vx * vx + vy * vy;
        const double t =
            length2 > 0 ? std::clamp(((px - a.x) * vx + (py - a.y) * vy) / length2, 0.0, 1.0) : 0;
        if (std::hypot(px - (a.x + t * vx), py - (a.y + t * vy)) < 0.01) return true;
      }
    return false;
  };
  EXPECT_TRUE(on_path(100, -0.3));
  EXPECT_TRUE(on_path(100, 100.3));
  EXPECT_TRUE(on_path(-0.3, 50));
  EXPECT_TRUE(on_path(200.3, 50));
  for (const rs274::Move& m : moves)
    for (const auto& p : m.points) {
      EXPECT_TRUE(p.x > -0.61 && p.x < 200.61 && p.y > -0.61 && p.y < 100.61)
          << "a cut outside the plate's path at " << p.x << "," << p.y;
    }
  // Four holes at the corners, each plunged at least once.
  for (const Plunge& hole : {Plunge{8, 8}, Plunge{192, 8}, Plunge{8, 92}, Plunge{192, 92}}) {
    bool drilled = false;
    for (const Plunge& p : plunges)
      drilled = drilled || std::hypot(p.x - hole.x, p.y - hole.y) < 0.01;
    EXPECT_TRUE(drilled) << "no hole at " << hole.x << "," << hole.y;
  }
  // The pocket's passes fill the circle of radius 6 about (190, 50) up to the edge of its 3 mm end
  // mill (tool 6 of a millimetre job), 1 mm deep; the texts' moves lie between the plate's edges,
  // clear of the holes.
  int in_pocket = 0, past_end_mill = 0, in_texts = 0;
  for (const rs274::Move& m : moves)
    for (const auto& p : m.points) {
      const double r = std::hypot(p.x - 190, p.y - 50);
      if (r <= 4.5 + 0.01) ++in_pocket;
      else if (r < 6.5) ++past_end_mill;
      else if (p.x > 15 && p.x < 185 && p.y > 15 && p.y < 85) ++in_texts;
    }
  EXPECT_GT(in_pocket, 100);
  EXPECT_EQ(past_end_mill, 0) << "the pocket was not cleared by the 3 mm end mill it was given";
  double pocket_depth = 0;
  for (const Plunge& p : plunges)
    if (std::hypot(p.x - 190, p.y - 50) < 6) pocket_depth = std::min(pocket_depth, p.z);
  EXPECT_NEAR(pocket_depth, -1.0, 1e-3) << "the pocket is not cut to the depth it was given";
  EXPECT_GT(in_texts, 200);
  // The second text is in the TrueType face its Font row was given, the first in a stroke font.
  ASSERT_EQ(read_job_file(job.string(), nullptr), 0);
  std::map<std::string, std::string> faces;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item_type(item) != ITEM_TEXT || item->extra.empty() || item->text.empty()) continue;
    TextLayout layout;
    read_text_layout(block_text_layout(item_block(item)), &layout);
    faces[item->text] = layout_face_name(layout);
  }
  free_current_list();
  EXPECT_EQ(faces["Plate 7"], "DejaVu Sans");
  EXPECT_EQ(faces["BRENVIK"], "");
}
