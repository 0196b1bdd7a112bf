// The keys that reach the job's file from every page that works on the job, and the File-menu
// option each one opens. The table is kept once, here: the Drawing page and the pages above it
// look a key up in it and act on the option it names, each page in its own way. (The NC program
// page's own keys work on its NC files instead.)
#pragma once

#include "screen/event_queue.h"
#include "screen/save_key.h"

// ---- The keys ---------------------------------------------------------------------------------
constexpr EventCode PAGE_KEY_F4 = 318;
constexpr EventCode PAGE_KEY_CTRL_F4 = 353;
constexpr EventCode PAGE_KEY_CTRL_N = KEY_CTRL_BASE + 'N';
constexpr EventCode PAGE_KEY_CTRL_O = KEY_CTRL_BASE + 'O';
constexpr EventCode PAGE_KEY_CTRL_S = SAVE_KEY;  // the key the modal states' gate answers

// ---- The File-menu options they open ----------------------------------------------------------
constexpr int FILE_OPTION_OPEN_JOB = 10;
constexpr int FILE_OPTION_RECENT_JOBS = 11;
constexpr int FILE_OPTION_NEW_JOB = 32;
constexpr int FILE_OPTION_SAVE = 448;

// ---- The table --------------------------------------------------------------------------------
struct JobFileKey {
  EventCode key;  // the code as the event queue delivers it
  int option;     // the File-menu option it opens
};
// F4 the recent jobs, Ctrl+O open, Ctrl+S save, Ctrl+N and Ctrl+F4 a new job.
constexpr JobFileKey JOB_FILE_KEYS[] = {
    {PAGE_KEY_F4, FILE_OPTION_RECENT_JOBS}, {PAGE_KEY_CTRL_O, FILE_OPTION_OPEN_JOB},
    {PAGE_KEY_CTRL_S, FILE_OPTION_SAVE},    {PAGE_KEY_CTRL_N, FILE_OPTION_NEW_JOB},
    {PAGE_KEY_CTRL_F4, FILE_OPTION_NEW_JOB},
};

// The File-menu option of a job's file key; 0 for any other code.
int job_file_option_of_key(EventCode code);
