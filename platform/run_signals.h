// The end of a run by a signal: a command-line tool that is interrupted (Ctrl+C, a kill, a closed
// terminal or pipe) removes its run folder, so that no working file of it stays behind in the
// temporary folder.
#pragma once

// Makes the run's folder (run_folder()) and, from now on, ends the run on SIGINT, SIGTERM,
// SIGHUP or SIGPIPE as the signal would, after removing that folder and the files in it. False,
// nothing changed, when no folder can be made or its path is too long to keep.
bool remove_run_folder_on_signals();
