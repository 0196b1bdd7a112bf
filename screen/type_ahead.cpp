#include "screen/type_ahead.h"

#include <utility>

#include "platform/pump.h"
#include "screen/event_queue.h"
#include "screen/tick_clock.h"

namespace {

struct TypeAheadState {
  bool next_step = false;  // the next window that would drop typed-ahead input takes it instead
  int passing = 0;         // windows up that take typed-ahead keys as their own
  bool notices_pass = false;  // notices waiting for a key leave the typing to what follows them
  TypeAheadGuard* guarding = nullptr;  // the window whose guard holds (the innermost), or null
  std::string dropped;     // the words of the keys drop_type_ahead is dropping
  bool dropped_in_run = false;  // `dropped` ends in a run of typed characters
};
TypeAheadState g_type_ahead;

// The codes `drops` picks go; the window's own queue is read first when nothing is pending, as a
// read would.
void settle_pending_codes(bool (*drops)(EventCode code, bool typed)) {
  update_ticks();
  if (pending_input_count() == 0) pump_messages();
  drop_pending_codes(drops);
}

bool is_press(EventCode code) { return code >= EVENT_LEFT_DOWN && code <= EVENT_RIGHT_DOWN; }

// What the user knows of a code that goes unread: the keys typed and the buttons pressed.
bool said_when_dropped(EventCode code, bool typed) { return typed || is_press(code); }

struct KeyName {
  EventCode code;
  const char* name;
};
constexpr KeyName KEY_NAMES[] = {
    {' ', "Space"}, {KEY_BACKSPACE, "Backspace"}, {KEY_TAB, "Tab"}, {KEY_ENTER, "Enter"},
    {KEY_CTRL_ENTER, "Ctrl+Enter"}, {KEY_ESC, "Esc"}, {KEY_CTRL_BACKSPACE, "Ctrl+Backspace"},
    {KEY_HOME, "Home"}, {KEY_END, "End"}, {KEY_UP, "Up"}, {KEY_DOWN, "Down"},
    {KEY_LEFT, "Left"}, {KEY_RIGHT, "Right"}, {KEY_PGUP, "PgUp"}, {KEY_PGDN, "PgDn"},
    {KEY_INS, "Ins"}, {KEY_DEL, "Del"}, {KEY_F11, "F11"}, {KEY_F12, "F12"},
    {KEY_CTRL_LEFT, "Ctrl+Left"}, {KEY_CTRL_RIGHT, "Ctrl+Right"}, {KEY_CTRL_UP, "Ctrl+Up"},
    {KEY_CTRL_DOWN, "Ctrl+Down"}, {KEY_CTRL_HOME, "Ctrl+Home"}, {KEY_CTRL_END, "Ctrl+End"},
    {KEY_CTRL_PGUP, "Ctrl+PgUp"}, {KEY_CTRL_PGDN, "Ctrl+PgDn"}, {KEY_CTRL_INS, "Ctrl+Ins"},
    {KEY_CTRL_DEL, "Ctrl+Del"}, {KEY_CTRL_OR_ALT_MINUS, "Ctrl+-"},
    {EVENT_LEFT_DOWN, "click"}, {EVENT_MIDDLE_DOWN, "middle-click"},
    {EVENT_RIGHT_DOWN, "right-click"},
};
// F1-F10 have plain, Ctrl and Alt codes in a row.
constexpr const char* FUNCTION_KEY_NAMES[] = {"F1", "F2", "F3", "F4", "F5",
                                              "F6", "F7", "F8", "F9", "F10"};
constexpr int FUNCTION_KEYS = 10;

// A character typed stands for itself within a run of them (127 is Ctrl+Backspace).
bool is_typed_character(EventCode code) {
  return code > ' ' && code < 256 && code != KEY_CTRL_BACKSPACE;
}

// The character of a code typed as one, or 0.
int typed_character(EventCode code) {
  if (is_typed_character(code)) return code;
  const int keypad = code - EVENT_ALT_KEYPAD_BASE;
  if (keypad > ' ' && keypad < 256) return keypad;
  return 0;
}

// The words `more` put after `words`, cut from the front to the longest kept.
void append_words(std::string* words, const std::string& more) {
  *words += more;
  if (words->size() <= SET_ASIDE_WORDS_MOST) return;
  const size_t cut = words->size() - (SET_ASIDE_WORDS_MOST - 3);
  *words = "..." + words->substr(cut);
}

// Appends a code's name: a character goes on the run before it, any other key stands apart.
void append_key(std::string* words, bool* in_run, EventCode code) {
  const int c = typed_character(code);
  if (c != 0) {
    if (!words->empty() && !*in_run) append_words(words, " ");
    append_words(words, std::string(1, static_cast<char>(c)));
    *in_run = true;
    return;
  }
  if (!words->empty()) append_words(words, " ");
  append_words(words, typed_key_name(code));
  *in_run = false;
}

// Keeps the words of the keys drop_type_ahead drops.
bool drop_noting_keys(EventCode code, bool typed) {
  if (said_when_dropped(code, typed))
    append_key(&g_type_ahead.dropped, &g_type_ahead.dropped_in_run, code);
  return true;
}

// Sets aside what is pending as a guarded window opens: every code (a press made before the
// window came was aimed at what stood there), the keys and presses told in the guard's words.
bool set_aside_pending(EventCode code, bool typed) {
  if (said_when_dropped(code, typed)) TypeAheadGuard::set_aside_code(code);
  return true;
}

// Sets aside the burst typed before a question shows: what is pending now, and the keys that
// come on as closely after it (judged by the queue as they are read).
void start_burst_guard() {
  g_events.burst_set_aside = &TypeAheadGuard::set_aside_code;
  settle_pending_codes(set_aside_pending);
  g_events.burst_guarded = true;
  g_events.burst_last_ms = clock_now_ms();
}

}  // namespace

std::string typed_key_name(EventCode code) {
  if (const int c = typed_character(code); c != 0) return std::string(1, static_cast<char>(c));
  for (const KeyName& k : KEY_NAMES)
    if (k.code == code) return k.name;
  if (code >= KEY_F1 && code < KEY_F1 + FUNCTION_KEYS) return FUNCTION_KEY_NAMES[code - KEY_F1];
  if (code >= KEY_CTRL_F1 && code < KEY_CTRL_F1 + FUNCTION_KEYS)
    return std::string("Ctrl+") + FUNCTION_KEY_NAMES[code - KEY_CTRL_F1];
  if (code >= KEY_ALT_F1 && code < KEY_ALT_F1 + FUNCTION_KEYS)
    return std::string("Alt+") + FUNCTION_KEY_NAMES[code - KEY_ALT_F1];
  if (const char letter = alt_key_letter(code); letter != 0) return std::string("Alt+") + letter;
  const int ctrl = code - KEY_CTRL_BASE;
  if ((ctrl >= 'A' && ctrl <= 'Z') || (ctrl >= '0' && ctrl <= '9'))
    return std::string("Ctrl+") + static_cast<char>(ctrl);
  return "key " + std::to_string(code);
}

std::string drop_type_ahead() {
  g_type_ahead.dropped.clear();
  g_type_ahead.dropped_in_run = false;
  settle_pending_codes(drop_noting_keys);
  return std::exchange(g_type_ahead.dropped, std::string());
}

NextStepWindow::NextStepWindow() : was_(g_type_ahead.next_step) { g_type_ahead.next_step = true; }

NextStepWindow::~NextStepWindow() { g_type_ahead.next_step = was_; }

TypeAheadGuard::TypeAheadGuard(bool drops) {
  passes_ = g_type_ahead.next_step || g_type_ahead.passing > 0;
  g_type_ahead.next_step = false;  // one window is the next step, not whatever is opened after it
  if (passes_) {
    ++g_type_ahead.passing;
    return;
  }
  if (!drops) return;
  guards_ = true;
  g_type_ahead.guarding = this;
  start_burst_guard();
}

void TypeAheadGuard::shown(SetAsideTeller tell) {
  if (!guards_) return;
  tell_ = std::move(tell);
  if (tell_ && !words_.empty()) tell_(words_);
  if (!g_events.burst_guarded) return;
  const uint32_t now = clock_now_ms();
  if (static_cast<int32_t>(now - g_events.burst_last_ms) > 0) g_events.burst_last_ms = now;
}

// The guard holds only for its window: a key typed after the window was answered is for what
// comes next, and an outer window that still stands was seen before this one opened, so it
// sets nothing more aside either.
void TypeAheadGuard::closed() {
  if (!guards_) return;
  guards_ = false;
  tell_ = nullptr;
  g_type_ahead.guarding = nullptr;
  g_events.burst_guarded = false;
  g_events.burst_set_aside = nullptr;
}

TypeAheadGuard::~TypeAheadGuard() {
  if (passes_) --g_type_ahead.passing;
  closed();
}

void TypeAheadGuard::set_aside_code(EventCode code) {
  TypeAheadGuard* guard = g_type_ahead.guarding;
  if (guard == nullptr) return;
  guard->add_words(code);
  if (guard->tell_) guard->tell_(guard->words_);
}

void TypeAheadGuard::add_words(EventCode code) { append_key(&words_, &in_run_, code); }

TypingPassesNotices::TypingPassesNotices() : was_(g_type_ahead.notices_pass) {
  g_type_ahead.notices_pass = true;
}

TypingPassesNotices::~TypingPassesNotices() { g_type_ahead.notices_pass = was_; }

bool typing_passes_notices() { return g_type_ahead.notices_pass; }

void settle_type_ahead_for_bar() {
  settle_pending_codes([](EventCode code, bool typed) {
    return !(is_press(code) || typed || code == EVENT_QUIT || code == EVENT_REDRAW);
  });
}

void drop_all_but_type_ahead() {
  settle_pending_codes([](EventCode, bool typed) { return !typed; });
}

void reset_type_ahead() { g_type_ahead = TypeAheadState{}; }
