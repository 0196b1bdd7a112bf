// The outside G-code reader (the npm package gcode-toolpath, through
// tools/gcode-check/read_toolpath.js): the moves, drilling cycles and tool changes of an NC
// program as a machine would run them, each with the feed in force.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

inline bool reader_available(std::string* why) {
  const std::filesystem::path script = GCODE_CHECK_DIR "/read_toolpath.js";
  const std::filesystem::path modules = GCODE_CHECK_DIR "/node_modules/gcode-toolpath";
  if (std::system("node --version > /dev/null 2>&1") != 0) {
    *why = "node is not installed";
    return false;
  }
  if (!std::filesystem::exists(script) || !std::filesystem::exists(modules)) {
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
      if (end == d) continue;
      const int number = std::stoi(line.substr(d, end - d));
      if (number != 20 && number != 21) continue;
      *inch = number == 20;
      return static_cast<int>(k + 1);
    }
  }
  return 0;
}

// What every program of a factory format must do before it moves: say its units, and, at its
// start and after every tool change, go up in Z alone before any move sideways or drilling.
// Empty when it does; else what it does wrong.
inline std::string factory_program_fault(const Reading& r, int units_line) {
  int first_motion = 0;
  for (const ReadEvent& e : r.events) {
    if (e.kind == 't') continue;
    first_motion = e.kind == 'm' ? r.moves[e.index].line : r.drills[e.index].line;
    break;
  }
  if (first_motion > 0 && (units_line == 0 || units_line > first_motion))
    return "no G20 or G21 before the first motion (line " + std::to_string(first_motion) + ")";
  bool lift_due = true;
  for (const ReadEvent& e : r.events) {
    if (e.kind == 't') {
      lift_due = true;
      continue;
    }
    if (!lift_due) continue;
    lift_due = false;
    if (e.kind == 'd')
      return "a drilling cycle before the tool was lifted (line " +
             std::to_string(r.drills[e.index].line) + ")";
    const ReadMove& m = r.moves[e.index];
    if (m.motion != "G0" || std::fabs(m.x2 - m.x1) > 1e-9 || std::fabs(m.y2 - m.y1) > 1e-9 ||
        m.arc)
      return "the first move at the start or after a tool change is not a rapid in Z alone "
             "(line " + std::to_string(m.line) + ")";
  }
  return "";
}

// Reads the program. Coordinates come back in the program's own unit (the reader works in
// millimetres); `start` (X,Y,Z) is where the machine stands before it, in that unit too.
// A program of a factory format that does not state its units or moves sideways before it
// lifts the tool fails the read.
inline bool read_program(const std::filesystem::path& program, const std::string& start,
                         Reading* out, std::string* error,
                         ProgramFormat format = ProgramFormat::FACTORY) {
  if (!reader_available(error)) return false;
  const std::vector<std::string> lines = program_lines(program);
  bool inch = false;
  const int units_line = units_word_line(lines, &inch);
  const double scale = inch ? 25.4 : 1.0;
  std::string start_mm;
  {
    std::istringstream words(start);
    std::string value;
    while (std::getline(words, value, ',')) {
      if (!start_mm.empty()) start_mm += ',';
      start_mm += std::to_string(std::stod(value) * scale);
    }
  }
  const std::filesystem::path text = program.string() + ".read";
  const std::string command = "node '" GCODE_CHECK_DIR "/read_toolpath.js' --text --start " +
                              start_mm + " '" + program.string() + "' > '" + text.string() + "' 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::ifstream in(text);
    *error = "the reader failed: " + std::string(std::istreambuf_iterator<char>(in), {});
    return false;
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
  if (format == ProgramFormat::OWN) return true;
  const std::string fault = factory_program_fault(*out, units_line);
  if (fault.empty()) return true;
  *error = program.string() + ": " + fault;
  return false;
}

