// The SDL keyboard in the program's terms: virtual-key codes, PC/AT scan codes and modifier
// bits (window.h). Pure functions, so the tables can be checked without a display.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

// The virtual-key code of a key, or 0 for a key the program has no code for.
// Letters and punctuation follow the layout (the key's character, as the key caps read);
// the number row, the keypad and the other keys follow their position. Keypad digits and
// '.' give VK_NUMPAD0.. and VK_DECIMAL with NumLock on, the cursor keys with it off.
int sdl_keymap_vk(SDL_Keycode key, SDL_Scancode scancode, uint16_t sdl_mods);
// The set-1 scan code of a key position, | WINDOW_SCAN_EXTENDED for extended keys; 0 unknown.
int sdl_keymap_scan(SDL_Scancode scancode);
// WINDOW_MOD_* bits of SDL's modifier state. AltGr (the mode key) is not Alt: characters
// typed with it must reach the program as characters.
int sdl_keymap_mods(uint16_t sdl_mods);

// The modifier bits of the state an X input event carries (the core protocol's, fixed): the
// modifiers held just before the event, as the display server saw them then. Alt is the first
// of the extra modifiers; AltGr is another.
constexpr unsigned X_STATE_SHIFT = 1u << 0;
constexpr unsigned X_STATE_CONTROL = 1u << 2;
constexpr unsigned X_STATE_MOD1 = 1u << 3;

// WINDOW_MOD_* held once the key `vk` went down (or up), from the X state of the key's own event:
// a modifier key's own change is added to what was held before it.
int sdl_keymap_mods_of_x_key(unsigned x_state, int vk, bool down);

// The library's key and button events, matched with the X events they are made of. The library
// keeps its own modifier state, and that goes wrong when it loses a key's release or makes up a
// press from the keyboard's state read later than the keys queued before it (a key typed at once
// after Ctrl+G then reads as Ctrl with it). An X event's own state is the modifiers held at that
// key or button, whatever the timing: the X event is seen just before the library's event it makes.
// One record for keys and one for buttons, each fed only its own kind of X event.
struct XEventSeen {
  bool pending = false;  // an X event was the last event seen and no library event took it yet
  bool down = false;     // it was a press
  unsigned state = 0;    // its state
};
// An X key or button event went by (down: a press).
void sdl_keymap_note_x_event(XEventSeen* seen, bool down, unsigned x_state);
// Another event of the library went by: an X event before it made none of the library's.
void sdl_keymap_forget_x_event(XEventSeen* seen);
// The WINDOW_MOD_* of the library's key event of `vk` going down (or up): those of the X key
// event it was made of, else (a key event the library made up itself) the library's own
// `sdl_mods`.
int sdl_keymap_mods_of_key(XEventSeen* seen, int vk, bool down, uint16_t sdl_mods);
// The same for a button going down (or up), true in *own when they are those of the X button
// event it was made of; else the library's own `sdl_mods`, and *own false.
int sdl_keymap_mods_of_button(XEventSeen* seen, bool down, uint16_t sdl_mods, bool* own);
