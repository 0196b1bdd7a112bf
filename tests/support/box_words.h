// The words of the box the program showed last, read off the screen cells as a user reads them.
#pragma once

#include <string>

#include "platform/headless/cell_reader.h"
#include "platform/window.h"
#include "screen/display_mode.h"
#include "screen/pointer.h"
#include "ui/message_box.h"

// The whole of the last box, its rows joined and blanks run together.
inline std::string words_of_box() {
  hide_pointer();  // the pointer's picture over a cell reads as no character
  const BoxLayout& b = g_message_box.last_box;
  const FontFace& face = *interface_face(g_display.current.face_index);
  std::string joined;
  for (int r = b.top; r < b.top + b.count; ++r)
    joined += cell_row_text(*window_surface(), face, r, b.left, b.width + 1) + " ";
  std::string words;
  for (char c : joined)
    if (c != ' ' || (!words.empty() && words.back() != ' ')) words.push_back(c);
  return words;
}
