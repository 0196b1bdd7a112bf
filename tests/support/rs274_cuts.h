// The machine's interpreter for the tests: tools/rs274/rs274.sh (the standalone
// interpreter, unpacked by tools/install-deps.sh) prints the canonical calls it makes of a
// program, in the unit the program chose. Here: whether it is there, the numbers of a call, and
// what a program cuts, in millimetres. Tests that use it define RS274_RUNNER.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A test without this judge goes through SKIP_WITHOUT_JUDGE: skipped here, failed under CI.
#include "tests/support/judge.h"

namespace rs274 {

inline bool available(std::string* why) {
  const std::filesystem::path runner = RS274_RUNNER;
  if (!std::filesystem::exists(runner.parent_path() / "pkg" / "usr" / "bin" / "rs274")) {
    *why = "The machine's interpreter rs274 is not unpacked: run tools/install-deps.sh";
    return false;
  }
  return true;
}

// The numbers between a call's brackets (`open`: the place of its '(').
inline std::vector<double> call_numbers(const std::string& line, size_t open) {
  std::vector<double> v;
  std::string inside = line.substr(open + 1, line.rfind(')') - open - 1);
  std::istringstream words(inside);
  std::string word;
  while (std::getline(words, word, ',')) v.push_back(std::strtod(word.c_str(), nullptr));
  return v;
}

}  // namespace rs274

namespace rs274_cuts {

// One motion the interpreter made, in millimetres: from (x0, y0, z0) to (x1, y1, z1), an arc in
// the XY plane about (cx, cy), counter-clockwise for a positive turn count, with |turns| - 1
// whole turns more; with the feed in force (mm/min), the tool in the spindle and the spindle's
// speed (revolutions per minute, 0 while it stands still).
struct Move {
  bool traverse = false;
  bool arc = false;
  double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
  double cx = 0, cy = 0;
  int turns = 0;
  double feed = 0;
  int tool = 0;
  double speed = 0;
  std::string line;  // the interpreter's call
};

// The motions of the interpreter's calls (its whole output); *inch says whether the program set
// inches, *ended whether it ran to its end.
inline std::vector<Move> moves_of(const std::string& said, bool* inch, bool* ended) {
  std::vector<Move> moves;
  double scale = 1, feed = 0, x = 0, y = 0, z = 0, speed = 0;
  int tool = 0;
  bool turning = false;
  *inch = *ended = false;
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("PROGRAM_END") != std::string::npos) *ended = true;
    if (line.find("USE_LENGTH_UNITS") != std::string::npos) {
      *inch = line.find("INCHES") != std::string::npos;
      scale = *inch ? 25.4 : 1.0;
    }
    const size_t open = line.find('(');
    if (open == std::string::npos) continue;
    if (line.find("CHANGE_TOOL(") != std::string::npos)
      tool = static_cast<int>(rs274::call_numbers(line, open)[0]);
    if (line.find("SET_FEED_RATE(") != std::string::npos) {
      feed = rs274::call_numbers(line, open)[0] * scale;
    }
    // SET_SPINDLE_SPEED(spindle, speed); the speed holds while the spindle stands still.
    if (line.find("SET_SPINDLE_SPEED(") != std::string::npos) {
      const std::vector<double> v = rs274::call_numbers(line, open);
      if (v.size() >= 2) speed = v[1];
    }
    if (line.find("START_SPINDLE_") != std::string::npos) turning = true;
    if (line.find("STOP_SPINDLE_TURNING(") != std::string::npos) turning = false;
    const bool traverse = line.find("STRAIGHT_TRAVERSE(") != std::string::npos;
    const bool straight = line.find("STRAIGHT_FEED(") != std::string::npos;
    const bool arc = line.find("ARC_FEED(") != std::string::npos;
    if (!traverse && !straight && !arc) continue;
    const std::vector<double> raw = rs274::call_numbers(line, open);
    std::vector<double> v = raw;
    for (double& n : v) n *= scale;
    Move m;
    m.traverse = traverse;
    m.arc = arc;
    m.x0 = x, m.y0 = y, m.z0 = z;
    // ARC_FEED(end x, end y, centre x, centre y, turns, end z, ...) in the XY plane.
    m.x1 = v[0], m.y1 = v[1], m.z1 = arc ? v[5] : v[2];
    if (arc) {
      m.cx = v[2], m.cy = v[3];
      m.turns = static_cast<int>(std::lround(raw[4]));
    }
    m.feed = feed;
    m.tool = tool;
    m.speed = turning ? speed : 0;
    m.line = line;
    moves.push_back(m);
    x = m.x1, y = m.y1, z = m.z1;
  }
  return moves;
}

// Points along an arc move from its start to its end, both included, in `pieces` pieces.
inline std::vector<std::pair<double, double>> arc_points(const Move& m, int pieces) {
  const double r = std::hypot(m.x0 - m.cx, m.y0 - m.cy);
  const double a0 = std::atan2(m.y0 - m.cy, m.x0 - m.cx), a1 = std::atan2(m.y1 - m.cy, m.x1 - m.cx);
  double sweep = m.turns > 0 ? a1 - a0 : a0 - a1;
  while (sweep <= 1e-9) sweep += 2 * M_PI;
  sweep += 2 * M_PI * (std::abs(m.turns) - 1);
  std::vector<std::pair<double, double>> points = {{m.x0, m.y0}};
  for (int k = 1; k < pieces; ++k) {
    const double a = a0 + (m.turns > 0 ? 1 : -1) * sweep * k / pieces;
    points.push_back({m.cx + r * std::cos(a), m.cy + r * std::sin(a)});
  }
  points.push_back({m.x1, m.y1});
  return points;
}

// The cuts of a program, in millimetres and millimetres per minute.
struct Cuts {
  bool inch = false;  // the program set inches
  double low_x = 1e300, low_y = 1e300, high_x = -1e300, high_y = -1e300;  // of the cuts in XY
  std::set<long> depths_um;  // the Z of every cut in XY, in whole micrometres
  std::set<long> feeds;      // the feed of every cut in XY, in whole mm/min
  int cuts = 0;              // moves at a depth below 0 that move in XY
  std::string fault;         // a rapid in XY below the surface; empty when none
  // Points along every such cut, no more than CUT_POINT_STEP_MM apart, for judging where the
  // tool went against the drawing.
  std::vector<std::pair<double, double>> points;
};
constexpr double CUT_POINT_STEP_MM = 0.5;

// Runs the program through the interpreter (its calls written to `log`); false with *error when
// it could not run or stopped at an error.
inline bool read_cuts(const std::string& program, const std::string& log, Cuts* cuts,
                      std::string* error) {
  const std::string command = "'" RS274_RUNNER "' '" + program + "' > '" + log + "' 2>&1";
  if (std::system(command.c_str()) == -1) {
    *error = "rs274 could not be run";
    return false;
  }
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool ended = false;
  for (const Move& m : moves_of(text, &cuts->inch, &ended)) {
    const bool in_xy = std::fabs(m.x1 - m.x0) > 1e-9 || std::fabs(m.y1 - m.y0) > 1e-9 || m.arc;
    if (m.traverse && in_xy && std::min(m.z0, m.z1) < -1e-6 && cuts->fault.empty())
      cuts->fault = "a rapid in XY below the surface: " + m.line;
    if (m.traverse || !in_xy || m.z1 >= -1e-6) continue;
    ++cuts->cuts;
    cuts->depths_um.insert(std::lround(m.z1 * 1000));
    cuts->feeds.insert(std::lround(m.feed));
    std::vector<std::pair<double, double>> points =
        m.arc ? arc_points(m, 256) : std::vector<std::pair<double, double>>{{m.x0, m.y0}, {m.x1, m.y1}};
    if (!m.arc) {
      const int steps =
          static_cast<int>(std::ceil(std::hypot(m.x1 - m.x0, m.y1 - m.y0) / CUT_POINT_STEP_MM));
      for (int k = 1; k < steps; ++k)
        points.push_back({m.x0 + (m.x1 - m.x0) * k / steps, m.y0 + (m.y1 - m.y0) * k / steps});
    }
    cuts->points.insert(cuts->points.end(), points.begin(), points.end());
    for (const auto& [px, py] : points) {
      cuts->low_x = std::min(cuts->low_x, px);
      cuts->low_y = std::min(cuts->low_y, py);
      cuts->high_x = std::max(cuts->high_x, px);
      cuts->high_y = std::max(cuts->high_y, py);
    }
  }
  if (!ended) {
    *error = "rs274 did not run the program to its end:\n" + text;
    return false;
  }
  return true;
}

}  // namespace rs274_cuts
