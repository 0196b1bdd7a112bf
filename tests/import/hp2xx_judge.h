// hp2xx as the judge of the plotter import: it draws a plot file and writes what it drew as
// pen moves, which become shapes here, in millimetres, each pen-down run a shape. Its picture
// is kept where the plot puts it by a window far around the origin, in plotter units; the pages
// it writes apart (after PG) are read on, the pen going on where the page before left it.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "import/import_run.h"
#include "tests/import/judge_geometry.h"

constexpr double HP2XX_WINDOW = 1000000;

inline bool hp2xx_available() { return std::system("command -v hp2xx > /dev/null 2>&1") == 0; }

// The pen moves hp2xx wrote to `out` (a name ending in ".hpgl") and to the files of its
// further pages ("NAME.1.hpgl", ...).
inline std::string hp2xx_moves(const std::string& out) {
  std::string all = read_file_bytes(out);
  const std::string stem = out.substr(0, out.size() - 5);
  for (int page = 1;; ++page) {
    const std::string file = stem + "." + std::to_string(page) + ".hpgl";
    if (!std::filesystem::exists(file)) break;
    all += ";" + read_file_bytes(file);
    std::filesystem::remove(file);
  }
  return all;
}

inline std::vector<JudgeShape> hp2xx_shapes(const std::string& plot, const std::string& out) {
  const std::string command = "hp2xx -q -t -x -1000000 -X 1000000 -y -1000000 -Y 1000000 -m hpgl -f '" + out +
                              "' '" + plot + "' < /dev/null > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << plot;
  std::vector<JudgeShape> shapes;
  std::istringstream commands(hp2xx_moves(out));
  std::string command_text;
  while (std::getline(commands, command_text, ';')) {
    double x, y;
    if (command_text.size() < 3 || std::sscanf(command_text.c_str() + 2, "%lf,%lf", &x, &y) != 2) continue;
    const JudgePoint p{(x - HP2XX_WINDOW) * PLOTTER_UNIT_MM, (y - HP2XX_WINDOW) * PLOTTER_UNIT_MM};
    // A point past the numbers a plot may hold (1e10) is no place the drawing can keep: the
    // lines to and from it are left out, and named.
    if (std::fabs(x - HP2XX_WINDOW) > 1e10 || std::fabs(y - HP2XX_WINDOW) > 1e10) {
      shapes.push_back({});
      continue;
    }
    const bool pen_down = command_text.compare(0, 2, "PD") == 0;
    if (!pen_down || shapes.empty()) shapes.push_back({p});
    else shapes.back().push_back(p);
  }
  // A pen-up point alone draws nothing.
  std::vector<JudgeShape> drawn;
  for (const JudgeShape& s : shapes)
    if (s.size() > 1) drawn.push_back(s);
  return drawn;
}
