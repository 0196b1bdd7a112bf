// The plotter reader's moves and shapes (hpgl_shapes.cpp): the one way a move is queued (turned
// by RO, or kept in the polygon of polygon mode), the pen given up where a command leaves it
// where the reader does not follow, and the arcs, circles, rectangles, wedges and polygons
// HP-GL draws, as the chords a plotter draws them in: a chord each chord angle (5 degrees
// unless the command or CT says otherwise) from the start, the last one to the end.
#pragma once

#include "import/import_nc.h"

// Queues a pen move to (x, y), plotter units before the turn; in polygon mode the move is kept
// in the polygon instead, not drawn. The pen is then there.
void queue_move(HpglReader* r, double x, double y, bool down);
// Queues the pen lowered where it stands: a dot unless a line goes on from it.
void queue_dot(HpglReader* r);
// Queues the selection of a pen, between the moves before and after it.
void queue_pen_select(HpglReader* r, int pen);
// The pen is left where the reader does not follow `command` ("LB"): the lines from there are
// not drawn until an absolute move.
void lose_pen(HpglReader* r, const char* command);
// A point of the file (user units while SC is in force) in plotter units: absolute, or
// relative to the pen.
void to_plotter(const HpglReader* r, double u, double v, bool relative, double* x, double* y);

// ---- shapes; a chord of NaN is the command's default ----
// AA, AR: an arc from the pen about (cx, cy), plotter units, through sweep_deg (positive
// counter-clockwise), drawn with the pen as it is; the pen ends at its end.
void draw_arc_about(HpglReader* r, double cx, double cy, double sweep_deg, double chord);
// AT, RT: an arc from the pen through (xi, yi) to (xe, ye), plotter units; a line where the
// three lie on one.
void draw_arc_through(HpglReader* r, double xi, double yi, double xe, double ye, double chord);
// CI: a circle about the pen of the radius (plotter units), drawn whatever the pen's state,
// starting at the angle 0 (180 for a negative radius); the pen ends at the centre.
void draw_circle(HpglReader* r, double radius, double chord);
// EA, ER: the edges of the rectangle from the pen to the corner (x, y), plotter units; the pen
// stays.
void draw_rectangle_edges(HpglReader* r, double x, double y);
// EW: the edges of the wedge about the pen; the pen stays.
void draw_wedge_edges(HpglReader* r, double radius, double start_deg, double sweep_deg, double chord);
// PM 0, 1, 2: polygon mode begun at the pen, a subpolygon closed, polygon mode ended (the pen
// back at the polygon's first point).
void take_polygon_mode(HpglReader* r, int mode);
// EP: the edges of the polygon kept, each subpolygon closed.
void draw_polygon_edges(HpglReader* r);
