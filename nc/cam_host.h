// The host the machining code talks to the user through: the progress box of an NC run, the
// message pump, the Esc key, press-a-key messages and catalogue questions. The program installs
// its screen's functions at start-up; without them the headless default records every message
// (tests and the command-line tool read them back) and never sees Esc. The make-NC driver and
// the tool-path engine use nothing else of the screen, so they run headless as they run on it.
#pragma once

#include <string>
#include <vector>

struct CamHost {
  // Opens the progress box with its text; updates its last line; closes it.
  void (*open_progress)(const char* text) = nullptr;
  void (*show_progress)(const char* line) = nullptr;
  void (*close_progress)() = nullptr;
  // Lets the windowing system run (repaints, input into the event queue).
  void (*pump_messages)() = nullptr;
  // True when Esc is waiting in the event queue (it is taken out).
  bool (*escape_pressed)() = nullptr;
  // A press-a-key box with a literal text (colour codes allowed).
  void (*show_message)(const char* text) = nullptr;
  // Catalogue message n shown as its number range says.
  void (*show_catalogue_message)(int number) = nullptr;
  // A catalogue choice prompt: the index of the choice taken, or -1 for Esc.
  int (*ask_catalogue_choice)(int number) = nullptr;
  // The drawing changed under the run (its tool paths were cleared): redraw it on the next pass.
  void (*request_redraw)() = nullptr;
  // An NC run starts: the program's view gets a scale it can show the result with.
  void (*prepare_view)() = nullptr;
  // A tool is about to be looked up in the tool list: the list becomes the one of the job's
  // units when the user has not changed it (headless: the list stays as it is).
  void (*match_tool_list_units)() = nullptr;
  // The window shows the tool path after a run and takes it again for the next one. The
  // command-line tool writes one program and ends: false there, and each tool-path item goes once
  // the path code holds its moves, so that the next moves and the program take its memory.
  bool keeps_tool_path = true;
  // The program is made as list lines (list slot 6). False: it is held as one text
  // (g_nc_program_text), a few bytes a line where a list line costs a node and a heap block;
  // the command-line tool writes that text out, and the window's NC page shows it as a long
  // file is shown, reading it as the user comes to it.
  bool keeps_program_lines = true;
};
extern CamHost g_cam_host;

// What the headless host recorded.
struct CamHostLog {
  std::vector<std::string> messages;   // literal texts, and "catalogue N" for a catalogue message
  std::vector<std::string> progress;   // every progress line shown
  int choice_answer = -1;              // what every catalogue question is answered (-1 Esc)
  int escape_after_polls = -1;         // Esc arrives at this poll (0 the first); -1 never
  int polls = 0;                       // escape polls so far
  int redraw_requests = 0;             // redraws asked for
  int view_preparations = 0;           // views prepared for a run

  int message_count() const { return static_cast<int>(messages.size()); }
  std::string last_message() const { return messages.empty() ? std::string() : messages.back(); }
};
extern CamHostLog g_cam_host_log;

// ---- Calls (each goes to the host's function, or to the headless default) ---------------------
void host_open_progress(const char* text);
void host_show_progress(const char* line);
void host_close_progress();
void host_pump_messages();
bool host_escape_pressed();
void host_show_message(const char* text);
void host_show_catalogue_message(int number);
int host_ask_catalogue_choice(int number);
void host_request_redraw();
void host_prepare_view();
void host_match_tool_list_units();

// ---- Test hooks ---------------------------------------------------------------------------------
// The headless default host and an empty log.
void reset_cam_host();
