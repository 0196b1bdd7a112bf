// Check and Set Tool Diameters: a mode of the Drawing page in which the user tries tool
// diameters on an item before machining it. The engine machines the item with a trial tool and
// the path it makes is drawn as wide as the tool in XOR, for a typed diameter or live while the
// pointer is dragged away from the item's edge; a diameter that leaves a path can then be
// written into the finishing or roughing tool of items clicked or boxed.
#pragma once

#include <vector>

#include "geometry/drawing_item.h"
#include "screen/controls.h"
#include "screen/event_queue.h"

constexpr char TRIAL_DRAWING_AID_TEXT[] =
    "This item is a drawing aid, not a machinable item, so it doesnt make sense to check or set "
    "its tools.";
constexpr char TRIAL_ISLAND_TEXT[] = "This item is an island, so it doesnt have tool settings";
constexpr char TRIAL_NO_STEP_TEXT[] =
    "You selected the option to drag the tool diameter in steps, but you didn't specify a step "
    "size. Normally you select a step size that matches the increment of your tools.";
constexpr char TRIAL_NO_SIZE_TEXT[] =
    "You have to specify a tool size before you can set your roughing or finishing tool to that "
    "size!";
constexpr char TRIAL_INVALID_SIZE_TEXT[] =
    "The tool size is invalid. Pick a tool size that creates a visible path.";

// What the mode keeps between visits: its controls hold the radio states and the texts of the
// diameter and step fields.
struct ToolDiameterMode {
  std::vector<ScreenControl> controls;
  float diameter = 0.0f;           // the trial diameter
  float step = 0.0f;               // the drag step
  DrawingItem* picked = nullptr;   // the last item picked in this visit
  int failures = 0;                // trials without a path since that pick
  bool preview_shown = false;      // the preview items are XORed on the screen
};
extern ToolDiameterMode g_tool_diameter_mode;
void reset_tool_diameter_mode();

// The mode; 0 when left.
int check_tool_diameters();
// Draws the preview items of list slot 11 in XOR as wide as their tool: drawn twice, erased.
void draw_trial_path();
// "Current tool diameter: ..." on the line below the drawing (blank for 0 or less), and the
// same text in the diameter field.
void show_trial_diameter(float diameter);
// The trial path follows the pointer's distance from the item's edge under it. Enter or a
// click ("Finished") keeps the last size shown in *diameter and is returned; Esc (or a redraw)
// returns KEY_ESC with the preview gone.
EventCode drag_tool_diameter(float* diameter);
// Items clicked or boxed get the width in their finishing (or roughing) tool; all of them undo
// as one step. The number of items set.
int set_tool_width_on_items(float width, bool finishing);
