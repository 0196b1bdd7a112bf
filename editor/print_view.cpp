/*
 * Draws text for a printed drawing by walking TrueType outlines and filling each glyph as a
 * polygon, and sets the header lines with it. The outline walker calls back with moves, lines and
 * curves in em units; the callbacks turn them into pixels and gather them in one GlyphPath, which
 * draw_print_text fills before it moves on by the glyph's advance. The header takes its text,
 * place and resolution from g_printed_drawing, which must be filled in before draw_print_header
 * runs.
 */
#include "editor/print_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/render.h"
#include "editor/render_internal.h"
#include "editor/view_state.h"
#include "platform/cp1252.h"
#include "platform/truetype.h"

PrintedDrawing g_printed_drawing;

namespace {

constexpr char PRINT_FACE[] = "Arial";
constexpr int PRINT_FACE_WEIGHT = 400;
constexpr double EM_UNITS = 10000.0;
constexpr double ASCENT_SHARE = 0.905;  // the cell's top to the baseline, of the em
constexpr int CURVE_STEPS = 6;          // chords of one outline curve
constexpr double HEADER_POINTS = 10.0 / 72.0;
constexpr double HEADER_LINE_INCHES = 0.13888889;

// One glyph's contours in pixels, joined into a single even-odd polygon: each contour closes on
// its own start and the bridges between them are crossed twice, so they fill nothing.
struct GlyphPath {
  std::vector<CanvasPoint> points;
  double origin_x = 0;
  double baseline = 0;
  double scale = 0;  // pixels an em unit
  double last_x = 0, last_y = 0;
  double start_x = 0, start_y = 0;
  bool open = false;
};

// Outline y grows upwards and canvas y downwards, hence the subtraction. With scale 0.002 and the
// baseline at 118.1, a point 7000 units up lands on pixel row 104.
CanvasPoint glyph_pixel(const GlyphPath& g, double x, double y) {
  return {static_cast<int>(std::lround(g.origin_x + x * g.scale)),
          static_cast<int>(std::lround(g.baseline - y * g.scale))};
}

void glyph_line_to(void* user, double x, double y) {
  auto* g = static_cast<GlyphPath*>(user);
  g->points.push_back(glyph_pixel(*g, x, y));
  // Kept in em units, before rounding, so that a following curve starts from the exact point and
  // not from a whole pixel.
  g->last_x = x;
  g->last_y = y;
}

void glyph_close(void* user) {
  auto* g = static_cast<GlyphPath*>(user);
  // The flag makes a second close harmless: a contour may be closed by the walker, by the next
  // move and once more after the walk.
  if (!g->open) return;
  g->points.push_back(glyph_pixel(*g, g->start_x, g->start_y));
  g->open = false;
}

void glyph_move_to(void* user, double x, double y) {
  auto* g = static_cast<GlyphPath*>(user);
  glyph_close(user);
  g->start_x = x;
  g->start_y = y;
  g->open = true;
  glyph_line_to(user, x, y);
}

void glyph_conic_to(void* user, double cx, double cy, double x, double y) {
  auto* g = static_cast<GlyphPath*>(user);
  // Copied before the loop, because each glyph_line_to overwrites last_x and last_y. The steps
  // begin at 1 since the start point is already in the list, and step 6 falls on the end point.
  // Halfway, at step 3, the weights are 0.25, 0.5 and 0.25.
  const double x0 = g->last_x, y0 = g->last_y;
  for (int i = 1; i <= CURVE_STEPS; ++i) {
    const double t = static_cast<double>(i) / CURVE_STEPS, u = 1 - t;
    glyph_line_to(user, u * u * x0 + 2 * u * t * cx + t * t * x,
                  u * u * y0 + 2 * u * t * cy + t * t * y);
  }
}

void glyph_cubic_to(void* user, double c1x, double c1y, double c2x, double c2y, double x,
                    double y) {
  auto* g = static_cast<GlyphPath*>(user);
  const double x0 = g->last_x, y0 = g->last_y;
  for (int i = 1; i <= CURVE_STEPS; ++i) {
    const double t = static_cast<double>(i) / CURVE_STEPS, u = 1 - t;
    glyph_line_to(user, u * u * u * x0 + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * x,
                  u * u * u * y0 + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * y);
  }
}

// The pixel of a world point on the band being drawn, in double.
double pixel_x(double world_x) { return (world_x - g_view.view_left) * g_view.scale_x; }
double pixel_y(double world_y) { return (g_view.view_top - world_y) * g_view.scale_y; }

}  // namespace

void draw_print_text(int x, int y, const std::string& text, double height) {
  // Written as a negated test so that a height that is not a number is turned away along with zero
  // and negative ones.
  if (text.empty() || !(height > 0)) return;
  const uint32_t face = truetype_face_id(PRINT_FACE, PRINT_FACE_WEIGHT, false);
  if (face == 0) return;
  const AreaClip clip;
  Canvas* canvas = clip.canvas;
  const CanvasKeep keep(canvas);
  canvas->brush = CanvasBrush{};
  // Glyphs are filled shapes, so the caller's pen colour moves to the brush, and the pen is
  // switched off to keep an outline from thickening the letters.
  canvas->brush.colour = canvas->pen.colour;
  canvas->pen.style = CANVAS_PEN_NONE;
  canvas->mix = CANVAS_MIX_COPY;
  GlyphPath g;
  g.scale = height / EM_UNITS;
  g.origin_x = x + g_view.origin_x;
  // y is the top of the text cell, while outlines are measured from the baseline. With height 20
  // and y 100 the baseline lies at 118.1, before the view's origin is added.
  g.baseline = y + g_view.origin_y + height * ASCENT_SHARE;
  TrueTypeOutlineSink sink;
  sink.user = &g;
  sink.move_to = glyph_move_to;
  sink.line_to = glyph_line_to;
  sink.conic_to = glyph_conic_to;
  sink.cubic_to = glyph_cubic_to;
  sink.close = glyph_close;
  for (const char c : text) {
    const uint32_t code_point = cp1252_to_code_point(static_cast<uint8_t>(c));
    // Only the contour data starts afresh for each character; origin_x is kept, as it carries the
    // position along the line.
    g.points.clear();
    g.open = false;
    double advance = 0;
    if (truetype_walk_outline(face, code_point, &sink, &advance)) {
      glyph_close(&g);
      // A character without an outline, such as a space, leaves too few points to fill, but its
      // advance below still counts.
      if (g.points.size() >= 3) canvas_draw_polygon(canvas, g.points);
    }
    // Summed in double and rounded only for each pixel, so rounding errors do not add up along a
    // long line.
    g.origin_x += advance * g.scale;
  }
}

void draw_print_header() {
  const PrintedDrawing& p = g_printed_drawing;
  if (p.file_line.empty() && p.header_text.empty()) return;
  Canvas* canvas = drawing_canvas();
  const CanvasKeep keep(canvas);
  canvas->pen = CanvasPen{};
  canvas->pen.colour = DRAW_BLACK;
  const double em = HEADER_POINTS * p.pixels_per_inch;
  // The fraction is cut off: at 600 pixels an inch the line is 83.33 and becomes 83, so the second
  // line starts 85 pixels below the first.
  const int line_height = static_cast<int>(HEADER_LINE_INCHES * p.pixels_per_inch);
  const int x = static_cast<int>(std::lround(pixel_x(p.window_left)));
  int y = static_cast<int>(std::lround(pixel_y(p.window_top)));
  if (!p.file_line.empty()) {
    draw_print_text(x, y, p.file_line, em);
    y += line_height + 2;
  }
  // Without a file line this text moves up into the first line's place; when it is empty,
  // draw_print_text returns without drawing.
  draw_print_text(x, y, p.header_text, em);
}

void reset_printed_drawing() { g_printed_drawing = PrintedDrawing(); }
