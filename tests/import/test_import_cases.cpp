// Drawings that used to come in wrong or lose geometry without a word: a table of small files,
// each judged against an outside reader (the G-code reader of the tests for NC, ezdxf for DXF)
// or against geometry stated here, with what the import's one note must say. The DXF rows run
// with and without the block exploder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "import/dxf_pairs.h"
#include "import/import_run.h"
#include "import/nc_words.h"
#include "import/note_nouns.h"
#include "platform/exit_status.h"
#include "tests/import/hp2xx_judge.h"
#include "tests/import/import_fixture.h"
#include "tests/import/judge_geometry.h"
#include "tests/import/rs274_judge.h"
#include "tests/support/gcode_reader.h"
#include "tests/support/judge.h"

namespace {

constexpr char CASES_PYTHON[] = "/usr/bin/python3";

// Who says what the file draws: ezdxf (DXF), the machine's interpreter rs274 move by move, the
// G-code reader of the NC tests, hp2xx (plotter files), or the geometry stated in the row.
enum class Judge { EZDXF, RS274, GCODE_READER, HP2XX, STATED };

struct Case {
  const char* label;
  const char* file;                   // the file's name in the test's folder
  std::string text;                   // its text; empty for the files ezdxf wrote
  int flags;                          // as import_geometry takes them
  Judge judge;
  std::vector<JudgeShape> stated;     // the geometry, for Judge::STATED
  std::vector<std::string> note;      // what the note must say
  double unit_mm = 1;                 // millimetres in a unit of the file's numbers: the
                                      // agreement is judged at the drawing's true size
  // RS274: the interpreter's moves (counted from 1) the import names instead of drawing, and
  // whether the interpreter stops at an error of the program (its moves up to it are judged).
  std::vector<size_t> not_drawn = {};
  bool interpreter_stops = false;
  bool exploder_only = false;         // a DXF file whose geometry only the exploder places
  float job_tolerance = 0;            // the job's tolerance for the row; 0: the new job's
};

JudgeShape upper_half_circle(double cx, double cy, double r) {
  JudgeShape s;
  for (int k = 0; k <= 64; ++k) s.push_back({cx - r * std::cos(M_PI * k / 64), cy + r * std::sin(M_PI * k / 64)});
  return s;
}

JudgeShape circle(double cx, double cy, double r) {
  JudgeShape s;
  for (int k = 0; k <= 128; ++k) s.push_back({cx + r * std::cos(2 * M_PI * k / 128), cy + r * std::sin(2 * M_PI * k / 128)});
  return s;
}

// Points along an arc of the G-code reader from (x1, y1) to (x2, y2) about (cx, cy).
JudgeShape arc_samples(double x1, double y1, double x2, double y2, double cx, double cy, bool clockwise) {
  const double r = std::hypot(x1 - cx, y1 - cy);
  const double a1 = std::atan2(y1 - cy, x1 - cx), a2 = std::atan2(y2 - cy, x2 - cx);
  double sweep = clockwise ? a1 - a2 : a2 - a1;
  while (sweep <= 1e-9) sweep += 2 * M_PI;
  JudgeShape s;
  for (int k = 0; k <= 256; ++k) {
    const double a = a1 + (clockwise ? -1 : 1) * sweep * k / 256;
    s.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return s;
}

// What the outside G-code reader makes of the program, seen from above: its feed moves and arcs,
// and its drilled holes as points.
std::vector<JudgeShape> gcode_reader_shapes(const std::string& program, const std::string& log) {
  std::string error;
  EXPECT_TRUE(gcode_reader::run_reader(program, "0,0,0", log, &error)) << error;
  std::vector<JudgeShape> shapes;
  std::istringstream lines(read_file_bytes(log));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, motion;
    words >> kind >> motion;
    double x1, y1, z1, x2, y2, z2, cx, cy, cz;
    if (kind == "drill" && words >> x1 >> y1) {
      shapes.push_back({{x1, y1}});
    } else if (kind == "move" && motion != "G0" && words >> x1 >> y1 >> z1 >> x2 >> y2 >> z2) {
      if (words >> cx >> cy >> cz) shapes.push_back(arc_samples(x1, y1, x2, y2, cx, cy, motion == "G2"));
      else shapes.push_back({{x1, y1}, {x2, y2}});
    }
  }
  return shapes;
}

// The imported items are the interpreter's cutting moves, one item a move, in its order: each
// starts and ends where the move does and lies on it, and the move on the item.
// Moves the row names as not drawn are left out of the comparison.
void expect_interpreter_moves(const std::vector<DrawingItem*>& items, const std::string& program,
                              const std::string& log, double tolerance, const std::string& label, const Case& c) {
  std::vector<rs274::Move> all;
  std::string error, stopped;
  const bool ran = rs274::read_moves(program, log, &all, &error, &stopped);
  if (c.interpreter_stops) ASSERT_FALSE(ran) << label << ": the interpreter ran it to its end";
  else ASSERT_TRUE(ran) << label << ": " << error;
  std::vector<rs274::Move> moves;
  for (size_t i = 0; i < all.size(); ++i)
    if (std::find(c.not_drawn.begin(), c.not_drawn.end(), i + 1) == c.not_drawn.end()) moves.push_back(all[i]);
  ASSERT_EQ(items.size(), moves.size()) << label << "\n" << stopped;
  for (size_t i = 0; i < moves.size(); ++i) {
    const std::string at = label + ", move " + std::to_string(i + 1) + " (" + moves[i].call + ")";
    const std::vector<PointF> samples = item_samples(items[i], 64);
    const JudgePoint &from = moves[i].points.front(), &to = moves[i].points.back();
    EXPECT_LE(std::hypot(samples.front().x - from.x, samples.front().y - from.y), tolerance) << at;
    EXPECT_LE(std::hypot(samples.back().x - to.x, samples.back().y - to.y), tolerance) << at;
    expect_agreement({items[i]}, {moves[i].points}, tolerance, at, 1024);
  }
}

class ImportCases : public ImportFixture {
 protected:
  // ezdxf writes the DXF files of the rows and their geometry, for the tests that read them.
  bool made() {
    const std::string command = std::string(CASES_PYTHON) + " '" + CASES_SCRIPT + "' '" + folder_.string() + "' > '" +
                                (folder_ / "python.log").string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
  }

  // Imports the row's file and judges the items and the note.
  void check(const Case& c, const std::string& label) {
    free_list(g_lists.current.first);
    reset_list_store();
    reset_layers();
    g_job_host_log.messages.clear();
    const std::string path = c.text.empty() ? (folder_ / c.file).string() : write_file(c.file, c.text);
    const float job_tolerance = g_job_settings.tolerance;
    if (c.job_tolerance > 0) g_job_settings.tolerance = c.job_tolerance;
    const int read = import_file(path, c.flags);
    g_job_settings.tolerance = job_tolerance;
    ASSERT_EQ(read, TEMP_READ_OK) << label << "\n" << messages();
    if (c.judge == Judge::RS274) {
      expect_interpreter_moves(items(), path, (folder_ / "rs274.log").string(), 0.003, label, c);
      expect_note(c, path, label);
      return;
    }
    std::vector<JudgeShape> shapes = c.stated;
    if (c.judge == Judge::HP2XX) {
      shapes = hp2xx_shapes(path, (folder_ / "hp2xx.hpgl").string());
    } else if (c.judge == Judge::EZDXF) {
      const std::string json = (folder_ / c.file).replace_extension(".json").string();
      shapes = read_judge_shapes(json);
    } else if (c.judge == Judge::GCODE_READER) {
      shapes = gcode_reader_shapes(path, (folder_ / "reader.log").string());
    }
    ASSERT_FALSE(shapes.empty()) << label;
    expect_agreement(items(), shapes, (g_job_settings.tolerance + 0.002) / c.unit_mm, label);
    expect_note(c, path, label);
  }

  // Everything said about the import is said in one note, naming the file; nothing is said
  // when the row expects no note.
  void expect_note(const Case& c, const std::string& path, const std::string& label) {
    if (c.note.empty()) {
      EXPECT_EQ(messages().find("NOTE: On importing"), std::string::npos) << label << "\n" << messages();
    } else {
      ASSERT_EQ(g_job_host_log.messages.size(), 1u) << label << "\n" << messages();
      EXPECT_NE(messages().find(path), std::string::npos) << label << "\n" << messages();
    }
    for (const std::string& said : c.note)
      EXPECT_NE(messages().find(said), std::string::npos) << label << ": no \"" << said << "\" in\n" << messages();
  }

};

std::vector<Case> nc_and_plot_cases() {
  return {
      {"G91.1 in the header keeps positions absolute", "centres.ngc",
       "%\nG21 G90 G91.1 G17 G40\nG0 X10 Y10\nG1 X40 F300\nY30\nX10\nY10\nG2 X20 Y10 I5 J0\nM30\n", IMPORT_NC,
       Judge::GCODE_READER, {}, {}},
      {"G90.1 makes arc centres absolute", "absolute.ngc", "G90.1\nG0 X10 Y0\nG2 X20 Y0 I15 J0\n", IMPORT_NC,
       Judge::STATED, {upper_half_circle(15, 0, 5)}, {}},
      {"drilling cycles after G1 are holes, not cuts", "holes.ngc",
       "G90 G0 X0 Y0 Z5\nG1 X5 F100\nG98 G81 X10 Y10 Z-1 R1\nG81 X20 Y10 Z-1 R1\nG83 X30 Y10 Z-2 R1 Q0.5\nG80\n"
       "G0 X0 Y0\n",
       IMPORT_NC, Judge::GCODE_READER, {}, {}},
      {"modal cycle positions and an incremental repeat", "repeat.ngc",
       "G90 G0 X0 Y0 Z5\nG1 X5 F100\nG81 X10 Y10 Z-1 R1\nX20\nG91 X5 Y0 L2\nG90 G80\n", IMPORT_NC, Judge::STATED,
       {{{0, 0}, {5, 0}}, {{10, 10}}, {{20, 10}}, {{25, 10}}, {{30, 10}}}, {}},
      {"XZ and YZ arcs come in as their XY projection", "planes.ngc",
       "G0 X0 Y0 Z0\nG18 G2 X10 Z0 I5 K0\nG19 G3 Y10 Z0 J5 K0\nG17 G1 X0 Y10\n", IMPORT_NC, Judge::STATED,
       {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}}}, {}},
      {"a cycle repeated more often than the drawing takes is named", "repeats.ngc",
       "G91 G0 X0 Y0 Z5\nG81 X1 Y0 Z-1 R1 L20000\nG90 G80\nG1 X5 Y5 F100\nG1 X10 Y5\nG91 G81 X1 Y1 Z-1 R1 L2\n", IMPORT_NC,
       Judge::STATED, {{{5, 5}, {10, 5}}, {{11, 6}}, {{12, 7}}},
       {"2 (L repeats the cycle more than 10000 times, which the drawing does not draw)",
        "4 (a cut from where the repeated cycle left the tool, which the drawing does not know)"}},
      {"cuts under cutter compensation are drawn as programmed, and said so", "compensation.ngc",
       "G21 G90 F100\nG0 X0 Y-10\nG41 D1 G1 X0 Y0\nG1 X20 Y0\nG42 G3 X30 Y10 I0 J10\nG40 G1 X30 Y30\nG1 X40\n", IMPORT_NC,
       Judge::STATED, {{{0, -10}, {0, 0}}, {{0, 0}, {20, 0}}, arc_samples(20, 0, 30, 10, 20, 10, false),
                       {{30, 10}, {30, 30}}, {{30, 30}, {40, 30}}},
       {"Drawn as programmed: 3 cuts under cutter compensation (G41, G42, G41.1, G42.1), which the machine runs beside the path "
        "by the tool's radius."}},
      // A move under a code the reader does not know goes where only the machine knows: the cut
      // after it is named, the one after that drawn.
      {"unknown codes are left out, never taken for others", "unknown.ngc",
       "G17.1\nG1 X5 F100\nG5.1 X10 Y5 I2 J2\nX12 Y6\nG1 X20 Y0\nG91.15 X1\nG1 X25\nG1 X25 Y5\nG92 X0 Y0\n",
       IMPORT_NC, Judge::STATED, {{{0, 0}, {5, 0}}, {{25, 0}, {25, 5}}},
       {"Left out: 1 G17.1 code, 1 G5.1 code, 1 G91.15 code, 3 moves after an unknown G-code.",
        "5 (a cut from where line 4's move under G5.1 left the tool, which the drawing does not know), 7 (a cut "
        "from where line 6's move under G91.15 left the tool, which the drawing does not know)"}},
      // The machine ran the lines the reader could not read: the cut after them starts where
      // only it knows, and is named; the one after that is drawn.
      {"parameters that cannot be read name their lines, and what runs is drawn", "unread.ngc",
       "G21 G90\nG1 X5 F100\nG1 X[#<never>] Y9\nG1 X[1/0]\nG1 Y[SQRT[-1]]\nG1 X#5400\nG1 X10 Y5\nG1 X12 Y6\n"
       "M30\nG1 X99\n",
       IMPORT_NC, Judge::STATED, {{{0, 0}, {5, 0}}, {{10, 5}, {12, 6}}},
       {"Not read, so not drawn: 5 lines: 3 (the parameter #<never> was never set), 4 (a division by zero), "
        "5 (SQRT of a negative number), 6 (#5400 is the machine's, and the drawing does not know it), 7 (a cut "
        "from where line 6, which was not read, left the tool, which the drawing does not know).",
        "1 line after the program's end"}},
      // The interpreter stops where a block does not close; a subroutine it cannot find leaves
      // the tool where the drawing cannot follow it.
      {"flow the interpreter cannot run is named", "unrun.ngc",
       "G21 G90\nG1 X5 F100\no<outside> call [1]\nG1 X9 Y9\nG0 X0 Y5\nG1 X5 Y5\no7 if [1]\nG1 X9 Y0\nM2\n",
       IMPORT_NC, Judge::STATED, {{{0, 0}, {5, 0}}, {{0, 5}, {5, 5}}},
       {"3 (the subroutine o<outside> is not in the file, so what it cuts is not drawn), 4 (a cut from where the "
        "subroutine o<outside> left the tool, which the drawing does not know)",
        "Reading stopped at line 7 (o7 if is never closed): 2 lines after it were not drawn."}},
      // Loops and calls without end stop the reading, never the program.
      {"a loop without end", "endless.ngc", "G21 G90\nG1 X5 F100\no1 while [1]\n#1 = [#1 + 1]\no1 endwhile\nG1 X9 Y9\nM2\n",
       IMPORT_NC, Judge::STATED, {{{0, 0}, {5, 0}}},
       {"Reading stopped at line 4 (its loops run on past a million lines): 3 lines after it were not drawn."}},
      {"a subroutine that calls itself", "recursive.ngc", "o1 sub\no1 call\no1 endsub\nG1 X5 F100\no1 call\nG1 X9\n",
       IMPORT_NC, Judge::STATED, {{{0, 0}, {5, 0}}},
       {"Reading stopped at line 2 (calls nested deeper than 100): 1 line after it was not drawn."}},
      // The plotter dashes the lines of a line type and clips them to a window; the drawing
      // keeps them whole, and says so.
      {"dashed and clipped lines are drawn whole, and named", "dashes.plt",
       "IN;SP1;IW;LT2,4;PU0,0;PD400,0;LT;PD400,400;LT2;IW0,0,200,200;PD0,400;IW;PU;", IMPORT_PLOTTER, Judge::STATED,
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 
       {"Left out: 1 HPGL IW command (lines its window clips drawn whole), 2 HPGL LT commands (dashed lines drawn "
        "whole)."}},
  };
}

// Programs as the machine's interpreter runs them, judged move by move.
std::vector<Case> interpreter_cases() {
  return {
      {"a ';' comment draws nothing", "comment.ngc",
       "G21 G90\nG0 X0 Y10\nG1 F100\n; G1 X77 Y77\nG1 X0 Y0 ; and X9 Y9\nG1 X20 (a;b) Y0\nM2\n", IMPORT_NC,
       Judge::RS274, {}, {}},
      {"units switched twice: each move in the unit in force", "units.ngc",
       "G20 G90\nG0 X0 Y0\nG1 X1 F10\nY1\nX0\nY0\nG21\nG0 X30 Y0\nG1 X50\nY20\nX30\nY0\nG20 G91\nG1 X0.5 Y0.5\n"
       "G2 X0.5 Y-0.5 I0.5 J0\nM2\n",
       IMPORT_NC, Judge::RS274, {}, {}},
      {"a program in inches comes in as millimetres", "inch.ngc", "G20 G90\nG0 X0 Y0\nG1 X1 Y2 F10\nM2\n", IMPORT_NC,
       Judge::RS274, {}, {}},
      {"numbered and named parameters and expressions", "parameters.ngc",
       "%\n(converted drawing: coordinates scaled by #1003)\n#1003 = 0.5\n#<depth> = -0.2\nG21 G90 G17\n"
       "G0 X[#1003*20] Y[#1003*0] Z5\nG1 Z#<depth> F300\nG1 X[#1003*80] Y[#1003*0]\n"
       "G1 X[#1003*80] Y[SIN[30]*40*2*#1003]\nG2 X[#1003*40] Y[#1003*40] I[-#1003*20] J0\n"
       "G1 X[[#1003+0.5]*20] Y[ABS[-30]]\n#2 = [#1003 * 4]\nG3 X[20 - #2 * 5] Y30 R[#2 ** 2 * 2.5]\n"
       "G1 X[ATAN[1]/[1] - 35] Y[10 MOD 4 + FIX[2.7]]\n#3 = 2\n#2=7 G91 G1 X[-[5]] Y-#2\nG90 X#2 Y##3\nG0 Z5\nM30\n%\n",
       IMPORT_NC, Judge::RS274, {}, {}},
      {"arcs of R words and of the three planes", "arcs.ngc",
       "G21 G90\nG0 X0 Y0 Z0\nG1 X1 F100\nG2 X11 Y0 R5\nG3 X21 Y0 R-6\nG18 G2 X31 Z0 I5 K0\nG19 G3 Y10 Z0 J5 K0\n"
       "G17 G2 X31 Y10 I-5 J0\nM2\n",
       IMPORT_NC, Judge::RS274, {}, {}},
      // Posts that round to three decimals write ends a little off the circle; the interpreter
      // runs them, so they come in as arcs.
      {"arcs whose ends lie a little off their circles", "near.ngc",
       "G21 G90 F100\nG0 X200 Y0\nG2 X300.015 Y-100 I0 J-100\nG20\nG0 X2 Y2\nG3 X6.0004 Y2 I2 J0\nG21\n"
       "G0 X0 Y50\nG18 G2 X10.01 Z0 I5 K0\nG17\nM2\n",
       IMPORT_NC, Judge::RS274, {}, {}},
      {"an arc the interpreter refuses is named, not drawn", "far.ngc",
       "G21 G90 F100\nG0 X0 Y0\nG1 X10 Y0\nG2 X20.2 Y0 I5 J0\nM2\n", IMPORT_NC, Judge::RS274, {},
       {"4 (the arc's end lies 0.2 off its circle of radius 5, too far for the machine)"}, 1, {}, true},
      // Beyond 0.028 mm an end error is taken up to 0.1 % of the radius, and never beyond
      // 2.8 mm. An arc through both ends would leave the machine's spiral by more than the
      // job's tolerance here, so the spiral comes in.
      {"arcs whose ends lie off their circles by the interpreter's relative tolerance", "relative.ngc",
       "G21 G90 F100\nG0 X0 Y0\nG2 X200.08 Y0 I100 J0\nG0 X0 Y-50\nG3 X0 Y50.03 I0 J50\nG0 X0 Y0\n"
       "G2 X10003 Y0 I5000 J0\nM2\n",
       IMPORT_NC, Judge::RS274, {}, {"7 (the arc's end lies 3 off its circle of radius 5000, too far for the machine)"},
       1, {}, true, false, 0.002f},
      {"arcs of several turns", "turns.ngc",
       "G21 G90 F100\nG0 X0 Y0\nG2 X10 Y0 I5 J0 P2\nG3 X20 Y0 R5 P3\nG2 X20 Y0 I-5 J0 P2\nG18 G2 X30 Z0 I5 K0 P2\n"
       "G17\nM2\n",
       IMPORT_NC, Judge::RS274, {}, {}},
      {"the machine's parameters the reader follows, and those it names", "system.ngc",
       "G21 G90 F100\nG0 X30 Y10\nG1 X[#5420 + 10] Y[#5421 + 5]\nG92 X0 Y0\nG1 X[#5420 + 5] Y[#5210 * 20]\n"
       "G10 L2 P2 X7 Y0\nG55 G1 X[#5220 * 2] Y#5421\nG92.1\nG1 X0 Y0\nG1 X[#5211 + 5] Y0\nM2\n",
       IMPORT_NC, Judge::RS274, {}, {"10 (#5211 is the machine's, and the drawing does not know it)"}, 1, {5}},
      // The position reads in the unit in force when the line's words are read, before a unit
      // word of the same line takes effect.
      {"the position the program reads, in inches and millimetres", "position_units.ngc",
       "G20 G90 F10\nG0 X1 Y2\nG1 X[#5420 + 1] Y[#5421]\nG21\nG1 X[#5420 + 10] Y#5421\nG91 G1 X[#5420 * 0] Y5\n"
       "G90 G20 G1 X[#5420] Y[#5421 + 1]\nM2\n",
       IMPORT_NC, Judge::RS274, {}, {}},
      // The position by name reads as by number; the machine's own coordinates and axes the
      // reader does not follow are named.
      {"the position by name, as the machine reads it", "named_position.ngc",
       "G21 G90 F100\nG0 X30 Y10 Z2\nG1 X[#<_x> + 10] Y[#<_y> + 5]\nG1 X0 Y#<_z>\nG0 X7\nG92 X0 Y0\n"
       "G1 X[#<_x> + 5] Y[#<_y> + 5]\nG20\nG1 X[#<_x> + 0.5] Y#<_y>\nG21 G91\nG1 X#<_z> Y0\nG90\n"
       "G1 X#<_abs_x> Y0\nG0 X10 Y10\nG1 X[#<_a> + 20] Y10\nG0 X0 Y0\nG1 X5 Y5\nM2\n",
       IMPORT_NC, Judge::RS274, {},
       {"Not read, so not drawn: 2 lines: 13 (#<_abs_x> is the machine's, and the drawing does not know it), "
        "15 (#<_a> is the machine's, and the drawing does not know it)."},
       1, {6, 7}},
      {"subroutines, branches and loops run as the interpreter runs them", "flow.ngc",
       "G21 G90 F100\no100 sub\n  G0 X[#1] Y[#2]\n  G1 X[#1 + #3] Y[#2]\n  G1 X[#1 + #3] Y[#2 + #3]\no100 endsub\n"
       "#<width> = 40\no200 if [#<width> GT 30]\n  G0 X0 Y0\n  G1 X40 Y0\no200 elseif [#<width> GT 20]\n"
       "  G1 X0 Y5\no200 else\n  G0 X0 Y10\n  G1 X28.3 Y10\no200 endif\n"
       "o100 call [0] [20] [10]\no100 call [30] [20] [5]\n#1 = 0\no300 while [#1 LT 3]\n"
       "  G0 X[#1 * 20] Y50\n  G1 X[#1 * 20 + 10] Y50\n  #1 = [#1 + 1]\no300 endwhile\n"
       "o400 repeat [2]\n  G91 G1 X5 Y0\no400 endrepeat\nG90\n#2 = 0\no500 do\n  #2 = [#2 + 1]\n"
       "  o510 if [#2 EQ 3]\n    o500 break\n  o510 endif\n  G1 X[#2] Y70\no500 while [1]\n"
       "o600 sub\n  #<inner> = [#1 * 2]\n  o600 return [#<inner>]\n  G1 X99 Y99\no600 endsub\n"
       "o600 call [7]\nG1 X#<_value> Y80\nG1 X[#1 + 1] Y#<width>\nM2\n",
       IMPORT_NC, Judge::RS274, {}, {}},
      {"named subroutines, nested calls with their own parameters, and continue", "calls.ngc",
       "G21 G90 F100\n#1 = 3\n#<name> = 4\no<outer> sub\n  #1 = [#1 * 2]\n  #<name> = 9\n  o<inner> call [#1 + 1]\n"
       "  G1 X#1 Y#<name>\no<outer> endsub\no<inner> sub\n  G1 X#1 Y[#2 + 1]\n  #1 = 50\no<inner> endsub\n"
       "o<outer> call [10]\nG1 X#1 Y#<name>\n#1 = 0\no1 while [#1 LT 4]\n  #1 = [#1 + 1]\n  o2 if [#1 EQ 2]\n"
       "    o1 continue\n  o2 endif\n  G0 X[#1 * 10] Y20\n  G1 Y30\no1 endwhile\n#2 = 0\no3 do\n  #2 = [#2 + 1]\n"
       "  o4 if [#2 EQ 2]\n    o3 continue\n  o4 endif\n  G1 X[#2 * 10] Y40\no3 while [#2 LT 3]\nM2\n",
       IMPORT_NC, Judge::RS274, {}, {}},
      // The interpreter leaves while and do loops by break and continue, and stops at either in a
      // repeat.
      {"a break out of a repeat stops the reading where the interpreter stops", "repeat_break.ngc",
       "G21 G90 F100\no3 repeat [3]\n  #3 = [#3 + 1]\n  o4 if [#3 EQ 2]\n    o3 break\n  o4 endif\n"
       "  G1 X[#3] Y40\no3 endrepeat\nG1 X0 Y0\nM2\n",
       IMPORT_NC, Judge::RS274, {},
       {"Reading stopped at line 5 (o3 break stands in no while or do loop of its label): 5 lines after it were not "
        "drawn."},
       1, {}, true},
      {"cuts from where only the machine knows the tool are named", "homes.ngc",
       "G21 G90 F100\nG0 X20 Y20\nG1 X30 Y10\nG28 X20 Y20\nG1 X40 Y0\nG1 X50 Y0\nG53 G0 X5 Y30\nG1 X0 Y0\n"
       "G1 X10 Y0\nG28 Z5\nG1 X10 Y10\nG0 X5 Y5 Z0\nG28.1\nG0 X50 Y50\nG28\nG1 X60 Y50\nM2\n",
       IMPORT_NC, Judge::RS274, {},
       {"5 (a cut from where G28 left the tool, which the drawing does not know)",
        "8 (a cut from where G53 left the tool, which the drawing does not know)"},
       1, {2, 4}},
      {"the second home, once the program sets it, and cuts in the machine's coordinates", "second_home.ngc",
       "G21 G90 F100\nG0 X10 Y10\nG30 X20 Y20\nG1 X40 Y0\nG30.1\nG0 X5 Y5\nG30\nG1 X0 Y0\nG53 G1 X5 Y5\n"
       "G1 X0 Y10\nG1 X10 Y10\nM2\n",
       IMPORT_NC, Judge::RS274, {},
       {"4 (a cut from where G30 left the tool, which the drawing does not know)",
        "9 (a cut in the machine's coordinates (G53), which the drawing does not know)",
        "10 (a cut from where G53 left the tool, which the drawing does not know)"},
       1, {1, 3, 4}},
      // The machine runs a value the drawing cannot hold; cuts from where it put the tool are
      // named until the program gives a position again. A feed rate places nothing.
      {"a value beyond 1e10", "beyond.ngc",
       "G21 G90 F100\nG1 X10\nG1 X100000000000 Y5\nG1 X10 Y10\nG1 X20 Y10 F100000000000\nG92 X100000000000\n"
       "G1 Y20\nG1 X0 Y0\nM2\n",
       IMPORT_NC, Judge::RS274, {},
       {"3 (a value of X beyond 1e10)", "4 (a cut from where line 3's value beyond 1e10 left the tool, which the "
        "drawing does not know)", "6 (a value of X beyond 1e10)", "8 (a cut to where line 6's value beyond 1e10 "
        "moved the coordinates, which the drawing does not know)"},
       1, {2, 3, 6}},
      {"offsets the program sets move what follows", "offsets.ngc",
       "G21 G90 F100\nG0 X10 Y10\nG92 X0 Y0\nG1 X10 Y0\nG52 X5 Y5\nG1 X0 Y0\nG92.1\nG10 L2 P1 X100 Y0\n"
       "G1 X10 Y0\nG10 L20 P2 X0 Y0\nG55 G1 X0 Y10\nG91 G1 X5 Y0\nG90 G54 G1 X0 Y0\nG92 X10 Y10\nG92.2\n"
       "G1 X10 Y10\nG92.3\nG1 X0 Y0\nM2\n",
       IMPORT_NC, Judge::RS274, {}, {}},
      // The machine ran the line the reader could not read: the cut from where it left the
      // tool is named, never drawn from where the tool stood before it.
      {"a cut after a line not read", "after_unread.ngc",
       "G0 X10 Y10 Z5\nG1 Z-1 F200\nG1 X#5221 Y50\nG1 X100 Y50\nG1 X100 Y10\nM2\n", IMPORT_NC, Judge::RS274, {},
       {"3 (#5221 is the machine's, and the drawing does not know it), 4 (a cut from where line 3, which was not "
        "read, left the tool, which the drawing does not know)"},
       1, {1, 2}},
      // What the program fixed itself it may read back: the tool it changed to, its units, its
      // modes, the line, the value of the last return. The tool before the first change, and a
      // position that depends on it, only the machine knows.
      {"the machine's state the program fixed itself", "state.ngc",
       "G21 G90 F100\nG0 X10 Y10 Z5\nG1 Z[#5400 - 1]\nG1 X[#<_z> + 30] Y10\nG1 X40 Y10\nG1 X50\nT3 M6\n"
       "G1 X[20 + #5400] Y20\nG1 Y40\nG1 X[#<_metric> * 30] Y#<_line>\n"
       "G1 X[#<_value_returned> + #<_value> + 40] Y#<_current_tool>\nG20 G1 X[#<_imperial> + 1] Y[#<_metric> + 1]\n"
       "G21 G90 G1 X[#<_absolute> * 5] Y#<_selected_tool>\nG17\nG1 X#<_plane> Y[#<_coord_system> / 10]\nM2\n",
       IMPORT_NC, Judge::RS274, {},
       {"3 (#5400 is the machine's, and the drawing does not know it), 4 (#<_z> is the machine's, and the drawing "
        "does not know it), 5 (a cut from where line 4, which was not read, left the tool, which the drawing does "
        "not know)"},
       1, {1, 2}},
      {"the closing % ends the program, and its number loses nothing", "percent.ngc",
       "%\nO1001 (POCKET2D)\nG21 G90 F100\nG1 X10 Y0\nG1 X10 Y10\n%\nG1 X50 Y50\nG1 X0 Y0\n", IMPORT_NC,
       Judge::RS274, {}, {"Left out: 2 lines after the program's end."}, 1, {}, true},
  };
}

// Plot files as hp2xx draws them: scaling in all its forms.
std::vector<Case> plotter_cases() {
  const std::string square = "SP1;PU0,0;PD100,0,100,100,0,100,0,0;PU;";
  return {
      {"SC with offsets: the square where P1 puts it", "offsets.plt", "IN;IP1000,1000,5000,5000;SC0,100,0,100;" + square,
       IMPORT_PLOTTER, Judge::HP2XX, {}, {}},
      {"SC from a negative minimum", "negative.plt",
       "IN;IP1000,1000,5000,5000;SC-50,50,-50,50;SP1;PU-50,-50;PD50,-50,50,50,-50,50,-50,-50;PU;", IMPORT_PLOTTER,
       Judge::HP2XX, {}, {}},
      {"isotropic SC keeps a square square, centred", "isotropic.plt", "IN;IP0,0,8000,4000;SC0,100,0,100,1;" + square,
       IMPORT_PLOTTER, Judge::HP2XX, {}, {}},
      {"isotropic SC at the left and top", "isotropic_placed.plt", "IN;IP0,0,4000,8000;SC0,100,0,100,1,0,100;" + square,
       IMPORT_PLOTTER, Judge::HP2XX, {}, {}},
      {"SC; ends scaling", "scale_off.plt", "IN;IP0,0,4000,4000;SC0,40,0,40;SP1;PU0,0;PD10,0;SC;PU0,100;PD4000,100;PU;",
       IMPORT_PLOTTER, Judge::HP2XX, {}, {}},
      {"point-factor SC without IP", "factor.plt", "IN;SC10,2,20,3,2;SP1;PU10,20;PD110,20,110,120;PU;", IMPORT_PLOTTER,
       Judge::HP2XX, {}, {}},
      {"point-factor SC from P1", "factor_p1.plt", "IN;IP1000,1000,5000,5000;SC10,2,20,3,2;SP1;PU10,20;PD110,20,110,120;PU;",
       IMPORT_PLOTTER, Judge::HP2XX, {}, {}},
      // IP after SC keeps the user units on the new points, where hp2xx ends the scaling: that
      // departure is held in test_hpgl_grammar.cpp.
      {"IP of P1 alone keeps P2's distance", "ip_p1.plt", "IN;IP1000,1000;SC0,1000,0,1000;" + square, IMPORT_PLOTTER,
       Judge::HP2XX, {}, {}},
      {"SC without IP scales to the sheet", "sheet.plt", "IN;SC0,4000,0,4000;" + square, IMPORT_PLOTTER, Judge::HP2XX,
       {}, {}},
      {"a mirrored SC", "mirrored.plt", "IN;IP0,0,4000,4000;SC100,0,0,100;SP1;PU0,0;PD100,100,100,0;PU;",
       IMPORT_PLOTTER, Judge::HP2XX, {}, {}},
      {"PA and PR under scaling", "relative.plt",
       "IN;IP1000,1000,5000,5000;SC0,100,0,100;SP1;PA;PU10,10;PD;PR10,0,0,10;PA50,50;PU;", IMPORT_PLOTTER,
       Judge::HP2XX, {}, {}},
      // IN and DF in the middle of a plot: coordinates absolute again, the pen up, scaling
      // ended (P1 back at the origin, P2 kept).
      {"IN after PR makes coordinates absolute again", "in_relative.plt",
       "IN;SP1;PU1000,1000;PR;PD100,0;IN;PD2000,1000;PA3000,1000;PU;", IMPORT_PLOTTER, Judge::HP2XX, {}, {}},
      {"IN ends scaling", "in_scale.plt", "IN;IP0,0,4000,4000;SC0,40,0,40;SP1;PU0,0;PD10,0;IN;SP1;PU0,100;PD1000,100;PU;",
       IMPORT_PLOTTER, Judge::HP2XX, {}, {}},
      {"DF ends scaling, and a later SC scales from the origin to P2", "df_scale.plt",
       "IN;IP2000,1000,5000,6000;SC0,40,0,40;SP1;PU0,0;PD10,0;DF;PU0,100;PD1000,100;SC0,40,0,40;PU0,1;PD1,1;PU;",
       IMPORT_PLOTTER, Judge::HP2XX, {}, {}},
      {"DF after PR", "df_relative.plt", "IN;SP1;PU100,100;PD200,100;PR;PD0,100;DF;PD0,0;PU;", IMPORT_PLOTTER,
       Judge::HP2XX, {}, {}},
      {"a number beyond range: the lines to and from its point are named, not drawn", "far.plt",
       "IN;SP1;PU0,0;PD100,0,100000000000,0,100,100,200,100;PU;PR;PD100,0;PU;", IMPORT_PLOTTER, Judge::HP2XX, {},
       {"Left out: 1 HPGL number beyond 1e10 (with what it places)"}},
      {"a plot whose first byte is ';'", "semicolon.hpgl", ";IN;SP1;PU0,0;PD400,0,400,400;PU;", 0, Judge::HP2XX,
       {}, {}},
      {"circles, arcs, rectangles, wedges and turns", "shapes.plt",
       "IN;SP1;PU0,0;PD400,0;CI200;AA0,0,90;EA100,100;EW300,45,200;RO90;PD0,400;AR-100,0,-60,10;RO;PD0,0;PU;",
       IMPORT_PLOTTER, Judge::HP2XX, {}, {}},
      {"IR and SC: the square where P1 puts it", "relative_points.plt", "IN;IR10,10,50,50;SC0,100,0,100;" + square,
       IMPORT_PLOTTER, Judge::HP2XX, {}, {}},
      {"scaled arcs and circles", "scaled_shapes.plt",
       "IN;IP0,0,4000,4000;SC0,100,0,100;SP1;PU50,50;PD60,50;CI10;AA50,50,90;ER5,5;EW5,0,90;PU;",
       IMPORT_PLOTTER, Judge::HP2XX, {}, {}},
  };
}

std::vector<Case> dxf_cases() {
  std::vector<Case> cases = {
      {"paper space is left out", "paper.dxf", "", IMPORT_MATCH_LAYER_NAMES, Judge::EZDXF, {}, {"Left out: 3 entities in paper space."}},
      {"a drawing in inches is taken as it stands, and said", "inches.dxf", "", IMPORT_MATCH_LAYER_NAMES,
       Judge::EZDXF, {}, {"in inches, the job in millimetres"}},
      {"layers past the job's go to layer 0, and said", "layers.dxf", "", IMPORT_MATCH_LAYER_NAMES, Judge::EZDXF, {},
       {"9 entities of the layers 250, L242, L243, L244, L245, L246, L247, L248, L249"}},
      {"lower-case names and a byte-order mark", "lower.dxf", "", IMPORT_MATCH_LAYER_NAMES, Judge::EZDXF, {}, {}},
      {"one damaged entity between two good ones", "damaged_entity.dxf",
       read_file_bytes(IMPORT_CASES_DIR "/damaged_entity.dxf"), IMPORT_MATCH_LAYER_NAMES, Judge::STATED,
       {{{0, 0}, {20, 0}}, circle(10, 20, 4)}, {"1 damaged entity (the first at line 31)"}},
      {"an inch lettering of splines is flattened at true size", "glyphs.dxf", "", IMPORT_MATCH_LAYER_NAMES,
       Judge::EZDXF, {}, {"in inches, the job in millimetres"}, 25.4},
      {"numbers beyond range damage their entities, which are counted", "numbers.dxf", "", IMPORT_MATCH_LAYER_NAMES,
       Judge::EZDXF, {}, {"1 damaged entity", "2 entities with numbers beyond 1e10"}},
      {"attribute values are counted", "attributes.dxf", "", IMPORT_MATCH_LAYER_NAMES, Judge::EZDXF, {},
       {"Left out: 2 ATTRIB entities"}},
      {"lines of no length and arcs and circles of no radius are counted", "degenerate.dxf", "",
       IMPORT_MATCH_LAYER_NAMES, Judge::EZDXF, {},
       {"Left out: 1 zero-length LINE entity, 1 zero-radius ARC entity, 1 zero-radius CIRCLE entity."}},
      {"polylines of one vertex and of no length, and a SOLID whose corners meet, are counted",
       "degenerate_polylines.dxf", "", IMPORT_MATCH_LAYER_NAMES, Judge::EZDXF, {},
       {"Left out: 1 LWPOLYLINE entity of fewer than two vertices, 1 POLYLINE entity of fewer than two vertices, "
        "2 zero-length LWPOLYLINE entities, 1 zero-length POLYLINE entity, 1 zero-length SOLID entity."}},
      {"a damaged start line costs its own entity only", "start.dxf",
       dxf_of("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n9\n21\n0\n0\nLINE\n8\n0\n10\n0\n20\n5\n11\n9\n21\n5\n"
              "O\nCIRCLE\n8\n0\n10\n50\n20\n50\n40\n3\n0\nLINE\n8\n0\n10\n0\n20\n9\n11\n9\n21\n9\n"),
       IMPORT_MATCH_LAYER_NAMES, Judge::STATED, {{{0, 0}, {9, 0}}, {{0, 5}, {9, 5}}, {{0, 9}, {9, 9}}},
       {"1 damaged entity (the first at line 29)"}},
      {"values with decimal commas damage one entity, counted once", "commas.dxf",
       dxf_of("0\nLINE\n8\n0\n10\n1,5\n20\n2,5\n11\n9,5\n21\n0\n0\nLINE\n8\n0\n10\n0\n20\n5\n11\n9\n21\n5\n"),
       IMPORT_MATCH_LAYER_NAMES, Judge::STATED, {{{0, 5}, {9, 5}}}, {"1 damaged entity (the first at line 10)"}},
      {"damage in the header loses nothing and is said so", "header.dxf",
       "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\nx9\n$EXTMIN\n10\n0\n0\nENDSEC\n" +
           dxf_of("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n9\n21\n0\n"),
       IMPORT_MATCH_LAYER_NAMES, Judge::STATED, {{{0, 0}, {9, 0}}},
       {"Damage outside the drawing's entities was read past (1 place, the first at line 9 in the HEADER "
        "section): nothing was left out for it."}},
      // A file cut short loses the entity it ends in, and says so.
      {"a file cut short in its last entity", "cut.dxf", "", IMPORT_MATCH_LAYER_NAMES, Judge::EZDXF, {},
       {"The file is cut short: it ends at line ", " in its ENTITIES section, inside the ARC begun at line ",
        ", which was left out with whatever followed it."}},
      {"a spline in a block whose points have no Z", "block_spline.dxf", "", IMPORT_MATCH_LAYER_NAMES, Judge::EZDXF,
       {}, {}, 1, {}, false, true},
      // Readers differ on an arc that ends where it starts: the same number twice is no arc, as
      // ezdxf takes it, and the note says so; numbers whole turns apart are a whole circle.
      {"arcs whose end angle meets their start angle", "meeting_arcs.dxf", "", IMPORT_MATCH_LAYER_NAMES,
       Judge::EZDXF, {},
       {"Left out: 2 ARC entities with equal start and end angles (read as no arc, not as a whole circle)."}},
      {"such arcs in a block, turned, scaled and mirrored", "meeting_arcs_block.dxf", "", IMPORT_MATCH_LAYER_NAMES,
       Judge::EZDXF, {},
       {"Left out: 2 ARC entities with equal start and end angles (read as no arc, not as a whole circle)."}, 1,
       {}, false, true},
  };
  // Sound drawings of every version ezdxf writes come in without a word.
  for (const char* version : {"AC1009", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"}) {
    static std::vector<std::string> names;
    names.push_back(std::string("sound_") + version + ".dxf");
    cases.push_back({"a sound drawing", names.back().c_str(), "", IMPORT_MATCH_LAYER_NAMES, Judge::EZDXF, {}, {}});
  }
  return cases;
}

TEST_F(ImportCases, NcAndPlotterFilesComeInAsTheReaderDrawsThem) {
  REQUIRE_GCODE_READER();
  for (const Case& c : nc_and_plot_cases()) check(c, c.label);
}

TEST_F(ImportCases, GCodeComesInAsTheMachinesInterpreterRunsIt) {
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  for (const Case& c : interpreter_cases()) check(c, c.label);
}

TEST_F(ImportCases, PlotterFilesComeInAsHp2xxDrawsThem) {
  if (!hp2xx_available())
    SKIP_WITHOUT_JUDGE("hp2xx", "hp2xx is not installed: run tools/install-deps.sh");
  for (const Case& c : plotter_cases()) check(c, c.label);
}

// The names the reader takes as the machine's own are the interpreter's: it reads each of
// them, and stops where a program sets one.
TEST_F(ImportCases, TheMachinesOwnNamesAreTheInterpretersReadOnlyNames) {
  std::string why;
  if (!rs274::available(&why)) SKIP_WITHOUT_JUDGE("rs274", why);
  const std::string log = (folder_ / "rs274.log").string();
  for (size_t i = 0; i < NC_MACHINE_NAME_COUNT; ++i) {
    const std::string name = NC_MACHINE_NAMES[i];
    const std::string program =
        write_file("machine.ngc", "G21 F100\n#1 = #<" + name + ">\nG1 X1\n#<" + name + "> = 1\nG1 X2\nM2\n");
    std::vector<rs274::Move> moves;
    std::string error, stopped;
    EXPECT_FALSE(rs274::read_moves(program, log, &moves, &error, &stopped)) << name << ": set without a word";
    EXPECT_EQ(moves.size(), 1u) << name << ": not read\n" << stopped;
  }
}

// Numbers of a far-out drawing: the job's floats cannot keep them within its tolerance.
TEST_F(ImportCases, CoordinatesTheJobCannotKeepAreNamed) {
  const std::string path =
      write_file("far.dxf", dxf_of("0\nLINE\n8\n0\n10\n100000000\n20\n0\n11\n100000100\n21\n0\n"));
  ASSERT_EQ(import_file(path, IMPORT_DXF), TEMP_READ_OK) << messages();
  EXPECT_NE(messages().find("Coordinates reach 100000096: the job keeps numbers that large only to within 4,"),
            std::string::npos)
      << messages();
  // In a drawing of another unit the numbers are taken as they stand: the note says both figures
  // in the job's units.
  g_job_host_log.messages.clear();
  const std::string metres = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n6\n0\nENDSEC\n";
  ASSERT_EQ(import_file(write_file("metres.dxf", metres + dxf_of("0\nLINE\n8\n0\n10\n10000000\n20\n0\n11\n10000100\n21\n0\n")),
                        IMPORT_DXF),
            TEMP_READ_OK);
  EXPECT_NE(messages().find("Coordinates reach 10000100: the job keeps numbers that large only to within 0.5, "
                            "coarser than its tolerance 0.05 (both in millimetres)."),
            std::string::npos)
      << messages();
  g_job_host_log.messages.clear();
  ASSERT_EQ(import_file(write_file("near_metres.dxf", metres + dxf_of("0\nLINE\n8\n0\n10\n10000\n20\n0\n11\n10100\n21\n0\n")),
                        IMPORT_DXF),
            TEMP_READ_OK);
  EXPECT_EQ(messages().find("Coordinates reach"), std::string::npos) << messages();
  // A drawing of ordinary size says nothing of it.
  g_job_host_log.messages.clear();
  ASSERT_EQ(import_file(write_file("near.dxf", dxf_of("0\nLINE\n8\n0\n10\n1000\n20\n0\n11\n1100\n21\n0\n")),
                        IMPORT_DXF),
            TEMP_READ_OK);
  EXPECT_EQ(messages().find("Coordinates reach"), std::string::npos) << messages();
}

TEST_F(ImportCases, DxfFilesComeInAsEzdxfDrawsThemWithAndWithoutTheExploder) {
  ASSERT_TRUE(made()) << read_file_bytes((folder_ / "python.log").string());
  for (const Case& c : dxf_cases()) {
    g_import.exploder_folder = folder_.string();
    if (!c.exploder_only) check(c, std::string(c.label) + " " + c.file + " (as it stands)");
    g_import.exploder_folder = BRENVIK_PROGRAM_DIR;
    check(c, std::string(c.label) + " " + c.file + " (exploded)");
  }
  // The layout's insert was expanded and still left out with the layout.
  g_import.exploder_folder = BRENVIK_PROGRAM_DIR;
  check(dxf_cases()[0], "paper space through the exploder");
  EXPECT_EQ(messages().find("INSERT"), std::string::npos) << messages();
}

TEST_F(ImportCases, ARefusalForTooManyItemsNamesTheUsersFile) {
  std::string entities;
  for (int i = 0; i <= IMPORT_MAX_ITEMS; ++i) entities += "0\nPOINT\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n";
  const std::string path = write_file("many.dxf", dxf_of(entities));
  for (const std::string& exploder : {folder_.string(), std::string(BRENVIK_PROGRAM_DIR)}) {
    g_job_host_log.messages.clear();
    g_import.exploder_folder = exploder;
    EXPECT_EQ(import_geometry(path, IMPORT_DXF), IMPORT_FAILED) << exploder;
    EXPECT_NE(messages().find(path + "\x13 was not imported"), std::string::npos) << messages();
    EXPECT_EQ(messages().find(EXPLODED_DXF_NAME), std::string::npos) << messages();
  }
}

TEST_F(ImportCases, TheCommandLineToolPrintsTheNote) {
  ASSERT_TRUE(made());
  const std::string job = (folder_ / "paper.job").string(), log = (folder_ / "tool.log").string();
  const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-import' '" + (folder_ / "paper.dxf").string() +
                              "' '" + job + "' > '" + log + "' 2>&1";
  // Written without what the note lists, as the exit status says.
  ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), EXIT_STATUS_PARTIAL) << read_file_bytes(log);
  EXPECT_NE(read_file_bytes(log).find("Left out: 3 entities in paper space."), std::string::npos) << read_file_bytes(log);
}

// Files whose names say nothing the tool knows come in by what they hold.
TEST_F(ImportCases, TheCommandLineToolKnowsAFileByItsContent) {
  const std::string log = (folder_ / "tool.log").string(), job = (folder_ / "out.job").string();
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"plate.hpgl", "IN;SP1;PU0,0;PD400,0;PU;"},
                                   {"plate.gcode", "G21 G90\nG0 X0 Y0\nG1 X10 F100\nM2\n"}}) {
    const std::string command = "'" BRENVIK_PROGRAM_DIR "/brenvik-import' '" + write_file(name, text) + "' '" + job +
                                "' > '" + log + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << name << ": " << read_file_bytes(log);
    EXPECT_NE(read_file_bytes(log).find("1 item imported into"), std::string::npos) << name << ": " << read_file_bytes(log);
  }
}

// The tool's refusals, each with its message and exit status, as --help lists them.
TEST_F(ImportCases, TheCommandLineToolGivesEachKindOfFailureItsExitStatus) {
  ASSERT_TRUE(made());
  std::filesystem::create_directories(folder_ / "folder.dxf");
  const std::string drawing = (folder_ / "paper.dxf").string();
  const std::string log = (folder_ / "tool.log").string();
  struct Case {
    std::string arguments;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"--help", 0, "3 an input is missing"},
      {"'" + (folder_ / "gone.dxf").string() + "' out.job", 3, "gone.dxf: no such file"},
      {"'" + (folder_ / "folder.dxf").string() + "' out.job", 3, "is a folder, not a file"},
      {"'" + drawing + "' '" + (folder_ / "no" / "out.job").string() + "'", 4,
       "out.job was not written: cannot create"},
      {"one", 2, "usage:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string command = "cd '" + folder_.string() + "' && '" BRENVIK_PROGRAM_DIR
                                "/brenvik-import' " + c.arguments + " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), c.status) << read_file_bytes(log);
    EXPECT_NE(read_file_bytes(log).find(c.said), std::string::npos) << read_file_bytes(log);
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "out.job"));
}

// The pair reader resumes after damage at the next entity; what it passes over. A text that
// ends inside its section is cut short: the entity it ends in is left out, not counted damaged.
TEST(DxfResynchronisation, DamageCostsOnlyTheEntityItStandsIn) {
  const std::string line = "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n";
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> kinds;  // the entities read
    int64_t damaged, first_line;  // first_line in the case's text
    const char* cut_entity = nullptr;  // the text ends inside this entity (no ENDSEC after it)
    int64_t cut_entity_line = 0;       // in the case's text
    int64_t beyond_range = 0;          // entities whose only fault is a number beyond range
  } cases[] = {
      {"a code that is not a number", line + "0\nARC\nten\n5\n40\n1\n" + line, {"LINE", "LINE"}, 1, 13},
      // The entity it started is lost; the one before it is whole.
      {"the code 0 of an entity damaged", line + "O\nCIRCLE\n10\n1\n" + line, {"LINE", "LINE"}, 1, 11},
      {"the code 0 of a vertex damaged drops its polyline",
       "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n0\n20\n0\nO\nVERTEX\n10\n9\n20\n0\n0\nSEQEND\n" + line, {"LINE"}, 1,
       11},
      {"three damaged values of one entity count once", "0\nLINE\n10\n1,5\n20\n2,5\n11\n3,5\n21\n0\n" + line,
       {"LINE"}, 1, 4},
      {"numbers beyond range", "0\nLINE\n10\n2e10\n20\n0\n11\n1\n21\n0\n0\nCIRCLE\n10\n0\n20\n0\n40\n1e999\n" + line,
       {"LINE"}, 0, 0, nullptr, 0, 2},
      {"a damaged vertex drops its polyline",
       "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n0\n0\nVERTEX\n1x\n5\n0\nVERTEX\n10\n9\n0\nSEQEND\n" + line,
       {"LINE"}, 1, 11},
      {"a value \"0\" after the damage starts no entity", "0\nPOINT\n1x\n5\n70\n0\n10\n1\n" + line, {"LINE"},
       1, 3},
      {"a code without its value at the end", line + "10\n", {}, 0, 0, "LINE", 1},
      {"the text ends inside an entity's values", line + "0\nARC\n10\n5\n20\n5\n40\n", {"LINE"}, 0, 0, "ARC", 11},
      {"the text ends inside an entity's name", line + "0\nSP", {"LINE"}, 0, 0, "SP", 11},
      {"a coordinate that is no number", "0\nLINE\n10\n1O.5\n20\n0\n11\n1\n21\n0\n" + line, {"LINE"}, 1, 4},
      {"numbers as other writers give them", "0\nLINE\n10\n+1.\n20\n-.5\n11\n1E+01  \n21\n 0\n", {"LINE"}, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string text = "0\nSECTION\n2\nENTITIES\n" + c.text + (c.cut_entity ? "" : "0\nENDSEC\n0\nEOF\n");
    DxfWalker walker;
    walker.pairs.text = text;
    std::string_view section;
    ASSERT_TRUE(next_dxf_section(&walker, &section)) << c.label;
    std::vector<std::string> kinds;
    DxfEntity entity;
    while (next_dxf_entity(&walker, &entity)) kinds.push_back(entity.type);
    EXPECT_EQ(kinds, c.kinds) << c.label;
    EXPECT_EQ(walker.damage.entities, c.damaged) << c.label;
    EXPECT_EQ(walker.damage.beyond_range, c.beyond_range) << c.label;
    // The lines count from the file's start, four lines before the case's text.
    EXPECT_EQ(walker.damage.first_entity_line, c.damaged == 0 ? 0 : c.first_line + 4) << c.label;
    EXPECT_EQ(walker.damage.elsewhere, 0) << c.label;
    EXPECT_EQ(walker.damage.cut_short, c.cut_entity != nullptr) << c.label;
    EXPECT_EQ(walker.damage.cut_entity, c.cut_entity ? c.cut_entity : "") << c.label;
    EXPECT_EQ(walker.damage.cut_entity_line, c.cut_entity ? c.cut_entity_line + 4 : 0) << c.label;
  }
}

// Every count of the note agrees with its noun, for one thing and for two: each kind the
// readers leave out, and the note's other counts.
TEST(ImportNote, EveryCountAgreesWithItsNoun) {
  struct LeftOut {
    const NoteNoun* noun;
    const char* name;
    const char* one;  // the note's list for one of them
    const char* two;  // and for two
  } left_out[] = {
      {&NOTE_DXF_ENTITY, "TEXT", "1 TEXT entity", "2 TEXT entities"},
      {&NOTE_DXF_PAPER_SPACE, "", "1 entity in paper space", "2 entities in paper space"},
      {&NOTE_DXF_ZERO_LENGTH, "LINE", "1 zero-length LINE entity", "2 zero-length LINE entities"},
      {&NOTE_DXF_ONE_VERTEX, "LWPOLYLINE", "1 LWPOLYLINE entity of fewer than two vertices",
       "2 LWPOLYLINE entities of fewer than two vertices"},
      {&NOTE_DXF_ZERO_RADIUS_ARC, "", "1 zero-radius ARC entity", "2 zero-radius ARC entities"},
      {&NOTE_DXF_ZERO_RADIUS_CIRCLE, "", "1 zero-radius CIRCLE entity", "2 zero-radius CIRCLE entities"},
      {&NOTE_DXF_ZERO_SPAN_ARC, "",
       "1 ARC entity with equal start and end angles (read as no arc, not as a whole circle)",
       "2 ARC entities with equal start and end angles (read as no arc, not as a whole circle)"},
      {&NOTE_DXF_POLYLINE_MESH, "", "1 POLYLINE mesh", "2 POLYLINE meshes"},
      {&NOTE_DXF_SPLINE_WITHOUT_CONTROL, "", "1 SPLINE entity without control points",
       "2 SPLINE entities without control points"},
      {&NOTE_DXF_SPLINE_FIT_ONLY, "", "1 SPLINE entity given by fit points only",
       "2 SPLINE entities given by fit points only"},
      {&NOTE_DXF_DAMAGED_SPLINE, "", "1 damaged SPLINE entity", "2 damaged SPLINE entities"},
      {&NOTE_DXF_MISSING_BLOCK, "", "1 INSERT entity of a missing block", "2 INSERT entities of missing blocks"},
      {&NOTE_DXF_LARGE_GRID, "", "1 INSERT grid of more than 100,000 copies",
       "2 INSERT grids of more than 100,000 copies"},
      {&NOTE_DXF_DEEP_INSERT, "", "1 INSERT entity nested deeper than 16 levels",
       "2 INSERT entities nested deeper than 16 levels"},
      {&NOTE_DXF_SELF_INSERT, "", "1 INSERT entity of a block that inserts itself",
       "2 INSERT entities of blocks that insert themselves"},
      {&NOTE_DXF_BEYOND_RANGE, "", "1 entity with a number beyond 1e10", "2 entities with numbers beyond 1e10"},
      {&NOTE_HPGL_COMMAND, "CI", "1 HPGL CI command", "2 HPGL CI commands"},
      {&NOTE_HPGL_DASHES, "", "1 HPGL LT command (dashed lines drawn whole)",
       "2 HPGL LT commands (dashed lines drawn whole)"},
      {&NOTE_HPGL_WINDOW, "", "1 HPGL IW command (lines its window clips drawn whole)",
       "2 HPGL IW commands (lines their windows clip drawn whole)"},
      {&NOTE_HPGL_NUMBER_BEYOND_RANGE, "", "1 HPGL number beyond 1e10 (with what it places)",
       "2 HPGL numbers beyond 1e10 (with what they place)"},
      {&NOTE_HPGL_POSITION_BEYOND_RANGE, "", "1 HPGL position beyond range", "2 HPGL positions beyond range"},
      {&NOTE_HPGL_LINE_FROM_LOST_PEN, "LB", "1 HPGL line from where LB left the pen",
       "2 HPGL lines from where LB left the pen"},
      {&NOTE_NC_UNKNOWN_CODE, "G73", "1 G73 code", "2 G73 codes"},
      {&NOTE_NC_UNKNOWN_MODE_MOVE, "", "1 move after an unknown G-code", "2 moves after an unknown G-code"},
  };
  for (const NoteNoun* noun : NOTE_LEFT_OUT_NOUNS) {
    const auto row = std::find_if(std::begin(left_out), std::end(left_out),
                                  [noun](const LeftOut& r) { return r.noun == noun; });
    EXPECT_NE(row, std::end(left_out)) << "no row for \"" << noun->one << "\"";
  }
  for (const LeftOut& c : left_out) {
    for (int count : {1, 2}) {
      ImportRun run;
      run.path = "plate";
      note_left_out(&run, *c.noun, c.name, count);
      const std::string said = std::string("Left out: ") + (count == 1 ? c.one : c.two) + ".";
      EXPECT_NE(import_note_text(&run, true).find(said), std::string::npos)
          << said << "\n" << import_note_text(&run, true);
    }
  }
  // The note's other counts.
  struct Other {
    const char* label;
    void (*set)(ImportRun* run, int count);
    const char* one;
    const char* two;
  } others[] = {
      {"damaged entities",
       [](ImportRun* run, int n) {
         run->dxf_damage.entities = n;
         run->dxf_damage.first_entity_line = 31;
       },
       "Left out: 1 damaged entity (the first at line 31).", "Left out: 2 damaged entities (the first at line 31)."},
      {"lines after the end", [](ImportRun* run, int n) { run->lines_after_end = n; },
       "Left out: 1 line after the program's end.", "Left out: 2 lines after the program's end."},
      {"damage read past",
       [](ImportRun* run, int n) {
         run->dxf_damage.elsewhere = n;
         run->dxf_damage.first_elsewhere_line = 9;
         run->dxf_damage.first_elsewhere_section = "HEADER";
       },
       "(1 place, the first at line 9 in the HEADER section)", "(2 places, the first at line 9 in the HEADER section)"},
      {"lines after a stop",
       [](ImportRun* run, int n) {
         run->stop_line = 7;
         run->stop_reason = "o7 if is never closed";
         run->lines_after_stop = n;
       },
       "Reading stopped at line 7 (o7 if is never closed): 1 line after it was not drawn.",
       "Reading stopped at line 7 (o7 if is never closed): 2 lines after it were not drawn."},
      {"lines not read",
       [](ImportRun* run, int n) {
         for (int k = 0; k < n; ++k) note_unread_line(run, 3 + k, "a division by zero");
       },
       "Not read, so not drawn: 1 line: 3 (a division by zero).",
       "Not read, so not drawn: 2 lines: 3 (a division by zero), 4 (a division by zero)."},
      {"compensated cuts", [](ImportRun* run, int n) { run->compensated_cuts = n; },
       "Drawn as programmed: 1 cut under cutter compensation", "Drawn as programmed: 2 cuts under cutter compensation"},
      {"layers merged",
       [](ImportRun* run, int n) {
         for (int k = 0; k < n; ++k) run->merged_layers["L25" + std::to_string(k)] = 1;
       },
       "Put on layer 0, having no job layer: 1 entity of the layer L250.",
       "Put on layer 0, having no job layer: 2 entities of the layers L250, L251."},
      {"layer names cut", [](ImportRun* run, int n) { run->cut_layer_names = n; },
       "the most a job keeps: 1 layer name of the file.", "the most a job keeps: 2 layer names of the file."},
  };
  for (const Other& c : others) {
    for (int count : {1, 2}) {
      ImportRun run;
      run.path = "plate";
      c.set(&run, count);
      const std::string note = import_note_text(&run, true);
      EXPECT_NE(note.find(count == 1 ? c.one : c.two), std::string::npos) << c.label << " " << count << "\n" << note;
    }
  }
}

TEST(ImportNote, NothingToTellIsNoNoteAndALongLayerListIsCut) {
  ImportRun run;
  run.path = "plate.dxf";
  run.file_units = "millimetres";
  EXPECT_EQ(import_note_text(&run, true), "");
  for (int n = 0; n < 20; ++n) run.merged_layers["L" + std::to_string(100 + n)] = 2;
  const std::string note = import_note_text(&run, true);
  EXPECT_NE(note.find("40 entities of the layers L100, L101,"), std::string::npos) << note;
  EXPECT_NE(note.find("L111 and 8 more."), std::string::npos) << note;
  EXPECT_EQ(note.find("L112"), std::string::npos) << note;
}

}  // namespace
