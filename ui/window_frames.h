// Window frames and the repair of closed areas: every framed text window keeps a copy of the
// screen beneath it (when small enough), is drawn as rings around its cells with a title and a
// pattern shadow, and puts back or shades its area when it closes.
#pragma once

#include <cstdint>
#include <string>

#include "screen/closed_area.h"

struct TextLine;
struct TextWindow;

// draw_window_frame options: the frame only, the lines are not drawn.
constexpr int FRAME_ONLY = 0x02;

// Window flag bits the frames read
constexpr uint32_t WINDOW_NO_SHADOW = 0x04;
constexpr uint32_t WINDOW_KEEP_UNDER = 0x20;         // keep a copy of the screen beneath
constexpr uint32_t WINDOW_SHADE_ON_CLOSE = 0x10000;  // shade the area when closing
constexpr uint32_t WINDOW_FILE_FRAME = 0x40000;      // a file window's frame look

// A window of this many cells or more keeps no copy of the screen beneath it.
constexpr int FRAME_SAVE_UNDER_CELLS = 1200;

// Title picture placements
constexpr uint8_t PICTURE_BOTTOM_RIGHT = 0;
constexpr uint8_t PICTURE_TOP_LEFT = 1;
constexpr uint8_t PICTURE_UNPLACED = 2;

struct FrameState {
  int shading_skip = 0;        // the next closings are not shaded
  int frame_picture_drawn = 0; // a title picture lies under the text: lines are drawn transparent
  bool lines_dirty = false;    // a repair flagged lines of a window for redrawing
  TextLine* deferred_frame_window = nullptr;  // the window whose frame a repair left for later
  uint32_t frames_drawn = 0;   // frames drawn so far: what stands on a frame is drawn again after
  uint32_t frames_at_status = 0;  // frames_drawn when the editor's status was last drawn
  uint32_t fileless_frames_drawn = 0;  // frames of windows without a file (menus, forms, lists,
                                       // message boxes): what ran over a page of editing buffers
};
inline FrameState g_frames;

// Draws the current window's frame, title and shadow and (unless FRAME_ONLY) its lines.
void draw_window_frame(int options);
// The current window's title in its top border.
void draw_window_title();
// Words on a window's bottom border, in the title's face and colours, from its left: `lead` and
// then `words` (the keys a question set aside while it stands). Where the border is too short,
// the lead stays and the words keep their end after "...".
void draw_window_footer(TextLine* node, const std::string& lead, const std::string& words);
// Widens a window, towards the right while the screen has room and then to the left, until its
// title shows whole in its top border in the present display mode.
void fit_window_to_title(TextWindow* w);
// The pattern shadow of the current window.
void draw_window_shadow();
// After the current window has been taken off the screen: puts back or shades its area and keeps
// it as the closed area. 1 when no redraw is needed.
int close_window_background();
// A title for a border of room characters: a longer one keeps its part after the first
// backslash, cut to the room less one and followed by a blank.
std::string fit_window_title(const char* title, int room);
// Makes the current window repair the closed area: its lines there are flagged for redrawing,
// and when its frame touches the area the frame is drawn again (options as for
// draw_window_frame), or left for later with negative options.
void refresh_window_under_closed(int options);
// Pattern shading of the current window's area, of the closed area, and of the whole screen
// above the two status rows; nothing while the interface settings switch shading off.
void shade_window();
void shade_closed_area();
void shade_screen();
// The shading of the whole screen drawn again as shade_screen draws it, the page's state left
// as it is (a resize draws the shaded page again for its new size).
void draw_screen_shade();
// True when the window's pixel rectangle and the closed area touch at an edge.
bool window_touches_closed_area(int left, int top, int right, int bottom);
