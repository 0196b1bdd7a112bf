// A command's panel and help read from the screen's pixels at every window size the program
// takes, from the least up: the check that neither is drawn over the other.
#pragma once

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/headless/cell_reader.h"
#include "screen/display_mode.h"
#include "screen/main_form.h"
#include "tests/support/idle_typist.h"

struct PanelWindowSize {
  int width, height;
};
inline constexpr PanelWindowSize PANEL_WINDOW_SIZES[] = {
    {FORM_MIN_CLIENT_WIDTH, FORM_MIN_CLIENT_HEIGHT}, {800, 600}, {1024, 768}, {1280, 1024},
    {1920, 1200}};

// Queued on the typist: a wait, the window resized to `size`, a wait, then each of `texts` not
// found whole in the menu face right of pixel column `left()` noted in `unread`.
inline void queue_resize_and_read_panel(PanelWindowSize size, std::vector<std::string> texts,
                                        int (*left)(), std::vector<std::string>* unread) {
  typist_pause();
  g_typist.steps.push_back([=] { headless_inject_resize(size.width, size.height); });
  typist_pause();
  g_typist.steps.push_back([=] {
    const Surface& screen = *window_surface();
    const FontFace& face = *interface_face(g_display.presets[FACE_ROLE_MENU].face_index);
    for (const std::string& text : texts)
      if (!find_text_pixel(screen, face, text.c_str(), left(), 0, screen.width, screen.height))
        unread->push_back(text);
  });
}
