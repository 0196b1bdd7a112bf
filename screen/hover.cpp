/*
 * Finds what the pointer is over and marks it on the screen with XOR drawing that a second
 * identical drawing removes. hit_test_pointer tries the controls first, then the page tabs, then
 * the title band, and records a control or tab in g_control_hover, which the blink functions read
 * to know what to toggle. The shown flags in that shared record must match the pixels, so leaving
 * an item erases a lit highlight before the record is cleared. The pick marker uses the same XOR
 * principle but keeps its own state and paces itself by a tick counter.
 */
#include "screen/hover.h"

#include <cstring>

#include "platform/canvas.h"
#include "screen/caret.h"
#include "screen/display_mode.h"
#include "screen/event_queue.h"
#include "screen/hint_box.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/screen_entries.h"
#include "screen/palette.h"
#include "screen/text_output.h"
#include "screen/tick_clock.h"

ControlHover g_control_hover;
PickMarker g_pick_marker;

namespace {

// Flips the upper two of the three colour bytes and keeps the lowest: 0xC0C0C0 becomes 0x3F3FC0,
// and a second XOR brings 0xC0C0C0 back.
constexpr uint32_t HOVER_XOR = 0xFFFF00;
constexpr int PALETTE_HOVER_FRAME = 164;
constexpr int DISPLAY_CHOICE_WINDOW = 1;
constexpr int DISPLAY_CHOICE_WHOLE_SCREEN = 109;
constexpr int FORM_WIDE = 900;
constexpr int PALETTE_PICK_MARKER = 167;
// The pointer is hidden while the marker blinks this close to it, so that neither spoils the
// other's pixels.
constexpr int PICK_MARKER_POINTER_REACH = 32;

void draw_control_highlight(const ScreenControl& c) {
  hide_pointer();
  const int right = c.x + c.hit_width;
  const int bottom = c.y + c.hit_height;
  if (c.flags & CF_HOVER_FRAME) {
    // A frame two pixels thick; the canvas's pen mode 14 is its XOR mix.
    frame_rect(c.x, c.y, right + 1, bottom + 1, PALETTE_HOVER_FRAME, CANVAS_MIX_XOR);
    // One pixel further in on every side: with x 10 and hit_width 50 the outer call gets 10 and
    // 61, this one 11 and 60.
    frame_rect(c.x + 1, c.y + 1, right, bottom, PALETTE_HOVER_FRAME, CANVAS_MIX_XOR);
  } else {
    xor_fill_rect(c.x, c.y, right + 1, bottom + 1, HOVER_XOR);
  }
}

void forget_control() {
  // Drawing again is what erases, so it happens only while the highlight is lit and the record
  // giving its place is still held.
  if (g_control_hover.highlight_shown && g_control_hover.control != nullptr) {
    g_control_hover.highlight_shown = false;
    draw_control_highlight(*g_control_hover.control);
  }
  g_control_hover.highlight_shown = false;
  g_control_hover.control_id = -1;
  g_control_hover.control = nullptr;
  hide_hint();
}

void forget_tab() {
  // The erase must come before tab is reset, since blink_tab_highlight does nothing for a negative
  // tab.
  if (g_control_hover.tab_highlight_shown) blink_tab_highlight();
  g_control_hover.tab_highlight_shown = false;
  g_control_hover.tab = -1;
}

void start_hover(int id) {
  clear_hover();
  ScreenControl* c = find_control(id);
  // An id without a record leaves control_id at -1, so the next hit test on it tries again.
  if (c == nullptr) return;
  g_control_hover.control = c;
  g_control_hover.hint_delay = HOVER_HINT_STEPS;
  g_control_hover.blink_countdown = HOVER_FIRST_BLINK_TICKS;
  g_control_hover.flash_once = (c->flags & (CF_ENTRY | CF_FRAMED_LABEL | CF_HOVER_ALT)) != 0;
  g_control_hover.control_id = static_cast<int16_t>(id);
  if (!(c->flags & CF_HOVER_STILL)) blink_hover_highlight();
}

// A click on a title-bar button acts at once; -1 then, else the id.
int act_on_title_button(int id) {
  switch (id) {
    case CONTROL_ID_POSITION:
      if (g_screen_entries.toggle_form_position != nullptr) g_screen_entries.toggle_form_position();
      redraw_position_button();
      g_pointer.button_bits = 0;
      return HIT_NOTHING;
    case CONTROL_ID_CLOSE:
      post_quit_request();
      g_pointer.button_bits = 0;
      return HIT_NOTHING;
    case CONTROL_ID_SIZE:
      if (g_screen_entries.set_display_mode != nullptr) {
        // The comparison is strict: a client width of 901 selects choice 1, while 900 still
        // selects 109.
        g_screen_entries.set_display_mode(g_form.client_width > FORM_WIDE
                                              ? DISPLAY_CHOICE_WINDOW
                                              : DISPLAY_CHOICE_WHOLE_SCREEN);
        hide_pointer();
        g_pointer.released = true;
      }
      g_pointer.button_bits = 0;
      return HIT_NOTHING;
    case CONTROL_ID_MINIMISE:
      g_form.minimise_pending = true;
      return HIT_NOTHING;
    default:
      return id;
  }
}

// The free title band past the last tab: the form is dragged from there, except near its ends
// where the title-bar buttons sit.
int hit_title_band(bool click) {
  const int w = g_display.screen_width;
  const int cw = g_display.presets[FACE_ROLE_NORMAL].cell_width;
  const int mch = g_display.presets[FACE_ROLE_MENU].cell_height;
  const int mcw = g_display.presets[FACE_ROLE_MENU].cell_width;
  const int px = g_pointer.drawn_x;
  const int py = g_pointer.drawn_y;
  // Near the right end only the rows below the menu cell height count as band, and the last menu
  // cell's width never does. With a width of 800, cw 8, mcw 10 and mch 20, the point (750, 25)
  // passes, but (750, 15) and (795, 25) do not.
  if (px > w - 8 * cw && (px > w - mcw || py <= mch)) return HIT_NOTHING;
  if (px < 2 * cw && (px < 4 || py <= mch)) return HIT_NOTHING;
  if (py <= 0) return HIT_NOTHING;
  if (click && g_screen_entries.drag_form != nullptr) g_screen_entries.drag_form();
  set_pointer_shape(POINTER_TITLE_BAND);
  return HIT_TITLE_BAND;
}

}  // namespace

void clear_hover() {
  forget_control();
  forget_tab();
}

void forget_hovered_control() { forget_control(); }

void end_hover_off_pointer() {
  const int x = g_pointer.wanted_x;
  const int y = g_pointer.wanted_y;
  const ScreenControl* under = control_at(x, y);
  if (g_control_hover.control_id >= 0 &&
      (under == nullptr || under->id != g_control_hover.control_id))
    forget_control();
  if (g_control_hover.tab >= 0 && hit_page_tab(x, y) != g_control_hover.tab) forget_tab();
}

void blink_hover_highlight() {
  const ScreenControl* c = g_control_hover.control;
  if (c == nullptr || (c->flags & CF_NO_HOVER)) return;
  // The caret holds back only the lighting. A lit highlight may always be turned off, or its XOR
  // would stay on the screen.
  if (!g_control_hover.highlight_shown && pointer_near_caret(c->x, c->y, c->x + c->hit_width,
                                                     c->y + c->hit_height))
    return;
  g_control_hover.highlight_shown = !g_control_hover.highlight_shown;
  draw_control_highlight(*c);
}

void blink_tab_highlight() {
  if (g_control_hover.tab < 0 || g_control_hover.tab >= static_cast<int>(g_tab_strip.tabs.size())) return;
  if (g_text.screen.target == nullptr) return;
  // Flipped only after both checks have passed, so the flag never changes without the drawing that
  // goes with it.
  g_control_hover.tab_highlight_shown = !g_control_hover.tab_highlight_shown;
  hide_pointer();
  const PageTab& tab = g_tab_strip.tabs[g_control_hover.tab];
  const CellMetrics& menu = g_display.presets[FACE_ROLE_MENU];
  const int corner = g_display.presets[FACE_ROLE_SMALL].cell_width;
  Canvas* canvas = &g_text.screen;
  // Pen and brush are put back at the end; the mix is left at copy, whatever it was before.
  const CanvasPen pen = canvas->pen;
  const CanvasBrush brush = canvas->brush;
  canvas->pen = CanvasPen{};
  canvas->pen.style = CANVAS_PEN_NONE;
  canvas->brush.kind = CANVAS_BRUSH_SOLID;
  canvas->brush.colour = HOVER_XOR;
  canvas->mix = CANVAS_MIX_XOR;
  const int length = static_cast<int>(std::strlen(tab.text));
  // For a five-letter tab at x 40 with menu cells 8 wide, the box runs from 38 to 85.
  canvas_draw_round_rect(canvas, {tab.x - 2, tab.y - menu.cell_height,
                                  tab.x + length * menu.cell_width + 5, tab.y},
                         corner, corner);
  canvas->mix = CANVAS_MIX_COPY;
  canvas->pen = pen;
  canvas->brush = brush;
}

int hit_test_pointer(bool click) {
  // A click drops the hover before anything acts on it, so no highlight is lit while the screen
  // changes. The next call without click starts the hover afresh.
  if (click) clear_hover();
  if (g_controls.hit_test_off) return HIT_NOTHING;
  const int x = g_pointer.wanted_x;
  const int y = g_pointer.wanted_y;
  const int id = hit_test_controls(x, y);
  if (id >= 0) {
    if (click) {
      const int acted = act_on_title_button(id);
      if (acted < 0) return acted;
    } else if (id != g_control_hover.control_id) {
      // Reached only when the id changes; restarting on every call would keep resetting the blink
      // and hint countdowns.
      start_hover(id);
    }
    set_pointer_shape(g_pointer.button_bits != 0 ? POINTER_HAND_PRESSED : POINTER_HAND);
    return id;
  }
  forget_control();
  if (g_pointer.shape == POINTER_LAST_SHAPE) set_pointer_shape(POINTER_ARROW);
  const int tab = hit_page_tab(x, y);
  if (tab >= 0) {
    // The active tab has nothing to switch to, so clicking it reports nothing. Any other gives its
    // index with the bit: tab 3 returns 0x1000003.
    if (click) return tab == g_tab_strip.active ? HIT_NOTHING : tab | HIT_PAGE_TAB;
    if (tab != g_control_hover.tab) {
      clear_hover();
      // Set after clear_hover, which resets it, and before the blink, which draws the tab it
      // names.
      g_control_hover.tab = static_cast<int16_t>(tab);
      blink_tab_highlight();
      g_control_hover.tab_blink_countdown = 0;
      show_pointer();
    }
    return tab | HIT_PAGE_TAB;
  }
  forget_tab();
  // This -2 comes from hit_page_tab and rules out the title band; it is not HIT_TITLE_BAND,
  // although the values are equal.
  if (tab == -2) return HIT_NOTHING;
  return hit_title_band(click);
}

void blink_pick_marker() {
  PickMarker& m = g_pick_marker;
  // A negative counter means the current period is still running, so calling on every tick is
  // harmless.
  if (!m.picking || g_clock.counter_b < 0) return;
  const int px = g_pointer.drawn_x;
  const int py = g_pointer.drawn_y;
  const bool near = px >= m.x - PICK_MARKER_POINTER_REACH &&
                    px <= m.x + m.width + PICK_MARKER_POINTER_REACH &&
                    py >= m.y - PICK_MARKER_POINTER_REACH &&
                    py <= m.y + m.height + PICK_MARKER_POINTER_REACH;
  if (near) hide_pointer();
  xor_fill_rect(m.x, m.y, m.x + m.width, m.y + m.height, palette_pixel(PALETTE_PICK_MARKER));
  show_pointer();
  m.shown = !m.shown;
  g_clock.counter_b = -PICK_MARKER_PERIOD_TICKS;
}

// Resets the state only and draws nothing, so a lit highlight would keep its pixels.
void reset_control_hover() { g_control_hover = ControlHover(); }

void reset_pick_marker() { g_pick_marker = PickMarker(); }
