// The work kept when a signal ends the program: a quit asks whether to save the changed job,
// every changed editing buffer and the changed tool list, but no one answers then. Nothing is
// written over the user's own files, which stay as the last save left them: each piece of work
// goes into a file of the program's own beside the autosave, where an autosave would have put
// the job, and standard error names each file (or why one could not be written).
#pragma once

#include <string>

// Keeps the unsaved work, once: the job (when changed) in the autosave file, each editing buffer
// the save question would ask about in "<autosave name>-<its place>-<its file name>", a changed
// tool list in "<autosave name>-<its file name>". Later calls do nothing.
void keep_work_unasked();

// Where a buffer's copy goes: beside the autosave file at `autosave`, for the buffer at `place`
// (from 1) whose file is named `file_name` ("" for a buffer never saved).
std::string kept_buffer_path(const std::string& autosave, int place, const std::string& file_name);

// Test hooks
void reset_kept_work();
