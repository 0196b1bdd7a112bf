// The outside G-code reader of the NC tests: the npm package gcode-toolpath, run through
// tools/gcode-check/read_toolpath.js, reads a program back into straight and arc moves and
// drilling cycles. Tests that use it define GCODE_CHECK_DIR.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A test without this judge goes through SKIP_WITHOUT_JUDGE: skipped here, failed under CI.
#include "tests/support/judge.h"

namespace gcode_reader {

struct ReadMove {
  std::string motion;
  double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
  bool arc = false;
  double cx = 0, cy = 0;
};

inline bool reader_available(std::string* why) {
  namespace fs = std::filesystem;
  if (std::system("node --version > /dev/null 2>&1") != 0) {
    *why = "node is not installed";
    return false;
  }
  if (!fs::exists(GCODE_CHECK_DIR "/read_toolpath.js") ||
      !fs::exists(GCODE_CHECK_DIR "/node_modules/gcode-toolpath")) {
    *why = "the G-code reader is not installed: run tools/install-deps.sh";
    return false;
  }
  return true;
}

// Who wrote the program's code sections: a factory format of ours, which must state its units
// and lift the tool before its first move sideways, or a format a test wrote as a user would.
enum class ProgramFormat { FACTORY, OWN };

// The program's lines, upper case.
inline std::vector<std::string> program_lines(const std::filesystem::path& program) {
  std::ifstream in(program);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    lines.push_back(line);
  }
  return lines;
}

// The 1-based line of the first G20 or G21 word, and which; 0 when the program states no unit.
inline int units_word_line(const std::vector<std::string>& lines, bool* inch) {
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    for (size_t at = line.find('G'); at != std::string::npos; at = line.find('G', at + 1)) {
      size_t d = at + 1;
      while (d < line.size() && line[d] == ' ') ++d;
      size_t end = d;
      while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
      if (end == d || end - d > 3) continue;
      const int number = std::stoi(line.substr(d, end - d));
      if (number != 20 && number != 21) continue;
      *inch = number == 20;
      return static_cast<int>(k + 1);
    }
  }
  return 0;
}

// "X,Y,Z" multiplied by `scale`.
inline std::string scaled_point(const std::string& point, double scale) {
  std::istringstream words(point);
  std::string value, out;
  while (std::getline(words, value, ',')) {
    if (!out.empty()) out += ',';
    out += std::to_string(std::stod(value) * scale);
  }
  return out;
}

// What every program of a factory format must do before it moves, judged from the reader's
// records: say its units, and, at its start and after every tool change, go up in Z alone
// before any move sideways or drilling. Empty when it does; else what it does wrong.
inline std::string factory_program_fault(const std::filesystem::path& read_text, int units_line) {
  std::ifstream in(read_text);
  std::string line, pending;  // pending: the first motion after a start or tool change
  bool lift_due = true, units_checked = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "tool") {
      lift_due = true;
    } else if (kind == "move" || kind == "drill") {
      if (!lift_due) continue;
      lift_due = false;
      if (kind == "drill") {
        pending = "a drilling cycle before the tool was lifted";
        continue;
      }
      std::string motion;
      double x1, y1, z1, x2, y2, z2, cx;
      words >> motion >> x1 >> y1 >> z1 >> x2 >> y2 >> z2;
      const bool arc = static_cast<bool>(words >> cx);
      if (motion != "G0" || arc || std::fabs(x2 - x1) > 1e-9 || std::fabs(y2 - y1) > 1e-9)
        pending = "the first move at the start or after a tool change is not a rapid in Z alone";
    } else if (kind == "at") {
      std::string feed;
      int number = 0;
      words >> feed >> number;
      if (!units_checked) {
        units_checked = true;
        if (units_line == 0 || units_line > number)
          return "no G20 or G21 before the first motion (line " + std::to_string(number) + ")";
      }
      if (!pending.empty()) return pending + " (line " + std::to_string(number) + ")";
    }
  }
  return "";
}

// Runs the reader on the program into `read_text`; coordinates of a program in inches come out
// in millimetres, and `start` must be given in them.
inline bool run_reader(const std::filesystem::path& program, const std::string& start_mm,
                       const std::string& read_text, std::string* error) {
  const std::string command = "node '" GCODE_CHECK_DIR "/read_toolpath.js' --text --start " +
                              start_mm + " '" + program.string() + "' > '" + read_text + "' 2>&1";
  if (std::system(command.c_str()) == 0) return true;
  std::ifstream in(read_text);
  *error = "the reader failed: " + std::string(std::istreambuf_iterator<char>(in), {});
  return false;
}

// The moves of a program in the program's own unit, the machine starting at `start` ("X,Y,Z",
// in that unit too); with `stops`, also the program stops (M0), each as the number of moves
// made before it. A program of a factory format that does not state its units or moves
// sideways before it lifts the tool fails the read.
inline bool read_moves(const std::filesystem::path& program, const std::string& start,
                       std::vector<ReadMove>* moves, std::string* error,
                       std::vector<size_t>* stops = nullptr,
                       ProgramFormat format = ProgramFormat::FACTORY) {
  if (!reader_available(error)) return false;
  bool inch = false;
  const int units_line = units_word_line(program_lines(program), &inch);
  const double scale = inch ? 25.4 : 1.0;
  const std::string text = program.string() + ".read";
  if (!run_reader(program, scaled_point(start, scale), text, error)) return false;
  if (format == ProgramFormat::FACTORY) {
    const std::string fault = factory_program_fault(text, units_line);
    if (!fault.empty()) {
      *error = program.string() + ": " + fault;
      return false;
    }
  }
  std::ifstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "orphan") {
      *error = "the reader found words without a motion: " + line;
      return false;
    }
    if (kind == "stop" && stops != nullptr) {
      size_t before = 0;
      words >> before;
      stops->push_back(before);
    }
    if (kind != "move") continue;
    ReadMove m;
    words >> m.motion >> m.x1 >> m.y1 >> m.z1 >> m.x2 >> m.y2 >> m.z2;
    double cz;
    if (words >> m.cx >> m.cy >> cz) m.arc = true;
    for (double* v : {&m.x1, &m.y1, &m.z1, &m.x2, &m.y2, &m.z2, &m.cx, &m.cy}) *v /= scale;
    moves->push_back(m);
  }
  return true;
}

// A feed move at one depth below zero.
inline bool is_cut(const ReadMove& m) {
  return (m.motion == "G1" || m.motion == "G2" || m.motion == "G3") && m.z1 < -1e-6 &&
         std::fabs(m.z1 - m.z2) < 1e-6;
}

// Points along a move, `n` steps: straight, or along its arc (clockwise for G2; a whole circle
// when it ends where it starts).
inline std::vector<std::pair<double, double>> samples(const ReadMove& m, int n = 16) {
  std::vector<std::pair<double, double>> out;
  if (!m.arc) {
    for (int k = 0; k <= n; ++k)
      out.emplace_back(m.x1 + (m.x2 - m.x1) * k / n, m.y1 + (m.y2 - m.y1) * k / n);
    return out;
  }
  const double pi = 3.14159265358979323846;
  const double r = std::hypot(m.x1 - m.cx, m.y1 - m.cy);
  const double a1 = std::atan2(m.y1 - m.cy, m.x1 - m.cx);
  const double a2 = std::atan2(m.y2 - m.cy, m.x2 - m.cx);
  double sweep = m.motion == "G2" ? a1 - a2 : a2 - a1;
  while (sweep <= 1e-9) sweep += 2 * pi;
  for (int k = 0; k <= n; ++k) {
    const double a = a1 + (m.motion == "G2" ? -1 : 1) * sweep * k / n;
    out.emplace_back(m.cx + r * std::cos(a), m.cy + r * std::sin(a));
  }
  return out;
}

}  // namespace gcode_reader

// The test ends (skipped, or failed under CI) when the G-code reader is not installed.
#define REQUIRE_GCODE_READER() REQUIRE_JUDGE("the G-code reader", gcode_reader::reader_available)
