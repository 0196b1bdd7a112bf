// The event queue: every input of the program reaches its loops as one 16-bit EventCode read
// from this ring. The form's handlers turn keys, buttons, the wheel, the close box and the timer
// into codes and post them; loops read them with poll_input_code or wait_input_code, and reading
// an empty queue pumps window messages, so the message loop runs inside the program's own waits.
#pragma once

#include <cstdint>

using EventCode = int16_t;

// Characters and keys, numbered as the PC keyboard BIOS numbers them
constexpr EventCode KEY_BACKSPACE = 8;
constexpr EventCode KEY_TAB = 9;
constexpr EventCode KEY_CTRL_ENTER = 10;
constexpr EventCode KEY_ENTER = 13;
constexpr EventCode KEY_ESC = 27;
constexpr EventCode KEY_CTRL_BACKSPACE = 127;
constexpr EventCode KEY_F1 = 315;  // also Ctrl+Tab
constexpr EventCode KEY_F2 = 316;  // also Ctrl+Shift+Tab
constexpr EventCode KEY_HOME = 327;
constexpr EventCode KEY_UP = 328;
constexpr EventCode KEY_PGUP = 329;
constexpr EventCode KEY_LEFT = 331;
constexpr EventCode KEY_RIGHT = 333;
constexpr EventCode KEY_END = 335;
constexpr EventCode KEY_DOWN = 336;
constexpr EventCode KEY_PGDN = 337;
constexpr EventCode KEY_INS = 338;
constexpr EventCode KEY_DEL = 339;
constexpr EventCode KEY_CTRL_F1 = 350;
constexpr EventCode KEY_ALT_F1 = 360;
constexpr EventCode KEY_CTRL_LEFT = 371;
constexpr EventCode KEY_CTRL_RIGHT = 372;
constexpr EventCode KEY_CTRL_END = 373;
constexpr EventCode KEY_CTRL_PGDN = 374;
constexpr EventCode KEY_CTRL_HOME = 375;
constexpr EventCode KEY_CTRL_PGUP = 388;
constexpr EventCode KEY_F11 = 389;
constexpr EventCode KEY_F12 = 390;
constexpr EventCode KEY_CTRL_UP = 397;    // also a third of a wheel notch up
constexpr EventCode KEY_CTRL_DOWN = 401;  // also a third of a wheel notch down
constexpr EventCode KEY_CTRL_INS = 402;
constexpr EventCode KEY_CTRL_DEL = 403;
constexpr EventCode KEY_ALT_OFFSET = 80;      // added to the plain cursor and editing keys with Alt
constexpr EventCode KEY_CTRL_BASE = 512;      // + virtual key: Ctrl with a letter, digit, ',' or '.'
constexpr EventCode KEY_CTRL_OR_ALT_MINUS = 1175;

// Pointer, modifier, timer and program events
constexpr EventCode EVENT_LEFT_DOWN = 432;
constexpr EventCode EVENT_MIDDLE_DOWN = 433;
constexpr EventCode EVENT_RIGHT_DOWN = 434;
constexpr EventCode EVENT_LEFT_UP = 435;
constexpr EventCode EVENT_MIDDLE_UP = 436;
constexpr EventCode EVENT_RIGHT_UP = 437;
constexpr EventCode EVENT_POINTER_MOVE = 438;
constexpr EventCode EVENT_CTRL_DOWN = 446;
constexpr EventCode EVENT_CTRL_UP = 447;
constexpr EventCode EVENT_ALT_DOWN = 448;
constexpr EventCode EVENT_ALT_UP = 449;
constexpr EventCode EVENT_TICK = 465;
constexpr EventCode EVENT_WHEEL_UP = KEY_CTRL_UP;
constexpr EventCode EVENT_WHEEL_DOWN = KEY_CTRL_DOWN;
constexpr EventCode EVENT_ALT_PERIOD = 822;  // arrives as the system menu key
constexpr EventCode EVENT_ALT_COMMA = 823;
constexpr EventCode EVENT_ALT_KEYPAD_BASE = 1024;  // + character typed as Alt + keypad digits
constexpr EventCode EVENT_REDRAW = 5001;
constexpr EventCode EVENT_QUIT = 5555;

// poll_input_code with this limit only peeks: nothing is removed and no messages are pumped.
constexpr int EVENT_PEEK_LIMIT = 32000;

// Modifier state bits
constexpr uint8_t MODIFIER_SHIFT = 1;
constexpr uint8_t MODIFIER_CTRL = 4;
constexpr uint8_t MODIFIER_ALT = 8;

// A code posted (by the window or the program) while this many are pending is lost.
constexpr int EVENT_POSTED_MOST = 62;
// Codes a reader may take and put back (push_input_code_front) beyond what posting fills: the
// ring keeps room for them, so that a code taken and put back finds its place again whatever was
// posted between, and a press read ahead for another is never dropped.
constexpr int EVENT_PUT_BACK_ROOM = 2;
// At most EVENT_RING_SIZE - 1 codes are pending (the posted ones and those put back).
constexpr int EVENT_RING_SIZE = EVENT_POSTED_MOST + EVENT_PUT_BACK_ROOM + 1;

// A question that guards against typing ahead drops the keys typed less than this after it
// showed, and those that follow them as closely: no one reads a box and answers it sooner.
constexpr uint32_t TYPE_AHEAD_SIGHT_MS = 250;

// Two presses of the left button this close in time and place are one double-click.
constexpr uint32_t DOUBLE_CLICK_MS = 500;
constexpr int DOUBLE_CLICK_PIXELS = 4;  // each way
// A button let go farther than this from its press (either way) ended a drag, not a click.
constexpr int DRAG_PIXELS = 4;

// The hand's last press of the left button that a reader took: while it is open, no key or other
// button was taken after it, so whatever ends now ends by that click.
struct HandClick {
  bool open = false;      // taken, and nothing but its release, motion and ticks since
  bool released = false;  // its release was taken too
  uint32_t ms = 0;        // when the hand pressed it (the window's clock)
  int16_t x = 0;          // where (client pixels)
  int16_t y = 0;
};

// What the hand did, as the queue took it: where and when the hand made it, whenever the program
// comes to read it. Decisions about what an event acts on read this, not the live pointer, the
// buttons held now or the clock.
struct HandEvent {
  bool hand = false;    // the hand made it: a key, a button, the wheel
  bool placed = false;  // (x, y) is where the hand had the cursor as it made it
  int16_t x = 0;        // client pixels
  int16_t y = 0;
  uint32_t ms = 0;      // when the hand made it (the window's clock)
  bool dragged = false; // a release: the hand's own motion took the cursor more than
                        // DRAG_PIXELS from where it pressed that button (see HandGesture)
};

// The program moves the system cursor now and then (warp_cursor). The window system reports that
// move as a motion of its own, after whatever the hand did before the move reached it, and every
// button the hand presses or lets go after it where the program put the cursor: a click whose
// press came before such a move and whose release came after it is reported as a press here and
// a release there, though the hand never moved. The moves still to come back are awaited here, so
// that the hand's own motion is told apart from the program's.
constexpr int PROGRAM_WARPS_MOST = 4;
// A move of the program that has not come back within this many ticks (about two seconds) never
// will: the cursor stood there already.
constexpr int32_t PROGRAM_WARP_ECHO_MOST_TICKS = 36;
// What the program moved the cursor away from the still hand for, which says how long a report of
// the hand's unmoved place stays no motion (see ProgramWarps::still).
enum class StillHand : uint8_t {
  NONE,       // the hand's reports count as they come
  // Into a menu or box the program opened: once the program takes a key or another button of
  // the hand (the menu closed by Esc, the question answered), the hand's place counts again.
  IN_WINDOW,
  // Onto the row of a page that the hand's click chose (the page opens in other cells than it
  // was shown in): the keys typed after the click are for that row and what it opens, however
  // late the window reports the hand's unmoved place. Taking a key ends nothing; the program's
  // moves into the boxes and lists the row opens keep it.
  ON_CLICKED_ROW,
};
// A motion of the hand that the window reports after the program's move but before that move
// comes back was made before the move reached the window system: the hand was not where the
// program thought. Its buttons after the move's echo, with no motion of its own between, are
// reported where the program put the cursor, though the hand made them before it could see the
// pointer there; they belong where the hand's own motion left it. A move the hand did not cross
// (the program knew where the hand was, and it kept still) leaves the buttons where the pointer
// was shown: a click on what the program brought the pointer to.
struct ProgramWarps {
  int count = 0;  // moves still to come back, oldest first
  int16_t x[PROGRAM_WARPS_MOST] = {};
  int16_t y[PROGRAM_WARPS_MOST] = {};
  int32_t ticks[PROGRAM_WARPS_MOST] = {};  // the tick count when the program made it
  bool crossed[PROGRAM_WARPS_MOST] = {};   // a motion of the hand came before its echo
  // The echo of a crossed move, until the hand moves again: a button reported at (echo_x,
  // echo_y) is the hand's at its own last place.
  bool echo_crossed = false;
  int16_t echo_x = 0;  // client pixels
  int16_t echo_y = 0;
  // The echo came after the hand's last motion of its own: a button the hand held since before
  // the move, let go and reported at (echo_x, echo_y), was let go at the hand's own last place.
  bool echo_since_own = false;
  // Where the hand's own last event stood when the program last moved the cursor away from it. A
  // device that points at places (a tablet, a remote screen, a script's hand) reports the hand
  // there again though it kept still, or trembled within DRAG_PIXELS: no motion, and the pointer
  // stays where the program put it (in a menu, over the row of a page a click opened), the
  // button held or let go. What the move was for says when that ends (StillHand); the hand
  // going farther or pressing again always ends it: then a report of its place brings the
  // pointer back under it.
  StillHand still = StillHand::NONE;
  int16_t still_x = 0;  // client pixels
  int16_t still_y = 0;
  // Where the program's last move that reached the window system put the cursor: what
  // hold_still_hand_on_clicked_row asks about.
  bool moved = false;
  int16_t moved_x = 0;  // client pixels
  int16_t moved_y = 0;
};

// A place in the window's client area (pixels).
struct WindowPlace {
  int x = 0;
  int y = 0;
};

// A pointer event as the queue noted it: where the hand made it, and whether it was the motion
// the window reports for the program's own move of the cursor, which no hand made.
struct NotedPointerEvent {
  WindowPlace at;
  bool program_echo = false;
  bool hand_kept_still = false;  // a report of the hand where it stood when the program last
                                 // moved the cursor (see ProgramWarps::still)
};

// One button's gesture as the window reported it, from the hand's press to its release: a drag is
// made by the hand's own motion events between them, never by where the program put the cursor.
// After the program's move a device that moves the cursor by steps goes on from where the program
// put it, and one that points at places (a tablet, a script's hand) from the hand's own place:
// the hand moved only when it went far from both.
struct HandGesture {
  bool held = false;
  int16_t x = 0;        // where the hand pressed, or where the program put the cursor since
  int16_t y = 0;        // (client pixels): the hand's motion is measured from there
  int16_t own_x = 0;    // where the hand's own last event stood when the program put the cursor
  int16_t own_y = 0;    // there (where it pressed, before any such move)
  bool moved = false;   // a motion of the hand, or the release, went more than DRAG_PIXELS from
                        // both
};

// A window that a click closed owns the rest of that gesture: the release of its press, and the
// second press of a double-click (with its release) that would otherwise fall on whatever the
// window stood over.
struct ClickGuard {
  bool release_due = false;  // the next left release of the hand is dropped
  bool press_due = false;    // a left press near (x, y) made at most DOUBLE_CLICK_MS after
  uint32_t first_ms = 0;     // first_ms, the closing press, is dropped
  int16_t x = 0;
  int16_t y = 0;
};

struct EventQueue {
  EventCode ring[EVENT_RING_SIZE];  // pending codes are ring[read_index .. write_index - 1], never 0
  int write_index;                  // 0..EVENT_RING_SIZE - 1; the slot the next code goes to
  int read_index;                   // 0..EVENT_RING_SIZE - 1; the oldest pending code; empty
                                    // when equal to write_index
  EventCode last_code;              // the code most recently returned by wait_input_code
  uint8_t modifiers;                // MODIFIER_SHIFT | MODIFIER_CTRL | MODIFIER_ALT held now
  uint8_t ring_modifiers[EVENT_RING_SIZE];  // the modifiers held when each code was posted
  uint8_t last_modifiers;           // those of the code wait_input_code returned last: a key
                                    // read after its modifiers were let go still knows them
  bool quit_requested;              // set by every quit request; a page handler clears it on "no"
  bool stop_requested;              // a signal asked the program to end: no one answers its
                                    // questions, so the quit keeps the work without asking, and
                                    // nothing the hand does is read any more; never cleared
  bool redraw_pending;              // a redraw code that could not stay in the ring; read as 5001
                                    // once the ring is empty
  uint32_t refused_codes;           // codes refused because the ring was full (never reset but by
                                    // reset_event_queue)
  bool control_menu_shown;          // the CONTROL key menu is on screen
  bool alt_menu_shown;              // the ALT key menu is on screen
  int alt_keypad_value;             // 0..255; the character being typed as Alt + keypad digits
  bool skip_next_char;              // drop the next character event (Windows' own copy of an
                                    // Alt + keypad character)
  int16_t ring_x[EVENT_RING_SIZE];  // a move's cursor position when posted with one (client
  int16_t ring_y[EVENT_RING_SIZE];  // pixels); ring_placed marks the moves that carry one
  bool ring_placed[EVENT_RING_SIZE];
  EventCode taken_code;             // the code taken last, and whether the hand typed it and
  bool taken_typed;                 // when: put back, it is still the hand's key, typed then
  uint32_t taken_ms;
  bool taken_placed;                // the code taken last was a move that carried a position:
  int16_t taken_x;                  // the cursor where the hand was when it was posted, which
  int16_t taken_y;                  // the pointer goes to instead of where the cursor is now
  // Something that ended out of sight (a hidden transfer) has words for the user: the next read
  // of the queue, by whatever loop runs then, shows them through notice_reader before it takes a
  // code, so they are told at once rather than at the next command of their kind.
  bool notice_pending;
  void (*notice_reader)();          // shows the pending words; null: they wait
  bool ring_hand[EVENT_RING_SIZE];  // a button the hand pressed or let go, posted with where
  uint32_t ring_ms[EVENT_RING_SIZE];  // (ring_x, ring_y) and when (the window's clock, ms)
  HandClick last_click;             // the hand's last left press taken, while no key came after
  ClickGuard click_guard;           // what is left of a click that closed a window
  bool ring_handed_back[EVENT_RING_SIZE];  // a key that a closing state handed on to what it
                                           // stood over: the stray codes a page drops after a
                                           // command or a menu leave it
  uint32_t hand_ms;                 // when the hand made the event being posted (the window's
                                    // clock); 0: the clock's now. Every hand code carries it in
                                    // ring_ms, so that a burst is told by when it was typed
  // Where the hand had the cursor as it made the event being posted: the place of the last
  // pointer event the window handed on, in the order the hand made them (client pixels). Every
  // code of the hand carries it in (ring_x, ring_y), marked in ring_at_hand; ring_follow_due
  // marks a key or press whose place the pointer has not yet been brought to (see the reading).
  bool hand_place_known;
  int16_t hand_x;
  int16_t hand_y;
  bool ring_at_hand[EVENT_RING_SIZE];
  bool ring_follow_due[EVENT_RING_SIZE];
  // Where the hand's own pointer events put the cursor, the program's moves aside: the last
  // motion of the hand, or a button at the place it was made (client pixels).
  bool own_place_known;
  int16_t own_x;
  int16_t own_y;
  // The hand's own motion since the program last took it (take_hand_motion): from each own place
  // to the next, the program's moves of the cursor between them aside (client pixels).
  int own_motion_dx;
  int own_motion_dy;
  bool own_motion_unplaced;  // a motion came while no own place was known before it
  ProgramWarps warps;               // the program's moves of the system cursor
  HandGesture gestures[3];          // each button's (left, middle, right), as the window reported
  bool ring_dragged[EVENT_RING_SIZE];  // a release of the hand that ends a drag (HandEvent)
  HandEvent taken_hand;             // the code taken last, as the hand made it
  HandEvent hand_presses[3];        // the hand's last press taken of each button (left, middle,
                                    // right), as it made it
  // A question that guards against typing ahead is up: the hand's keys of the burst typed before
  // the user could see it are set aside as they are read (see screen/type_ahead.h).
  bool burst_guarded;
  uint32_t burst_last_ms;           // the question's showing, or the burst's last key since
  void (*burst_set_aside)(EventCode code);  // told each key set aside, so the question says it;
                                            // null: none is told
};
extern EventQueue g_events;

// Posting
// Asks the next read of the queue to show the pending notices (safe from a timer tick).
void post_notice();
// Appends a code. Returns false only when the code is lost: 0, or a full ring (EVENT_POSTED_MOST
// pending; counted in refused_codes). A move is coalesced into the newest pending code when that
// is a move (ticks after it aside); a quit or redraw that does not fit is kept as a flag and
// still reaches the reader.
bool push_input_code(EventCode code);
// Appends a code the hand made on the keyboard or the wheel (the form's handlers post them so):
// it ends the hand's last click, where a code the program pushes itself does not.
bool push_hand_code(EventCode code);
// Posts a move of the hand to (x, y), which the pointer takes when the move is read, wherever
// the cursor has gone since: posted ahead of a press, the press then acts where it was made.
// It is one move with the newest pending move (only ticks after it).
bool push_pointer_move(int x, int y);
// The pending moves and the one taken last read the cursor as it is when they are followed (the
// program put the cursor somewhere of its own). A press or release the hand made keeps its
// place, and so does a move that brings the pointer there for a press: they were made there.
void forget_move_positions();
// The position the last move taken carried (true), once; false when it carried none.
bool take_move_position(int* x, int* y);
// Puts a code back in front of the oldest, so that it is read next. Codes taken and put back,
// up to EVENT_PUT_BACK_ROOM of them, always find their places whatever was posted meanwhile;
// beyond that a full ring keeps a quit or redraw as its flag and refuses anything else (false).
bool push_input_code_front(EventCode code);
// Posts a code the program makes of the click it just took (the Enter that opens the field
// clicked): it is read next, before the click's release and the keys the hand typed after it,
// which are for what the code opens. A release read first would end the field clicked, and the
// code with it: a click would then open its field or not by whether the button was let go
// before the program read the press. False when the ring is full.
bool push_code_for_click(EventCode code);
// Puts a key that a closing state (a menu, a list) hands on to what it stood over in front of
// the oldest code, so that it is read next, marked so that drop_stray_codes keeps it. A full
// ring refuses it (false).
bool hand_code_back(EventCode code);
// What a page does with the codes a command or a menu left behind (the release of the click
// that ended it, motion, ticks): drops at most `most` of them, oldest first, as that many reads
// with poll_input_code(0) do (an empty ring pumps once), and keeps every key handed back in
// front, in its order, and after them every key the hand typed ahead, in its order: the user
// typed them for what comes after the command.
void drop_stray_codes(int most);
// Drops the pending codes `drop` picks (told each code and whether the hand typed it: a key or
// the wheel, not a button, motion or modifier) as reads would drop them: a quit or redraw stays
// as its flag. The others stay in their order with all they were posted with.
void drop_pending_codes(bool (*drop)(EventCode code, bool typed));
// Removes every pending move and tick, keeping the other codes in their order: the waits that
// let time pass take nothing else from the queue. A move that brings the pointer to where the
// hand made the press after it stays with that press.
void discard_motion_and_ticks();
// Takes out of the ring every press the hand made inside the pixel box left <= x < right,
// top <= y < bottom (where the hand pressed it, whenever it is read), each with the release of its
// button that follows it; a left press whose release is still to come has that release dropped
// as it comes. The other codes keep their order. Returns the number of presses taken.
int take_pending_presses_in(int left, int top, int right, int bottom);
// Takes the first pending `code` out of the ring wherever it stands; the other codes keep their
// order and modifiers. True when there was one.
bool take_pending_code(EventCode code);
// True when the code is anywhere in the ring.
bool input_code_pending(EventCode code);
// Takes the first pending release of `button` (a WINDOW_BUTTON_* bit) out of the ring as read:
// for a drag whose button went up in the pump of the last code it read, so that the release
// ends that drag and no reader after it. True when there was one.
bool take_pending_release(int button);
// Sets the quit flag and posts 5555 (the close box, Alt+F4, the program's own close button).
void post_quit_request();
// A signal asked the program to end: what the hand typed ahead goes (it would answer the
// questions on the way out), the stop and quit flags are set and 5555 is posted. From now on an
// empty queue reads 5555 whatever clears the quit flag.
void post_stop_request();
// Posts a typed character c unless Ctrl or Alt is held or c is below 32.
void post_typed_char(uint8_t c);
// The form's character event: drops the one character Windows makes of an Alt + keypad entry,
// posts every other through post_typed_char.
void post_char_event(uint8_t c);
// Posts the code of a button (a WINDOW_BUTTON_* bit) going down or up (432-437).
void post_mouse_button(int button, bool down);
// The same for a button the hand pressed or let go at client pixel (x, y), at time_ms on the
// window's clock: a release or a second press that belongs to a click which closed a window is
// dropped here (see consume_rest_of_click).
void post_hand_button(int button, bool down, int x, int y, uint32_t time_ms);
// The program moved the system cursor to client pixel (x, y): the motion the window reports for
// it is the program's (see ProgramWarps).
void note_program_warp(int x, int y);
// The program's last move of the cursor, to client pixel (x, y), brought the pointer onto the row
// of a page that the hand's click chose: a report of the still hand's place stays no motion
// after the keys the program takes, until the hand goes farther or presses again
// (StillHand::ON_CLICKED_ROW). Nothing changes when that move left no still place (the cursor
// was already there, or the hand stood within a click's reach of it) or went elsewhere.
void hold_still_hand_on_clicked_row(int x, int y);
// A pointer event of the window (move: a motion; else a button) reported at client pixel (x, y):
// the hand's place from now on. A motion to where the program moved the cursor, while that move
// is still to come back, is that move, and no motion of the hand: it makes no drag of a button
// held. Returns where the hand made the event: a button the window reports where the program
// put the cursor, made before the hand could see the pointer there (see ProgramWarps), is put at
// the hand's own last place. Decided by the order of the events alone, never by their times;
// the one home of where a pointer event of the hand stands, with the drag rule.
NotedPointerEvent note_pointer_event(bool move, int x, int y);
// The hand's own motion since the last call (client pixels): the way its own pointer events went,
// one to the next, whatever the program did with the cursor between. Read from where the program
// put the cursor, a glide the hand began before that move seems to go the other way. False when
// a motion came with no own place of the hand known before it.
bool take_hand_motion(int* dx, int* dy);
// Posts three 397 per wheel notch up, three 401 per notch down; delta is in 1/120 notches and a
// part notch is dropped (the truncation of the division).
void post_wheel(int wheel_delta);

// Reading
// What a key or a click acts on is where the hand was as it typed or pressed it, whenever the
// program comes to read it: a key or press taken where the pointer has not followed the hand
// (the motion before it read from where the hand went after, or dropped) is first preceded by a
// move to the hand's place, which is read in its stead; the key or press comes next. Every
// taking reader (poll_input_code(0), wait_input_code) goes through this one rule.
// limit <= 0: removes and returns the oldest code. limit > 0: returns the first pending code
// below limit without removing it, discarding the codes at or above limit before it. 0 when
// nothing qualifies. An empty queue pumps pending window messages unless limit is
// EVENT_PEEK_LIMIT. A redraw kept as a flag counts as pending once the ring is empty.
EventCode poll_input_code(int limit);
// Blocks until a code is pending and returns it (recorded as last_code). While the quit or the
// stop flag is set an empty queue returns 5555.
EventCode wait_input_code();
// Reads as wait_input_code does, past the keys the hand typed (the wheel with them) and the keys
// handed back: a gesture of the pointer under way (a pan, the wait that tells a click from a
// drag) reads its motion, ticks and buttons, and the keys stay pending in front, in their order,
// with all they were posted with, for what reads after the gesture.
EventCode wait_input_code_past_keys();
// The same as poll_input_code(0) does: 0 when nothing but those keys is pending.
EventCode poll_input_code_past_keys();
// Pumps once and drops everything pending (type-ahead); quit and redraw survive as flags. The
// program drops type-ahead through its one rule (screen/type_ahead.h), never by this alone.
void flush_input();
// Number of codes pending in the ring.
int pending_input_count();

// Gestures
// True when the hand's release just taken ends a drag: the hand took the pointer more than
// DRAG_PIXELS from where it pressed that button. A press and release in one place are a click,
// however long the button was held, whenever the program read them, and wherever the program
// moved the cursor between them: only the hand's own motion makes a drag.
bool release_ends_drag(EventCode release);
// The milliseconds the hand held the button whose release was just taken, by the hand's own
// times (0 when the press was not taken).
uint32_t release_held_ms(EventCode release);
// A window ends or a box closes: when it was the hand's left click that ended it (its press, or
// press and release, were the last input taken), the rest of that click is the window's too. Its
// release, when still to come, and a second press of a double-click on the same place (with its
// release) are dropped, queued or not, so nothing under the closed window takes them.
void consume_rest_of_click();

// Key translation
// The code of a key going down: a pure function of the Windows-style virtual key and the
// modifier bits (virtual keys as the window delivers them). 0 when the key has no code.
EventCode map_key_down(int virtual_key, uint8_t modifiers);
// The letter ('A'-'Z') of an Alt+letter code, 0 for any other code.
char alt_key_letter(EventCode code);
// The code of a button (a WINDOW_BUTTON_* bit) going down (432-434, left, middle, right) or up
// (435-437); 0 for any other button.
EventCode mouse_button_code(int button, bool down);
// Maps a key going down with the current modifier state, posts and returns the code (0 when the
// key has none). Alt+'/' releases the pointer and minimises instead.
EventCode translate_key_down(int virtual_key);
// Updates the modifier state for Shift, Ctrl and Alt going down or up and posts 446-449.
// mode 0: Alt released by the system key path; 1: Alt pressed by it; 100: a key press;
// any other: a key release (the state becomes shift | ctrl * 4 | alt * 8). While the form's idle
// state is not 0 (start-up is not over) only the state changes: no key menu, no code.
void modifier_key_menus(int mode, int virtual_key, int shift, int alt, int ctrl);
// A key other than a modifier goes down, or a mouse button goes down or up, with `window_mods`
// (WINDOW_MOD_*) held, as its own event says: the modifiers that differ from the state go up or
// down first (releases first), each as its own key would have (446-449), so the key or the click
// is read with the modifiers held when the hand made it, whatever the window lost or made up
// between. The one place where an event's own modifiers overrule the running state.
void hold_modifiers_of_hand_event(int window_mods);
// Closes the key menus; unless mode is 2 also clears the Ctrl and Alt bits.
void close_key_menus(int mode);

// Alt + number keypad
// True for the keypad digit keys (virtual keys 96-105).
bool is_keypad_digit(int virtual_key);
// With Alt held: one more keypad digit of the character value (mod 256); no code.
void collect_alt_keypad_digit(int virtual_key);
// When a modifier is released: posts 1024 + the collected value when it is above 0, clears it
// and skips the next character event.
void post_alt_keypad_char();
// Forgets a half-typed Alt + keypad value (the form became active).
void clear_alt_keypad();

// Test hooks
// Empties the queue and clears every flag and counter.
void reset_event_queue();
