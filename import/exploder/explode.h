// The DXF block exploder: a DXF file in, a DXF file out whose ENTITIES section holds every
// entity of the input with each INSERT (and its MINSERT grid) replaced by the entities of its
// block, placed by the insert's base point, scale, rotation and extrusion, nested blocks
// included. Entities of a block on layer 0 take the layer of their insert; those of an insert
// in paper space are marked as paper space. Arcs under an
// unequal X and Y scale become lines within 0.001 mm at the drawing's true size (0.001 drawing
// units when the header names no unit). Attribute values of inserts are named for the
// reader's count, not drawn.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "nc/nc_program_text.h"

constexpr int EXPLODE_MAX_DEPTH = 16;
constexpr double EXPLODE_TOLERANCE = 0.001;  // millimetres, or drawing units without a unit
// An expansion writing more entities than this is refused.
constexpr long EXPLODE_MAX_ENTITIES = 1000000;
// What the exploder cannot place is written as an entity of one of these names (or of its own
// kind's), which the reader counts.
constexpr char EXPLODED_MESH[] = "POLYLINE mesh";
constexpr char EXPLODED_MISSING_BLOCK[] = "INSERT of a missing block";
// An insert whose block cannot be expanded is left out alone, the rest of the drawing kept.
constexpr char EXPLODED_LARGE_GRID[] = "INSERT grid of more than 100,000 copies";
constexpr char EXPLODED_DEEP_INSERT[] = "INSERT nested deeper than 16 levels";
constexpr char EXPLODED_SELF_INSERT[] = "INSERT of a block that inserts itself";

// False with *error set when the expansion is too large. A top-level insert whose expansion
// meets a block that inserts itself, nesting deeper than 16 levels or a grid of more than
// 100,000 copies is written as one entity named for it, the others expanded. Damaged entities are left out, as the reader leaves them out; the
// header's drawing units ($INSUNITS) are kept.
bool explode_dxf_text(std::string_view input, NcProgramText* output, std::string* error);
// The same, the output handed to `write` as it is made, whole lines a piece and in order, so that
// the expanded drawing is never held whole: false with *error set as above, or with *error empty
// when `write` refused a piece (nothing more is handed to it then).
using ExplodedTextWriter = std::function<bool(std::string_view)>;
bool explode_dxf_text(std::string_view input, const ExplodedTextWriter& write, std::string* error);
