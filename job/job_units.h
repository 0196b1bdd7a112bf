// Turning a whole job from millimetres into inches or back without moving a hole. A job's unit
// changes only together with every number that carries a length, speed or feed (its settings,
// work surface, material box, items with their machining, template offset, background image
// and the drawing page's step), each converted once with the one factor (job_units_factor): no
// way leaves a job labelled in one unit with numbers of the other.
#pragma once

#include <cstdint>

#include "store/line_list.h"

struct JobSettings;

// The choice prompts that offer the open job another unit (now inches / now millimetres): their
// second choice converts the job; the first, Esc and any other answer keep it as it is.
constexpr int CONVERT_CHOICE_JOB = 1;

// What an offer of another unit did.
enum class UnitsConversion {
  KEPT,       // the job stays in its unit with every number as it was
  WHOLE_JOB,  // the job is in the new unit with every number converted
};

// Puts the open job into `units`: the settings' lengths (scale_settings_lengths), the items of
// `items` (points, centres, radii, text layouts and machining blocks with their tools and feeds),
// the template items in `template_items` (may be null) with their offset, the background
// image's place and the drawing page's step; the job is marked changed. Nothing when the job is
// in `units` already.
void convert_job_to_units(uint8_t units, LineList* items, LineList* template_items);

// Offers the open job `units`: a job without items (or with only a new job's blank text) is
// converted at once; one with items is asked first, and converted on the prompt's second choice,
// else kept whole in its unit.
UnitsConversion offer_job_units(uint8_t units, LineList* items, LineList* template_items);

// After settings were taken whole from elsewhere (another job's file, the defaults) in another
// unit than `items_units`, the unit the job's items are still in: the items, the background
// image's place and the drawing page's step follow the settings' unit (which the job now has),
// and the job is marked changed. Nothing when the units agree.
void follow_taken_settings_units(uint8_t items_units, LineList* items);

// The job's settings alone into `units`, for a job whose items are made anew in that unit (a
// staircase): their lengths, and the drawing page's step. Nothing when they are in it already.
void convert_job_settings_to_units(uint8_t units);

// Every length a settings block holds, from the other unit into `to_units`: the tolerance,
// short-move limit and feed, the work surface's lengths, Z shift, material box and template
// offset by the unit factor; the grid's step by grid_step_in_units. The job's own, and those of
// the settings new jobs get when their unit changes.
void scale_settings_lengths(JobSettings* settings, uint8_t to_units);

// The part of a conversion that leaves the unit byte alone: every length of the job's settings,
// the items of the list, the template items and the background image's place, from the other
// unit into `to_units`.
void scale_job_lengths(uint8_t to_units, LineList* items, LineList* template_items);
