// What the import's note counts, each thing named once for one and once for many, so that every
// count in the note agrees with its noun ("1 TEXT entity", "2 TEXT entities"). A '%' in a
// noun stands for the name the reader puts in: an entity's type, a plotter command, a G-code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct NoteNoun {
  const char* one;
  const char* many;
};

// ---- left out by the DXF reader ----
constexpr NoteNoun NOTE_DXF_ENTITY{"% entity", "% entities"};  // a kind the reader does not draw
constexpr NoteNoun NOTE_DXF_PAPER_SPACE{"entity in paper space", "entities in paper space"};
// An entity that draws no length: a LINE, a polyline, a SOLID or a SPLINE all of whose points
// meet.
constexpr NoteNoun NOTE_DXF_ZERO_LENGTH{"zero-length % entity", "zero-length % entities"};
constexpr NoteNoun NOTE_DXF_ONE_VERTEX{"% entity of fewer than two vertices", "% entities of fewer than two vertices"};
constexpr NoteNoun NOTE_DXF_ZERO_RADIUS_ARC{"zero-radius ARC entity", "zero-radius ARC entities"};
constexpr NoteNoun NOTE_DXF_ZERO_RADIUS_CIRCLE{"zero-radius CIRCLE entity", "zero-radius CIRCLE entities"};
// Readers differ on an arc that ends where it starts; the note says which reading was taken.
constexpr NoteNoun NOTE_DXF_ZERO_SPAN_ARC{
    "ARC entity with equal start and end angles (read as no arc, not as a whole circle)",
    "ARC entities with equal start and end angles (read as no arc, not as a whole circle)"};
constexpr NoteNoun NOTE_DXF_POLYLINE_MESH{"POLYLINE mesh", "POLYLINE meshes"};
constexpr NoteNoun NOTE_DXF_SPLINE_WITHOUT_CONTROL{"SPLINE entity without control points",
                                                   "SPLINE entities without control points"};
constexpr NoteNoun NOTE_DXF_SPLINE_FIT_ONLY{"SPLINE entity given by fit points only",
                                            "SPLINE entities given by fit points only"};
constexpr NoteNoun NOTE_DXF_DAMAGED_SPLINE{"damaged SPLINE entity", "damaged SPLINE entities"};
constexpr NoteNoun NOTE_DXF_MISSING_BLOCK{"INSERT entity of a missing block", "INSERT entities of missing blocks"};
constexpr NoteNoun NOTE_DXF_LARGE_GRID{"INSERT grid of more than 100,000 copies",
                                      "INSERT grids of more than 100,000 copies"};
constexpr NoteNoun NOTE_DXF_DEEP_INSERT{"INSERT entity nested deeper than 16 levels",
                                       "INSERT entities nested deeper than 16 levels"};
constexpr NoteNoun NOTE_DXF_SELF_INSERT{"INSERT entity of a block that inserts itself",
                                       "INSERT entities of blocks that insert themselves"};
constexpr NoteNoun NOTE_DXF_DAMAGED_ENTITY{"damaged entity", "damaged entities"};
constexpr NoteNoun NOTE_DXF_BEYOND_RANGE{"entity with a number beyond 1e10", "entities with numbers beyond 1e10"};

// ---- left out by the plotter reader ----
constexpr NoteNoun NOTE_HPGL_COMMAND{"HPGL % command", "HPGL % commands"};  // shapes, labels, turns
constexpr NoteNoun NOTE_HPGL_DASHES{"HPGL LT command (dashed lines drawn whole)",
                                    "HPGL LT commands (dashed lines drawn whole)"};
constexpr NoteNoun NOTE_HPGL_WINDOW{"HPGL IW command (lines its window clips drawn whole)",
                                    "HPGL IW commands (lines their windows clip drawn whole)"};
constexpr NoteNoun NOTE_HPGL_NUMBER_BEYOND_RANGE{"HPGL number beyond 1e10 (with what it places)",
                                                 "HPGL numbers beyond 1e10 (with what they place)"};
constexpr NoteNoun NOTE_HPGL_POSITION_BEYOND_RANGE{"HPGL position beyond range", "HPGL positions beyond range"};
// A line drawn from where a command the reader does not follow (a label) left the pen.
constexpr NoteNoun NOTE_HPGL_LINE_FROM_LOST_PEN{"HPGL line from where % left the pen",
                                                "HPGL lines from where % left the pen"};

// ---- left out by the NC reader ----
constexpr NoteNoun NOTE_NC_UNKNOWN_CODE{"% code", "% codes"};  // a G- or M-code the reader does not know
constexpr NoteNoun NOTE_NC_UNKNOWN_MODE_MOVE{"move after an unknown G-code", "moves after an unknown G-code"};
constexpr NoteNoun NOTE_NC_LINE_AFTER_END{"line after the program's end", "lines after the program's end"};

// ---- the note's other counts ----
constexpr NoteNoun NOTE_PLACE{"place", "places"};
constexpr NoteNoun NOTE_LINE{"line", "lines"};
constexpr NoteNoun NOTE_LINE_NOT_DRAWN_AFTER{"line after it was not drawn", "lines after it were not drawn"};
constexpr NoteNoun NOTE_COMPENSATED_CUT{"cut", "cuts"};
constexpr NoteNoun NOTE_ENTITY{"entity", "entities"};
constexpr NoteNoun NOTE_OF_LAYERS{"of the layer %", "of the layers %"};
constexpr NoteNoun NOTE_ITEM{"item", "items"};  // imported
constexpr NoteNoun NOTE_LAYER_NAME{"layer name", "layer names"};

// The count and the noun that agrees with it, with the name put in: "2 HPGL CI commands".
std::string count_with_noun(int64_t count, const NoteNoun& noun, std::string_view name = {});
// The noun alone for the count, with the name put in: "of the layers A, B".
std::string noun_for_count(int64_t count, const NoteNoun& noun, std::string_view name = {});

// ---- for the tests ----
// Every noun of what the readers leave out.
constexpr const NoteNoun* NOTE_LEFT_OUT_NOUNS[] = {
    &NOTE_DXF_ENTITY, &NOTE_DXF_PAPER_SPACE, &NOTE_DXF_ZERO_LENGTH, &NOTE_DXF_ONE_VERTEX, &NOTE_DXF_ZERO_RADIUS_ARC,
    &NOTE_DXF_ZERO_RADIUS_CIRCLE, &NOTE_DXF_ZERO_SPAN_ARC, &NOTE_DXF_POLYLINE_MESH,
    &NOTE_DXF_SPLINE_WITHOUT_CONTROL, &NOTE_DXF_SPLINE_FIT_ONLY, &NOTE_DXF_DAMAGED_SPLINE, &NOTE_DXF_MISSING_BLOCK,
    &NOTE_DXF_LARGE_GRID, &NOTE_DXF_DEEP_INSERT, &NOTE_DXF_SELF_INSERT, &NOTE_DXF_BEYOND_RANGE,
    &NOTE_HPGL_COMMAND, &NOTE_HPGL_DASHES, &NOTE_HPGL_WINDOW, &NOTE_HPGL_NUMBER_BEYOND_RANGE,
    &NOTE_HPGL_POSITION_BEYOND_RANGE, &NOTE_HPGL_LINE_FROM_LOST_PEN, &NOTE_NC_UNKNOWN_CODE, &NOTE_NC_UNKNOWN_MODE_MOVE};
