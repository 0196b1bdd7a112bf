// Link surgery shared by the files of the line list store.
#pragma once

#include "store/line_list.h"

// Takes the line out of its chain; when it is an end of the current list, that end moves on.
// The line is left with no links.
void unlink_line(TextLine* line);
// Links a loose line into the current list behind `after` (null: as the first line); when
// `after` is the tail, the line becomes the current list's last line.
void link_line_after(TextLine* line, TextLine* after);

// Ends the program with a word when `line` is a node already freed: a line freed twice would be
// handed out twice and two lists would share it, corrupting both (the heap the nodes came from
// before caught this, and aborted, at the second free).
void check_line_not_freed(const TextLine* line);
