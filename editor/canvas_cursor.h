// The cursor of the Drawing page: the pointer over the drawing area is also a point of the
// drawing. It is tracked as a world point (snapped to the grid when snapping is on), shown by a
// dotted XOR crosshair or by the crosshair pointer picture, and clicks become the commands bound
// to the buttons; outside the area the page tabs and controls are offered instead.
#pragma once

#include <cstdint>

#include "screen/event_queue.h"

// Codes track_canvas_cursor returns besides the ones it passes on.
constexpr EventCode CANVAS_CONTROL_CLICKED = 698;  // a control of the page was clicked
constexpr EventCode CANVAS_PAGE_CHOSEN = 699;      // another page's tab: the page byte is set
constexpr EventCode CANVAS_REDRAW = 5003;          // the page must be drawn again
// A pointer brought into the drawing area lands this far inside its edge.
constexpr int CANVAS_BRING_IN_PIXELS = 128;

// The cursor's world point, the crosshair's pixel and the hover live in g_hover (hover_state.h);
// this record keeps what only the tracking over the drawing area needs.
struct CanvasCursor {
  bool crosshair_shown = false;    // the dotted crosshair lines are on the screen
  int click_x = 0;                 // the last left click outside the drawing area
  int click_y = 0;
  uint8_t crosshair_marks[2] = {};  // 101 each while the pointer picture is the crosshair
  // What the page does with a key or a click of the hand before the reader hands it on (a click
  // before it is bound to a command): works out the hover under the pointer then (`click`: the
  // press of a button; `on_drawing`: the pointer is over the drawing, else a key was typed with
  // the pointer above or below it, where no item lies). Null: the hover stays as it is.
  void (*press_hook)(bool click, bool on_drawing) = nullptr;
};
extern CanvasCursor g_canvas_cursor;

// The pointer is over the drawing area: from the left edge to area_width, from area_top to
// area_bottom.
bool pointer_in_drawing_area();

// Draws the dotted XOR crosshair through the crosshair position; twice removes it.
void draw_crosshair();
// With the pointer-crosshair preference the pointer becomes the crosshair picture; otherwise the
// lines are drawn when the pointer is in the area and they are not shown yet.
void show_crosshair();
void hide_crosshair();
// Glides a pointer that lies above, below or right of the drawing area 128 pixels into it.
void bring_pointer_into_drawing();
// The Drawing page's event reader: the next code the page acts on (see the CANVAS_* codes;
// clicks in the area give the command bound to the buttons held).
EventCode track_canvas_cursor();
// A code the reader hands on: when it is a key of the hand or a button going down, with the
// pointer over the drawing, the page works out what lies under the pointer now (press_hook),
// so that the key or the click acts on that; a key the hand types with its pointer on the bands
// above or below the drawing acts on no item. Every other code changes nothing.
void hover_at_press(EventCode code);
// A move read while a key menu stands over the drawing: the pointer and the cursor point follow
// the hand without drawing anything, so that the key that ends the menu acts where the hand is.
void follow_hand_quietly();
// The keyboard commands for what the cursor hovers, in the message area.
void show_key_hints();

// Test hooks
void reset_canvas_cursor();
