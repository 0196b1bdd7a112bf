// The end of a run by a signal: a command-line tool that is interrupted (Ctrl+C, a kill, a closed
// terminal or pipe) removes its run folder, so that no working file of it stays behind in the
// temporary folder.
#pragma once

#include <string>

// Makes the run's folder (run_folder()) and, from now on, ends the run on SIGINT, SIGTERM,
// SIGHUP or SIGPIPE as the signal would, after removing that folder and the files in it. False,
// nothing changed, when no folder can be made or its path is too long to keep.
bool remove_run_folder_on_signals();

// From the first call on, ends the program on SIGINT or SIGTERM as the signal would, after
// writing to standard error the words of the latest call: a run stopped from outside (a test out
// of time, a person's kill) tells where it stood. Words past 255 bytes are cut.
void say_on_stop_signals(const std::string& words);
