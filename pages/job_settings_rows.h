// The rows of the job settings dialog (form 760) on the Job setup page: each row's value as the
// job's surface shows it, a row edited by its kind, the surface rows' labels and help, and the
// surface picture of the current row.
#pragma once

#include "screen/event_queue.h"

// Every row's value in its field.
void show_job_setting_rows();
// The surface picture `picture` in the dialog's bottom right corner; none at or below the lowest
// picture number.
void show_surface_picture(int picture);
// Edits the dialog's row by its kind: the field handler's result.
EventCode edit_job_setting_row(int row);
// A choice row: a click on its value opens the choice at once.
bool click_opens_job_setting_row(int row);
// Loads the labels and help of the surface rows 2-8 for the job's surface into the running form.
void set_surface_row_labels(int first_row);
