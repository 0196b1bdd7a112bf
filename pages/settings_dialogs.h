// The settings dialogs of the job and the user: the job's output options (form 762, "More job
// settings"), the preferences (form 166, File-menu option 120) and the grid and snap options of
// the Drawing page (form 370).
#pragma once

#include "job/job_units.h"
#include "screen/event_queue.h"

const char* const* cut_type_names();   // the cut types of new items, null-ended
const char* const* units_names();      // "Metric", "Inches"

// Form 762 on the job's settings: accepted, the job is marked changed, and a change of the Units
// row converts the whole job into the new unit (convert_job_to_units); cancelled, the settings
// come back. 1 accepted, 0 not.
int edit_job_options();
// Form 166 on the preferences: cancelled, every preference comes back. Accepted, the job takes
// the defaults' new-item cut types, node markers, grid step (in the job's unit) and the working
// grid display; when the Units row was changed, the new jobs' defaults follow it and the open
// job is offered the new unit (offer_job_units): converted whole or kept whole, never
// relabelled. An OK that changed no unit leaves the job's unit alone. 1 accepted, 0 not.
int edit_preferences();
// Form 370 on a copy of the grid and snap settings, written back on OK (the job then counts as
// changed). 1 accepted, 0 not.
int grid_options_dialog();

// The unit conversions of job/job_units.h on the drawing window's items and the template items.
void convert_job_in_drawing_window(uint8_t units);
UnitsConversion offer_units_in_drawing_window(uint8_t units);
void follow_settings_units_in_drawing_window(uint8_t items_units);

EventCode job_options_field();
EventCode preferences_field();
EventCode grid_options_field();
