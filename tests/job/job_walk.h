// What the program does with a job it opened, done to a job just read: its items settled and
// boxed (the extents), every drawing item walked as the drawing and the tool path walk it, and
// the NC program made. A job the reader took must come through all of it; the fuzz target of
// the reader and the replay of its corpus both end here.
#pragma once

#include <string>

#include "cam/item_walkers.h"
#include "cam/make_nc.h"
#include "cam/tools.h"
#include "geometry/drawing_item.h"
#include "job/job_open.h"
#include "nc/cam_host.h"
#include "nc/path_code.h"
#include "nc/post_processor.h"
#include "records/job_settings.h"
#include "store/line_list.h"

inline int g_walked_moves = 0;
inline void count_walked_move() { ++g_walked_moves; }

// Loads what making an NC program needs, once: the post processors and tools of the program
// folder, every question answered with Esc and every message dropped.
inline void prepare_job_walk(const std::string& program_folder) {
  reset_cam_host();
  g_cam_host.show_message = [](const char*) {};
  g_cam_host.show_catalogue_message = [](int) {};
  g_cam_host.ask_catalogue_choice = [](int) { return -1; };
  read_post_processors(program_folder, false);
  load_tool_list(program_folder, false);
}

// Walks the job read into the current list; the items stay.
inline void walk_read_job() {
  settle_read_items();
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    const GeometryBlock* block = item_block(item);
    if (block == nullptr || block->cam_kind == GEOMETRY_KIND_TEXT) continue;
    curve_to_moves(item, count_walked_move);
  }
  g_job_settings.post_processor = find_post_processor(g_job_settings.post_processor_number);
  make_nc_program();
  for (int slot : {LIST_SLOT_NC_PROGRAM, LIST_SLOT_TOOL_PATHS}) {
    free_list(g_lists.slots[slot].first);
    g_lists.slots[slot] = LineList{};
  }
  reset_path_code();
}
