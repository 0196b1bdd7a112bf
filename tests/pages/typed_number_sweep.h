// A hand types numbers into every number row of a running form, headless: each row's value is
// clicked, its text cleared, a text typed and Enter pressed; a box that comes up is read off the
// screen and answered, and the row's value is read again. What the row shows afterwards is held
// against the text typed: the number typed, or, with a word on the screen, the value it had.
// The texts come from a seeded generator over the ways a hand mistypes a number.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/pump.h"
#include "screen/display_mode.h"
#include "screen/pointer.h"
#include "screen/text_output.h"
#include "tests/support/box_words.h"
#include "tests/support/idle_typist.h"
#include "ui/dialog_form.h"
#include "ui/entry_line.h"
#include "ui/message_box.h"
#include "screen/event_queue.h"
#include "ui/popups.h"
#include "ui/text_window.h"

namespace typed_numbers {

// The texts every number row is given: the mistypes that were seen to change a value unseen.
inline const std::vector<std::string> EVERY_ROW = {"-1", "0", "6.5", "1e40", "20mm", "1,5"};
// The others a row may be given, drawn by the seed.
inline const std::vector<std::string> OTHERS = {
    "", "   ", "+3", "3.", ".5", "1.2.3", "99999999999", "123456789", "0.00001", "nan", "inf",
    "abc", "2 5", "1,234.5", "-0", "7", "12", "0.5", "-3.25", "1e-5", "5-", "--2", ".", "2in"};

// A text a hand might type for a number: a sign, digits, a point, more digits, and what slips
// in behind (a unit, a second point, a comma, an exponent, a letter).
inline std::string random_typed_number(std::mt19937& random) {
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string text;
  if (pick(4) == 0) text += pick(2) == 0 ? "-" : "+";
  const int whole = pick(6);
  for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + pick(10));
  if (pick(2) == 0) {
    text += '.';
    const int fraction = pick(4);
    for (int k = 0; k < fraction; ++k) text += static_cast<char>('0' + pick(10));
  }
  static const char* const TAILS[] = {"", "", "", "mm", "in", ".5", ",5", ",250", "e3", " 1", "x"};
  text += TAILS[pick(static_cast<int>(sizeof TAILS / sizeof TAILS[0]))];
  return text;
}

// The texts for one row: every row's, then `others` drawn from the list and as many made.
inline std::vector<std::string> texts_for_row(std::mt19937& random, int others) {
  std::vector<std::string> texts = EVERY_ROW;
  for (int k = 0; k < others; ++k) {
    texts.push_back(OTHERS[random() % OTHERS.size()]);
    texts.push_back(random_typed_number(random));
  }
  return texts;
}

// How many of the drawn texts a row gets: a few in the suite, as many as asked for with
// BRENVIK_TYPED_NUMBER_SWEEP (a count of texts per row) when a person sweeps wider.
inline int drawn_per_row() {
  const char* wide = std::getenv("BRENVIK_TYPED_NUMBER_SWEEP");
  return wide != nullptr && std::atoi(wide) > 0 ? std::atoi(wide) : 2;
}

// The reading a hand has in mind, worked out apart from the program's reader: a decimal with
// an optional sign, digits with or without commas between thousands, a point and more digits,
// blanks around it; nothing else is a number typed.
inline bool plain_number(const std::string& text, double* value) {
  static const std::regex NUMBER(R"(^\s*([+-]?)((\d{1,3}(,\d{3})+|\d+)(\.\d*)?|\.\d+)\s*$)");
  std::smatch m;
  if (!std::regex_match(text, m, NUMBER)) return false;
  std::string digits;
  for (char c : text)
    if (c != ',' && c != ' ') digits += c;
  *value = std::stod(digits);
  return true;
}

// The number a row's value cells show ("12.5 in", "1,250 rpm", "40 %", "Diameter: 0.125 in"),
// with how far its shown decimals may stand from the number kept; false when the cells show no
// number. Cells left blank show 0 (a count of 0 is left blank).
inline bool shown_number(const std::string& cells, double* value, double* tolerance) {
  if (cells.find_first_not_of(' ') == std::string::npos) {
    *value = 0;
    *tolerance = 0;
    return true;
  }
  static const std::regex SHOWN(R"((-?\d[\d,]*(\.\d*)?|-?\.\d+))");
  std::smatch m;
  if (!std::regex_search(cells, m, SHOWN)) return false;
  std::string digits;
  for (char c : std::string(m[1])) if (c != ',') digits += c;
  *value = std::stod(digits);
  const size_t point = digits.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(digits.size() - point - 1);
  *tolerance = 0.5 * std::pow(10.0, -decimals) + std::fabs(*value) * 1e-6;
  return true;
}

// What a hand's text gives when it reaches the calculator, worked out apart from the program:
// the entry hands an operator typed after its start ('*', '/', '+', or a minus not at the
// start nor in an exponent) to the calculator's box, which starts from the number typed before
// it and reads "a op b". False when the text reaches no calculator; *sum is then unset. With
// *known false the sum is none a hand could count on (no second number, a division by 0).
inline bool calculator_sum(const std::string& text, double* sum, bool* known) {
  size_t k = std::string::npos;
  for (size_t i = 0; i < text.size() && k == std::string::npos; ++i) {
    const char c = text[i];
    if (c == '*' || c == '/' || c == '+') k = i;
    else if (c == '-' && i > 0 && text[i - 1] != 'e' && text[i - 1] != 'E') k = i;
  }
  if (k == std::string::npos) return false;
  *known = false;
  const std::string first = text.substr(0, k);
  double a = 0;
  if (!first.empty() && first != "-" && !plain_number(first, &a)) return true;
  static const std::regex SECOND(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)");
  const std::string rest = text.substr(k + 1);
  if (!std::regex_match(rest, SECOND)) return true;
  const double b = std::stod(rest);
  const char op = text[k];
  if (op == '/' && b == 0) return true;
  *sum = op == '*' ? a * b : op == '/' ? a / b : op == '+' ? a + b : a - b;
  *known = std::fabs(*sum) <= 1e10;
  return true;
}

// A number wider than its field is shown as stars, the fields' own word for it.
inline bool shown_as_stars(const std::string& cells) {
  const size_t first = cells.find_first_not_of(' ');
  return first != std::string::npos && cells[first] == '*';
}

// What one text typed into one row did.
struct Typed {
  std::string label, text, before, after;
  std::vector<std::string> words;  // every box that waited for a key, as read off the screen
  int boxes = 0;                   // every box shown meanwhile (the calculator's among them)
  uint32_t flags = 0;              // the entry's field flags
};

// A machining row that names the tool which cuts: what it keeps is a tool of the list (or none).
inline bool names_the_cutting_tool(const std::string& label) {
  return label == "Tool:" || label == "Tool number:";
}

// Why the row's fate is not one a hand can trust ("" when it is): the row shows the number
// typed, or keeps its value with a word on the screen; a text that is no number is refused. A
// sum the calculator's box showed may give its result, as the field keeps it. With `listed`
// given, a row that names the cutting tool keeps only one of those tools, or none.
inline std::string judge(const Typed& t, const std::vector<int>& listed = {}) {
  double typed = 0, shown = 0, tolerance = 0;
  const bool calculated = (t.flags & (FIELD_FLOAT | FIELD_SHORT | FIELD_LONG)) != 0;
  bool known = false;
  double sum = 0;
  if (calculated && calculator_sum(t.text, &sum, &known)) {
    if (t.after == t.before) return t.boxes > 0 ? "" : "a sum was refused and nothing was said";
    if (!known) return "a text that is no sum changed the row";
    if (shown_as_stars(t.after)) return "";
    if (!shown_number(t.after, &shown, &tolerance)) return "the row shows no number";
    const double kept = static_cast<float>(sum);
    if (std::fabs(shown - kept) > tolerance + std::fabs(kept) * 1e-6)
      return "the row keeps a number other than the sum";
    return "";
  }
  const bool number = plain_number(t.text, &typed);
  const bool said = !t.words.empty();
  if (t.after == t.before) {
    if (said) return "";
    if (number && shown_number(t.after, &shown, &tolerance) && std::fabs(shown - typed) <= tolerance)
      return "";
    return "the row kept its value and nothing was said";
  }
  if (!number) return "a text that is no number changed the row";
  if (shown_as_stars(t.after)) return "";
  if (!shown_number(t.after, &shown, &tolerance)) return "the row shows no number";
  // An angle is shown within one turn: 370 degrees is the angle of 10.
  const double turns = std::round((typed - shown) / 360.0);
  const bool same_angle = t.label.find("ngle") != std::string::npos;
  if (std::fabs(shown - typed) > tolerance &&
      !(same_angle && std::fabs(shown + turns * 360.0 - typed) <= tolerance))
    return "the row keeps a number other than the one typed";
  if (!listed.empty() && names_the_cutting_tool(t.label) && shown != 0 &&
      std::find(listed.begin(), listed.end(), static_cast<int>(shown)) == listed.end())
    return "the row keeps a tool the tool list does not hold";
  return "";
}

// The hand that sweeps one row of a running form: each text clicked in, cleared, typed and
// entered; what the row showed before and after, and the boxes between, are kept for judging.
class RowHand {
 public:
  RowHand(std::string label, std::vector<std::string> texts)
      : label_(std::move(label)), texts_(std::move(texts)) {}

  const std::vector<Typed>& typed() const { return typed_; }
  bool number_row() const { return number_row_; }
  bool found() const { return found_; }
  // The hand lost its way (the form never came back to it).
  bool lost() const { return lost_; }

  // The idle handler's work: one step when the program waits.
  bool step() {
    // A hand that never gets back to the form gives up: Esc a while, then nothing more, so that
    // the test's idle limit ends the run instead of a loop.
    if (++steps_ > STEP_LIMIT) {
      lost_ = true;
      if (steps_ > 2 * STEP_LIMIT) return false;
      headless_inject_keystroke(VK_ESCAPE, 0);
      return true;
    }
    if (box_waits()) {
      read_guarded_question_first();
      if (phase_ == Phase::RESULT) current_.words.push_back(words_of_box());
      headless_inject_keystroke(VK_RETURN, 0);
      return true;
    }
    switch (phase_) {
      case Phase::CLICK: return click_row();
      case Phase::TYPE: return type_text();
      case Phase::RESULT: return read_result();
      case Phase::LEAVE: return leave();
    }
    return false;
  }

 private:
  enum class Phase { CLICK, TYPE, RESULT, LEAVE };
  static constexpr int STEP_LIMIT = 2000;
  static constexpr int WALK_MOST = 40;  // keys a walk to a row may take

  static bool form_waits() {
    return g_field.running_form != nullptr && g_windows.active == window_of(g_field.running_form);
  }
  static bool entry_open() { return g_windows.key_filter == entry_key_filter; }
  // A box that waits for a key stands over the form as a pop-up; the form stays the active
  // window under it.
  static bool box_waits() {
    return g_popups.current != nullptr && (g_message_box.last_flags & TEXTBOX_WAIT_KEY) != 0 &&
           !entry_open();
  }

  // The form's row labelled `label_`, and the cells of its value; false when there is none.
  bool find_row(int* row, std::string* value) const {
    hide_pointer();  // the pointer's picture over a cell reads as no character
    const TextWindow* w = window_of(g_field.running_form);
    const FontFace& face = *interface_face(g_display.current.face_index);
    for (int r = 0; r < w->line_count; ++r) {
      const int screen_row = w->top_row + r;
      const std::string label = cell_row_text(*window_surface(), face, screen_row, w->left_column,
                                              g_field.value_column - w->left_column);
      if (label.find(label_) == std::string::npos) continue;
      *row = screen_row;
      *value = cell_row_text(*window_surface(), face, screen_row, g_field.value_column,
                             std::max(w->right_column - g_field.value_column, 1));
      while (!value->empty() && value->back() == ' ') value->pop_back();
      return true;
    }
    return false;
  }

  bool click_row() {
    if (!form_waits()) {
      // A list or a window the click opened: it goes, and the row is no number row.
      if (g_windows.active != nullptr && !entry_open()) headless_inject_keystroke(VK_ESCAPE, 0);
      return true;
    }
    int row = 0;
    std::string value;
    if (!number_row_ || next_ >= texts_.size() || !find_row(&row, &value)) {
      phase_ = Phase::LEAVE;
      return leave();
    }
    found_ = true;
    current_ = Typed{label_, texts_[next_], value, "", {}, 0, 0};
    boxes_at_start_ = g_message_box.shown_count;
    const CellMetrics& cells = g_display.current;
    const int x = g_field.value_column * cells.cell_width + cells.cell_width / 2;
    const int y = row * cells.cell_height + cells.cell_height / 2;
    headless_inject_mouse_move(x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, true, x, y);
    headless_inject_mouse_button(WINDOW_BUTTON_LEFT, false, x, y);
    phase_ = Phase::TYPE;
    return true;
  }

  bool type_text() {
    // A page that takes no click into its values (its own clicks are its buttons') is walked
    // with the keys instead: Up or Down to the row, then Enter opens its value.
    if (!entry_open() && form_waits() && walk_keys_ < WALK_MOST) {
      int row = 0;
      std::string value;
      if (find_row(&row, &value)) {
        const TextWindow* w = window_of(g_field.running_form);
        const int target = row - w->top_row;
        ++walk_keys_;
        if (w->cursor_row != target) {
          headless_inject_keystroke(w->cursor_row < target ? VK_DOWN : VK_UP, 0);
        } else {
          walk_keys_ = WALK_MOST;
          headless_inject_keystroke(VK_RETURN, 0);
        }
        return true;
      }
    }
    if (entry_open() && (g_entry.flags & (FIELD_FLOAT | FIELD_INTEGER_TYPES)) != 0) {
      walk_keys_ = 0;
      current_.flags = g_entry.flags;
      headless_inject_keystroke(VK_BACK, WINDOW_MOD_CTRL);
      if (!current_.text.empty()) headless_inject_text(current_.text);
      headless_inject_keystroke(VK_RETURN, 0);
      phase_ = Phase::RESULT;
      return true;
    }
    // The click opened no number: a text, a list, a choice. The row is left to other tests.
    number_row_ = false;
    phase_ = Phase::CLICK;
    if (!form_waits()) headless_inject_keystroke(VK_ESCAPE, 0);
    return true;
  }

  bool read_result() {
    if (!form_waits()) {
      headless_inject_keystroke(VK_ESCAPE, 0);
      return true;
    }
    int row = 0;
    if (!find_row(&row, &current_.after)) {
      // The value laid the page out anew without the row (a text wrapped on an arc shows other
      // rows): the row's sweep ends there.
      phase_ = Phase::LEAVE;
      return leave();
    }
    current_.boxes = g_message_box.shown_count - boxes_at_start_;
    typed_.push_back(current_);
    ++next_;
    phase_ = Phase::CLICK;
    return click_row();
  }

  static bool leave() {
    if (form_waits() || entry_open()) headless_inject_keystroke(VK_ESCAPE, 0);
    return form_waits() || entry_open();
  }

  std::string label_;
  std::vector<std::string> texts_;
  std::vector<Typed> typed_;
  Typed current_;
  size_t next_ = 0;
  Phase phase_ = Phase::CLICK;
  bool number_row_ = true;
  bool found_ = false;
  bool lost_ = false;
  int steps_ = 0;
  int boxes_at_start_ = 0;
  int walk_keys_ = 0;
};

// The rows of a running form that carry a label, read off the screen when it first waits.
inline std::vector<std::string> form_labels() {
  hide_pointer();
  std::vector<std::string> labels;
  const TextWindow* w = window_of(g_field.running_form);
  const FontFace& face = *interface_face(g_display.current.face_index);
  for (int r = 0; r < w->line_count; ++r) {
    std::string label = cell_row_text(*window_surface(), face, w->top_row + r, w->left_column,
                                      g_field.value_column - w->left_column);
    label.erase(0, label.find_first_not_of(' '));
    label.erase(label.find_last_not_of(' ') + 1);
    if (!label.empty() && (label.back() == ':' || label.back() == '?')) labels.push_back(label);
  }
  return labels;
}

// One form as a hand opens it: what it takes to run it until it is left.
struct Target {
  const char* name;
  std::function<void()> run;
  // The tools of the job's tool list, which a row naming the cutting tool may keep; empty where
  // the form's tool number is a tool's own (the tool list's record).
  std::vector<int> listed_tools = {};
};

// The labels of the form the target runs, read when it first waits; the form is left with Esc.
inline std::vector<std::string> labels_of(const Target& target) {
  static std::vector<std::string> labels;
  static bool read = false;
  labels.clear();
  read = false;
  pump_set_idle_handler([] {
    const bool waits = g_field.running_form != nullptr &&
                       g_windows.active == window_of(g_field.running_form);
    if (!waits) {
      if (g_windows.key_filter == entry_key_filter) headless_inject_keystroke(VK_ESCAPE, 0);
      return false;
    }
    if (!read) labels = form_labels();
    read = true;
    headless_inject_keystroke(VK_ESCAPE, 0);
    return true;
  });
  target.run();
  pump_set_idle_handler(nullptr);
  flush_input();
  return labels;
}

// Sweeps every number row of the target, each row in a run of its own with texts drawn by a
// seed of its own; the failures, one a line, and the number rows found in *rows_swept.
inline std::string sweep(const Target& target, uint32_t seed, int* rows_swept) {
  std::ostringstream failures;
  const std::vector<std::string> labels = labels_of(target);
  if (labels.empty()) failures << target.name << ": no labelled row was found\n";
  for (const std::string& label : labels) {
    std::seed_seq row_seed{seed, static_cast<uint32_t>(std::hash<std::string>{}(label))};
    std::mt19937 random(row_seed);
    static RowHand* hand = nullptr;
    RowHand row(label, texts_for_row(random, drawn_per_row()));
    hand = &row;
    pump_set_idle_handler([] { return hand->step(); });
    target.run();
    pump_set_idle_handler(nullptr);
    flush_input();
    while (g_popups.current != nullptr) close_top_popup();
    if (row.lost()) failures << target.name << ", \"" << label << "\": the form did not come back\n";
    if (!row.number_row()) continue;
    ++*rows_swept;
    for (const Typed& t : row.typed()) {
      const std::string why = judge(t, target.listed_tools);
      if (why.empty()) continue;
      failures << target.name << ", \"" << label << "\": \"" << t.text << "\": " << why
               << " (before \"" << t.before << "\", after \"" << t.after << "\"";
      for (const std::string& w : t.words) failures << "; said \"" << w << '"';
      failures << ")\n";
    }
  }
  return failures.str();
}

}  // namespace typed_numbers
