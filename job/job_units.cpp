#include "job/job_units.h"

#include <algorithm>
#include <cmath>

#include "geometry/drawing_item.h"
#include "geometry/geometry_settings.h"
#include "geometry/item_motion.h"
#include "job/image_record.h"
#include "job/job_host.h"
#include "records/cam_params.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "store/message_ids.h"
#include "text/text_items.h"

namespace {

void scale(float* value, double factor) { *value = static_cast<float>(*value * factor); }

void scale_items(double factor, LineList* items) {
  const PointF origin{0.0f, 0.0f};
  for (DrawingItem* item = items->first; item != nullptr; item = item->next) {
    const uint8_t type = item_type(item);
    if (type == 0) continue;
    GeometryBlock* block = item_block(item);
    if (type == ITEM_TEXT) {
      // The layout and its machining block; the frame's links follow below.
      if (block != nullptr) scale_text_item_units(block, factor);
    } else if (uint8_t* cam = block != nullptr ? block_cam_params(block) : nullptr) {
      CamParams p;
      read_cam_params(cam, &p);
      scale_cam_lengths(&p, factor);
      write_cam_params(p, cam);
    }
    scale_item(item, static_cast<float>(factor), &origin);
    item_bounding_boxes(item);
  }
}

void move_items(LineList* items, float dx, float dy) {
  const PointF v{dx, dy};
  for (DrawingItem* item = items->first; item != nullptr; item = item->next) {
    if (item_type(item) == 0) continue;
    translate_item(item, &v);
    item_bounding_boxes(item);
  }
}

// What follows the job's unit outside its settings block and its items: the background image's
// place and the drawing page's step.
void scale_job_surroundings(double factor) {
  scale(&g_image_record.origin_x, factor);
  scale(&g_image_record.origin_y, factor);
  scale(&g_preferences.nudge, factor);
}

// Whether the list holds an item the user made: the blank text item a new job starts with
// holds no number to keep, and a new job is converted without a question.
bool holds_made_items(const LineList* items) {
  if (items == nullptr) return false;
  for (const DrawingItem* item = items->first; item != nullptr; item = item->next)
    if (item_type(item) != ITEM_TEXT || !item->text.empty()) return true;
  return false;
}

}  // namespace

void scale_settings_lengths(JobSettings* settings, uint8_t to_units) {
  const double factor = job_units_factor(to_units);
  // The grid keeps its spacing on the table (a 0.1 in grid becomes 2.54 mm, not 0.1 mm), but the
  // factory's fine grid becomes the new unit's: 0.001 in is a grid of 0.01 mm, not 0.0254 mm.
  settings->grid_step = grid_step_in_units(settings->grid_step, to_units);
  for (float* v : {&settings->tolerance, &settings->short_move_limit,
                   &settings->surface_radius, &settings->surface_length_1,
                   &settings->surface_length_2, &settings->surface_length_3,
                   &settings->surface_length_4, &settings->z_shift, &settings->setup_length_18,
                   &settings->template_offset[0], &settings->template_offset[1]})
    scale(v, factor);
  for (float& v : settings->material_box) scale(&v, factor);
  const double feed = std::floor(settings->short_move_feed * factor + 0.5);
  // A feed never becomes 0 (a short move would stand still) nor leaves the stored short.
  settings->short_move_feed = static_cast<int16_t>(std::clamp(feed, 1.0, 32767.0));
}

void scale_job_lengths(uint8_t to_units, LineList* items, LineList* template_items) {
  const double factor = job_units_factor(to_units);
  // The template items sit at their offset: they move by what the offset's conversion adds.
  const float old_x = g_job_settings.template_offset[0];
  const float old_y = g_job_settings.template_offset[1];
  scale_settings_lengths(&g_job_settings, to_units);
  if (template_items != nullptr && (old_x != 0.0f || old_y != 0.0f))
    move_items(template_items, g_job_settings.template_offset[0] - old_x,
               g_job_settings.template_offset[1] - old_y);
  if (items != nullptr) scale_items(factor, items);
  scale_job_surroundings(factor);
  g_job_settings.view_fitted = 0;
}

void convert_job_to_units(uint8_t units, LineList* items, LineList* template_items) {
  if (g_job_settings.units == units) return;
  scale_job_lengths(units, items, template_items);
  g_job_settings.units = units;
  geometry_settings_from_job(g_job_settings);
  // A job now in other units than its file: closing it asks to save it, as after any change.
  mark_job_changed();
}

UnitsConversion offer_job_units(uint8_t units, LineList* items, LineList* template_items) {
  if (g_job_settings.units == units) return UnitsConversion::KEPT;
  if (holds_made_items(items)) {
    const int prompt = units == JOB_UNITS_INCH ? MSG_CONVERT_TO_INCH : MSG_CONVERT_TO_MILLIMETRE;
    if (job_ask_choice(prompt) != CONVERT_CHOICE_JOB) return UnitsConversion::KEPT;
  }
  convert_job_to_units(units, items, template_items);
  return UnitsConversion::WHOLE_JOB;
}

void follow_taken_settings_units(uint8_t items_units, LineList* items) {
  if (g_job_settings.units == items_units) return;
  // The settings came whole in their own unit: a second factor would make a 0.05 mm tolerance
  // 1.27 mm.
  const double factor = job_units_factor(g_job_settings.units);
  if (items != nullptr) scale_items(factor, items);
  scale_job_surroundings(factor);
  g_job_settings.view_fitted = 0;
  geometry_settings_from_job(g_job_settings);
  mark_job_changed();
}

void convert_job_settings_to_units(uint8_t units) {
  if (g_job_settings.units == units) return;
  scale_settings_lengths(&g_job_settings, units);
  scale(&g_preferences.nudge, job_units_factor(units));
  g_job_settings.units = units;
}
