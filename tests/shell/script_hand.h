// A hand that makes a headless runner's script on the real window: moves and clicks glide from
// where the pointer is at a hand's pace and the key or click comes the moment it arrives; the
// script's waits (the headless clock's rests) are not taken, or, for a hand that looks before it
// goes on, taken up to a few seconds. A "keep" line goes to the test's own handler, which waits
// for the file as a person waits to see it saved; the rest just before it, the runner's time for
// the save to be written, is that handler's wait and is not taken as well.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "tests/support/real_window.h"

// A hand's glide from one place to the next.
constexpr int SCRIPT_HAND_GLIDE_MS = 350;
// Where the pointer rests when the program starts: the middle of the drawing.
constexpr int SCRIPT_HAND_START_X = 400, SCRIPT_HAND_START_Y = 400;

// A key as the script names it ("Alt+f", "Ctrl+F4", "Enter", "Esc", "d") in xdotool's words.
inline std::string xdotool_key(const std::string& name) {
  std::string out, rest = name;
  for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
    const std::string mod = rest.substr(0, plus);
    out += (mod == "Ctrl" ? "ctrl" : mod == "Alt" ? "alt" : "shift") + std::string("+");
    rest = rest.substr(plus + 1);
  }
  if (rest == "Enter") rest = "Return";
  else if (rest == "Esc") rest = "Escape";
  // A letter with Ctrl or Alt is the letter's key, not its capital.
  else if (rest.size() == 1 && !out.empty()) rest[0] = static_cast<char>(std::tolower(rest[0]));
  return out + rest;
}

class ScriptHand {
 public:
  // keep(file, name) for the script's "keep FILE NAME" lines; none: such a line fails the test.
  using KeepFile = std::function<void(const std::string& file, const std::string& name)>;
  explicit ScriptHand(RealWindow& window, KeepFile keep = nullptr, bool rests = false)
      : window_(window), keep_(std::move(keep)), rests_(rests) {}

  void replay(const std::string& script) {
    std::istringstream lines(script);
    std::string line, next;
    bool more = static_cast<bool>(std::getline(lines, next));
    while (more) {
      line = std::move(next);
      more = static_cast<bool>(std::getline(lines, next));
      std::istringstream words(line);
      std::string command;
      words >> command;
      int x = 0, y = 0;
      // The hand goes on from where the pointer is: the program puts it somewhere of its own at
      // times (on the drawing's point after a text is typed).
      window_.pointer(&x_, &y_);
      std::string file, name;
      if (command == "key") {
        window_.key(xdotool_key(line.substr(4)));
      } else if (command == "type") {
        window_.type(line.substr(5));
      } else if (command == "click" && (words >> x >> y)) {
        window_.glide_then_click(x_, y_, x, y, SCRIPT_HAND_GLIDE_MS);
        x_ = x, y_ = y;
      } else if (command == "move" && (words >> x >> y)) {
        window_.glide(x_, y_, x, y, SCRIPT_HAND_GLIDE_MS);
        x_ = x, y_ = y;
      } else if (command == "keep" && keep_ && (words >> file >> name)) {
        keep_(file, name);
      } else if (command == "wait" && rests_ && (words >> x)) {
        // A rest before a kept file is the runner's time for the save: the keep waits for the
        // file itself, as long as it takes and no longer.
        const bool before_keep = keep_ && more && next.rfind("keep ", 0) == 0;
        if (x <= REST_MOST_MS && !before_keep) window_.pause_ms(x);
      } else {
        ASSERT_EQ(command, "wait") << "a script line the hand cannot make: " << line;
      }
    }
  }

 private:
  // Longer rests are the clock's own (an autosave's minute), not a hand's.
  static constexpr int REST_MOST_MS = 3000;
  RealWindow& window_;
  KeepFile keep_;
  bool rests_ = false;
  int x_ = SCRIPT_HAND_START_X, y_ = SCRIPT_HAND_START_Y;
};
