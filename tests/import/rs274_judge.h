// The machine's interpreter as the judge of the G-code import: tools/rs274/rs274.sh (the
// standalone interpreter, unpacked by tools/install-deps.sh) runs a program and prints the
// canonical calls it makes; here they become the program's cutting moves in millimetres, seen
// from above, in their order (rs274::available and call_numbers: tests/support/rs274_cuts.h).
// Tests that use it define RS274_RUNNER.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/import/judge_geometry.h"
#include "tests/support/rs274_cuts.h"

namespace rs274 {

// One cutting move that moves in XY: its points from above, from its start to its end.
struct Move {
  std::string call;  // "STRAIGHT_FEED" or "ARC_FEED"
  JudgeShape points;
};

// Points along an arc of the plane (u, v: its first and second axis) from (u0, v0) to (u1, v1)
// about (cu, cv): counter-clockwise for a positive turn, with |turns| - 1 whole turns more. An
// end a little off the circle is reached as the interpreter reaches it, by a spiral whose
// radius changes evenly with the angle.
inline std::vector<std::pair<double, double>> arc_points(double u0, double v0, double u1, double v1,
                                                         double cu, double cv, int turns) {
  const double r = std::hypot(u0 - cu, v0 - cv), r1 = std::hypot(u1 - cu, v1 - cv);
  const double a0 = std::atan2(v0 - cv, u0 - cu), a1 = std::atan2(v1 - cv, u1 - cu);
  double sweep = turns > 0 ? a1 - a0 : a0 - a1;
  while (sweep <= 1e-9) sweep += 2 * M_PI;
  sweep += 2 * M_PI * (std::abs(turns) - 1);
  std::vector<std::pair<double, double>> out;
  const int n = 256;
  for (int k = 0; k <= n; ++k) {
    const double a = a0 + (turns > 0 ? 1 : -1) * sweep * k / n;
    const double rk = r + (r1 - r) * k / n;
    out.push_back({cu + rk * std::cos(a), cv + rk * std::sin(a)});
  }
  return out;
}

// The cutting moves of the program, in the frame of the interpreter's machine: its calls give
// points of the coordinate system in force, which the offsets and the turn it reports place: a
// point p lies at the offset of G54 .. G59.3 plus p and the offset of G92 turned by the turn of
// the system (SET_XY_ROTATION, about its origin). False with *error when the interpreter could not run or stopped at an error
// of the program (the moves up to the error are given, and *stopped with it).
// `tool_table` names the machine's tool table; empty, the interpreter's sample table (tools 1 to 3).
inline bool read_moves(const std::string& program, const std::string& log, std::vector<Move>* moves,
                       std::string* error, std::string* stopped = nullptr,
                       const std::string& tool_table = "") {
  const std::string table = tool_table.empty() ? "" : " '" + tool_table + "'";
  const std::string command = "'" RS274_RUNNER "' '" + program + "'" + table + " > '" + log + "' 2>&1";
  std::system(command.c_str());
  std::FILE* f = std::fopen(log.c_str(), "r");
  if (f == nullptr) {
    *error = "no output of rs274";
    return false;
  }
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  double scale = 1;  // millimetres per unit in force
  std::string plane = "XY";
  double x = 0, y = 0, z = 0;
  double work[3] = {}, shift[3] = {};  // millimetres
  double turn = 0;                     // radians, counter-clockwise
  // A point of the system in force (x, y) in the machine's frame.
  const auto place = [&](double px, double py, double* mx, double* my) {
    const double ux = px + shift[0], uy = py + shift[1];
    *mx = work[0] + ux * std::cos(turn) - uy * std::sin(turn);
    *my = work[1] + ux * std::sin(turn) + uy * std::cos(turn);
  };
  bool ended = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("PROGRAM_END") != std::string::npos) ended = true;
    if (line.find("USE_LENGTH_UNITS") != std::string::npos)
      scale = line.find("INCHES") != std::string::npos ? 25.4 : line.find("_CM") != std::string::npos ? 10 : 1;
    if (line.find("SELECT_PLANE") != std::string::npos) plane = line.substr(line.find("PLANE_") + 6, 2);
    const size_t open = line.find('(');
    if (open == std::string::npos) continue;
    if (line.find("SET_XY_ROTATION(") != std::string::npos) {
      turn = call_numbers(line, open)[0] * M_PI / 180;
      continue;
    }
    // SET_G5X_OFFSET(system, x, y, z, ...), SET_G92_OFFSET(x, y, z, ...).
    const bool g5x = line.find("SET_G5X_OFFSET(") != std::string::npos;
    if (g5x || line.find("SET_G92_OFFSET(") != std::string::npos) {
      std::vector<double> v = call_numbers(line, open);
      for (int a = 0; a < 3; ++a) (g5x ? work : shift)[a] = v[a + (g5x ? 1 : 0)] * scale;
      continue;
    }
    const bool traverse = line.find("STRAIGHT_TRAVERSE(") != std::string::npos;
    const bool feed = line.find("STRAIGHT_FEED(") != std::string::npos;
    const bool arc = line.find("ARC_FEED(") != std::string::npos;
    if (!traverse && !feed && !arc) continue;
    std::vector<double> v = call_numbers(line, open);
    for (double& n : v) n *= scale;
    const double ox = work[0] + shift[0], oy = work[1] + shift[1], oz = work[2] + shift[2];
    if (!arc) {
      place(v[0], v[1], &v[0], &v[1]);
      v[2] += oz;
      if (feed && (std::fabs(v[0] - x) > 1e-9 || std::fabs(v[1] - y) > 1e-9))
        moves->push_back({"STRAIGHT_FEED", {{x, y}, {v[0], v[1]}}});
      x = v[0], y = v[1], z = v[2];
      continue;
    }
    const int turns = static_cast<int>(std::lround(v[4] / scale));
    // ARC_FEED(first end, second end, first centre, second centre, turns, axis end, ...).
    Move m{"ARC_FEED", {}};
    // The ends and centre of the plane's axes, and the axis along it, placed by the offsets.
    const double ou = plane == "XY" ? ox : plane == "XZ" ? oz : oy, ov = plane == "XY" ? oy : plane == "XZ" ? ox : oz;
    const double ow = plane == "XY" ? oz : plane == "XZ" ? oy : ox;
    v[0] += ou, v[1] += ov, v[2] += ou, v[3] += ov, v[5] += ow;
    if (plane == "XY") {
      // Turned with the system: a circle stays a circle, turning the same way.
      double ex, ey, cx, cy;
      place(v[0] - ou, v[1] - ov, &ex, &ey);
      place(v[2] - ou, v[3] - ov, &cx, &cy);
      for (const auto& [px, py] : arc_points(x, y, ex, ey, cx, cy, turns)) m.points.push_back({px, py});
      x = ex, y = ey, z = v[5];
    } else if (plane == "XZ") {  // first axis Z, second X; Y along the axis
      const double y1 = v[5];
      const auto pts = arc_points(z, x, v[0], v[1], v[2], v[3], turns);
      for (size_t k = 0; k < pts.size(); ++k)
        m.points.push_back({pts[k].second, y + (y1 - y) * k / (pts.size() - 1)});
      x = v[1], z = v[0], y = y1;
    } else {  // YZ: first axis Y, second Z; X along the axis
      const double x1 = v[5];
      const auto pts = arc_points(y, z, v[0], v[1], v[2], v[3], turns);
      for (size_t k = 0; k < pts.size(); ++k)
        m.points.push_back({x + (x1 - x) * k / (pts.size() - 1), pts[k].first});
      y = v[0], z = v[1], x = x1;
    }
    moves->push_back(m);
  }
  if (!ended) {
    *error = "rs274 did not run the program to its end:\n" + text;
    // The interpreter's own word on where it stopped: the last lines of its output.
    if (stopped != nullptr) {
      const size_t executing = text.rfind("executing");
      *stopped = executing == std::string::npos ? text : text.substr(executing);
    }
    return false;
  }
  return true;
}

}  // namespace rs274
