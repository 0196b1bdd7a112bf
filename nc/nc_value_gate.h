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
