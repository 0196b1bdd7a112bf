// Pointing at a text by its letters: a text item is drawn by its characters' pen moves (the
// strokes of a stroke font, the outlines of a TrueType font), not by the frame that holds it, so
// the pointer on any stroke or outline edge names the text.
#pragma once

#include "geometry/drawing_item.h"
#include "geometry/float2d.h"

// True when p lies within `tolerance` (drawing units) of a stroke or an outline edge the text
// item draws. Any other item: false.
bool point_on_text_letters(DrawingItem* item, PointF p, float tolerance);
