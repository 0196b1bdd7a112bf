/*
 * Composes Alt-keypad characters while queueing input events, copies frames that changed, resizes
 * pixel buffers and reads memory figures. The keypad value lives in the fifo between pushes, so
 * events must be pushed in the order they happened. The frame, resize and memory functions keep no
 * state of their own between calls.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/window_internal.h"

void window_fifo_push(WindowEventFifo* fifo, const WindowEvent& event) {
  fifo->events.push_back(event);
  const bool is_key_down = event.kind == WINDOW_EVENT_KEY_DOWN;
  // Auto-repeat of a held Alt must not restart the number, so only the first press clears it.
  if (is_key_down && event.key == VK_MENU && !event.repeat) {
    fifo->alt_numpad_value = 0;
  } else if (is_key_down && (event.mods & WINDOW_MOD_ALT) && event.key >= VK_NUMPAD0 &&
             event.key <= VK_NUMPAD0 + 9) {
    // Digits 2, 3, 3 give 2, 23, 233; a further 1 gives 2331 % 256 = 27.
    fifo->alt_numpad_value = (fifo->alt_numpad_value * 10 + (event.key - VK_NUMPAD0)) % 256;
  } else if (event.kind == WINDOW_EVENT_KEY_UP && event.key == VK_MENU) {
    // Zero types nothing, whether no digit came or the value wrapped, as 256 does.
    if (fifo->alt_numpad_value > 0) {
      WindowEvent typed;
      typed.kind = WINDOW_EVENT_CHAR;
      typed.ch = static_cast<uint8_t>(fifo->alt_numpad_value);
      typed.mods = event.mods;
      fifo->events.push_back(typed);
    }
    fifo->alt_numpad_value = 0;
  }
}

bool window_fifo_pop(WindowEventFifo* fifo, WindowEvent* event) {
  if (fifo->events.empty()) return false;
  *event = fifo->events.front();
  fifo->events.pop_front();
  return true;
}

void window_fifo_clear(WindowEventFifo* fifo) {
  fifo->events.clear();
  fifo->alt_numpad_value = 0;
}

bool take_changed_frame(const Surface& current, Surface* shown) {
  // Sizes are compared first, so memcmp never reads past the shorter buffer.
  if (current.width == shown->width && current.height == shown->height &&
      current.pixels.size() == shown->pixels.size() &&
      (current.pixels.empty() ||
       std::memcmp(current.pixels.data(), shown->pixels.data(),
                  current.pixels.size() * sizeof(uint32_t)) == 0)) {
    return false;
  }
  *shown = current;
  return true;
}

void resize_keeping_pixels(Surface* surface, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  Surface resized;
  surface_resize(&resized, width, height);
  const int keep_w = std::min(width, surface->width);
  const int keep_h = std::min(height, surface->height);
  // With no column to keep, the loop ends before indexing a possibly empty buffer.
  for (int y = 0; keep_w > 0 && y < keep_h; ++y) {
    // Row starts differ between widths: growing from 4 to 6 moves row 1 from index 4 to 6.
    std::memcpy(&resized.pixels[static_cast<size_t>(y) * width],
                &surface->pixels[static_cast<size_t>(y) * surface->width],
                static_cast<size_t>(keep_w) * sizeof(uint32_t));
  }
  *surface = std::move(resized);
}

bool parse_meminfo(const std::string& text, MemoryStatus* status) {
  std::istringstream lines(text);
  // -1 marks a required figure not yet found; absent swap counts as 0.
  long long total_kb = -1, available_kb = -1, swap_free_kb = 0;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name;
    long long kb = 0;
    if (!(fields >> name >> kb) || kb < 0) continue;
    if (name == "MemTotal:") total_kb = kb;
    if (name == "MemAvailable:") available_kb = kb;
    if (name == "SwapFree:") swap_free_kb = kb;
  }
  // Rejected before any write, so a failure leaves *status untouched.
  if (total_kb <= 0 || available_kb < 0) return false;
  status->total_bytes = static_cast<uint64_t>(total_kb) * 1024;
  status->available_bytes = static_cast<uint64_t>(available_kb) * 1024;
  status->swap_free_bytes = static_cast<uint64_t>(swap_free_kb) * 1024;
  return true;
}

bool read_meminfo_file(const std::string& path, MemoryStatus* status) {
  std::ifstream file(path);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  return parse_meminfo(text.str(), status);
}
