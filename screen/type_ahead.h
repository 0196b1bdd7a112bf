// What becomes of keys typed ahead of what the screen shows: the one home of that rule.
//
// Every key the hand types goes somewhere, in the order typed, and none goes in silence:
// - A window that a key of the user's asked for is that key's next step (a name after a save key
//   that needs one, the font kind after a click on the font, the question a new job asks): its
//   opener says so with a NextStepWindow, and the keys typed ahead are its own, in their order.
//   So are they for every window inside it (its entries, a question about the name typed); a
//   window opened after it has closed is no next step.
// - A window that guards (its drop-input flag: a question or a notice the user's own key did not
//   ask for, such as a failure's notice or a question a command raises on its way) sets aside the
//   burst typed before the user could see it: the keys pending as it opens, and those the hand
//   typed less than TYPE_AHEAD_SIGHT_MS after it was shown or after the burst's key before. A key
//   is judged by when the hand typed it (its time in the queue) against when the window was
//   shown, never by when the program came to read it. The first key after such a pause was typed
//   by someone who saw the window: it and every key after it are read. The window says which keys
//   it set aside ("Set aside: " and the keys as typed), and it guards only while it stands: a key
//   typed after it was answered goes to what comes next.
// - A window that asks nothing guards nothing: a save under the file's own name sets no key aside.
// - Keys typed while the program starts are for the page it opens on. What no window could take
//   goes at once (keys pending while its input was suspended for a system message, which comes
//   only before its screen or at its end); where they were typed for something that did not
//   come (a page that did not open), the screen says which went.
// - A notice that comes up while the typing is for something after it (the page opening, the
//   state that refused a key) leaves the keys queued for that, under a TypingPassesNotices.
#pragma once

#include <functional>
#include <string>

#include "screen/event_queue.h"

// Drops every code pending: nothing on the screen will take them. Returns the words of the keys
// the hand typed among them ("" when none), for a caller whose user must know.
std::string drop_type_ahead();

// While one lives, the next window that would drop typed-ahead input is the next step of what
// the user did: it takes the keys typed ahead instead, and so does every window inside it.
class NextStepWindow {
 public:
  NextStepWindow();
  ~NextStepWindow();
  NextStepWindow(const NextStepWindow&) = delete;
  NextStepWindow& operator=(const NextStepWindow&) = delete;

 private:
  bool was_;
};

// Shows the user the keys a window set aside, in or under that window: `words` are the keys as
// typed, which the window says after SET_ASIDE_LEAD.
using SetAsideTeller = std::function<void(const std::string& words)>;

// A window that drops typed-ahead input while it is up (`drops` false: one that does not). Made
// as it opens: unless it is the user's next step, the burst typed before it shows is set aside
// now and as it comes on, until the burst's first pause or the window's end. `shown` tells when
// it has been drawn, from which the user can see it, and how it says the keys it set aside (told
// at once of those set aside before it was drawn, and again as more are).
class TypeAheadGuard {
 public:
  explicit TypeAheadGuard(bool drops);
  ~TypeAheadGuard();
  TypeAheadGuard(const TypeAheadGuard&) = delete;
  TypeAheadGuard& operator=(const TypeAheadGuard&) = delete;
  void shown(SetAsideTeller tell = nullptr);
  // The window is gone (its answer taken): it guards no more and tells nothing more. The end of
  // the guard does as much.
  void closed();
  // The words of the keys set aside so far ("" when none).
  const std::string& set_aside_words() const { return words_; }
  // A code the queue set aside: the innermost window that guards takes its words and tells them.
  static void set_aside_code(EventCode code);

 private:
  void add_words(EventCode code);
  bool passes_ = false;   // the user's next step: the keys typed ahead are its own
  bool guards_ = false;   // the burst typed before it showed is set aside, to its first pause
  bool in_run_ = false;   // words_ ends in a run of typed characters
  std::string words_;     // the keys set aside, as typed
  SetAsideTeller tell_;
};

// While one lives, a notice that waits for a key leaves the typing to what comes after it (the
// page that is opening, the state that refused a key): what was typed before the notice stays
// queued, and a key typed for that page closes the notice and still reaches the page.
class TypingPassesNotices {
 public:
  TypingPassesNotices();
  ~TypingPassesNotices();
  TypingPassesNotices(const TypingPassesNotices&) = delete;
  TypingPassesNotices& operator=(const TypingPassesNotices&) = delete;

 private:
  bool was_;
};

// True while a TypingPassesNotices lives.
bool typing_passes_notices();

// A bar of choices opens (a form's OK and Cancel, a question's words): what is left of the
// gesture that brought it (a release, motion) goes; a button pressed, a quit or a redraw stays,
// as the hand's click on its way to the bar must act, and so do the keys typed ahead, in their
// order, for the bar or what it leads to.
void settle_type_ahead_for_bar();

// A field ends on a key or a click: what is left of it (a release, motion, the program's own
// codes) goes, and the keys the hand typed after it stay, in their order, for what comes next.
void drop_all_but_type_ahead();

// The words that say keys were set aside: SET_ASIDE_LEAD, then the keys as typed (a run of
// characters as it was typed, any other key by its name: "Set aside: dc10 Enter"). Where room is
// short, the lead stays and the first keys give way to "...".
constexpr const char* SET_ASIDE_LEAD = "Set aside: ";
// A typed code as the user knows it ("a", "Space", "Enter", "Ctrl+S", "F2", "click").
std::string typed_key_name(EventCode code);
// The words grow no longer than this; the keys before are told by "..." after the lead.
constexpr size_t SET_ASIDE_WORDS_MOST = 160;

// ---- Test hooks -------------------------------------------------------------------------------
// No next step, no window passing or guarding, notices not passed, nothing told.
void reset_type_ahead();
