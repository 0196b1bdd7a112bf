// Machining defaults applied to new items: six default records, chosen by the kind of cut and
// by whether the item is text. They are kept in their stored layout, byte for byte as the
// preferences file holds them, so the preferences reader and writer copy them as they stand.
//
// The geometry model gives every new machinable or text item its defaults through its host
// (apply_new_item_defaults, connected at start-up).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "geometry/drawing_item.h"
#include "records/cam_params.h"
#include "records/job_settings.h"

// The six slots, in their order inside the preferences record.
enum CamDefaultSlot {
  CAM_SLOT_TEXT_CENTERLINE = 0,   // text items, centerline (operations 1, 7)
  CAM_SLOT_TEXT_CONTOUR = 1,      // text items, contour (operations 2, 3, 5)
  CAM_SLOT_TEXT_POCKET = 2,       // text items, pocket (operation 4)
  CAM_SLOT_DRAWING_CENTERLINE = 3,
  CAM_SLOT_DRAWING_CONTOUR = 4,
  CAM_SLOT_DRAWING_POCKET = 5,
};
constexpr int CAM_SLOT_COUNT = 6;
// A text slot is a whole text item header (geometry header, machining block, text layout); a
// drawing slot is a geometry header and a machining block. In both the machining block starts
// at byte 8.
constexpr size_t CAM_TEXT_SLOT_SIZE = 392;
constexpr size_t CAM_DRAWING_SLOT_SIZE = 200;
constexpr size_t CAM_DEFAULTS_SIZE = 3 * CAM_TEXT_SLOT_SIZE + 3 * CAM_DRAWING_SLOT_SIZE;
// Where the six records lie in the preferences record.
constexpr size_t PREFERENCES_CAM_DEFAULTS_OFFSET = 2248;

struct CamDefaults {
  // The six slots back to back in CamDefaultSlot order, in their stored layout.
  uint8_t bytes[CAM_DEFAULTS_SIZE] = {};
};
inline CamDefaults g_cam_defaults;
inline void reset_cam_defaults() { g_cam_defaults = CamDefaults{}; }

// Byte offset of a slot inside CamDefaults::bytes.
constexpr size_t cam_default_slot_offset(int slot) {
  return slot < 3 ? static_cast<size_t>(slot) * CAM_TEXT_SLOT_SIZE
                  : 3 * CAM_TEXT_SLOT_SIZE + static_cast<size_t>(slot - 3) * CAM_DRAWING_SLOT_SIZE;
}
// The slot's first byte; null for a slot outside 0..5.
inline uint8_t* cam_default_slot(int slot) {
  if (slot < 0 || slot >= CAM_SLOT_COUNT) return nullptr;
  return g_cam_defaults.bytes + cam_default_slot_offset(slot);
}
// The slot's machining block (CAM_PARAMS_SIZE bytes); null for a slot outside 0..5.
inline uint8_t* cam_default_params(int slot) {
  uint8_t* bytes = cam_default_slot(slot);
  return bytes == nullptr ? nullptr : bytes + CAM_PARAMS_OFFSET;
}
// The slot serving a cut type (operation) for a text or a drawing block; -1 for cut types
// that take no defaults (0 drawing aid, 6 island, above 7).
inline int cam_slot_for_cut_type(int cut_type, bool text) {
  int slot;
  switch (cut_type) {
    case 1: case 7: slot = CAM_SLOT_TEXT_CENTERLINE; break;
    case 2: case 3: case 5: slot = CAM_SLOT_TEXT_CONTOUR; break;
    case 4: slot = CAM_SLOT_TEXT_POCKET; break;
    default: return -1;
  }
  return text ? slot : slot + 3;
}

// ---- Units of the defaults ----------------------------------------------------------------------
// The defaults are kept in the units of new jobs (the preferences' default job): whatever changes
// that unit converts them (convert_cam_defaults_units), and every block they give a job of the
// other units is converted on the way (put_defaults_in_job_units).
uint8_t cam_defaults_units();
// Turns a machining block taken from the defaults into the job's units: lengths, feeds and the
// tool's own size (a tapered tool's tip, never its angle). Nothing when the units agree.
void put_defaults_in_job_units(uint8_t cam[CAM_PARAMS_SIZE]);
// The six slots from one unit into the other: the machining blocks as above, the text slots'
// layouts (heights and the other lengths) too.
void convert_cam_defaults_units(uint8_t from_units, uint8_t to_units);
// The factory defaults of the inch or millimetre file set in all six slots: each slot's
// machining block from the first tool of the tool list (the default tool when the list is
// empty), then the text layout (width factor 1, centred, spacing 0.15, a height of 0.3 in or
// 5 mm) in the three text slots. The one way defaults are made from nothing: the program's first
// run, a change of the new jobs' units and every command-line tool come here.
void make_factory_cam_defaults(bool metric);
// The defaults of a run that has no preferences of its own (the command-line tools): those a
// first run of the program gives a new job of these units, made from the tool list as it stands
// (the caller loads the list of these units first), and kept in these units, so that no item of
// the job converts them.
void make_cam_defaults_of_units(uint8_t units);
// True when the six slots hold what make_factory_cam_defaults(metric) would make of the tool
// list as it stands: defaults the user never changed.
bool cam_defaults_are_factory(bool metric);

// Gives a machining block the defaults of the cut type: the slot's machining block, the cut
// type as its operation (7, a blade, is never offered and becomes a centerline cut) and the
// job's cut direction, as the slot keeps them. False for a drawing aid's block and cut types 0,
// 6 and above 7, which change nothing.
inline bool copy_cam_defaults(GeometryBlock* block, int cut_type) {
  uint8_t* cam = block_cam_params(block);
  if (cam == nullptr) return false;
  const int slot = cam_slot_for_cut_type(cut_type, block->cam_kind == GEOMETRY_KIND_TEXT);
  if (slot < 0) return false;
  std::memcpy(cam, cam_default_params(slot), CAM_PARAMS_SIZE);
  cam[0] = static_cast<uint8_t>(cut_type == 7 ? 1 : cut_type);
  cam[1] = g_job_settings.climb_milling;
  return true;
}
// copy_cam_defaults in the job's units: the way every new item gets its defaults.
inline void apply_cam_defaults(GeometryBlock* block, int cut_type) {
  if (copy_cam_defaults(block, cut_type)) put_defaults_in_job_units(block_cam_params(block));
}

// The defaults of a cut type on an item that keeps its place in the machining order: its group
// and order stay as they were (the defaults' are no one's number).
inline void apply_cam_defaults_in_place(GeometryBlock* block, int cut_type) {
  const uint8_t* cam = block_cam_params(block);
  if (cam == nullptr) return;
  CamParams before;
  read_cam_params(cam, &before);
  apply_cam_defaults(block, cut_type);
  CamParams after;
  read_cam_params(block_cam_params(block), &after);
  after.machining_group = before.machining_group;
  after.machining_order = before.machining_order;
  write_cam_params(after, block_cam_params(block));
}

// The defaults of a new item, as the geometry host applies them: a text item takes the job's
// text cut type as its operation, a machinable item the defaults of the job's new-item cut type.
inline void apply_new_item_defaults(GeometryBlock* block) {
  if (block->cam_kind == GEOMETRY_KIND_TEXT) {
    set_block_cam_op(block, g_job_settings.text_cut_type);
  } else if (block->cam_kind == GEOMETRY_KIND_MACHINABLE) {
    apply_cam_defaults(block, g_job_settings.new_item_cut_type);
  }
}
