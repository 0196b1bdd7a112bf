// What the staircase designer's page and its four value forms share: the page's state, the
// block's kind, and the drawing rebuilt after an entry.
#pragma once

#include <cstdint>
#include <vector>

#include "print/stairs_params.h"
#include "screen/boxes.h"
#include "screen/controls.h"
#include "screen/event_queue.h"
#include "screen/main_form.h"

namespace stairs_page {

// A button's answer to a form: show every row again.
constexpr EventCode REDRAW_ALL_ROWS = 243;

// The page's state beyond the block (which lives on in g_stairs between visits).
struct DesignerPage {
  std::vector<ScreenControl> buttons;
  std::vector<PageTab> tabs;
  int forms[3] = {};          // the catalogue form of each tab
  int tab_count = 3;
  int tab_rows[3] = {};       // each tab's last field row
  EventCode exit_event = 0;   // why the last form ended (27, 699, 5001)
  bool make_drawing = false;  // "Make into a drawing" was pressed
  bool restart = false;       // "Open" read a staircase: start again with its kind word
  int32_t restart_kind = 0;
  bool metric = false;
  // The count of display modes set (g_form.display_mode_changes) the tabs were laid out for: a
  // new mode lays out the pages' own strip in their place, which the designer's page replaces.
  uint32_t tabs_laid_for_mode = 0;
  // The count of display modes set the page on the screen was drawn for, and the page's draws.
  uint32_t page_drawn_for_mode = 0;
  uint32_t pages_drawn = 0;
};
extern DesignerPage g_page;

inline StairsParams& params() { return g_stairs.params; }
inline int32_t kind_of(const StairsParams& p) { return p.kind_word & STAIRS_KIND_MASK; }
inline bool cut_stringer() {
  return kind_of(params()) == STAIRS_KIND_SPECIAL && params().kind4_type == STAIRS_TYPE_CUT_STRINGER;
}
inline bool kind4_short_type() {
  return kind_of(params()) == STAIRS_KIND_SPECIAL &&
         (params().kind4_type == 3 || params().kind4_type == STAIRS_TYPE_LAST);
}

// The page on the screen was drawn for an earlier size than the window has: the form on it ends,
// and the designer draws its page anew.
inline bool page_of_older_mode() { return g_page.page_drawn_for_mode != g_form.display_mode_changes; }

// The staircase drawn again from the block, with the page's boxes and the stringer's note.
void rebuild_drawing();
// Whether a click on a row of the form on show opens it, as a click on its field does.
bool click_opens_row(int row);

}  // namespace stairs_page
