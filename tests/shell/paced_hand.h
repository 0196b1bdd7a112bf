// A hand that makes a journey's script (the headless runner's, tests/shell/load_journeys.h) on
// the real window in one of the ways time can pass between its acts:
// - with no rest: the pointer glides to each place in a quarter of a second and clicks, and every
//   key after the click comes at once, ahead of whatever the click opens;
// - at a hand's pace: 0.2 to 0.3 s between acts, clicks held 0.1 s, the pointer gliding, and the
//   key after a glide the moment it ends;
// - with seeded delays: 0 to 0.5 s, drawn from the seed, before every key, press and release, the
//   pointer gliding to its place in that time.
// The script's waits are the slow run's rests: no way here takes them. Nothing waits for the
// screen, but where the script reads it (an "expect" line: a question the user answers once it
// is seen), the hand waits until the text shows and reads it, as a person would.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/surface.h"
#include "platform/window.h"
#include "shell/headless_script.h"
#include "tests/support/real_window.h"

enum class HandWay { NO_REST, HANDS_PACE, SEEDED_DELAYS };

inline const char* hand_way_name(HandWay way) {
  switch (way) {
    case HandWay::NO_REST: return "no-rest";
    case HandWay::HANDS_PACE: return "hands-pace";
    case HandWay::SEEDED_DELAYS: return "seeded-delays";
  }
  return "";
}

// X's name of a key the script names by its virtual key and modifiers ("ctrl+shift+z",
// "BackSpace", "KP_5"); "" for a key it cannot name.
inline std::string x_key_name(int key, int mods) {
  struct Named {
    int key;
    const char* name;
  };
  static constexpr Named NAMES[] = {
      {VK_BACK, "BackSpace"},   {VK_TAB, "Tab"},          {VK_RETURN, "Return"},
      {VK_ESCAPE, "Escape"},    {VK_SPACE, "space"},      {VK_PRIOR, "Prior"},
      {VK_NEXT, "Next"},        {VK_END, "End"},          {VK_HOME, "Home"},
      {VK_LEFT, "Left"},        {VK_UP, "Up"},            {VK_RIGHT, "Right"},
      {VK_DOWN, "Down"},        {VK_INSERT, "Insert"},    {VK_DELETE, "Delete"},
      {VK_MULTIPLY, "KP_Multiply"}, {VK_ADD, "KP_Add"},   {VK_SUBTRACT, "KP_Subtract"},
      {VK_DECIMAL, "KP_Decimal"}, {VK_DIVIDE, "KP_Divide"}, {VK_OEM_1, "semicolon"},
      {VK_OEM_PLUS, "equal"},   {VK_OEM_COMMA, "comma"},  {VK_OEM_MINUS, "minus"},
      {VK_OEM_PERIOD, "period"}, {VK_OEM_2, "slash"},     {VK_OEM_3, "grave"},
      {VK_OEM_4, "bracketleft"}, {VK_OEM_5, "backslash"}, {VK_OEM_6, "bracketright"},
      {VK_OEM_7, "apostrophe"},
  };
  std::string name;
  if (key >= 'A' && key <= 'Z') name = std::string(1, static_cast<char>(key - 'A' + 'a'));
  else if (key >= '0' && key <= '9') name = std::string(1, static_cast<char>(key));
  else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) name = "KP_" + std::to_string(key - VK_NUMPAD0);
  else if (key >= VK_F1 && key <= VK_F1 + 11) name = "F" + std::to_string(key - VK_F1 + 1);
  for (const Named& n : NAMES)
    if (n.key == key) name = n.name;
  if (name.empty()) return "";
  if (mods & WINDOW_MOD_SHIFT) name = "shift+" + name;
  if (mods & WINDOW_MOD_ALT) name = "alt+" + name;
  if (mods & WINDOW_MOD_CTRL) name = "ctrl+" + name;
  return name;
}

class PacedHand {
 public:
  PacedHand(RealWindow& window, HandWay way, uint32_t seed)
      : window_(window), way_(way), random_(seed) {}

  // Makes the script; false with the reason (a line the hand cannot make, a look that saw
  // nothing) in *why.
  bool replay(const std::string& script, std::string* why) {
    std::vector<ScriptCommand> commands;
    if (!parse_script(script, &commands, why)) return false;
    started_ = Clock::now();
    window_.pointer(&x_, &y_);
    for (const ScriptCommand& c : commands) {
      switch (c.kind) {
        case SCRIPT_KEY: {
          const std::string name = x_key_name(c.key, c.mods);
          if (name.empty()) return refuse(c, why);
          key(name);
          break;
        }
        case SCRIPT_TYPE:
          for (const char ch : c.text) {
            const std::string name = x_key_of_character(ch);
            if (name.empty()) return refuse(c, why);
            key(name);
          }
          break;
        case SCRIPT_MOVE:
        case SCRIPT_CLICK:
        case SCRIPT_PRESS:
        case SCRIPT_RELEASE:
          point(c);
          break;
        case SCRIPT_EXPECT:
          if (!look(c, why)) return false;
          break;
        case SCRIPT_PNG:
        case SCRIPT_DUMP:
        case SCRIPT_SNAP:
          send();
          screens_.push_back({c.text, window_.capture()});
          break;
        case SCRIPT_WAIT:
        case SCRIPT_SYNC:
          break;
        default:
          return refuse(c, why);
      }
    }
    send();
    return true;
  }

  // What the hand sent, one xdotool chain a line after the milliseconds since it started.
  const std::string& log() const { return log_; }
  // The screens taken where the script writes one, by the script's names.
  const std::vector<std::pair<std::string, Surface>>& screens() const { return screens_; }

 private:
  using Clock = std::chrono::steady_clock;
  // A glide with no rest (a hand's pace glides GLIDE_MS, as the other journeys' hands do).
  static constexpr int NO_REST_GLIDE_MS = 250;
  // A click held: with no rest as by the other journeys' hands, at a hand's pace.
  static constexpr int NO_REST_HOLD_MS = 90, HAND_HOLD_MS = 100;
  // Between a hand's acts; the most of a seeded delay.
  static constexpr int HAND_GAP_LOW_MS = 200, HAND_GAP_HIGH_MS = 300, SEEDED_MOST_MS = 500;
  // A glide shorter than a move of the hand's is a jump.
  static constexpr int SHORTEST_GLIDE_MS = 17;
  // How long a person reads a question before answering it, and waits for it at most.
  static constexpr int READ_MS = 600, LOOK_MOST_MS = 30000;
  // The face of the screen's normal text in a 1024 x 768 window.
  static constexpr char NORMAL_FACE[] = "qx12x24";

  int drawn(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // The delay before a key or a press: none with no rest.
  int gap() {
    if (way_ == HandWay::HANDS_PACE) return drawn(HAND_GAP_LOW_MS, HAND_GAP_HIGH_MS);
    if (way_ == HandWay::SEEDED_DELAYS) return drawn(0, SEEDED_MOST_MS);
    return 0;
  }

  void sleep_in_chain(int ms) {
    if (ms <= 0) return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", ms / 1000.0);
    chain_ += std::string(" sleep ") + seconds;
  }

  void key(const std::string& name) {
    // At a hand's pace a key right after a glide comes the moment it ends.
    if (!after_glide_ || way_ != HandWay::HANDS_PACE) sleep_in_chain(gap());
    after_glide_ = false;
    chain_ += " key --delay 0 " + name;
  }

  // A move, click, press or release where the script says: the pointer glides there from where
  // it is now (the program moves it at times).
  void point(const ScriptCommand& c) {
    int glide_ms = way_ == HandWay::NO_REST ? NO_REST_GLIDE_MS : GLIDE_MS;
    if (way_ == HandWay::HANDS_PACE) sleep_in_chain(gap());
    if (way_ == HandWay::SEEDED_DELAYS) glide_ms = drawn(0, SEEDED_MOST_MS);
    send();
    window_.pointer(&x_, &y_);
    if (glide_ms >= SHORTEST_GLIDE_MS) {
      chain_ += " " + window_.glide_steps(x_, y_, c.x, c.y, glide_ms);
    } else {
      sleep_in_chain(glide_ms);
      chain_ += " " + window_.glide_steps(c.x, c.y, c.x, c.y, 0);
    }
    x_ = c.x, y_ = c.y;
    after_glide_ = c.kind == SCRIPT_MOVE;
    const std::string button = std::to_string(c.button == WINDOW_BUTTON_RIGHT    ? 3
                                              : c.button == WINDOW_BUTTON_MIDDLE ? 2
                                                                                 : 1);
    if (c.kind == SCRIPT_CLICK || c.kind == SCRIPT_PRESS) chain_ += " mousedown " + button;
    if (c.kind == SCRIPT_CLICK) {
      sleep_in_chain(way_ == HandWay::NO_REST      ? NO_REST_HOLD_MS
                     : way_ == HandWay::HANDS_PACE ? HAND_HOLD_MS
                                                   : drawn(0, SEEDED_MOST_MS));
    }
    if (c.kind == SCRIPT_RELEASE) sleep_in_chain(gap());
    if (c.kind == SCRIPT_CLICK || c.kind == SCRIPT_RELEASE) chain_ += " mouseup " + button;
  }

  // The person looks until the script's text stands where it says, and reads it.
  bool look(const ScriptCommand& c, std::string* why) {
    send();
    int cells = 0;
    for (const char ch : c.text) cells += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    const bool seen = window_.wait_for_screen(
        [&](const Surface& screen) {
          const FontFace* face = font_face_named(NORMAL_FACE);
          return face != nullptr && dump_row_cells(screen, *face, c.y, c.x, cells) == c.text;
        },
        LOOK_MOST_MS);
    log_ += stamp() + (seen ? " saw " : " did not see ") + c.text + "\n";
    if (!seen) {
      *why = "line " + std::to_string(c.line) + ": the hand looked for \"" + c.text +
             "\" at row " + std::to_string(c.y) + ", column " + std::to_string(c.x) +
             " and did not see it";
      return false;
    }
    window_.pause_ms(READ_MS);
    return true;
  }

  const FontFace* font_face_named(const char* name) {
    if (font_.faces.empty()) {
      std::string ignored;
      font_load((window_.program_folder() / "Q5_FONT.FON").string(), &font_, &ignored);
    }
    return font_find_face(font_, name);
  }

  // Sends what the chain holds, at once.
  void send() {
    if (chain_.empty()) return;
    log_ += stamp() + chain_ + "\n";
    window_.xdotool(chain_);
    chain_.clear();
  }

  std::string stamp() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
    return "+" + std::to_string(ms.count());
  }

  static bool refuse(const ScriptCommand& c, std::string* why) {
    *why = "line " + std::to_string(c.line) + ": a script line the hand cannot make";
    return false;
  }

  RealWindow& window_;
  HandWay way_;
  std::mt19937 random_;
  Clock::time_point started_;
  std::string chain_;    // xdotool commands not sent yet
  std::string log_;
  bool after_glide_ = false;  // the last act was a move's glide
  int x_ = 0, y_ = 0;         // where the pointer is
  BitmapFont font_;
  std::vector<std::pair<std::string, Surface>> screens_;
};
