// The README's first job, replayed as a newcomer follows it: each numbered step's keys and clicks
// on the headless program, from factory settings to the saved NC program, which the machine's
// own interpreter then reads back. The steps here and the README's are held together: every key
// a README step names is pressed by that step's script, so neither drifts from the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "store/line_list.h"
#include "tests/import/rs274_judge.h"
#include "tests/support/headless_script.h"
#include "tests/support/help_keys.h"
#include "tests/support/test_folder.h"
#include "text/text_items.h"
#include "text/text_layout.h"

namespace {

namespace fs = std::filesystem;

// The steps, in the README's order, as its words place them on the runner's 1024 x 768 screen:
// the plate (0,0)-(200,100) mm is drawn from pixel (57,563) to (694,245) once `a` fitted it.
const char* const STEPS[] = {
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
    "key Esc\nwait 500\nkey Esc\nwait 600\n",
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

std::string read_text(const fs::path& path) { return read_file_bytes(path.string()); }

// The README's first job, one text per numbered step.
std::vector<std::string> readme_steps() {
  const std::string readme = read_text(fs::path(BRENVIK_SOURCE_DIR) / "README.md");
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
std::set<std::string> pressed_keys(const std::string& script) {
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

TEST(FirstJob, EachReadmeStepIsTheJourneysStep) {
  const std::vector<std::string> steps = readme_steps();
  ASSERT_EQ(steps.size(), std::size(STEPS));
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(steps[k]);
    const std::set<std::string> pressed = pressed_keys(STEPS[k]);
    for (const std::string& key : named_keys(steps[k])) {
      // Ctrl+N is named to say it is not the key for a new job.
      if (key == "Ctrl+N") continue;
      EXPECT_EQ(pressed.count(key), 1u)
          << "the README names `" << key << "`, the journey does not press it";
    }
  }
}

// Where the program plunges, in millimetres.
struct Plunge {
  double x, y;
};

TEST(FirstJob, TheReadmesFirstJobGivesTheProgramItDescribes) {
  std::string why;
  if (!rs274::available(&why)) GTEST_SKIP() << why;
  const fs::path folder = make_test_folder("brenvik_first_job");
  fs::create_directories(folder / "work");
  copy_program_data_files(BRENVIK_PROGRAM_DIR, folder / "program");
  std::string script;
  for (const char* step : STEPS) script += step;
  ASSERT_EQ(run_headless_script(folder / "work", folder / "program", folder, script + "close\n"),
            0)
      << read_text(folder / "stderr.txt");
  const fs::path program = folder / "program" / "plate7.NC";
  ASSERT_TRUE(fs::exists(program)) << "the program was not saved where the README says";
  EXPECT_TRUE(fs::exists(folder / "work" / "plate7.job"));

  std::vector<rs274::Move> moves;
  const std::string log = (folder / "rs274.log").string();
  ASSERT_TRUE(rs274::read_moves(program.string(), log, &moves, &why)) << why;
  const std::string calls = read_text(log);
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
    if (feed && v[0] == x && v[1] == y && v[2] < z && v[2] < 0) plunges.push_back({x, y});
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
  // The pocket's passes fill the circle of radius 6 about (190, 50), up to the tool's edge; the
  // texts' moves lie between the plate's edges, clear of the holes.
  int in_pocket = 0, in_texts = 0;
  for (const rs274::Move& m : moves)
    for (const auto& p : m.points) {
      const double r = std::hypot(p.x - 190, p.y - 50);
      if (r <= 5.7 + 0.01) ++in_pocket;
      else if (p.x > 15 && p.x < 185 && p.y > 15 && p.y < 85) ++in_texts;
    }
  EXPECT_GT(in_pocket, 100);
  EXPECT_GT(in_texts, 200);
  // The second text is in the TrueType face its Font row was given, the first in a stroke font.
  ASSERT_EQ(read_job_file((folder / "work" / "plate7.job").string(), nullptr), 0);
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
  if (!HasFailure() && std::getenv("BRENVIK_KEEP_TEST_FILES") == nullptr) fs::remove_all(folder);
}

}  // namespace
