// The undo store of the drawing: a list of record nodes (type 0, kind in the flags byte, an
// UndoRecord as extra block), each followed by the saved copies of the items it concerns. Undo
// and redo walk the records; applying a record exchanges or moves the saved copies and the live
// items, so one record serves both ways. The store keeps at most 61 records.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geometry/drawing_item.h"
#include "store/line_list.h"

// Record kinds (the record node's flags byte).
constexpr uint8_t UNDO_CHANGED = 1;        // one item changed in place: its copy follows
constexpr uint8_t UNDO_ADDED = 2;          // items added: their IDs
constexpr uint8_t UNDO_DELETED = 3;        // items deleted: their IDs and copies
constexpr uint8_t UNDO_REPLACED_ONE = 6;   // one new item that replaces others: its ID
constexpr uint8_t UNDO_ORIGINALS = 7;      // the originals it replaced: their copies
constexpr uint8_t UNDO_REPLACED = 8;       // new items that replace others: their IDs
constexpr uint8_t UNDO_REPLACED_ORIGINALS = 9;  // the originals they replaced: IDs and copies
constexpr int UNDO_MOST_RECORDS = 61;

// The extra block of a record node; the item IDs (i32 each) follow it.
struct UndoRecord {
  float view_left = 0.0f;    // the view window's lower-left corner
  float view_bottom = 0.0f;
  float view_right = 0.0f;   // and upper-right corner
  float view_top = 0.0f;
  float grid_step = 0.0f;    // the job's grid step
  float scale = 0.0f;        // pixels per unit (x and y alike)
  // The drawing area's size that view was fitted to (0: not known): an undo at another size
  // shows the view as a resize to that size would.
  int16_t fitted_width = 0;
  int16_t fitted_height = 0;
  uint8_t view_kept = 0;     // the job's view-set mark
  uint8_t grid_on = 0;       // the page's grid switch
  uint8_t axis_lock = 0;
  uint8_t page = 0;          // the page the record was made on (1 Engraving list, 2 Drawing)
  int16_t id_count = 0;
  // The job's item counter before the step and after it (-1: not known yet): an undo gives the
  // counter back with the items, so that the job it leaves is the one the step found.
  int32_t counter_before = -1;
  int32_t counter_after = -1;
  uint32_t serial = 0;       // names the record's arrangements in the store (0: none)
};

// Where an item stands in the job: its place in the drawing's list and its machining group and
// order. A step may move items it keeps no copy of (a new item renumbers the machining order,
// which sorts the list), and the saved copies come back at the list's end: an undo and a redo
// put every item back where it stood.
struct ItemPlace {
  int32_t id = 0;
  int16_t group = 0;
  int16_t order = 0;
  bool numbered = false;  // the item has a machining block
};
using Arrangement = std::vector<ItemPlace>;
struct StepArrangements {
  Arrangement before;  // where the items stood when the step began
  Arrangement after;   // and when it ended
};

// A step holds the items as they were before it and acts on them by their IDs, so it is only
// sound on the drawing it left behind. The store therefore keeps a print of the drawing as the
// newest step left it (or as the last undo or redo did); a change that records no step of its
// own (a transform of the whole drawing, a change of many items, the Engraving list's lines
// inserted, deleted or moved) leaves a different drawing, and the steps before it are dropped
// rather than applied to it.
struct UndoStore {
  TextLine* current = nullptr;  // the last step done (a record node), or null
  TextLine* redo = nullptr;     // the first step undone, or null
  int16_t step_count = 0;       // record nodes in the store, 0..61
  uint64_t drawing_print = 0;   // the drawing's print when the newest step had ended
  uint32_t changes_seen = 0;    // the job's change count when the print was taken
  bool print_taken = false;     // drawing_print is the drawing after the newest step
  bool step_open = false;       // a step was recorded since the print was last taken
  bool steps_dropped = false;   // a change without a step dropped the steps; the next
                                // Ctrl+Z says so
  int32_t settled_counter = -1; // the job's item counter where the last step had ended (-1 not
                                // seen yet): the counter before the next step
  Arrangement settled_places;   // where the items stood then
  bool places_taken = false;
  bool step_settled = false;    // the step being recorded began where the last one had ended
                                // (a command's records since the last look are one step)
  uint32_t next_serial = 1;
  std::unordered_map<uint32_t, StepArrangements> arrangements;  // by record serial
};
extern UndoStore g_undo;

// The store (list slot 13).
LineList& undo_list();
bool is_undo_record(const TextLine* node);
uint8_t undo_record_kind(const TextLine* node);
// The IDs of a record node.
int undo_record_id_count(const TextLine* node);
int32_t undo_record_id(const TextLine* node, int index);

// ---- recording ----
// Drops the undone records, drops an empty exchange record, appends a record of the kind with
// the present view and makes it current; the oldest goes past 61.
void undo_push(uint8_t kind);
// An exchange record with a copy of the item (before a change in place).
void undo_save_item(DrawingItem* item);
// A copy of one more item (before its change in place) into the exchange record undo_save_item
// began, so that changes to many items undo as one step.
void undo_save_another_item(DrawingItem* item);
// The last n items of the drawing were added.
void undo_record_added(int n);
// The item (unlinked from the drawing), or with null every original, was deleted.
void undo_record_deleted(DrawingItem* item);
void undo_record_replaced(int n, int with_originals);
void undo_record_replaced_one();
// After undo_save_item: drops the record when the item's stored form equals its copy.
void undo_drop_if_unchanged(DrawingItem* item);
// True when two items have the same stored form (header, text, geometry), a text's font handle
// and the marks that drawing leaves in the links aside.
bool items_store_alike(DrawingItem* a, DrawingItem* b);
// Frees the store.
void undo_clear();
// Where every step has surely ended (the Drawing page between two commands, the Engraving list
// between two keys): the drawing's print is taken after a new step; otherwise, when the job
// changed since the last look and the drawing is no longer what the newest step left, the steps
// are dropped, to be told at the next Ctrl+Z.
void settle_undo_steps();

// ---- undo and redo ----
// Each applies one step and marks the job changed, true; with no step to apply (none left, or
// dropped by a change without a step of its own) it says so, changes nothing, false.
bool undo_command();
bool redo_command();

// Test hooks
void reset_undo_store();
