// The outside G-code reader (the npm package gcode-toolpath, through
// tools/gcode-check/read_toolpath.js): the moves, drilling cycles and tool changes of an NC
// program as a machine would run them, each with the feed in force.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "store/line_list.h"
#include "tests/support/gcode_reader.h"

struct ReadMove {
  std::string motion;
  double x1, y1, z1, x2, y2, z2;
  bool arc = false;
  double cx = 0, cy = 0;
  double feed = -1;  // the F in force, in the program's units per minute; -1 none yet
  int line = 0;      // 1-based program line
};
struct ReadDrill {
  std::string cycle;
  double x, y, z, r;
  std::string q;
  double feed = -1;
  int line = 0;
};
// One step of the program in the order it runs: a move, a drilling cycle or a tool change.
struct ReadEvent {
  char kind;  // 'm' move, 'd' drill, 't' tool change
  int index;  // into moves, drills or tools
};
struct Reading {
  std::vector<ReadMove> moves;
  std::vector<ReadDrill> drills;
  std::vector<int> tools;  // the tool of each tool change
  std::vector<ReadEvent> events;
  std::vector<std::string> orphans;
};

using gcode_reader::ProgramFormat;
using gcode_reader::reader_available;
using gcode_reader::program_lines;
using gcode_reader::units_word_line;

// Reads the program. Coordinates come back in the program's own unit (the reader works in
// millimetres); `start` (X,Y,Z) is where the machine stands before it, in that unit too.
// A program of a factory format that does not state its units or moves sideways before it
// lifts the tool fails the read.
inline bool read_program(const std::filesystem::path& program, const std::string& start,
                         Reading* out, std::string* error,
                         ProgramFormat format = ProgramFormat::FACTORY) {
  if (!reader_available(error)) return false;
  bool inch = false;
  const int units_line = units_word_line(program_lines(program), &inch);
  const double scale = inch ? 25.4 : 1.0;
  const std::string text = program.string() + ".read";
  if (!gcode_reader::run_reader(program, gcode_reader::scaled_point(start, scale), text, error))
    return false;
  if (format == ProgramFormat::FACTORY) {
    const std::string fault = gcode_reader::factory_program_fault(text, units_line);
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
    if (kind == "at" && !out->events.empty()) {
      std::string feed;
      int number = 0;
      words >> feed >> number;
      const ReadEvent& last = out->events.back();
      const double f = feed == "-" ? -1.0 : std::stod(feed);
      if (last.kind == 'm') {
        out->moves[last.index].feed = f;
        out->moves[last.index].line = number;
      } else if (last.kind == 'd') {
        out->drills[last.index].feed = f;
        out->drills[last.index].line = number;
      }
    } else if (kind == "tool") {
      int tool = 0;
      words >> tool;
      out->events.push_back({'t', static_cast<int>(out->tools.size())});
      out->tools.push_back(tool);
    } else if (kind == "move") {
      out->events.push_back({'m', static_cast<int>(out->moves.size())});
      ReadMove m;
      words >> m.motion >> m.x1 >> m.y1 >> m.z1 >> m.x2 >> m.y2 >> m.z2;
      double cz;
      if (words >> m.cx >> m.cy >> cz) m.arc = true;
      for (double* v : {&m.x1, &m.y1, &m.z1, &m.x2, &m.y2, &m.z2, &m.cx, &m.cy}) *v /= scale;
      out->moves.push_back(m);
    } else if (kind == "drill") {
      out->events.push_back({'d', static_cast<int>(out->drills.size())});
      ReadDrill d;
      words >> d.cycle >> d.x >> d.y >> d.z >> d.r >> d.q;
      for (double* v : {&d.x, &d.y, &d.z, &d.r}) *v /= scale;
      out->drills.push_back(d);
    } else if (kind == "orphan") {
      out->orphans.push_back(line);
    }
  }
  return true;
}

// Writes the program the last run made (the NC program list) into `program` and reads it back
// as read_program does.
inline bool read_made_program(const std::filesystem::path& program, const std::string& start,
                              Reading* out, std::string* error) {
  {
    std::ofstream file(program);
    for (const TextLine* l = g_lists.slots[LIST_SLOT_NC_PROGRAM].first; l != nullptr; l = l->next)
      file << l->text;
  }
  return read_program(program, start, out, error);
}

// Whether a move goes anywhere in X and Y.
inline bool moves_sideways(const ReadMove& m) {
  return m.arc || std::hypot(m.x2 - m.x1, m.y2 - m.y1) > 1e-6;
}

// Whether a move cuts: a feed move that reaches below the surface (Z 0).
inline bool cuts_below_surface(const ReadMove& m) {
  return m.motion != "G0" && std::min(m.z1, m.z2) < -1e-6;
}

// Points along a move, about every `step`, both ends included; an arc in at least eight pieces.
inline std::vector<std::pair<double, double>> points_along(const ReadMove& m, double step) {
  std::vector<std::pair<double, double>> out;
  if (!m.arc) {
    const int n = std::max(1, static_cast<int>(std::hypot(m.x2 - m.x1, m.y2 - m.y1) / step));
    for (int k = 0; k <= n; ++k)
      out.emplace_back(m.x1 + (m.x2 - m.x1) * k / n, m.y1 + (m.y2 - m.y1) * k / n);
    return out;
  }
  const double turn = 2 * std::acos(-1.0);
  const double r = std::hypot(m.x1 - m.cx, m.y1 - m.cy);
  const double a1 = std::atan2(m.y1 - m.cy, m.x1 - m.cx);
  const double a2 = std::atan2(m.y2 - m.cy, m.x2 - m.cx);
  double sweep = m.motion == "G2" ? a1 - a2 : a2 - a1;
  while (sweep <= 1e-9) sweep += turn;
  const int n = std::max(8, static_cast<int>(r * sweep / step));
  for (int k = 0; k <= n; ++k) {
    const double a = a1 + (m.motion == "G2" ? -1 : 1) * sweep * k / n;
    out.emplace_back(m.cx + r * std::cos(a), m.cy + r * std::sin(a));
  }
  return out;
}
