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
  double scale = 1, feed = 0, x = 0, y = 0, z = 0;
  bool ended = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("PROGRAM_END") != std::string::npos) ended = true;
    if (line.find("USE_LENGTH_UNITS") != std::string::npos) {
      cuts->inch = line.find("INCHES") != std::string::npos;
      scale = cuts->inch ? 25.4 : 1.0;
    }
    const size_t open = line.find('(');
    if (line.find("SET_FEED_RATE(") != std::string::npos) {
      feed = rs274::call_numbers(line, open)[0] * scale;
    }
    const bool traverse = line.find("STRAIGHT_TRAVERSE(") != std::string::npos;
    const bool straight = line.find("STRAIGHT_FEED(") != std::string::npos;
    const bool arc = line.find("ARC_FEED(") != std::string::npos;
    if (!traverse && !straight && !arc) continue;
    const std::vector<double> raw = rs274::call_numbers(line, open);
    std::vector<double> v = raw;
    for (double& n : v) n *= scale;
    // ARC_FEED(end x, end y, centre x, centre y, turns, end z, ...) in the XY plane.
    const double nx = v[0], ny = v[1], nz = arc ? v[5] : v[2];
    const bool in_xy = std::fabs(nx - x) > 1e-9 || std::fabs(ny - y) > 1e-9 || arc;
    if (traverse && in_xy && std::min(z, nz) < -1e-6 && cuts->fault.empty())
      cuts->fault = "a rapid in XY below the surface: " + line;
    if (!traverse && in_xy && nz < -1e-6) {
      ++cuts->cuts;
      cuts->depths_um.insert(std::lround(nz * 1000));
      cuts->feeds.insert(std::lround(feed));
      std::vector<std::pair<double, double>> points = {{x, y}, {nx, ny}};
      if (arc) {
        // Along the arc: counter-clockwise for a positive turn count, |turns| - 1 whole turns more.
        const int turns = static_cast<int>(std::lround(raw[4]));
        const double cx = v[2], cy = v[3], r = std::hypot(x - cx, y - cy);
        const double a0 = std::atan2(y - cy, x - cx), a1 = std::atan2(ny - cy, nx - cx);
        double sweep = turns > 0 ? a1 - a0 : a0 - a1;
        while (sweep <= 1e-9) sweep += 2 * M_PI;
        sweep += 2 * M_PI * (std::abs(turns) - 1);
        for (int k = 1; k < 256; ++k) {
          const double a = a0 + (turns > 0 ? 1 : -1) * sweep * k / 256;
          points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
      }
      if (!arc) {
        const int steps = static_cast<int>(std::ceil(std::hypot(nx - x, ny - y) / CUT_POINT_STEP_MM));
        for (int k = 1; k < steps; ++k)
          points.push_back({x + (nx - x) * k / steps, y + (ny - y) * k / steps});
      }
      cuts->points.insert(cuts->points.end(), points.begin(), points.end());
      for (const auto& [px, py] : points) {
        cuts->low_x = std::min(cuts->low_x, px);
        cuts->low_y = std::min(cuts->low_y, py);
        cuts->high_x = std::max(cuts->high_x, px);
        cuts->high_y = std::max(cuts->high_y, py);
      }
    }
    x = nx, y = ny, z = nz;
  }
  if (!ended) {
    *error = "rs274 did not run the program to its end:\n" + text;
    return false;
  }
  return true;
}

}  // namespace rs274_cuts
