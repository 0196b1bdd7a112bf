// What an NC program can carry: every value that reaches a post processor (coordinates,
// depths, heights, arc centres, feeds, spindle speeds, tool sizes) is finite and within what
// the job's unit and the program's number formats write. The path code's writers ask here for
// every operand, and the first value refused stops the run with the field and the value named.
#pragma once

#include <string>

// ---- Kinds of values and their ranges -------------------------------------------------------
enum NcValueKind {
  NC_VALUE_LENGTH,  // a coordinate, depth, height, arc centre or tool size, in the job's unit
  NC_VALUE_FEED,    // a feed or plunge feed: above 0
  NC_VALUE_SPEED,   // a spindle speed a program does not write: 0 or more
  NC_VALUE_SIZE,    // a tool size (diameter, radius or taper angle): above 0
  NC_VALUE_WRITTEN_SPEED,  // a spindle speed a program writes: above 0
  NC_VALUE_REVOLUTION_FEED,  // a feed per revolution of the tool: above 0
  NC_VALUE_ANGLE,   // an angle of the rotary axis in degrees, written with 3 decimals
  NC_VALUE_PECK,    // the peck step of a peck drill, in the job's unit: above 0
};
// Lengths are written with 3 decimals in a millimetre job and 4 in an inch job, in at most 8
// digits: these are the largest values written exactly.
constexpr double NC_MOST_LENGTH_MM = 99999.999;
constexpr double NC_MOST_LENGTH_INCH = 9999.9999;
constexpr double NC_MOST_FEED = 99999.0;   // per minute or per revolution
constexpr double NC_MOST_SPEED = 99999.0;  // revolutions per minute

// The largest value of the kind that a program of a job in that unit can carry.
double nc_value_most(NcValueKind kind, bool inch);
// "" when the value can be written; else why not, in words that follow the value ("is not a
// number", "is above 99999.999, beyond what an NC program can carry", "is 0 or less: ...").
std::string nc_value_problem(double value, NcValueKind kind, bool inch);
// The value as the user typed it in a message: "nan", "inf", "1e+30", "12.5".
std::string nc_value_text(double value);
// The gate's answer in the words every refusal uses: "" when the value can be written as the
// run's program writes it (nc_value_problem, then nc_written_problem); else "its <field> of
// <value> <why>", for the caller to put after the name of the item.
std::string nc_value_refusal(const char* field, double value, NcValueKind kind);

// ---- Values as the run's program writes them ------------------------------------------------------
// A value above 0 that the program's format writes as 0 is a value of 0 to the machine: a feed
// that stops the tool, a rapid height at the surface, a cut that cuts nothing. The run judges its
// feeds, heights, depths and tool sizes as its format writes them.
struct NcWrittenForm {
  bool inch = false;             // the job's unit
  int length_decimals = 3;       // G & M codes: 3 in a millimetre job, 4 in an inch job;
                                 // engraver commands: whole thousandths of the job's unit
  int feed_decimals = 2;         // per-minute F words, 0..2; 0 writes whole tenths, cut down
  int revolution_feed_decimals = 4;  // per-revolution F words: 4 (millimetre), 5 (inch)
  bool engraver = false;         // feeds are written as engraver speeds, cm/s with 4 decimals
};
extern NcWrittenForm g_nc_written;
// The form of a run's program: the job's unit, the post processor's feed decimals (0..2) and
// whether it writes engraver commands. Before any run the form is that of a G & M program of
// the unit with 2 feed decimals.
void set_nc_written_form(bool inch, int feed_decimals, bool engraver);
// The value as the run's program writes it, rounded (or for F words of 0 decimals cut down to
// tenths) as its format does: lengths, sizes and angles to their decimals, feeds by the form.
double nc_written_value(double value, NcValueKind kind);
// "" when the value writes as it must; else why not, in words that follow the value: a feed,
// a feed per revolution, a size or a peck step above 0 that writes as 0 ("is written as 0 by this program's
// format (its least step is 0.1): the tool would not move"). Other kinds and values the gate
// refuses anyway answer "".
std::string nc_written_problem(double value, NcValueKind kind);
// The least step above 0 the run's program writes for the kind, as text: "0.001", "0.1".
std::string nc_least_step_text(NcValueKind kind);
