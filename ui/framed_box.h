// A framed box of cells that a dialog draws in itself: a text window for its frame, title and
// colours, with the screen beneath (shadow included) kept whatever its size and put back when the
// box closes.
#pragma once

#include <string>

#include "platform/canvas.h"

struct TextLine;

struct FramedBox {
  TextLine* node = nullptr;  // the box's window, null when it could not be made
  CanvasSaveUnder under;     // the screen beneath
  bool saved = false;
  int screen_width = 0;      // the screen's size in pixels when `under` was kept: after a resize
  int screen_height = 0;     // it is of another screen, and is not put back
};

// Pushes the active window and opens the box over cells top..bottom, left..right (the frame
// lies around them) with the title; draws the frame and the shadow. False when the window could
// not be made (the active window is back then).
bool open_framed_box(FramedBox* box, int top_row, int left_column, int bottom_row,
                     int right_column, const char* title);
// Draws the frame again where it is (after the screen was uncovered).
void redraw_framed_box(FramedBox* box);
// Moves the box to other cells (its dialog laid out again for a new screen size) and draws its
// frame there.
void place_framed_box(FramedBox* box, int top_row, int left_column, int bottom_row,
                      int right_column);
// The box's frame drawn again, in cells top..bottom, left..right: where its dialog, laid out for
// the screen's size now, puts it (moved there first when a resize laid it out elsewhere).
void follow_framed_box(FramedBox* box, int top_row, int left_column, int bottom_row,
                       int right_column);
// Destroys the box, puts the screen back and makes the window active before it active again.
// After a resize the screen kept is of another size: what the box covered is drawn again then
// (a redraw is asked for), as for every window a resize found open.
void close_framed_box(FramedBox* box);
