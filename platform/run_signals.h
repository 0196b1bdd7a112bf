// The end of a run by a signal: a command-line tool that is interrupted (Ctrl+C, a kill, a closed
// terminal or pipe) removes its run folder, so that no working file of it stays behind in the
// temporary folder; the program with a window ends as a quit does, no one being there to answer
// its questions.
#pragma once

#include <string>

// Makes the run's folder (run_folder()) and, from now on, ends the run on SIGINT, SIGTERM,
// SIGHUP or SIGPIPE as the signal would, after removing that folder and the files in it. False,
// nothing changed, when no folder can be made or its path is too long to keep.
bool remove_run_folder_on_signals();

// From the first call on, ends the program on SIGINT or SIGTERM as the signal would, after
// writing to standard error the words of the latest call: a run stopped from outside (a test out
// of time, a person's kill) tells where it stood. Words past 255 bytes are cut. With the signals
// taken as a stop (take_stop_signals), the words are said and the stop is taken all the same.
void say_on_stop_signals(const std::string& words);

// The program with a window: from now on SIGTERM, SIGINT and SIGHUP do not end it where it
// stands but are noted, for the program to end by its own way out at its next pump (keeping its
// work, since no one answers a question then). A second one ends it at once, as the signal would.
void take_stop_signals();
// The signal taken as a stop, or 0 while none came.
int stop_signal_taken();
// Sends this process SIGTERM, as a kill does (the headless runner's script).
void send_stop_signal_to_self();
// The program did not find its way out in time: says so on standard error and ends now, as the
// signal taken would have ended it.
[[noreturn]] void end_by_stop_signal(const char* words);

// Test hooks
// As though the signal had come (0: as though none came).
void set_stop_signal_taken(int signal_number);
