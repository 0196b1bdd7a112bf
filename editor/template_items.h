// The job's template drawing behind the items: read from the template file the job names into
// the import's template list, and moved by the job's template offset.
#pragma once

#include "geometry/drawing_item.h"

// Loads the template file into the template list when that list is empty, and moves what it
// gets by the template offset.
void load_template_items();
// The first template item of this job: the template list only while it holds the template file
// the job names; null when the job names none or another one (the list then still holds an
// earlier job's template, which is neither this job's to show nor to print).
DrawingItem* job_template_items();
// Frees the template list, so that the next job loads its own template.
void free_template_items();
