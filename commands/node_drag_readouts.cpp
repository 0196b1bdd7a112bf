// What a node drag shows as it goes: the measuring ruler in the side panel, the "To:" point, the
// radius after each move, and the running totals of the nudging.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "commands/fillet_node.h"
#include "commands/node_command_check.h"
#include "commands/node_edit_session_internal.h"
#include "editor/help_box.h"
#include "editor/hover_state.h"
#include "editor/page_furniture.h"
#include "geometry/point_arrays.h"
#include "records/preferences.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "store/float_text.h"

using std::numbers::pi;

namespace node_session {
namespace {

// Where the nudging totals stand: rows above the bottom row, columns in from the right edge.
constexpr int NUDGE_TOTALS_ROWS_UP = 8;
constexpr int NUDGE_TOTALS_COLUMNS_IN = 16;

// What the side panel shows while measuring: the ruler from the current node to the cursor.
void show_measure_readouts(const PointF& p) {
  if (g_preferences.drawing.side_panel == 0) return;
  const LinkRecord* link = current_link();
  const PointF node = link->point;
  const double dx = static_cast<double>(p.x) - node.x;
  const double dy = static_cast<double>(p.y) - node.y;
  double degrees = std::atan2(dy, dx) * 180.0 / pi;
  if (degrees < 0.0) degrees += 360.0;
  constexpr int LENGTHS = FLOAT_NINE_COLUMNS | FLOAT_SIX_DECIMALS;
  constexpr int ANGLES = FLOAT_NINE_COLUMNS | FLOAT_DEGREES | FLOAT_TWO_DECIMALS;
  const struct {
    int row;
    double value;
    int format;
  } rows[] = {{9, std::hypot(dx, dy), LENGTHS}, {11, dx, LENGTHS},     {12, dy, LENGTHS},
              {14, degrees, ANGLES},            {16, node.x, LENGTHS}, {17, node.y, LENGTHS},
              {19, p.x, LENGTHS},               {20, p.y, LENGTHS}};
  const int column = g_display.current.last_column - 10;
  for (const auto& r : rows) {
    const std::string text = format_float_text(r.value, r.format);
    draw_text(r.row, column, text.c_str());
  }
  const int16_t pick = g_hover.pick_kind;
  const char* on = "            ";
  if (pick == -1) on = "\x0eon a \fcenter\x13";
  else if (pick >= PICK_FIRST_LINK_KIND) on = "\x0eon a \flink\x13  ";
  else if (pick == 1 || pick == 2) on = "\x0eon a \fnode\x13  ";
  draw_text(21, g_display.current.last_column - 12, on);
}

}  // namespace

void show_readouts(const PointF& p) {
  char text[80];
  NodeDrag& d = g_node_drag;
  if (d.mode == DRAG_MEASURE) show_measure_readouts(p);
  if (d.to_readout) {
    std::snprintf(text, sizeof(text), "To: %.4f, %.4f", p.x, p.y);
    show_corner_status(text);
  }
}

// The radius after the move: the current arc's, a polar pattern's, or a flexed corner's.
void show_radius_readout() {
  NodeDrag& d = g_node_drag;
  const LinkRecord* link = current_link();
  const LinkRecord* first = item_nodes(context().item);
  double radius = -1.0;
  if (d.mode == 61 || is_fillet_drag(d.mode)) radius = context().fillet_radius;
  else if (!d.radius_readout) return;
  else if (code_is_arc(link->code)) radius = link->code;
  else if (item_type(context().item) == ITEM_POINT && first->code <= -64.0f &&
           point_array_kind(first + 1) == POINT_ARRAY_CIRCLE)
    radius = first->z;
  if (radius < 0.0) return;
  char text[48];
  std::snprintf(text, sizeof(text), "Radius: %.4f", radius);
  show_corner_status(text);
}

// The running totals of the nudging, as a block in the side panel (its three rows fit there; the
// corner strip under the drawing has two).
void show_nudge_totals(const PointF& total) {
  if (g_preferences.drawing.side_panel == 0) return;
  constexpr int TOTALS_FORMAT = FLOAT_NINE_COLUMNS | FLOAT_SIX_DECIMALS;
  const std::string x = format_float_text(total.x, TOTALS_FORMAT);
  const std::string y = format_float_text(total.y, TOTALS_FORMAT);
  const std::string lines[] = {"Total movement", "  X: " + x + "   ", "  Y: " + y + "   "};
  const CellMetrics& m = g_display.current;
  const int top = m.last_row - NUDGE_TOTALS_ROWS_UP;
  for (int i = 0; i < 3; ++i)
    draw_text(top + i, m.last_column - NUDGE_TOTALS_COLUMNS_IN, lines[i].c_str());
}

}  // namespace node_session
