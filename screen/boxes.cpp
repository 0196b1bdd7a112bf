/*
 * Paints the interface's boxes, patterns, progress bars, check boxes, page tabs and caption on the
 * canvas of the text output, and does nothing while that canvas has no target. draw_box turns
 * cells into pixels, applies the style's offsets and fills, and hands the frame to one of four
 * painters. The small drawing helpers leave the pen, brush and mix changed, so their callers set
 * up a CanvasKeep first. For the tabs, layout_tabs stores the positions in g_tab_strip, which
 * draw_page_tabs and hit_page_tab then read, so the layout must run before either.
 */
#include "screen/boxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/canvas.h"
#include "screen/caret.h"
#include "screen/display_mode.h"
#include "screen/interface_settings.h"
#include "screen/main_form.h"
#include "screen/picture_file.h"
#include "screen/pointer.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "screen/tick_clock.h"
#include "store/picture_numbers.h"

// Shared by layout, painting and hit testing. A new layout replaces the tabs and the limits but
// leaves the active index alone, which is why draw_page_tabs clamps it.
TabStrip g_tab_strip;

namespace {

// The order matters: with these tabs laid out, hit_page_tab answers 0 for "Job setup" and 5 for
// "Utilities".
constexpr const char* PAGE_TAB_TEXTS[] = {"Job setup", "Engraving list", "Drawing",
                                          "3-D view",  "NC program",     "Utilities"};
// Palette indices. The two text entries go into the scheme's text slot as a single byte, so they
// must stay below 256.
constexpr int PALETTE_TEXT = 0;
constexpr int PALETTE_BACKGROUND = 1;
constexpr int PALETTE_FRAME = 5;
constexpr int PALETTE_ACTIVE_TEXT = 7;
constexpr int PALETTE_TAB_LINE = 9;
constexpr int PALETTE_FILL_141 = 141;
constexpr int PALETTE_TAB = 169;
constexpr int PALETTE_STRIP = 171;
constexpr ColourValue STRIP_GREY = 0xA0A0A0;
constexpr int TAB_INACTIVE_SHADE = -16;
// The total added to each colour channel between the base line and the top of the active tab, not
// the step for one row.
constexpr int TAB_ACTIVE_BRIGHTEN = 19;

// Indexed by pattern and then by even or odd screen row. The top bit stands for the leftmost of
// eight pixels, and a zero bit blackens its pixel.
constexpr uint8_t PATTERN_ROWS[3][2] = {{0x55, 0xAA}, {0xBB, 0xEE}, {0xBB, 0xEE}};

// Gives null while the text output has no target surface, so callers test the result before they
// draw.
Canvas* screen() { return g_text.screen.target != nullptr ? &g_text.screen : nullptr; }

// Starts from a fresh pen so that a width or style set by earlier drawing cannot carry over. The
// pen and mix stay changed afterwards.
void line(Canvas* canvas, uint32_t rgb, int x1, int y1, int x2, int y2) {
  canvas->pen = CanvasPen{};
  canvas->pen.colour = rgb;
  canvas->mix = CANVAS_MIX_COPY;
  canvas_draw_line(canvas, x1, y1, x2, y2);
}

// Fills and outlines a rectangle in one colour.
void solid_rect(Canvas* canvas, uint32_t rgb, int x1, int y1, int x2, int y2) {
  canvas->pen = CanvasPen{};
  canvas->pen.colour = rgb;
  canvas->brush.kind = CANVAS_BRUSH_SOLID;
  canvas->brush.colour = rgb;
  canvas->mix = CANVAS_MIX_COPY;
  canvas_draw_rect(canvas, {x1, y1, x2, y2});
}

// The hollow brush leaves the inside alone, so rings can be nested or laid over a fill that is
// already there.
void ring(Canvas* canvas, uint32_t rgb, int x1, int y1, int x2, int y2) {
  canvas->pen = CanvasPen{};
  canvas->pen.colour = rgb;
  canvas->brush.kind = CANVAS_BRUSH_HOLLOW;
  canvas->mix = CANVAS_MIX_COPY;
  canvas_draw_rect(canvas, {x1, y1, x2, y2});
}

uint32_t contrast_pixel(int amount) { return colour_pixel(contrast_colour(amount)); }

uint32_t slot_pixel(int slot) { return palette_pixel(g_attributes.scheme[slot]); }

// Takes the two y values before the two x values, unlike the drawing functions. In band 2 the top
// moves down 4 and the bottom up 3, so the box loses 7 pixels of height. A raised box also gives
// up a third of a cell on each side, 3 pixels when a cell is 9 wide.
void inset_for_band(int style, int* y1, int* y2, int* x1, int* x2) {
  static constexpr int TOP[] = {1, 2, 4, 4, 3};
  static constexpr int BOTTOM[] = {2, 2, 3, 3, 4};
  // Larger bands share the last table entry. The band must not be negative, as it indexes both
  // tables.
  const int band = std::min<int>(g_display.band, 4);
  *y1 += TOP[band];
  *y2 -= BOTTOM[band];
  *x2 -= 1;
  if (style & BOX_RAISED) {
    *x1 += g_display.current.cell_width / 3;
    *x2 -= g_display.current.cell_width / 3;
  }
}

// Grey on the top and left with white on the bottom and right makes the box look pressed in. Cells
// taller than 16 pixels get a second ring inside the first.
void draw_sunken(Canvas* canvas, int x1, int y1, int x2, int y2) {
  const bool tall = g_display.current.cell_height > 16;
  // The grey top edge is drawn at y1 - 1. Moving the box down by one puts that edge on the box's
  // own first row, and the bottom edge one pixel below y2.
  if (tall) {
    ++y1;
    ++y2;
  }
  line(canvas, RGB_WHITE, x1, y2, x2, y2);
  line(canvas, RGB_WHITE, x2, y2, x2, y1);
  line(canvas, RGB_GREY, x1, y2 - 1, x1, y1 - 1);
  line(canvas, RGB_GREY, x1, y1 - 1, x2 + 1, y1 - 1);
  int in = 1;
  if (tall) {
    line(canvas, RGB_WHITE, x1 + 1, y2 - 1, x2 - 1, y2 - 1);
    line(canvas, RGB_WHITE, x2 - 1, y2 - 1, x2 - 1, y1 + 1);
    line(canvas, RGB_GREY, x1 + 1, y2 - 2, x1 + 1, y1);
    line(canvas, RGB_GREY, x1 + 1, y1, x2, y1);
    in = 2;
  }
  // The fill starts inside the rings, so it moves inwards by one more pixel when the second ring
  // was drawn.
  solid_rect(canvas, contrast_pixel(-24), x1 + in, y1 + in - 1, x2 - in + 1, y2 - in + 1);
}

// Without BOX_THIN a dark and white ring encloses one with the colours swapped, which gives a
// groove. BOX_THIN draws a single ring with white at the top and left, starting one pixel lower.
void draw_etched(Canvas* canvas, int style, int x1, int y1, int x2, int y2) {
  const uint32_t dark = contrast_pixel(-100);
  const bool thin = (style & BOX_THIN) != 0;
  if (thin) ++y1;
  line(canvas, thin ? RGB_WHITE : dark, x1, y2, x1, y1);
  line(canvas, thin ? RGB_WHITE : dark, x1, y1, x2, y1);
  line(canvas, thin ? dark : RGB_WHITE, x1 + 1, y2, x2, y2);
  line(canvas, thin ? dark : RGB_WHITE, x2, y2, x2, y1 + 1);
  int in = 1;
  if (!thin) {
    line(canvas, RGB_WHITE, x1 + 1, y2 - 1, x1 + 1, y1 + 1);
    line(canvas, RGB_WHITE, x1 + 1, y1 + 1, x2 - 1, y1 + 1);
    line(canvas, dark, x1 + 2, y2 - 1, x2 - 1, y2 - 1);
    line(canvas, dark, x2 - 1, y2 - 1, x2 - 1, y1 + 2);
    in = 2;
  }
  solid_rect(canvas, contrast_pixel(-8), x1 + in, y1 + in, x2 - in + 1, y2 - in + 1);
}

// The reverse of draw_sunken: white on the top and left, grey on the bottom and right. The face
// has an edge colour of its own, so it is drawn as an outlined rectangle and not through
// solid_rect.
void draw_raised(Canvas* canvas, int x1, int y1, int x2, int y2) {
  line(canvas, RGB_GREY, x1, y2, x2, y2);
  line(canvas, RGB_GREY, x2, y2, x2, y1);
  line(canvas, RGB_WHITE, x1 + 1, y2 - 1, x1 + 1, y1 + 1);
  line(canvas, RGB_WHITE, x1 + 1, y1 + 1, x2 - 1, y1 + 1);
  int in = 2;
  if (g_display.current.cell_height > 16) {
    line(canvas, RGB_GREY, x1 + 1, y2 - 1, x2 - 1, y2 - 1);
    line(canvas, RGB_GREY, x2 - 1, y2 - 1, x2 - 1, y1 + 1);
    line(canvas, RGB_WHITE, x1 + 2, y2 - 2, x1 + 2, y1 + 2);
    line(canvas, RGB_WHITE, x1 + 2, y1 + 2, x2 - 2, y1 + 2);
    in = 3;
  }
  canvas->pen = CanvasPen{};
  canvas->pen.colour = RGB_FACE_EDGE;
  canvas->brush.kind = CANVAS_BRUSH_SOLID;
  canvas->brush.colour = RGB_FACE;
  canvas_draw_rect(canvas, {x1 + in, y1 + in, x2 - in + 2, y2 - in + 2});
}

// BOX_HOLLOW is tested before BOX_THIN, and both return after a single ring, so neither can have a
// shadow.
void draw_flat(Canvas* canvas, int style, int x1, int y1, int x2, int y2) {
  const uint32_t pen = (style & BOX_DARK) ? contrast_pixel(-64) : slot_pixel(COLOUR_SLOT_FRAME_INNER);
  if (style & BOX_HOLLOW) {
    ring(canvas, pen, x1 + 2, y1 + 2, x2 - 4, y2);
    return;
  }
  if (style & BOX_THIN) {
    ring(canvas, pen, x1, y1, x2, y2 + 1);
    return;
  }
  ring(canvas, pen, x1, y1, x2, y2);
  const bool inset = (style & BOX_INSET) != 0;
  const uint32_t second = inset ? RGB_GREY : slot_pixel(COLOUR_SLOT_FRAME);
  // An inset box in bands up to 3 keeps a single ring. Otherwise a second ring, one pixel to the
  // right and down, thickens the frame.
  const bool thick = !(inset && g_display.band <= 3);
  if (thick) ring(canvas, second, x1 + 1, y1 + 1, x2 + 1, y2 + 1);
  if (!(style & BOX_SHADOW)) return;
  if (thick) ring(canvas, second, x1 + 2, y1 + 2, x2 + 2, y2 + 2);
  const int ch = g_display.presets[FACE_ROLE_NORMAL].cell_height;
  // The shadow is limited by a third of the shorter side and by two thirds of a text row. A box of
  // 200 by 80 with 18-pixel cells gives min(26, 12) + 1 = 13, and an inset box halves that to 6.
  int s = std::min(std::min(x2 - x1, y2 - y1) / 3, ch - ch / 3) + 1;
  if (inset) s = std::max(s / 2, 2);
  // The strips below and to the right both cover the corner. This does no harm, because the
  // pattern is fixed to screen coordinates and the second pass blackens the same pixels.
  pattern_rect(PATTERN_CHECKER, x1 + s, y2, x2 + s, y2 + s);
  pattern_rect(PATTERN_CHECKER, x2, y1 + s, x2 + s, y2 + s);
}

// The x of a slanted tab side at a height above the base line.
int tab_side(int base_x, int top_x, int rise, int height) {
  // Multiplies before dividing to keep the slope: from 0 to 18 over a height of 20, a rise of 5
  // gives 90 / 20 = 4. A height of zero returns the base and avoids the division.
  return height <= 0 ? base_x : base_x + (top_x - base_x) * rise / height;
}

}  // namespace

// Swaps the lowest and third bytes and drops the top one, so 0x112233 becomes 0x332211. Applying
// it twice gives back a 24-bit value.
uint32_t colour_pixel(uint32_t v) {
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// A negative row switches to pixels: row -30 means a top edge at y = 30, and column, height and
// width are then pixels too. Row 0 still counts as a cell row, so a box in pixels cannot start at
// the very top.
void draw_box(int style, int row, int column, int height, int width, int kind) {
  Canvas* canvas = screen();
  if (canvas == nullptr) return;
  int x1 = column;
  int y1 = -row;
  if (row >= 0) {
    x1 = column * g_display.current.cell_width;
    y1 = row * g_display.current.cell_height;
    height *= g_display.current.cell_height;
    width *= g_display.current.cell_width;
  }
  int x2 = x1 + width;
  int y2 = y1 + height;
  // BOX_INSET wins over BOX_TALL when both are set, while BOX_LEFT below widens the box in either
  // case.
  if (style & BOX_INSET) {
    inset_for_band(style, &y1, &y2, &x1, &x2);
  } else if (style & BOX_TALL) {
    y1 -= 3;
    y2 += 1;
  }
  if (style & BOX_LEFT) x1 -= 3;
  CanvasKeep keep(canvas);
  // Inverting with white is its own undo: a second call with the same arguments restores the
  // pixels. It returns before any fill or frame is drawn.
  if (style & BOX_INVERT) {
    xor_fill_rect(x1, y1, x2, y2, RGB_WHITE);
    return;
  }
  canvas->brush.kind = CANVAS_BRUSH_SOLID;
  canvas->mix = CANVAS_MIX_COPY;
  // The fill goes down before the frame. It stays visible inside a flat frame, whose rings are
  // hollow, whereas the other three painters cover the inside with their own colour.
  if (style & BOX_FILL_GREY) {
    fill_rect(x1, y1, x2, y2, RGB_GREY);
  } else if (style & BOX_FILL_KIND) {
    fill_rect(x1, y1, x2, y2, palette_pixel(kind == 4 ? 111 : kind == 5 ? 61 : 71));
  } else if (style & BOX_FILL_141) {
    fill_rect(x1, y1, x2, y2, palette_pixel(PALETTE_FILL_141));
  }
  // When several frame styles are set, the first match in this order decides.
  if (style & BOX_SUNKEN) {
    draw_sunken(canvas, x1, y1, x2, y2);
  } else if (style & BOX_ETCHED) {
    draw_etched(canvas, style, x1, y1, x2, y2);
  } else if (style & BOX_RAISED) {
    draw_raised(canvas, x1, y1, x2, y2);
  } else {
    draw_flat(canvas, style, x1, y1, x2, y2);
  }
}

// Writes straight into the surface's pixels, past the canvas's brush and mix, so it has to clip to
// the surface itself. An unknown pattern number draws nothing.
void pattern_rect(int pattern, int left, int top, int right, int bottom) {
  Canvas* canvas = screen();
  if (canvas == nullptr || pattern < 0 || pattern > PATTERN_SHADOW) return;
  Surface* s = canvas->target;
  const int x1 = std::max(left, 0);
  const int y1 = std::max(top, 0);
  const int x2 = std::min(right, s->width);
  const int y2 = std::min(bottom, s->height);
  // Mask mix: a black pattern pixel darkens what lies beneath, a white one leaves it.
  for (int y = y1; y < y2; ++y) {
    const uint8_t bits = PATTERN_ROWS[pattern][y & 1];
    for (int x = x1; x < x2; ++x) {
      // The bit is chosen by screen position, not by the distance from the rectangle's left edge,
      // so patterned areas that touch join without a seam. At x = 10 this tests bit 5.
      if ((bits >> (7 - (x & 7))) & 1) continue;
      s->pixels[static_cast<size_t>(y) * s->width + x] = 0;
    }
  }
}

// Shades only while shading_option is 0. Shading the same area again changes nothing more, as the
// same pixels are blackened.
void shade_rect(int left, int top, int right, int bottom) {
  if (g_interface.shading_option != 0) return;
  hide_pointer();
  pattern_rect(PATTERN_LIGHT, left, top, right, bottom);
}

void draw_colour_line(int x1, int y1, int x2, int y2, int palette_index) {
  Canvas* canvas = screen();
  if (canvas == nullptr) return;
  CanvasKeep keep(canvas);
  canvas->pen = CanvasPen{};
  canvas->pen.colour = palette_pixel(palette_index);
  canvas->mix = CANVAS_MIX_COPY;
  canvas_draw_line(canvas, x1, y1, x2, y2);
}

// Uses whatever pen and mix the canvas holds, so the caller must set them first. draw_colour_line
// sets its own.
void draw_line(int x1, int y1, int x2, int y2) {
  Canvas* canvas = screen();
  if (canvas != nullptr) canvas_draw_line(canvas, x1, y1, x2, y2);
}

// Drawing the same points a second time removes the line, so a caller must keep them unchanged
// until then.
void xor_polyline(std::span<const CanvasPoint> points) {
  Canvas* canvas = screen();
  if (canvas == nullptr || points.size() < 2) return;
  CanvasKeep keep(canvas);
  canvas->pen = CanvasPen{};
  // XORing the line colour with the background makes the line appear in its own colour on plain
  // background. For red on white the pen is 0xFF0000 ^ 0xFFFFFF = 0x00FFFF, and white XOR that
  // gives red again.
  canvas->pen.colour = palette_pixel(g_attributes.scheme[COLOUR_SLOT_THIRD]) ^
                       palette_pixel(g_attributes.scheme[COLOUR_SLOT_BACKGROUND]);
  canvas->mix = CANVAS_MIX_XOR;
  canvas_draw_polyline(canvas, points);
  // A polyline leaves out its last point; XORed in alike both times, it belongs to the line.
  const CanvasPoint& last = points.back();
  const CanvasPoint& first = points.front();
  // A closed outline already has this point as its first one, and a second XOR would erase it.
  if (last.x != first.x || last.y != first.y) canvas_draw_line(canvas, last.x, last.y, last.x + 1, last.y);
}

void xor_fill_rect(int left, int top, int right, int bottom, uint32_t rgb) {
  Canvas* canvas = screen();
  if (canvas == nullptr) return;
  CanvasKeep keep(canvas);
  canvas->brush.kind = CANVAS_BRUSH_SOLID;
  canvas->brush.colour = rgb;
  canvas->mix = CANVAS_MIX_XOR;
  canvas_fill_rect(canvas, {left, top, right, bottom});
}

void fill_rect(int left, int top, int right, int bottom, uint32_t rgb) {
  Canvas* canvas = screen();
  if (canvas == nullptr) return;
  CanvasKeep keep(canvas);
  canvas->brush.kind = CANVAS_BRUSH_SOLID;
  canvas->brush.colour = rgb;
  canvas->mix = CANVAS_MIX_COPY;
  canvas_fill_rect(canvas, {left, top, right, bottom});
}

// The mix is cast without a check, so it must be a CanvasMix value. Under an XOR mix the palette
// colour is used as it is, not combined with the background as in xor_polyline.
void frame_rect(int left, int top, int right, int bottom, int palette_index, int mix) {
  Canvas* canvas = screen();
  if (canvas == nullptr) return;
  CanvasKeep keep(canvas);
  canvas->pen = CanvasPen{};
  canvas->pen.colour = palette_pixel(palette_index);
  canvas->brush.kind = CANVAS_BRUSH_HOLLOW;
  canvas->mix = static_cast<CanvasMix>(mix);
  canvas_draw_rect(canvas, {left, top, right, bottom});
}

// The bar is one cell wide and grows upwards from bottom_row. With options above 0 it is filled at
// once, otherwise it is animated and the call blocks until it is done.
void draw_progress_bar(int bottom_row, int column, int rows, int value, int maximum, int options) {
  if (screen() == nullptr) return;
  const int ch = g_display.current.cell_height;
  const int cw = g_display.current.cell_width;
  int top_row = bottom_row - rows;
  // A bar too tall for its place moves down so that row 0 stays free for the number: 8 rows ending
  // at row 6 become rows 1 to 9.
  if (top_row < 1) {
    top_row = 1;
    bottom_row = rows + 1;
  }
  // The sign is tested as well, because a negative number such as -1 also has this bit set.
  if (options > 0 && (options & 0x02)) {
    char text[16];
    std::snprintf(text, sizeof text, " %.1d ", value);
    draw_tiny_text(top_row - 1, column, text);
  }
  draw_box(BOX_LEVEL_BAR, top_row, column, rows, 1, 0);
  // The empty bar is already drawn by now. Leaving here avoids a division by zero below.
  if (maximum <= 0) return;
  const int full = rows * ch;
  // Rounds up so that a small positive value still shows: 1 of 1000 on a bar of 160 pixels gives
  // (160 + 999) / 1000 = 1. A value above the maximum fills the bar and no more.
  const int filled = std::min(full, (value * full + maximum - 1) / maximum);
  if (filled <= 0) return;
  const int bottom = bottom_row * ch;
  const uint32_t colour = slot_pixel(COLOUR_SLOT_HIGHLIGHT);
  if (options > 0) {
    fill_rect(column * cw, bottom - filled, (column + 1) * cw, bottom, colour);
    return;
  }
  // Animated: a row a tick; a character ends it at once and stays queued for the caller.
  for (int drawn = 1; drawn <= filled; ++drawn) {
    const EventCode code = poll_input_code(EVENT_PEEK_LIMIT);
    if (code >= 1 && code <= 255) {
      fill_rect(column * cw, bottom - filled, (column + 1) * cw, bottom, colour);
      return;
    }
    fill_rect(column * cw, bottom - drawn, (column + 1) * cw, bottom - drawn + 1, colour);
    // One tick for each pixel row, so a half-full bar of 160 pixels holds the caller for 80 ticks
    // unless a character arrives.
    pause_ms(TICK_MS);
  }
}

namespace {

// Three sizes of the pictures: the small band, the large bands, and the rest.
int check_box_picture() { return g_display.band == 1 ? 0 : g_display.band >= 4 ? 2 : 1; }

}  // namespace

// The pictures are numbered in pairs by size, unchecked before checked, so the large checked box
// is PICTURE_CHECK_BOX + 5. The number is passed negated.
void draw_check_box(bool checked, int x, int y) {
  draw_picture(-(PICTURE_CHECK_BOX + 2 * check_box_picture() + (checked ? 1 : 0)), x, y);
}

// Follows the same choice of size as draw_check_box: 13 in band 1, 20 from band 4 up and 16
// otherwise.
int check_box_size() {
  constexpr int SIZES[3] = {13, 16, 20};
  return SIZES[check_box_picture()];
}

// ---- Page tabs ----------------------------------------------------------------------------------

const std::vector<PageTab>& page_tab_table() {
  // Built once, on the first call. Later calls return the same table, whose tabs have no positions
  // until layout_tabs has copied and placed them.
  static const std::vector<PageTab> tabs = [] {
    std::vector<PageTab> made;
    for (const char* text : PAGE_TAB_TEXTS) {
      PageTab tab;
      std::strncpy(tab.text, text, PAGE_TAB_TEXT_SIZE - 1);
      made.push_back(tab);
    }
    return made;
  }();
  return tabs;
}

// Places the tabs from left to right with two cells between their texts. With 8-pixel cells,
// "Drawing" at x = 100 is 56 wide and the next tab starts at 172. The slanted sides reach two
// cells outwards, so that neighbour's left foot is at 156 and the two overlap by 16 pixels.
const char* layout_tabs(const std::vector<PageTab>& tabs, int cells, int offset, int left,
                        int right, int base_line) {
  const int cw = g_display.presets[FACE_ROLE_MENU].cell_width;
  g_tab_strip.tabs = tabs;
  int x = offset + cells * cw;
  for (PageTab& tab : g_tab_strip.tabs) {
    tab.x = static_cast<int16_t>(x);
    tab.y = static_cast<int16_t>(base_line);
    tab.width = static_cast<int16_t>(static_cast<int>(std::strlen(tab.text)) * cw);
    x += tab.width + 2 * cw;
  }
  g_tab_strip.top = offset;
  g_tab_strip.left = left;
  g_tab_strip.right = right;
  g_tab_strip.base_line = base_line;
  // The strip is laid out to be seen: the caption and the tabs show from now on.
  g_form.caption_hidden_count = 0;
  // Points into the strip's own copy of the tabs, so it is valid only until the next layout or
  // reset.
  return g_tab_strip.tabs.empty() ? "" : g_tab_strip.tabs.front().text;
}

void draw_tab(const PageTab& tab, bool active) {
  Canvas* canvas = screen();
  if (canvas == nullptr) return;
  // The tab is measured and written in the menu face. The metrics are pushed here and popped at
  // the end, so a return added in between would leave the menu face current.
  push_text_metrics();
  g_display.current = g_display.presets[FACE_ROLE_MENU];
  const int cw = g_display.current.cell_width;
  const int base = tab.y;
  const int top = base - g_display.current.cell_height - 2;
  const int height = base - top;
  // Runs from the left foot over the top to the right foot. The shading below relies on this order
  // when it works out the sides of each row.
  const CanvasPoint corners[] = {{tab.x - 2 * cw, base},
                                 {tab.x + 2, top},
                                 {tab.x + tab.width - 2, top},
                                 {tab.x + tab.width + 2 * cw, base}};
  {
    CanvasKeep keep(canvas);
    canvas->mix = CANVAS_MIX_COPY;
    canvas->pen = CanvasPen{};
    if (!active) {
      canvas->pen.colour = palette_pixel(PALETTE_FRAME);
      canvas->brush.kind = CANVAS_BRUSH_SOLID;
      canvas->brush.colour = tab.colour == 0 ? palette_pixel(PALETTE_TAB)
                                             : colour_pixel(contrast_of(tab.colour, TAB_INACTIVE_SHADE));
      canvas_draw_polygon(canvas, corners);
    } else {
      const ColourValue start = tab.colour == 0 ? g_palette.palette[PALETTE_BACKGROUND] : tab.colour;
      // The channels are kept as doubles because the step is seldom a whole number. With a height
      // of 18 it is 19 / 18, so a channel of 200 ends at 219 on the top row, and the min stops it
      // at 255.
      double channel[3] = {static_cast<double>(start & 0xFF),
                           static_cast<double>((start >> 8) & 0xFF),
                           static_cast<double>((start >> 16) & 0xFF)};
      const double step = height > 0 ? static_cast<double>(TAB_ACTIVE_BRIGHTEN) / height : 0;
      for (int rise = 0; rise <= height; ++rise) {
        const ColourValue shade =
            static_cast<ColourValue>(std::min(255L, std::lround(channel[0]))) |
            (static_cast<ColourValue>(std::min(255L, std::lround(channel[1]))) << 8) |
            (static_cast<ColourValue>(std::min(255L, std::lround(channel[2]))) << 16);
        line(canvas, colour_pixel(shade), tab_side(corners[0].x, corners[1].x, rise, height),
             base - rise, tab_side(corners[3].x, corners[2].x, rise, height), base - rise);
        for (double& c : channel) c += step;
      }
      // The shading lines left the last shade in the pen. The polyline is not closed, so no edge
      // is drawn along the foot and the active tab opens onto the page below.
      canvas->pen = CanvasPen{};
      canvas->pen.colour = palette_pixel(PALETTE_TAB_LINE);
      canvas->mix = CANVAS_MIX_COPY;
      canvas_draw_polyline(canvas, corners);
    }
  }
  // The text colour is changed through the shared scheme, so the old entry must be put back for
  // the text drawn afterwards.
  const uint8_t text = g_attributes.scheme[COLOUR_SLOT_TEXT];
  g_attributes.scheme[COLOUR_SLOT_TEXT] = static_cast<uint8_t>(active ? PALETTE_ACTIVE_TEXT : PALETTE_TEXT);
  draw_text_transparent(-(base - g_display.current.cell_height), tab.x, tab.text);
  g_attributes.scheme[COLOUR_SLOT_TEXT] = text;
  pop_text_metrics();
}

void draw_page_tabs(int repaint) {
  if (g_form.caption_hidden_count != 0 || g_tab_strip.tabs.empty() || screen() == nullptr) return;
  hide_pointer();
  // Must be set before the fill below, which takes its colour from this entry.
  g_palette.palette[PALETTE_STRIP] = STRIP_GREY;
  if (repaint) {
    fill_rect(g_tab_strip.left, g_tab_strip.top, g_tab_strip.right, g_tab_strip.base_line,
              palette_pixel(PALETTE_STRIP));
    // A strip that starts at the left edge brings the caption with it. The null text makes
    // draw_caption reuse the stored one.
    if (g_tab_strip.left == 0) draw_caption(nullptr, g_form.active ? 1 : 0);
  }
  const int last = static_cast<int>(g_tab_strip.tabs.size()) - 1;
  // An active index the strip has no tab for (another strip's, kept over a new layout) shows
  // every tab inactive: the tabs drawn are the strip's own, never past its last.
  const int active = std::clamp(g_tab_strip.active, -1, last + 1);
  // Inactive tabs from both ends inwards, so that each overlaps its neighbour nearer the active
  // tab; the active one last, over the base line.
  for (int low = 0, high = last; low < active || high > active;) {
    // With six tabs and tab 2 active the order is 0, 5, 1, 4, 3. An active index of -1 or 6 leaves
    // only one of the two branches running, and it draws the whole strip.
    if (low < active) draw_tab(g_tab_strip.tabs[low++], false);
    if (high > active) draw_tab(g_tab_strip.tabs[high--], false);
  }
  {
    Canvas* canvas = screen();
    CanvasKeep keep(canvas);
    line(canvas, palette_pixel(PALETTE_TAB_LINE), g_tab_strip.top, g_tab_strip.base_line,
         g_display.screen_width, g_tab_strip.base_line);
  }
  if (active >= 0 && active <= last) draw_tab(g_tab_strip.tabs[active], true);
}

// Answers -2 when the point is below the strip or the strip is not in use, -1 when it is at strip
// height or above but on no tab, and otherwise the tab's index.
int hit_page_tab(int x, int y) {
  if (g_tab_strip.button_bar_running || g_tab_strip.tabs.empty() || g_form.caption_hidden_count != 0)
    return -2;
  const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
  if (y > g_tab_strip.base_line) return -2;
  // The limit is one and a half text rows above the base line, 24 pixels for 16-pixel cells, a
  // little more than the drawn tab's 18.
  if (y < g_tab_strip.base_line - menu.cell_height * 3 / 2) return -1;
  const PageTab& last = g_tab_strip.tabs.back();
  if (x >= last.x + last.width + 2 * menu.cell_width) return -1;
  int found = -1;
  for (size_t i = 0; i < g_tab_strip.tabs.size(); ++i) {
    // Keeps the last tab whose left foot is not beyond x, so where two tabs overlap the right one
    // wins. This needs the tabs in rising x order, as layout_tabs places them.
    if (g_tab_strip.tabs[i].x - 2 * menu.cell_width > x) break;
    found = static_cast<int>(i);
  }
  if (found >= 0) set_pointer_shape(POINTER_HAND);
  return found;
}

// ---- Caption ------------------------------------------------------------------------------------

void draw_caption(const char* text, int active) {
  // The text is stored before the visibility tests, so a caption set while hidden appears at the
  // next repaint. A null text keeps the old one.
  if (text != nullptr) g_tab_strip.caption = std::string(text).substr(0, CAPTION_TEXT_MAX);
  if (g_tab_strip.caption.empty()) return;
  if (g_tab_strip.caption_suppressed || g_form.caption_hidden_count != 0 || screen() == nullptr)
    return;
  const CellMetrics& tiny = g_display.presets[FACE_ROLE_TINY];
  const CellMetrics& normal = g_display.presets[FACE_ROLE_NORMAL];
  const uint32_t strip = active ? CAPTION_ACTIVE : CAPTION_INACTIVE;
  {
    Canvas* canvas = screen();
    CanvasKeep keep(canvas);
    solid_rect(canvas, strip, 4 * tiny.cell_width, 0, g_display.screen_width - 9 * normal.cell_width,
               tiny.cell_height + 1);
  }
  Canvas* canvas = screen();
  // The text is drawn after the block with the CanvasKeep has ended, so the face and the opacity
  // are saved here and put back by hand.
  const FontFace* face = canvas->face;
  const bool opaque = canvas->text_opaque;
  canvas->face = interface_face(tiny.face_index);
  canvas->text_colour = active ? CAPTION_ACTIVE_TEXT : CAPTION_INACTIVE_TEXT;
  canvas->text_opaque = false;
  canvas_draw_text(canvas, 5 * tiny.cell_width, 0, g_tab_strip.caption);
  canvas->face = face;
  canvas->text_opaque = opaque;
}

// Leaves the strip without tabs, so painting and hit testing do nothing until the next
// layout_tabs. The stored caption goes too.
void reset_tab_strip() { g_tab_strip = TabStrip(); }
