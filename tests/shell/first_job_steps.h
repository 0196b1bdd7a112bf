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
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/drawing_item.h"
#include "job/job_file.h"
#include "records/cam_params.h"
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
    // 3. Its cut: through the plate with the 3 mm end mill, in a group after the others'.
    "move 300 564\nwait 500\nkey e\nwait 800\nclick 800 396\nwait 500\nkey o\nwait 500\n"
    "click 800 588\nwait 300\ntype 6\nkey Enter\nwait 500\nclick 800 516\nwait 300\ntype 3\n"
    "key Enter\nwait 500\nclick 800 444\nwait 300\ntype 20\nkey Enter\nwait 500\n"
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
    "click 948 110\nwait 600\n"
    // The first one's drill and depth, then copied to the other three.
    "move 82 538\nwait 500\nkey e\nwait 800\nclick 800 636\nwait 300\ntype 10\nkey Enter\n"
    "wait 500\nclick 800 564\nwait 300\ntype 4\nkey Enter\nwait 500\nkey Esc\nwait 500\n"
    "key Esc\nwait 600\nkey Alt+e\nwait 300\nkey c\nwait 500\nclick 82 538\nwait 500\n"
    "click 669 538\nwait 500\nclick 82 270\nwait 500\nclick 669 270\nwait 500\nkey Esc\n"
    "wait 600\n",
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

// The plate the README's first job makes, as a machinist reads its drawing, in millimetres: a
// 200 x 100 plate 3 mm thick whose outline is cut through, four holes drilled through it (the
// drill's point goes a millimetre past the plate so that the hole is its full width all the
// way), a round pocket 1 mm deep and two engraved texts.
constexpr double PLATE_LENGTH = 200, PLATE_HEIGHT = 100, PLATE_THICKNESS = 3;
constexpr double HOLE_DEPTH = 4;
constexpr double HOLES[4][2] = {{8, 8}, {192, 8}, {8, 92}, {192, 92}};
constexpr double POCKET_X = 190, POCKET_Y = 50, POCKET_R = 6, POCKET_DEPTH = 1;

// What a tool of the factory list is to a machinist: the list itself is the judge's source (a
// drill is listed as a flat tool of its diameter; its name says it is a drill).
enum class ToolKind { MISSING, V_BIT, END_MILL, BALL_END_MILL, DRILL };
struct ListedTool {
  ToolKind kind = ToolKind::MISSING;
  double diameter = 0;  // 0 for a V-bit
  std::string name;
};

inline std::string trimmed(const std::string& s) {
  const size_t from = s.find_first_not_of(" \t"), to = s.find_last_not_of(" \t\r");
  return from == std::string::npos ? "" : s.substr(from, to - from + 1);
}

// The factory tool list of a millimetre job, by tool number.
inline std::map<int, ListedTool> factory_metric_tools() {
  std::map<int, ListedTool> tools;
  std::istringstream lines(read_file_bytes(
      (std::filesystem::path(BRENVIK_SOURCE_DIR) / "data" / "tools_metric.txt").string()));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string field; std::getline(words, field, '|');) fields.push_back(trimmed(field));
    if (line.empty() || line[0] == '#' || fields.size() < 4) continue;
    ListedTool tool;
    tool.name = fields[0];
    const std::string shape = fields[2];
    std::string lower = tool.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tool.kind = shape == "tapered"                           ? ToolKind::V_BIT
                : shape == "ball"                            ? ToolKind::BALL_END_MILL
                : lower.find("drill") != std::string::npos   ? ToolKind::DRILL
                                                             : ToolKind::END_MILL;
    const double size = std::strtod(fields[3].c_str(), nullptr);
    tool.diameter = shape == "flat" ? size : shape == "ball" ? 2 * size : 0;
    tools[std::atoi(fields[1].c_str())] = tool;
  }
  return tools;
}

inline const char* tool_kind_name(ToolKind kind) {
  switch (kind) {
    case ToolKind::V_BIT: return "a V-bit";
    case ToolKind::END_MILL: return "an end mill";
    case ToolKind::BALL_END_MILL: return "a ball end mill";
    case ToolKind::DRILL: return "a drill";
    case ToolKind::MISSING: break;
  }
  return "no listed tool";
}

// What one feature of the plate was cut with: its tools, its deepest Z and where.
struct FeatureCut {
  std::set<int> tools;
  double deepest = 0;
  std::vector<std::pair<double, double>> points;  // along its cuts in XY
  std::vector<size_t> at;                         // the moves, by their place in the program
};

// How far a point lies outside the plate (0 on or inside it).
inline double outside_plate(double x, double y) {
  const double dx = std::max({-x, x - PLATE_LENGTH, 0.0}), dy = std::max({-y, y - PLATE_HEIGHT, 0.0});
  return std::hypot(dx, dy);
}

// The saved NC program read back by the machine's interpreter, and the saved job, judged as a
// machinist would before clamping a plate: the outline cut through by an end mill on its outside,
// offset by the tool's radius; the four holes drilled by a drill to their depth; the pocket
// cleared by its end mill to its depth; the two texts engraved by a V-bit at the depth they were
// given, the second in the TrueType face its Font row was given; every XY rapid at the rapid
// height; and the plate cut free last, so that nothing is cut in a loose part. `work` takes the
// interpreter's log.
inline void judge_first_job(const std::filesystem::path& program, const std::filesystem::path& job,
                            const std::filesystem::path& work) {
  std::string why;
  std::vector<rs274::Move> ignored;
  const std::string log = (work / "rs274.log").string();
  // The machine holds every tool of the list.
  const std::filesystem::path table = work / "tools.tbl";
  rs274_run::write_tool_table(table);
  ASSERT_TRUE(rs274::read_moves(program.string(), log, &ignored, &why, nullptr, table.string()))
      << why;
  const std::string calls = read_file_bytes(log);
  EXPECT_NE(calls.find("USE_LENGTH_UNITS(CANON_UNITS_MM)"), std::string::npos) << "not in millimetres";
  bool inch = false, ended = false;
  const std::vector<rs274_cuts::Move> moves = rs274_cuts::moves_of(calls, &inch, &ended);
  const std::map<int, ListedTool> tools = factory_metric_tools();
  const auto listed = [&](int number) {
    const auto found = tools.find(number);
    return found == tools.end() ? ListedTool{} : found->second;
  };

  // Every cut, by the feature it belongs to: a cut in XY with a point outside the plate is the
  // outline's, one wholly in the pocket's circle the pocket's, the others the texts'; a plunge
  // where a hole is is that hole's.
  FeatureCut outline, pocket, texts, holes[4];
  for (size_t k = 0; k < moves.size(); ++k) {
    const rs274_cuts::Move& m = moves[k];
    const bool in_xy = m.arc || std::fabs(m.x1 - m.x0) > 1e-9 || std::fabs(m.y1 - m.y0) > 1e-9;
    if (m.traverse) {
      if (in_xy) {
        EXPECT_GE(std::min(m.z0, m.z1), 0.999) << "a rapid below the rapid height: " << m.line;
      }
      continue;
    }
    if (std::min(m.z0, m.z1) >= -1e-6) continue;
    if (!in_xy) {
      for (int h = 0; h < 4; ++h)
        if (std::hypot(m.x1 - HOLES[h][0], m.y1 - HOLES[h][1]) < 0.01) {
          holes[h].tools.insert(m.tool);
          holes[h].deepest = std::min(holes[h].deepest, m.z1);
          holes[h].at.push_back(k);
        }
      continue;
    }
    std::vector<std::pair<double, double>> points;
    if (m.arc) {
      points = rs274_cuts::arc_points(m, 64);
    } else {
      for (int s = 0; s <= 64; ++s)
        points.push_back({m.x0 + (m.x1 - m.x0) * s / 64, m.y0 + (m.y1 - m.y0) * s / 64});
    }
    bool outside = false, in_pocket = true;
    for (const auto& [x, y] : points) {
      outside = outside || outside_plate(x, y) > 1e-3;
      in_pocket = in_pocket && std::hypot(x - POCKET_X, y - POCKET_Y) < POCKET_R;
    }
    FeatureCut& feature = outside ? outline : in_pocket ? pocket : texts;
    feature.tools.insert(m.tool);
    feature.deepest = std::min({feature.deepest, m.z0, m.z1});
    feature.points.insert(feature.points.end(), points.begin(), points.end());
    feature.at.push_back(k);
  }

  // The outline: one end mill, through the plate, never nearer the plate's edge than its radius
  // (it comes in from farther out, in the waste), and the whole way round at the full depth on
  // the offset of its radius.
  ASSERT_EQ(outline.tools.size(), 1u) << "the outline is cut with more than one tool, or none";
  const ListedTool outline_tool = listed(*outline.tools.begin());
  EXPECT_EQ(outline_tool.kind, ToolKind::END_MILL)
      << "the outline is cut with tool " << *outline.tools.begin() << ", "
      << tool_kind_name(outline_tool.kind) << " (" << outline_tool.name << ")";
  EXPECT_NEAR(outline.deepest, -PLATE_THICKNESS, 1e-3) << "the outline does not cut the plate free";
  const double radius = outline_tool.diameter / 2;
  const auto off_offset = std::find_if(outline.points.begin(), outline.points.end(), [&](const auto& p) {
    return outside_plate(p.first, p.second) < radius - 0.01;
  });
  EXPECT_TRUE(off_offset == outline.points.end())
      << "the outline's tool cuts into the plate (its radius is " << radius << ") at "
      << off_offset->first << "," << off_offset->second;
  const auto at_full_depth = [&](double px, double py) {
    for (size_t k : outline.at) {
      const rs274_cuts::Move& m = moves[k];
      if (std::fabs(m.z0 + PLATE_THICKNESS) > 1e-3 || std::fabs(m.z1 + PLATE_THICKNESS) > 1e-3) continue;
      if (m.arc) continue;  // the sides are straight
      const double vx = m.x1 - m.x0, vy = m.y1 - m.y0, length2 = vx * vx + vy * vy;
      const double t = std::clamp(((px - m.x0) * vx + (py - m.y0) * vy) / length2, 0.0, 1.0);
      if (std::hypot(px - (m.x0 + t * vx), py - (m.y0 + t * vy)) < 0.01) return true;
    }
    return false;
  };
  EXPECT_TRUE(at_full_depth(PLATE_LENGTH / 2, -radius));
  EXPECT_TRUE(at_full_depth(PLATE_LENGTH / 2, PLATE_HEIGHT + radius));
  EXPECT_TRUE(at_full_depth(-radius, PLATE_HEIGHT / 2));
  EXPECT_TRUE(at_full_depth(PLATE_LENGTH + radius, PLATE_HEIGHT / 2));

  // The holes: each drilled by a drill to its depth; a drill never moves sideways in the work.
  for (int h = 0; h < 4; ++h) {
    SCOPED_TRACE("the hole at " + std::to_string(HOLES[h][0]) + "," + std::to_string(HOLES[h][1]));
    ASSERT_FALSE(holes[h].tools.empty()) << "not drilled";
    for (int tool : holes[h].tools)
      EXPECT_EQ(listed(tool).kind, ToolKind::DRILL)
          << "drilled with tool " << tool << ", " << tool_kind_name(listed(tool).kind);
    EXPECT_NEAR(holes[h].deepest, -HOLE_DEPTH, 1e-3);
  }
  for (const rs274_cuts::Move& m : moves)
    if (!m.traverse && listed(m.tool).kind == ToolKind::DRILL &&
        std::min(m.z0, m.z1) < -1e-6 && (m.arc || m.x0 != m.x1 || m.y0 != m.y1))
      ADD_FAILURE() << "a drill moves sideways in the work: " << m.line;

  // The pocket: cleared by an end mill to its depth, up to its edge and not past it.
  ASSERT_EQ(pocket.tools.size(), 1u) << "the pocket is cut with more than one tool, or none";
  const ListedTool pocket_tool = listed(*pocket.tools.begin());
  EXPECT_EQ(pocket_tool.kind, ToolKind::END_MILL)
      << "the pocket is cut with " << tool_kind_name(pocket_tool.kind);
  EXPECT_NEAR(pocket.deepest, -POCKET_DEPTH, 1e-3) << "the pocket is not cut to the depth it was given";
  double reach = 0;
  for (const auto& [x, y] : pocket.points) reach = std::max(reach, std::hypot(x - POCKET_X, y - POCKET_Y));
  EXPECT_NEAR(reach, POCKET_R - pocket_tool.diameter / 2, 0.01) << "the pocket's wall is not where it was drawn";

  // The texts: engraved by a V-bit (the only place one cuts) at the depth they were given, inside
  // the plate and clear of the holes and the pocket.
  ASSERT_FALSE(texts.tools.empty()) << "no text is engraved";
  for (int tool : texts.tools)
    EXPECT_EQ(listed(tool).kind, ToolKind::V_BIT)
        << "a text is cut with tool " << tool << ", " << tool_kind_name(listed(tool).kind);
  EXPECT_GT(texts.points.size(), 1000u);
  const auto astray = std::find_if(texts.points.begin(), texts.points.end(), [](const auto& p) {
    return !(p.first > 15 && p.first < 185 && p.second > 15 && p.second < 85);
  });
  EXPECT_TRUE(astray == texts.points.end())
      << "a text's cut at " << astray->first << "," << astray->second;

  // The plate is cut free last: every other cut comes before the outline's first.
  const size_t freed = outline.at.front();
  for (const FeatureCut* other : {&pocket, &texts, &holes[0], &holes[1], &holes[2], &holes[3]})
    EXPECT_LT(other->at.back(), freed) << "a cut after the plate is loose: " << moves[other->at.back()].line;

  // The job as saved: the texts' depth is the one the program engraves at, the second text is in
  // the TrueType face its Font row was given, the first in a stroke font.
  ASSERT_EQ(read_job_file(job.string(), nullptr), 0);
  std::map<std::string, std::string> faces;
  std::set<long> text_depths_um;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item_type(item) != ITEM_TEXT || item->extra.empty() || item->text.empty()) continue;
    TextLayout layout;
    read_text_layout(block_text_layout(item_block(item)), &layout);
    faces[item->text] = layout_face_name(layout);
    CamParams cam;
    read_cam_params(block_cam_params(item_block(item)), &cam);
    text_depths_um.insert(std::lround(cam.finishing.cut_depth * 1000));
  }
  free_current_list();
  EXPECT_EQ(faces["Plate 7"], "DejaVu Sans");
  EXPECT_EQ(faces["BRENVIK"], "");
  ASSERT_EQ(text_depths_um.size(), 1u);
  EXPECT_NEAR(texts.deepest, -*text_depths_um.begin() / 1000.0, 1e-3)
      << "the texts are not engraved at the depth they were given";
}
