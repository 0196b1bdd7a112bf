// Expanding a post processor's code section into the path code: one '#' line per line of the
// section, with its '#' placeholders filled from the tool, the speeds and the heights in force.
//
// Placeholders (the character before the '#' decides): T# or H# the tool number, T## two digits;
// T0# / E0# the tool number with the 0 kept only below 10, T0## the tool number twice in two
// digits each; S# the spindle speed when it changed since it was last written; F# the feed when
// it changed; Z# the rapid height; G# the job's units word (G20 inch, G21 millimetre; G & M
// output only); N# the program's title; M5# the second-head switch; a line
// that starts with A# positions the tool there instead of being written. A '#' at a line's
// start or before a digit is copied as it stands.
#pragma once

#include <string>

#include "nc/path_code.h"
#include "store/line_list.h"

// The title the N# placeholder and the title escape write (at most 15 characters are used):
// the NC program's name, set by the make-NC driver.
struct CodeSectionState {
  std::string title = "NO_NAME";
};
extern CodeSectionState g_code_section;

// Expands the lines from first_line on into the path code. Returns the number of lines it
// completed (lines left empty, and lines ended early by A# or a Velkor speed, do not count).
// A speed counts as written when a line of the section carried it, never otherwise.
int expand_code_section(NcSectionLine first_line);
// True when a line from first_line on holds the S# placeholder: the section writes the spindle
// speed.
bool code_section_writes_speed(NcSectionLine first_line);
// The speeds of the pen move in force that the program has not written yet, put before a cut:
// a line of the spindle speed when it differs from the one last written and the program writes
// speeds, and for engraver commands the speed lines when the feed or the plunge feed differs
// (G & M feeds follow the path code's speeds). No section need run between two items of one
// tool, nor between a centerline cut and its second pass, and the finished-line option leaves
// out the section's speed line: this writes what they did not.
void put_speed_change();
// The engraver's cutting and plunge speed lines of the pen move when either differs from what
// was last written; true when it wrote them.
bool put_velkor_speeds();
