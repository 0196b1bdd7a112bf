// The editor's undo history inside: the records its three parts share (the diff history of
// ui/editor_undo.cpp, the quick steps of ui/editor_undo_quick.cpp, the step names of
// ui/editor_undo_names.cpp) and the helpers each of them calls in another. Tests read it to
// reach a state no edit makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/event_queue.h"
#include "ui/editor_text.h"

struct TextLine;
struct TextWindow;

namespace undo_history {

// Lines are named by their position in the window's whole text: folded runs count with all
// their lines, the unread middle of a file loaded in part as one line. Slices of the unread
// middle come back between the loaded head and the placeholder or between the placeholder and
// the tail, so a position after the placeholder is kept counted from the end (negative) and a
// position before it from the start: neither moves when text comes back.

// The caret and block of a moment, lines named by position.
struct UndoCaret {
  int32_t cursor_line = 0;
  int16_t text_column = 0;
  int16_t cursor_column = 0;
  int16_t cursor_row = 0;
  int16_t horizontal_scroll = 0;
  bool has_block = false;
  int32_t block_start_line = 0;
  int32_t block_end_line = 0;
  int16_t block_start_column = 0;
  int16_t block_end_column = 0;
  // A caret held by a cursor move names its lines by the lines themselves: naming them by
  // position costs a walk of the whole text, which waits until the text is walked anyway (the
  // next other code, an undo). Moves change no line but bring unread text back, which moves no
  // kept position (see above), so the names come out as they would have at the move.
  bool named = true;
  const TextLine* cursor = nullptr;
  const TextLine* block_start = nullptr;
  const TextLine* block_end = nullptr;
};

// Lines as the history keeps them: their bytes one after the other in one string and, per line,
// where its bytes end, its kind and its attribute bytes. A long text is two blocks of memory,
// not one per line, so that keeping a copy of it after a re-wrap stays cheap.
struct PackedLine {
  size_t end = 0;                   // offset just past the line's last byte
  uint8_t kind = 0;
  uint8_t attributes[16] = {};
};
struct PackedLines {
  std::string bytes;
  std::vector<PackedLine> lines;
};

inline size_t line_start(const PackedLines& p, size_t i) { return i == 0 ? 0 : p.lines[i - 1].end; }

inline std::string_view packed_text(const PackedLines& p, size_t i) {
  const size_t from = line_start(p, i);
  return std::string_view(p.bytes).substr(from, p.lines[i].end - from);
}

struct UndoStep {
  int32_t first_line = 0;           // position of the first changed line
  int32_t lines_after = 0;          // lines after the changed ones, to the end of the text
  bool after_unread = false;        // the change lies after the unread middle: it is found
                                    // from the end
  size_t removed_count = 0;         // lines there before the step
  size_t inserted_count = 0;        // lines there after it
  // The step's lines on the side the text does not show now: those it removed while it is done,
  // those it put in while it is undone. The other side stands in the shadow at the step's place
  // (later steps are undone before this one is), so no text is held twice; a replay swaps them.
  PackedLines kept;
  UndoCaret before;
  UndoCaret after;
  bool cursor_only = false;         // a move of the caret or the block: no text changed
  bool block_deleted = false;       // a marked block was deleted: undone, it is the clipboard
  bool clipboard_changed = false;
  std::vector<LineCopy> clipboard_before;
  std::vector<LineCopy> clipboard_after;
  std::string shown;                // what the undo list calls the step (ends with a newline)
};

}  // namespace undo_history

struct EditorUndoHistory {
  undo_history::PackedLines shadow;          // the text as it stood after the last step
  std::deque<undo_history::UndoStep> steps;  // oldest first
  size_t done = 0;                  // steps[0 .. done - 1] can be undone, the rest redone
  undo_history::UndoCaret pending_before;
  EventCode pending_code = 0;       // the code the pending step is acted on for
  bool pending = false;
  bool clipboard_noted = false;
  std::vector<LineCopy> clipboard_before;
  // Cursor moves change no text, so they are not compared with the shadow one by one (that
  // would cost a walk of the whole text per key): the check waits for the next other code.
  // Each move is a step of its own all the same, the caret and block before it kept.
  bool moves_unchecked = false;
  bool move_pending = false;
  undo_history::UndoCaret move_before;
  EventCode first_move = 0;         // the first of those moves
  bool text_came_back = false;      // unread text came back meanwhile (its seams may have joined)
  bool carets_held = false;         // some caret of the steps or move_before is not yet named
  // The lines of the last walk of the text; kept, so that a walk of a long text does not take
  // fresh memory (page by page) each time.
  std::vector<TextLine*> walked;

  // Typed keys that change the caret's line alone are kept without a walk of the text (see
  // begin_quick_step). The store's journal says what a code changed; the anchor gives a line's
  // position by a short walk to a line whose position is known.
  bool journal_seen = false;        // links_seen and texts_seen hold the journal as the last
  uint64_t links_seen = 0;          // step left it
  uint64_t texts_seen = 0;
  const TextLine* anchor = nullptr; // a line of the text (never read through) ...
  int32_t anchor_at = 0;            // ... its position in the whole text ...
  uint64_t anchor_links = 0;        // ... while the journal's link count is still this
  int32_t unread_at = 0;            // position of the unread middle in the shadow, -1 none;
  bool unread_known = false;        // known only while this is set
  bool quick = false;               // the pending step is a quick one:
  TextLine* quick_line = nullptr;   // the caret's line, at
  int32_t quick_at = 0;             // this position,
  undo_history::PackedLines quick_before;    // as it stood before the code
  uint64_t quick_links = 0;         // the journal before the code
  uint64_t quick_texts = 0;
  // New bytes of single lines that the shadow takes at the next walk, by position, oldest first:
  // a line put into the shadow's one string at once would move all the bytes behind it.
  std::vector<std::pair<size_t, undo_history::PackedLines>> held_lines;
  // The history lost its place in the text and started again from the text as it stands (see
  // put_held_lines); the user is told when the code ends.
  bool lost_track = false;
};

namespace undo_history {

// ---- The diff history (ui/editor_undo.cpp) -----------------------------------------------------
bool is_editor(const TextWindow* w);
// The window's whole text as lines: folded runs read in place. Valid until the next walk.
const std::vector<TextLine*>& text_lines(EditorUndoHistory& h);
// Position of the unread middle in a text, -1 when there is none.
int32_t unread_position(const std::vector<TextLine*>& lines);
// A position as it is kept, given the unread middle's position and the line count.
int32_t kept_from_position(int32_t at, int32_t unread, size_t count);
bool same_line(const TextLine* line, const PackedLines& p, size_t i);
// The caret's columns and the block's as the window has them; its lines are not named yet.
UndoCaret caret_columns(const TextWindow* w);
// The caret as it stands, its lines named by position (a walk of the text).
UndoCaret capture_caret(const TextWindow* w);
// The lines lines[from .. to - 1] packed, their memory taken at once.
PackedLines pack_lines(const std::vector<TextLine*>& lines, size_t from, size_t to);
PackedLines pack_current_list(EditorUndoHistory& h);
// Records the code's step from the shadow, or its moves; adds the step to the history.
void record_step(TextWindow* w);
void record_move(TextWindow* w, const UndoCaret* after = nullptr);
void push_step(EditorUndoHistory& h, UndoStep step);

// ---- Quick steps and held names (ui/editor_undo_quick.cpp) --------------------------------------
// A caret as it stands, its lines named by the lines: no walk of the text. A line that a move
// may free or that has no place of its own (a fold, the unread middle) is named by position at
// once.
UndoCaret hold_caret(TextWindow* w);
// The held lines put into the shadow; the held carets named by position, in one walk.
void put_held_lines(EditorUndoHistory& h);
void name_held_carets(EditorUndoHistory& h);
// Starts the code's step as a quick one when it may be (true then), and records it.
bool begin_quick_step(TextWindow* w, EventCode code);
void record_quick_step(TextWindow* w);
// Tells the user, once, that the history started again since the last code (see lost_track).
void tell_history_restarted(EditorUndoHistory& h);

// ---- Step names (ui/editor_undo_names.cpp) ------------------------------------------------------
// What the undo list calls a step just recorded, by the code it was acted on for and what it
// changed (its removed lines are the kept ones, its inserted lines stand in the shadow).
std::string describe_step(const UndoStep& step, const PackedLines& shadow, EventCode code);

}  // namespace undo_history
