/*
 * Moves machining settings between drawing items, the settings buffer and the default slots, and
 * works out tool depths, widths and pass counts. An item's settings are packed bytes inside its
 * geometry block; they are unpacked to CamParams, changed and packed again. Giving an item
 * machining data, or taking it away, can replace the whole block, so a block pointer taken earlier
 * must be fetched again from the item. Default slots hold lengths in the units of new jobs while
 * items hold them in the units of the open job, so a copy from an item to a slot is scaled after
 * the bytes are copied.
 */
#include "cam/machining_block.h"

#include <cmath>
#include <cstring>
#include <new>

#include "cam/cam_defaults.h"
#include "cam/tools.h"
#include "nc/cam_host.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "store/line_list.h"
#include "store/record_bytes.h"
#include "text/text_items.h"

// The settings that item_store_cam writes into an item. copy_item_cam passes its source's settings
// through here too, so a copy replaces whatever was in params.
CamSettingsBuffer g_cam_settings;

void reset_cam_settings() { g_cam_settings = CamSettingsBuffer{}; }

// ---- Stored layout --------------------------------------------------------------------------

bool get_block_cam(GeometryBlock* block, CamParams* params) {
  // A block without machining data gives null; the result is then false and params keeps its
  // former contents.
  const uint8_t* cam = block_cam_params(block);
  if (cam == nullptr) return false;
  read_cam_params(cam, params);
  return true;
}

bool put_block_cam(GeometryBlock* block, const CamParams& params) {
  uint8_t* cam = block_cam_params(block);
  if (cam == nullptr) return false;
  write_cam_params(params, cam);
  return true;
}

// ---- Defaults -------------------------------------------------------------------------------

namespace {

// One slot's machining block from the first tool of the tool list (the default tool when the
// list is empty), with the depths and heights of the inch or millimetre file set. Only the
// factory defaults below fill slots this way, so that every caller gets the whole set.
void init_cam_defaults(int slot, bool metric_set) {
  // Unpacked and packed once at each end: the fields not set below, among them most of the
  // roughing tool, get the initial values of CamParams and not what the slot held before.
  uint8_t* cam = cam_default_params(slot);
  if (cam == nullptr) return;
  const ToolRecord tool = first_tool_record();
  CamParams params;
  CamToolBlock& finishing = params.finishing;
  // The list may be of the other unit (a list the user changed stays as it is): the tool comes
  // in the defaults' unit, never as its numbers relabelled.
  tool_to_cam_block_in_units(tool, metric_set ? JOB_UNITS_MILLIMETRE : JOB_UNITS_INCH, &finishing);
  // A flat tool cuts its full size at any depth, so width and depth are set independently. For the
  // other shapes the width is chosen and the depth follows from it: a ball of radius 3 mm and a
  // width of 0.6 mm gives 3 - sqrt(9 - 0.09), about 0.015 mm.
  if (finishing.shape == TOOL_SHAPE_FLAT) {
    finishing.cut_width = finishing.size;
    finishing.stepover_percent = 40;
    finishing.cut_depth = metric_set ? 0.75f : 0.03f;
  } else {
    finishing.cut_width = metric_set ? 0.6f : 0.025f;
    finishing.cut_depth = depth_from_cut_width(finishing.cut_width, finishing.shape,
                                               finishing.size, finishing.tip_diameter);
    finishing.stepover_percent = 25;
  }
  finishing.ramp_angle = 90;
  give_unnumbered_block_tool_one(&finishing);
  params.roughing.cut_depth = finishing.cut_depth;
  params.roughing.stepover_percent = 45;
  params.roughing.ramp_angle = 90;
  // Taken from the open job, so the factory set depends on that job's setting as well as on the
  // tool list.
  params.cut_direction = g_job_settings.climb_milling;
  params.rapid_height = metric_set ? 1.0f : 0.05f;
  params.finish_allowance = metric_set ? 0.2f : 0.01f;
  write_cam_params(params, cam);
}

// What a machining block of the defaults holds in a unit: every number that carries a length.
void scale_default_block(uint8_t cam[CAM_PARAMS_SIZE], double factor) {
  CamParams p;
  read_cam_params(cam, &p);
  scale_cam_lengths(&p, factor);
  write_cam_params(p, cam);
}

// Fields of the text layout the factory defaults set.
constexpr size_t LAYOUT_HEIGHT = 4;
// Byte offsets into the stored text layout, which is written field by field with put_f32_le or as
// single bytes. They must agree with the stored format.
constexpr size_t LAYOUT_SPACING = 8;
constexpr size_t LAYOUT_H_JUSTIFY = 20;
constexpr size_t LAYOUT_V_JUSTIFY = 21;
constexpr size_t LAYOUT_WIDTH_FACTOR = 72;
constexpr size_t LAYOUT_ENTERED_HEIGHT = 144;

}  // namespace

uint8_t cam_defaults_units() { return g_preferences.default_job.units; }

// Scales a block already copied out of the defaults, in place. Call it once per copy, as a second
// call would scale again. With inch defaults and a millimetre job, a rapid height of 0.05 becomes
// 1.27.
void put_defaults_in_job_units(uint8_t cam[CAM_PARAMS_SIZE]) {
  const double factor = units_factor(cam_defaults_units(), g_job_settings.units);
  if (factor != 1.0) scale_default_block(cam, factor);
}

// Changes the numbers only. The unit that cam_defaults_units reports is left as it is, so the
// caller has to keep it in step, or later copies are scaled by the wrong factor.
void convert_cam_defaults_units(uint8_t from_units, uint8_t to_units) {
  const double factor = units_factor(from_units, to_units);
  if (factor == 1.0) return;
  for (int slot = 0; slot < CAM_SLOT_COUNT; ++slot) {
    scale_default_block(cam_default_params(slot), factor);
    // Only the text slots carry a layout to scale; the test relies on their being numbered before
    // the drawing slots.
    if (slot <= CAM_SLOT_TEXT_POCKET)
      scale_text_layout_lengths(cam_default_slot(slot) + TEXT_LAYOUT_OFFSET, factor);
  }
}

void make_factory_cam_defaults(bool metric) {
  constexpr int ORDER[] = {CAM_SLOT_TEXT_CENTERLINE,    CAM_SLOT_DRAWING_CENTERLINE,
                           CAM_SLOT_TEXT_CONTOUR,       CAM_SLOT_DRAWING_CONTOUR,
                           CAM_SLOT_TEXT_POCKET,        CAM_SLOT_DRAWING_POCKET};
  for (int slot : ORDER) init_cam_defaults(slot, metric);
  // The layout is built once in the centerline slot and then copied whole to the other two text
  // slots. Layout bytes not set here keep what the centerline slot held.
  uint8_t* layout = cam_default_slot(CAM_SLOT_TEXT_CENTERLINE) + TEXT_LAYOUT_OFFSET;
  const float height = metric ? 5.0f : 0.3f;
  put_f32_le(layout + LAYOUT_WIDTH_FACTOR, 1.0f);
  layout[LAYOUT_H_JUSTIFY] = 1;
  layout[LAYOUT_V_JUSTIFY] = 1;
  // The same number in both units, unlike the height.
  put_f32_le(layout + LAYOUT_SPACING, 0.15f);
  put_f32_le(layout + LAYOUT_ENTERED_HEIGHT, height);
  put_f32_le(layout + LAYOUT_HEIGHT, height);
  for (int slot : {CAM_SLOT_TEXT_CONTOUR, CAM_SLOT_TEXT_POCKET})
    std::memcpy(cam_default_slot(slot) + TEXT_LAYOUT_OFFSET, layout, TEXT_LAYOUT_SIZE);
}

void make_cam_defaults_of_units(uint8_t units) {
  // The unit is set together with the numbers, since every later conversion of the defaults starts
  // from it.
  g_preferences.default_job.units = units;
  make_factory_cam_defaults(units == JOB_UNITS_MILLIMETRE);
}

// Builds the factory set in the live defaults, compares byte by byte and puts the kept set back.
// The comparison is with what the factory set would be now: after a change of the first tool or of
// the job's climb setting, untouched defaults can compare as different.
bool cam_defaults_are_factory(bool metric) {
  const CamDefaults kept = g_cam_defaults;
  make_factory_cam_defaults(metric);
  const bool same = std::memcmp(kept.bytes, g_cam_defaults.bytes, CAM_DEFAULTS_SIZE) == 0;
  g_cam_defaults = kept;
  return same;
}

bool store_cam_defaults(const DrawingItem* item, int to_drawing_slots, int cut_kind) {
  // cut_kind is added to the first slot of its group below, so a value out of range would reach a
  // slot of the other group or none at all.
  if (cut_kind < CAM_KIND_CENTERLINE || cut_kind > CAM_KIND_POCKET) return false;
  const uint8_t* cam = block_cam_params(item_block(item));
  if (cam == nullptr) return false;
  const int slot = (to_drawing_slots ? CAM_SLOT_DRAWING_CENTERLINE : CAM_SLOT_TEXT_CENTERLINE) +
                   cut_kind;
  uint8_t* stored = cam_default_params(slot);
  std::memcpy(stored, cam, CAM_PARAMS_SIZE);
  // The item is in the job's units, the defaults in those of new jobs.
  const double factor = units_factor(g_job_settings.units, cam_defaults_units());
  // The scaling works on the slot's copy; the item keeps its own numbers.
  if (factor != 1.0) scale_default_block(stored, factor);
  return true;
}

bool store_text_defaults(const DrawingItem* item) {
  const uint8_t* layout = block_text_layout(item_block(item));
  if (layout == nullptr) return false;
  const double factor = units_factor(g_job_settings.units, cam_defaults_units());
  // An item has one layout, and all three text slots receive it; their machining settings are not
  // touched.
  for (int slot = CAM_SLOT_TEXT_CENTERLINE; slot <= CAM_SLOT_TEXT_POCKET; ++slot) {
    uint8_t* stored = cam_default_slot(slot) + TEXT_LAYOUT_OFFSET;
    std::memcpy(stored, layout, TEXT_LAYOUT_SIZE);
    if (factor != 1.0) scale_text_layout_lengths(stored, factor);
  }
  return true;
}

// ---- Giving, taking and copying machining blocks --------------------------------------------

namespace {

// Rebuilds the item's block as one of another kind: the header's count and layer and every
// link record (the closing record included) are kept; the machining block is zeroed when the
// new kind has one. Returns the new block, null when memory runs out.
GeometryBlock* rebuild_block(DrawingItem* item, uint8_t new_kind) {
  GeometryBlock* old_block = item_block(item);
  const int32_t links = old_block->link_count;
  LineExtra extra;
  try {
    // Memory is obtained before the item is changed, so a failure leaves the item with its old
    // block intact.
    extra.assign(block_alloc_size(new_kind, links), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  auto* block = reinterpret_cast<GeometryBlock*>(extra.data());
  block->link_count = links;
  block->cam_kind = new_kind;
  block->layer = old_block->layer;
  std::memcpy(block_nodes(block), block_nodes(old_block),
              LINK_RECORD_SIZE * (static_cast<size_t>(links) + 1));
  // Must come after the copying above, which still reads the old block. The new address is then
  // taken from the item.
  replace_item_block(item, std::move(extra));
  return item_block(item);
}

}  // namespace

// Works only on a drawing aid; for other kinds, as when memory runs out, the result is null. The
// new machining block is all zeros until item_store_cam or another caller fills it.
GeometryBlock* add_item_cam(DrawingItem* item) {
  GeometryBlock* block = item_block(item);
  if (block == nullptr || block->cam_kind != GEOMETRY_KIND_DRAWING_AID) return nullptr;
  return rebuild_block(item, GEOMETRY_KIND_MACHINABLE);
}

int remove_item_cam(DrawingItem* item) {
  GeometryBlock* block = item_block(item);
  if (block == nullptr || block->cam_kind == GEOMETRY_KIND_DRAWING_AID) return 0;
  // A text keeps its block, because rebuild_block carries over only the count, layer and links and
  // would drop the text layout. It is marked as a drawing aid by its operation code instead.
  if (block->cam_kind == GEOMETRY_KIND_TEXT) {
    uint8_t* cam = block_cam_params(block);
    cam[0] = CAM_OP_DRAWING_AID;
    put_f32_le(cam + CAM_FINISHING_OFFSET + 40, 0.0f);  // finishing cutting width
    return 1;
  }
  // Returns 1 when the settings were removed and -1 when memory ran out; 0 above means there was
  // nothing to remove.
  return rebuild_block(item, GEOMETRY_KIND_DRAWING_AID) != nullptr ? 1 : -1;
}

int item_store_cam(DrawingItem* item) {
  GeometryBlock* block = item_block(item);
  if (block == nullptr) return -1;
  // A drawing aid has no room for settings, so its block is rebuilt first and the pointer replaced
  // by the new one. Other kinds are overwritten in place.
  if (block->cam_kind == GEOMETRY_KIND_DRAWING_AID) {
    block = add_item_cam(item);
    if (block == nullptr) return -1;
  }
  put_block_cam(block, g_cam_settings.params);
  mark_job_changed();
  return 0;
}

int copy_item_cam(const DrawingItem* source, DrawingItem* target) {
  const uint8_t* cam = block_cam_params(item_block(source));
  // A text whose machining was removed still has the bytes, so the operation code has to be tested
  // as well as the pointer.
  if (cam == nullptr || cam[0] == CAM_OP_DRAWING_AID) return -1;
  read_cam_params(cam, &g_cam_settings.params);
  return item_store_cam(target);
}

// ---- Tools and passes --------------------------------------------------------------------------

int check_tool_shape(int shape, float size, int report) {
  if (size > 0) return 450;
  if (report) {
    // Any shape other than tapered or ball uses entry 0, which keeps the index inside the three
    // messages.
    const int index = shape == TOOL_SHAPE_TAPERED || shape == TOOL_SHAPE_BALL ? shape : 0;
    host_show_message(CAM_MESSAGE_NO_SIZE[index]);
  }
  return 0;
}

// Counts the finishing passes needed to cross c, half the roughing width plus the finish
// allowance, where a is the finishing width, b the stepover and d the first stepover. With a 0.1,
// stepover 50 percent, roughing width 0.5, allowance 0.01 and d 0, c is 0.26, and 0.16 / 0.05 + 2
// = 5.2 gives 6 passes.
int cam_pass_count(const CamParams& params, const CamToolBlock& finishing,
                   const CamToolBlock& roughing) {
  const float a = finishing.cut_width;
  const float b = finishing.stepover_percent * 0.01f * a;
  // Written as a negation so that an undefined value is refused along with zero and below; b is
  // the divisor further down.
  if (!(b > 0)) return 0;
  const float c = roughing.cut_width * 0.5f + params.finish_allowance;
  if (a > c) return 1;
  const float d = finishing.first_stepover;
  if (c < a + d) return 2;
  const float passes = std::ceil((c - a - d) / b + 2);
  // Clamped before the conversion: a huge or undefined count must not overflow an int.
  if (!(passes >= 0)) return 0;
  if (passes > 10) return 10;
  return static_cast<int>(passes);
}

// The inverse of cut_width_from_depth for tapered and ball tools. Size is the included angle in
// radians for a tapered tool and the radius for a ball. Flat tools have no such relation, and
// init_cam_defaults handles them before calling this.
float depth_from_cut_width(float width, int shape, float size, float tip) {
  if (!(width > 0)) return 0;
  if (shape == TOOL_SHAPE_TAPERED) {
    if (!(size > 0)) return 0;
    if (width < tip) {
      host_show_message(CAM_MESSAGE_TIP_TOO_WIDE);
      return 0;
    }
    const float slope = std::tan(size / 2);
    // The depth of a full cone less the part the flat tip cuts off. At an angle of 90 degrees the
    // slope is 1, so width 0.25 and tip 0.05 give 0.125 - 0.025 = 0.1.
    return (width / 2) / slope - (tip / 2) / slope;
  }
  // From the circle of the ball: radius 0.5 and width 0.6 give 0.25 - 0.09 = 0.16, so a depth of
  // 0.5 - 0.4 = 0.1. A negative value means the width exceeds the ball's diameter and has no root.
  const float r = size * size - width * width / 4;
  if (r < 0) {
    host_show_message(CAM_MESSAGE_BALL_TOO_SMALL);
    return 0;
  }
  return size - std::sqrt(r);
}

float cut_width_from_depth(float depth, int shape, float size, float tip) {
  // A tool that goes no deeper than the surface cuts no width: a V-bit's cone above the work
  // would give a width below its tip, or below 0, and a ball's no number at all.
  if (!(depth > 0)) return 0;
  if (shape == TOOL_SHAPE_TAPERED) {
    // A zero angle makes the slope zero, which the next lines would divide by.
    if (size == 0) return 0;
    const float slope = std::tan(size / 2);
    return 2 * slope * (depth + (tip / 2) / slope);
  }
  // Up to the ball's centre the width grows with depth; from there on it stays at the full
  // diameter.
  if (size > depth) return 2 * std::sqrt(size * size - (size - depth) * (size - depth));
  return 2 * size;
}

int set_drill_kind(GeometryBlock* block) {
  uint8_t* cam = block_cam_params(block);
  if (cam == nullptr) return 0;
  // A positive value in this field selects the pecking form of the operation. Codes 1 and 2 change
  // into each other, as do 4 and 5; other codes stay. The tests read old_op, so one change cannot
  // trigger the next.
  const bool pecking = get_f32_le(cam + 56) > 0;
  const uint8_t old_op = cam[0];
  if (pecking && old_op == 1) cam[0] = 2;
  if (pecking && old_op == 4) cam[0] = 5;
  if (!pecking && old_op == 2) cam[0] = 1;
  if (!pecking && old_op == 5) cam[0] = 4;
  return cam[0] != old_op ? 1 : 0;
}

// Returns 0 for a match and -1 otherwise, so the result must not be tested as a truth value.
int cam_kind_matches(const DrawingItem* item, int for_drawing, int cut_kind) {
  if (item == nullptr) return -1;
  const bool text = item_is_text(item);
  // Settles text against drawing before the kind is looked at; CAM_KIND_ANY_TEXT can therefore
  // match only when for_drawing is 0.
  if (text != (for_drawing == 0)) return -1;
  const uint8_t* cam = block_cam_params(item_block(item));
  if (cam == nullptr) return -1;
  const uint8_t op = cam[0];
  switch (cut_kind) {
    case CAM_KIND_CENTERLINE: return op == CAM_OP_CENTERLINE ? 0 : -1;
    case CAM_KIND_CONTOUR:
      return op == CAM_OP_CONTOUR_INSIDE || op == CAM_OP_CONTOUR_OUTSIDE ||
                     op == CAM_OP_CONTOUR_ISLANDS || op == CAM_OP_BLADE
                 ? 0
                 : -1;
    case CAM_KIND_POCKET: return op == CAM_OP_SPIRAL_POCKET ? 0 : -1;
    case CAM_KIND_ANY_TEXT: return text ? 0 : -1;
    default: return -1;
  }
}

// ---- Names ------------------------------------------------------------------------------------
// A hex escape swallows every hex digit after it, so "\x13" is always closed off as a string
// of its own before the text goes on.

const char* const CAM_OPERATION_NAMES[CAM_NAME_COUNT] = {
    "", "", "Contour Inside", "Contour Outside", "Spiral Pocket", "Contour islands", "",
    "Cut a Blade", "", "Drill", "Peck Drill",
    "centerline", "contouring", "pocketing", "text", "geometry",
    "Conventional", "Climb Cut", "Conventional cut (Tool Right)", "Climb Cut (Tool Left)"};

const char* const CAM_OPERATION_LIST[7] = {
    "Drawing \va\x13" "id", "Cut \vc\x13" "enterline", "Contour \vI\x13" "nside",
    "Contour \vO\x13" "utside", "Spiral \vP\x13" "ocket", "Contour\f+\x13" "i\vs\x13" "lands",
    "Islan\vd\x13"};

// The same choices in the same positions as CAM_OPERATION_LIST, with tool right and left in place
// of inside and outside. Keep the two in step, so that an index means the same operation in both.
const char* const CAM_OPERATION_LIST_OPEN[7] = {
    "Drawing \va\x13" "id", "Cut \vc\x13" "enterline", "Tool \vR\x13" "ight",
    "Tool \vL\x13" "eft", "Spiral \vP\x13" "ocket", "Contour\f+\x13" "i\vs\x13" "lands",
    "Islan\vd\x13"};

const char* const CAM_OPERATION_BRIEF[7] = {"Aid", "Centerline", "Inside", "Outside",
                                             "Pocket", "+islands", "Island"};
const char* const CAM_OPERATION_BRIEF_OPEN[7] = {"Aid", "Centerline", "Right", "Left",
                                                  "Pocket", "+islands", "Island"};

const char* const CAM_OPERATION_LIST_DRILL[3] = {"Drawing aid", "\vD\x13" "rill",
                                                 "\vP\x13" "eck Drill"};

const char* const CAM_TOOL_SHAPE_NAMES[3] = {"\vF\x13" "lat end mill", "\vT\x13" "apered tool",
                                             "\vB\x13" "all end mill"};

const char* const CAM_TOOL_SIZE_LABELS[3] = {"\vDiameter:", "   \vTaper:", "  \vRadius:"};

const char* const CAM_TOOL_TIP_LABEL = "\vTip diameter:";

const char* const CAM_TOOL_SIZE_PROMPTS[3] = {
    "\vEnter the \x13" "diameter\v of this end mill.",
    "\vEnter the \x13" "included angle\v of the tip.",
    "\vEnter the \x13" "radius\v of this ball end mill."};

const char* const CAM_UNIT_NAMES[2] = {"\vM\x13" "etric", "\vI\x13" "nches"};

// check_tool_shape uses the shape code as the index, so the tapered and ball messages have to stay
// at their shapes' positions.
const char* const CAM_MESSAGE_NO_SIZE[3] = {
    "You didn't specify a diameter for the tool!",
    "You specified a tapered tool, but you didn't specify a taper for it!\n"
    "Either change the tool, or specify a taper.",
    "You specified a ball end mill, but you didn't specify a radius for the ball!\n"
    "Either change the tool, or specify a radius."};

const char* const CAM_MESSAGE_TIP_TOO_WIDE =
    "The tool does not have a sharp enough tip to achieve this cutting width!\n"
    "Either change the tool, or make the cutting width larger.";

const char* const CAM_MESSAGE_BALL_TOO_SMALL =
    "The diameter of the ball end mill is too small to achieve this cutting width!\n"
    "Either change the tool, or make the cutting width larger.";
