// The NC and plotter readers' working parts, open to the tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "import/nc_words.h"

struct ImportRun;

// ---- NC ----
// Motion modes besides '0'..'3' (rapid, line, clockwise, counter-clockwise).
constexpr char NC_MOTION_DRILL = 'D';    // a canned cycle, G81-G89: each position is a hole
constexpr char NC_MOTION_UNKNOWN = '?';  // after a G-code the reader does not know: moves are
                                         // followed but not drawn
// Planes of arcs: G17, G18, G19.
constexpr int NC_PLANE_XY = 17;
constexpr int NC_PLANE_XZ = 18;
constexpr int NC_PLANE_YZ = 19;

// The axes the reader follows, as indices of the arrays below.
constexpr int NC_X = 0, NC_Y = 1, NC_Z = 2;
constexpr int NC_AXIS_COUNT = 3;
// Coordinate systems G54 .. G59.3.
constexpr int NC_COORDINATE_SYSTEMS = 9;

// Points are kept in the frame of the machine's interpreter run alone (the drawing's frame): a
// program point p lies at p + the offsets in force (those of G54 .. G59.3 and of G92/G52), all
// 0 until the program sets them.
//
// What the reader does not know it keeps as the reason it does not know it, a text that fits
// "a cut from ..., which the drawing does not know" ("where G28 left the tool"); an empty text
// is a thing known. A position is not known where only the machine knows where the tool went (a
// home of G28/G30, a position of G53, a subroutine that is not in the file, a line the reader
// did not read or left out); a frame where a line the reader did not follow set it. Cuts from or
// to a place not known are named, not drawn, until the program gives a position in a frame the
// reader knows again.
struct NcReaderState {
  double x = 0, y = 0, z = 0;             // the current point
  std::string unknown[NC_AXIS_COUNT];     // why the axis's position is not known
  double new_x = 0, new_y = 0, new_z = 0; // the point of the line
  std::string new_unknown[NC_AXIS_COUNT];
  double centre_x = 0, centre_y = 0;      // of an XY arc
  int turns = 1;                          // of an arc: its P, the turns it makes (1 without P)
  char motion = '0';              // '0' rapid, '1' line, '2' clockwise, '3' counter-clockwise,
                                  // NC_MOTION_DRILL or NC_MOTION_UNKNOWN
  std::string unknown_motion;     // the code of NC_MOTION_UNKNOWN ("G5.1")
  char line_motion = '0';         // the motion of the line being read
  bool incremental = false;       // G91
  bool compensation = false;      // G41 or G42 in force
  int plane = NC_PLANE_XY;        // the plane of arcs
  int centres_absolute = -1;      // G90.1 (1) or G91.1 (0) given; -1: as the import's option
  bool moves_line = true;         // false for a line whose axis words are no move (G4, G10,
                                  // G28, G30, G52, G92)
  long axis_code = -1;            // of such a line, the code that reads its axis words, in
                                  // tenths (280 for G28); -1 for none
  bool machine_frame = false;     // G53 on the line: its position is the machine's own
  double unit_scale = 1;          // job units per program unit: G20 and G21 in force
  bool program_in_inches = false; // the unit in force
  // Modes the program set itself, which it may read back (#<_metric>, #<_absolute>, ...).
  bool units_given = false, distance_given = false, plane_given = false;
  int selected_tool = -1;         // of the last T word; -1 where only the machine knows it
  int spindle_tool = -1;          // in the spindle, from M6; -1 where only the machine knows it
  double value = 0;               // of the last subroutine's return (#<_value>), NaN where it
  double value_returned = 0;      // returned what the reader did not follow; and whether it
                                  // returned one (#<_value_returned>)
  bool ended = false;             // M2, M30 or the closing % was read: the lines after it are
                                  // never run
  std::string stop_reason;        // set where the reading cannot go past the line: why
  int64_t line_number = 0;        // of the line being read, 1-based
  NcParameters parameters;        // numbered and named, as the program set them
  // Frames, in job units.
  int coordinate_system = 1;                              // 1 (G54) .. 9 (G59.3)
  double work_offsets[NC_COORDINATE_SYSTEMS + 1][NC_AXIS_COUNT] = {};
  std::string offsets_unknown[NC_COORDINATE_SYSTEMS + 1][NC_AXIS_COUNT];  // why not known
  std::string turned[NC_COORDINATE_SYSTEMS + 1];          // why a system is turned (G10 R),
                                                          // which the drawing does not follow
  double shift[NC_AXIS_COUNT] = {};                       // of G92 or G52
  std::string shift_unknown[NC_AXIS_COUNT];               // after a G92 at a point not known
  bool shift_applied = true;                              // false after G92.2
  // Codes in force that change how every position is read (G68 turns, G51 scales, G16 reads
  // polar, G7 diameters), which the drawing does not follow: by their number in tenths, why.
  std::map<long, std::string> foreign_frames;
  bool home_known[2] = {};                                // G28, G30: set by G28.1, G30.1
  double home[2][NC_AXIS_COUNT] = {};
};
// Cuts the line at the first ';', '*' or apostrophe outside comments ('*' inside brackets
// multiplies), blanks every "(...)" comment and turns commas into points.
void clean_nc_line(std::string* line);
// One line of a program; 0, or -1 when a write failed. What the reader does not draw (codes it
// does not know and the moves after them, positions it cannot follow, lines after the program's
// end) is counted in the run for the import's note, and a line whose values cannot be read is
// named there; lengths are taken from the unit in force (G20, G21) into the job's.
int read_nc_line(ImportRun* run, NcReaderState* state, std::string line);
// The machine's parameters as the next line finds them, into the state's parameters: what the
// reader follows of them (the position in the program's unit, the frame in force).
void publish_system_parameters(NcReaderState* state);
// Writes the move from the current point to the new point as one item (an arc of more turns
// than one: a whole turn, then the arc to its end). 0 or -1.
int write_nc_segment(ImportRun* run, const NcReaderState& state);

// ---- HPGL ----
// Pen actions of read_hpgl_command.
constexpr int HPGL_PEN_UP = '0';
constexpr int HPGL_PEN_DOWN = '1';
// The pen lowered where it stands (PD without pairs): a dot, unless a line goes on from it.
constexpr int HPGL_PEN_DOT = 'D';
constexpr int HPGL_PEN_SELECT = 'P';
// A move to a point beyond range: where the pen is is not known until an absolute move.
constexpr int HPGL_PEN_LOST = 'L';
constexpr int HPGL_END = -2;
// A number that could not be decoded at the end of the file.
constexpr long HPGL_PE_END = -30000;

// P2 before any IP: the far corner of the hard-clip limits of the largest sheet (A0), as plotter
// files that scale without IP are drawn elsewhere.
constexpr double HPGL_DEFAULT_P2X = 33600;
constexpr double HPGL_DEFAULT_P2Y = 47520;

// Labels end at this byte until DT names another.
constexpr int HPGL_END_OF_TEXT = 3;

struct HpglReader {
  const unsigned char* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  bool pen_down = false;
  bool relative = false;
  // The pen's place, plotter units before the turn of RO; NaN where a command left it where the
  // reader does not follow (a label, a character move), until an absolute move.
  double last_x = 0, last_y = 0;
  int pen = 0;
  // Scaling points, plotter units: P1 and P2 of IP, else those of a sheet of the largest size.
  double p1x = 0, p1y = 0, p2x = HPGL_DEFAULT_P2X, p2y = HPGL_DEFAULT_P2Y;
  // SC in force: a user unit is scale_x, scale_y plotter units, and the user point (min_x,
  // min_y) lies at (origin_x, origin_y). SC without values, IN and DF end it; IP and IR move
  // it with P1 and P2, by SC's values kept.
  bool scaled = false;
  double scale_x = 1, scale_y = 1, min_x = 0, min_y = 0, origin_x = 0, origin_y = 0;
  static constexpr int SCALE_VALUES = 7;
  double scale_values[SCALE_VALUES] = {};
  int scale_count = 0;
  int rotation = 0;                 // RO: the plot turned about the origin, 0, 90, 180 or 270
  bool chord_deviation = false;     // CT1: the chord of an arc given as its largest distance
                                    // from the arc, not as an angle
  int label_terminator = HPGL_END_OF_TEXT;  // DT: the byte that ends a label's text
  bool terminator_printed = false;          // DT's mode 0: that byte is drawn with the label
  bool label_buffered = false;      // BL holds text that PB would draw
  // Polygon mode (PM0 .. PM2): moves are kept for EP and FP, not drawn.
  struct Move {
    double x, y;
    bool down;
    bool lost;    // to a point the reader does not know
    char by[3];   // the command that left the pen there ("LB"); empty for a number beyond range
    int pen = -1; // not a move but a pen selected (PE's ':'), where 0 or more
    bool dot = false;  // the pen lowered where it stands
  };
  bool polygon_mode = false;
  std::vector<Move> polygon;        // plotter units before the turn
  double polygon_start_x = 0, polygon_start_y = 0;
  // Pairs decoded but not yet returned (PU/PD/PA/PR with several pairs, PE, the chords of
  // arcs and circles, the edges of rectangles, wedges and polygons), turned by RO.
  bool lost = false;  // the last position is beyond range, so not known
  std::string pen_lost_by;  // the command that left the pen where the reader does not know
  std::vector<Move> queued;
  size_t next_queued = 0;
  // Of the last HPGL_PEN_LOST: the command that lost the pen (empty for a number beyond
  // range), and whether the move was one with the pen down.
  std::string returned_by;
  bool returned_down = false;
  std::map<std::string, int> not_drawn;  // commands the reader does not follow: fills, curves,
                                          // labels, symbols, ticks, dashes, windows ("LB"),
                                          // with their counts
  int64_t numbers_beyond_range = 0;       // numbers beyond 1e10: their command is not followed,
                                          // their moves not drawn
};
// The next pen action; x and y in plotter units (user units of SC already mapped).
int read_hpgl_command(HpglReader* reader, double* x, double* y);
// One polyline-encoded number in base 32 or 64; first is a byte already read (0: none).
long decode_pe_number(HpglReader* reader, int base, int first);
