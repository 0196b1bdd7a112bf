// What becomes of keys typed ahead of what the screen shows: the one home of that rule.
//
// A key typed before a question, list or form has appeared goes to it once it appears, in its
// order, when that window is the next step of what the user did (the font kind after a click on
// the font, a name after a save key): its opener says so with a NextStepWindow. A window that
// drops typed-ahead input by design (a question that guards a step, a notice that waits for a
// key) drops the whole burst typed before the user could see it, those keys still pending and
// those that come after them as closely (TYPE_AHEAD_SIGHT_MS), so that none of it answers; the
// first key after a pause is the user's answer. What no window will take (keys typed while the
// program starts, a system dialog, a page that does not open) is dropped at once. A
// notice that comes up while the typing is for something after it (the page opening, the state
// that refused a key) leaves the keys queued for that, under a TypingPassesNotices.
#pragma once

// Drops every code pending: nothing on the screen will take them.
void drop_type_ahead();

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

// A window that drops typed-ahead input while it is up (`drops` false: one that does not). Made
// as it opens: unless it is the user's next step, the burst typed before it shows is dropped
// now and as it comes on; `shown` tells when it has been drawn, from which the user can see it.
class TypeAheadGuard {
 public:
  explicit TypeAheadGuard(bool drops);
  ~TypeAheadGuard();
  TypeAheadGuard(const TypeAheadGuard&) = delete;
  TypeAheadGuard& operator=(const TypeAheadGuard&) = delete;
  void shown();

 private:
  bool passes_ = false;   // the user's next step: the keys typed ahead are its own
  bool guards_ = false;   // the burst typed before it showed is dropped, to its first pause
};

// True while a window that is the user's next step is up, or one is about to open.
bool type_ahead_passes();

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
