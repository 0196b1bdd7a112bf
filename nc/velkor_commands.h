// Velkor engraver commands: two-letter commands with integer arguments in thousandths of the
// job's unit, each ended by a semicolon. There is no separate Velkor writer: the move encoder,
// the code-section expansion and the post processor use these small writers.
#pragma once

#include <cstdint>
#include <string>

#include "nc/nc_line.h"
#include "records/job_settings.h"

// A feed in millimetres per minute becomes a speed in cm/s by VELKOR_SPEED_FACTOR_MM (0.1 / 60);
// a feed in inches per minute by VELKOR_SPEED_FACTOR, the same of an inch's millimetres.
constexpr double VELKOR_SPEED_FACTOR_MM = 0.1 / 60.0;
constexpr double VELKOR_SPEED_FACTOR = MILLIMETRES_PER_INCH * VELKOR_SPEED_FACTOR_MM;
// The commands of the pen heights and speeds.
constexpr NcCode VELKOR_PEN_UP = "ZU";
constexpr NcCode VELKOR_PEN_DOWN = "ZD";
constexpr NcCode VELKOR_CUT_SPEED = "VS";
constexpr NcCode VELKOR_PLUNGE_SPEED = "VZ";

// value x 1000 to the nearest whole number, halves away from zero.
int32_t velkor_units(double value);
// "PU" (the pen up) or "PD" (down) with X and Y, and the line end.
NcLine velkor_pen_move(bool down, double x, double y);
// "PZ" with X, Y and -Z, and the line end.
NcLine velkor_3d_move(double x, double y, double z);
// "EX" with the box X1, Y1, -Z1, X2, Y2, -Z2, and the line end.
NcLine velkor_extents(double x1, double y1, double z1, double x2, double y2, double z2);
// Appends to the path code the line of a pen height (VELKOR_PEN_UP or VELKOR_PEN_DOWN) with one
// velkor_units value.
void put_velkor_units_line(NcCode command, double value);
// The engraver's speed in cm/s of a feed in the job's units per minute.
double velkor_speed(double feed);
// Appends to the path code the line of a speed (VELKOR_CUT_SPEED or VELKOR_PLUNGE_SPEED) with
// velkor_speed(feed).
void put_velkor_speed_line(NcCode command, double feed);

// ---- The pen between commands -------------------------------------------------------------------
// The engraver acts on a new tool, speed or depth at once, wherever the cutter stands: every
// command that is not a pen move must find the cutter out of the work, and a program ends with
// it out. Every writer of engraver commands (the post processor, the plotter code) keeps one
// VelkorPen and asks it before each line it writes.
constexpr NcCode VELKOR_LIFT_LINE = "PU;\n";
struct VelkorPen {
  bool down = false;  // the last pen move left the cutter in the work
};
// True when VELKOR_LIFT_LINE must be written before `line`: the line is not a pen move ("PU",
// "PD", "PZ") and the pen is down. The pen then follows the line: up after the lift or a "PU",
// down after a "PD"; a "PZ" moves in space, and its writer says when it left the cutter down.
bool velkor_lift_before(VelkorPen* pen, std::string_view line);
