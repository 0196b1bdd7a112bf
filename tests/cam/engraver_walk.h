// The pen of an engraver running a program of engraver commands or plotter code: where it cuts
// and at which depth, the speeds it is told (and those in force at each cut and hole), and every
// line that would change its tool, speed or heights with the cutter in the work.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

// The pen as the engraver runs the program, in job units.
struct Engraver {
  double x = 0, y = 0;
  double up = 0, down = 0;  // ZU height, ZD depth (into the work)
  bool pen_down = false;
  std::vector<double> speeds;
  // In force: the cutting speed (VS) and the plunge speed (VZ), cm/s, and the spindle's speed
  // (an "S" command), revolutions per minute; 0 while none was told.
  double cut_speed = 0, plunge_speed = 0, spindle = 0;
  struct Cut {
    double x1, y1, x2, y2, depth;
    double cut_speed = 0, plunge_speed = 0, spindle = 0;
    bool lowered = false;  // the pen came down for this cut (at the plunge speed)
  };
  std::vector<Cut> cuts;
  std::vector<std::string> unknown;
  int holes = 0;
  struct Hole {
    double x, y, depth, plunge_speed, spindle;
  };
  std::vector<Hole> drilled;
  // Lines that change the tool, a speed or a depth while the cutter is in the work.
  std::vector<std::string> changes_with_pen_down;
};

// Reads one program; every command is two letters, integer arguments and a semicolon. Plotter
// code adds marks (a title, a tool change, the end), which are no pen moves either.
inline Engraver run_engraver(const std::string& program) {
  Engraver e;
  std::istringstream lines(program);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a file saved with CR LF
    if (line.empty()) continue;
    if (line.rfind("\b<", 0) == 0) {
      if (e.pen_down) e.changes_with_pen_down.push_back(line);
      continue;
    }
    const std::string command = line.substr(0, 2);
    std::vector<double> args;
    std::string rest = line.substr(2);
    if (rest.empty() || rest.back() != ';') {
      e.unknown.push_back(line);
      continue;
    }
    rest.pop_back();
    const bool pen_move = command == "PU" || command == "PD" || command == "PZ";
    if (!pen_move && e.pen_down) e.changes_with_pen_down.push_back(line);
    std::istringstream numbers(rest);
    std::string value;
    while (std::getline(numbers, value, ',')) args.push_back(std::stod(value));
    if (command == "PU" && args.size() == 2) {
      e.pen_down = false;
      e.x = args[0] / 1000;
      e.y = args[1] / 1000;
    } else if (command == "PD" && args.size() == 2) {
      e.cuts.push_back({e.x, e.y, args[0] / 1000, args[1] / 1000, e.down, e.cut_speed,
                        e.plunge_speed, e.spindle, !e.pen_down});
      e.pen_down = true;
      e.x = args[0] / 1000;
      e.y = args[1] / 1000;
    } else if (command == "PZ" && args.size() == 3) {
      // A cut in space: the depth into the work is its third number.
      e.cuts.push_back({e.x, e.y, args[0] / 1000, args[1] / 1000, args[2] / 1000, e.cut_speed,
                        e.plunge_speed, e.spindle, !e.pen_down});
      e.pen_down = true;
      e.x = args[0] / 1000;
      e.y = args[1] / 1000;
    } else if ((command == "PD" || command == "PU") && args.empty()) {
      e.pen_down = command == "PD";
      if (command == "PD") {
        ++e.holes;
        e.drilled.push_back({e.x, e.y, e.down, e.plunge_speed, e.spindle});
      }
    } else if (command == "ZU" && args.size() == 1) {
      e.up = args[0] / 1000;
    } else if (command == "ZD" && args.size() == 1) {
      e.down = args[0] / 1000;
    } else if ((command == "VS" || command == "VZ") && args.size() == 1) {
      if (command == "VS") e.speeds.push_back(args[0]);
      (command == "VS" ? e.cut_speed : e.plunge_speed) = args[0];
    } else if (command == "EX" && args.size() == 6) {
    } else if (command[0] == 'S' && std::isdigit(static_cast<unsigned char>(command[1]))) {
      e.spindle = std::stod(line.substr(1));
    } else if (command == "SS" && args.size() == 1) {
      e.spindle = args[0];
    } else if ((command == "IN" || command == "XP" || command == "FR") && args.empty()) {
    } else {
      e.unknown.push_back(line);
    }
  }
  return e;
}
