// What the parts of the G & M code post processor share: the walk over the path code and its
// opcodes (nc/post_gm.cpp), the words and lines it writes (nc/post_gm_words.cpp), the rotary
// axis (nc/post_gm_rotary.cpp) and the engraver's commands (nc/post_gm_engraver.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "nc/nc_line.h"
#include "nc/nc_value_gate.h"
#include "nc/path_code.h"
#include "nc/post_processor.h"
#include "nc/velkor_commands.h"

namespace post_gm_internal {

// A Z at or above this is no height at all: no Z is known yet.
constexpr double NO_Z_LIMIT = 20000.0;

enum Marker { MARK_NONE, MARK_POSITIONED, MARK_FEED_DUE, MARK_AFTER_HOP };
enum FeedMode { FEED_PER_MINUTE, FEED_PER_REV_PENDING, FEED_PER_REV_WRITTEN };

// The state of one flat walk. Positions the control has are kept in whole output units (the
// last decimal of the coordinate format), so that increments add up exactly to what was
// written and a word is left out exactly when its printed value would not change.
struct Walk {
  const PostProcessorDef* def = nullptr;
  uint8_t mode = PP_COORDS_ABSOLUTE;
  bool absolute = true;
  double scale = 10000.0;      // output units per job unit
  int64_t x = 0, y = 0;        // X, Y the control stands on
  int64_t z = 0;               // Z the control stands on
  bool z_known = false;
  bool start_height_written = false;  // a start rose to its descent's height before moving
  float highest_rapid_z = 0.0f;        // curved surfaces: the highest descent or retract
  double px = 0.0, py = 0.0;   // the current point in job units (short-hop distances)
  bool canned = false;         // a canned cycle is in force: the next non-drill opcode cancels it
  FeedMode feed_mode = FEED_PER_MINUTE;
  bool plunge_differs = false;
  bool speeds_changed = false;  // the path code's speeds changed: the next plunge or feed says
                                // its F, whatever the tool did since
  bool absolute_next = false;  // the next Z move or positioning is written absolute
  Marker marker = MARK_NONE;
  double feed = 0.0, plunge_feed = 0.0;
  bool failed = false;
  // The language and the work surface of the run.
  bool velkor = false;         // engraver commands: absolute pen moves, no G words
  bool curved = false;         // surfaces 2 to 10: mapped by the pre-pass, retracts raised
  bool rotary = false;         // surfaces 11-14 and 18: the wrapped axis becomes an angle word
  bool rotary_feeds = false;   // surfaces 11-19 with a 4th-axis controller: feeds in degrees
  bool z_corrected = false;    // surfaces 12, 13 and 17: Z words follow the surface
  bool lathe_side = false;     // surface 16: engraver moves go as "PZ" 0, X, -Y
  bool swap_xz = false;        // surface 19: X words carry Z and Z words X
  NcLetter rotary_letter = NcAddress::A;
  bool x_wrapped = true;       // the wrapped axis is X (surface_side 0), else Y
  VelkorPen pen;               // engraver: where the last pen move left the cutter
  int32_t op_at = 0;           // path-code offset of the opcode being written
  NcLine move_line;            // a feed move's, arc's or circle's line as it is made: its
                               // room serves the next
};


// ---- Words and lines ------------------------------------------------------------------------------
void put_word(Walk* w, NcLine* line, NcLetter letter, int64_t units);
int64_t to_units(const Walk& w, double v);
double from_units(const Walk& w, int64_t u);
void append_line_or_fail(Walk* w, const NcLine& line);
void emit(Walk* w, const NcLine& line);
void emit_ended(Walk* w, NcLine* line);
// Starts the line afresh with the arc's motion word ("G2", "G03"): clockwise or not.
void start_arc_line(NcLine* line, bool clockwise);
void put_z_move_word(Walk* w, NcLine* line, int64_t target);
void put_due_feed(Walk* w, NcLine* line);
void set_current_point(Walk* w, double x, double y);
int64_t z_units_at(const Walk& w, double z, double x, double y);
void fail_walk(Walk* w, const std::string& why);
// The value gate over a word as the walk writes it (a coordinate, an increment or arc centre it
// worked out, a peck, a rotary angle, a feed): true when the value can be written as the
// format writes it; else the walk fails naming the word, the value and the place the tool
// stands, and the opcode, whose item the driver names.
bool walk_value_writable(Walk* w, const char* word, double value, int kind);
// An F word of the feed, judged by the gate first (per minute or per revolution, as in force).
void put_feed_word(Walk* w, NcLine* line, const char* word, double feed);
double put_xy_words(Walk* w, NcLine* line, int64_t tx, int64_t ty, bool both);

// ---- The rotary axis ------------------------------------------------------------------------------
NcLine rotary_word(Walk* w, int64_t tx, int64_t ty, int64_t d_units);
double put_rotary_xy_words(Walk* w, NcLine* line, int64_t tx, int64_t ty, bool both);
void write_rotary_positioning(Walk* w, int64_t tx, int64_t ty);

// ---- Engraver commands ----------------------------------------------------------------------------
void emit_engraver_line(Walk* w, const NcLine& line);
std::string engraver_tools_refusal();
// The engraver's moves, each coordinate asked of the gate as the command writes it: a pen move
// (up or down) to (x, y), and a move in space to (x, y, z).
void emit_velkor_move(Walk* w, bool pen_down, double x, double y);
void emit_velkor_3d_move(Walk* w, double x, double y, double z);
// The move to (x, y) with the pen up (on the side of a lathe cylinder, a move in space).
void emit_velkor_position(Walk* w, double x, double y);
void velkor_z_move(Walk* w, double z);
void velkor_drill(Walk* w, const PathOp& op);
void write_velkor_feed(Walk* w, char opcode, double x, double y, double z);

}  // namespace post_gm_internal
