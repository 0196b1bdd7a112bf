// The NC reader's parts that its files share: a line's axis words and where the reader places
// them, what it knows of where the tool is and the one way it gives that up (nc_places.cpp),
// and the arcs (nc_arcs.cpp).
#pragma once

#include <string>

#include "import/import_nc.h"
#include "import/import_run.h"

// G-codes by their number in tenths (G91.1 is 911) that read their axis words as no move, or
// move nothing.
constexpr long G_DWELL = 40, G_SET_OFFSETS = 100, G_HOME = 280, G_SECOND_HOME = 300;
constexpr long G_LOCAL_SHIFT = 520, G_SHIFT = 920;

// The axis words of a line, in job units; as a set of axes, those it names.
struct AxisWords {
  bool has[NC_AXIS_COUNT] = {};
  double value[NC_AXIS_COUNT] = {};
  bool any() const { return has[NC_X] || has[NC_Y] || has[NC_Z]; }
};
// Every axis, for what moves them all (a home without axis words, a subprogram).
AxisWords all_axes();

// ---- places (nc_places.cpp) ----
double& position(NcReaderState* s, int axis);
double& new_position(NcReaderState* s, int axis);
// Where a program point of the axis lies in the drawing: the offsets in force.
double axis_offset(const NcReaderState& s, int axis);
// Why a program position of the axis has no place in the drawing (a frame the reader did not
// follow); empty where it has one.
std::string frame_unknown(const NcReaderState& s, int axis);
// The line's target: absolute words in the program's frame, incremental ones from the current
// point; an axis not named stays. A target is known where its start and frame are.
void set_target(NcReaderState* s, const AxisWords& words);
void move_to_target(NcReaderState* s);

// Giving up what the reader knows: every line, or part of one, that the reader leaves out
// passes here (through follow_in_part, nc_reader.cpp) with what it may have moved or set, so
// that nothing is drawn from a place only the machine knows. `why` fits "a cut from ..."
// ("where G28 left the tool").
// The positions of the axes, from now on.
void lose_positions(NcReaderState* s, const AxisWords& axes, const std::string& why);
// The positions the line leaves the tool at (its target).
void lose_target(NcReaderState* s, const AxisWords& axes, const std::string& why);
// The shift of G92 and G52 on the axes.
void lose_shift(NcReaderState* s, const AxisWords& axes, const std::string& why);
// The offsets of the axes in a coordinate system (0: in every one); `turned`: the system may be
// turned, so that a move on one axis moves the others.
void lose_offsets(NcReaderState* s, int system, const AxisWords& axes, bool turned, const std::string& why);
// Where a subprogram the reader does not run went: the tool anywhere, and every parameter and
// the return value as only the machine knows them. `where` fits "a cut from ...", `by` fits
// "set ..." ("by the subroutine o<part>, which is not in the file").
void lose_to_subprogram(NcReaderState* s, const std::string& where, const std::string& by);

// ---- arcs (nc_arcs.cpp) ----
// The words of an arc, in job units.
struct ArcWords {
  double i = 0, j = 0, k = 0;
  bool by_radius = false;  // R without I, J and K
  double radius = 0;
};
// Writes the arc from the current point to the target (s->new_*): 0 or -1 as the writer. Where
// the interpreter refuses it, or the drawing cannot place it, nothing is written and *why says
// so.
int write_arc_cut(ImportRun* run, NcReaderState* s, const NcLineWords& line, const ArcWords& arc, std::string* why);
