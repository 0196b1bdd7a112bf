#include "ui/editor_undo.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/line_fold.h"
#include "store/store_host.h"
#include "ui/editor_cursor.h"
#include "ui/message_box.h"
#include "ui/editor_text.h"
#include "ui/run_window.h"
#include "ui/text_window.h"

namespace {

// Lines are named by their position in the window's whole text: folded runs count with all
// their lines, the unread middle of a file loaded in part as one line. Slices of the unread
// middle come back between the loaded head and the placeholder or between the placeholder and
// the tail, so a position after the placeholder is kept counted from the end (negative) and a
// position before it from the start: neither moves when text comes back.

// The caret and block of a moment, lines named by position.
struct CaretState {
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

size_t line_start(const PackedLines& p, size_t i) { return i == 0 ? 0 : p.lines[i - 1].end; }

std::string_view packed_text(const PackedLines& p, size_t i) {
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
  CaretState before;
  CaretState after;
  bool cursor_only = false;         // a move of the caret or the block: no text changed
  bool block_deleted = false;       // a marked block was deleted: undone, it is the clipboard
  bool clipboard_changed = false;
  std::vector<LineCopy> clipboard_before;
  std::vector<LineCopy> clipboard_after;
  std::string shown;                // what the undo list calls the step (ends with a newline)
};

}  // namespace

struct EditorUndoHistory {
  PackedLines shadow;               // the text as it stood after the last step
  std::deque<UndoStep> steps;       // oldest first
  size_t done = 0;                  // steps[0 .. done - 1] can be undone, the rest redone
  CaretState pending_before;
  EventCode pending_code = 0;       // the code the pending step is acted on for
  bool pending = false;
  bool clipboard_noted = false;
  std::vector<LineCopy> clipboard_before;
  // Cursor moves change no text, so they are not compared with the shadow one by one (that
  // would cost a walk of the whole text per key): the check waits for the next other code.
  // Each move is a step of its own all the same, the caret and block before it kept.
  bool moves_unchecked = false;
  bool move_pending = false;
  CaretState move_before;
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
  PackedLines quick_before;         // as it stood before the code
  uint64_t quick_links = 0;         // the journal before the code
  uint64_t quick_texts = 0;
  // New bytes of single lines that the shadow takes at the next walk, by position, oldest first:
  // a line put into the shadow's one string at once would move all the bytes behind it.
  std::vector<std::pair<size_t, PackedLines>> held_lines;
};

namespace {

bool is_editor(const TextWindow* w) { return w != nullptr && (w->flags & WINDOW_TEXT_LIST) != 0; }

// The window's whole text as lines: folded runs read in place. Valid until the next walk.
const std::vector<TextLine*>& text_lines(EditorUndoHistory& h) {
  std::vector<TextLine*>& lines = h.walked;
  lines.clear();
  for (TextLine* l = g_lists.current.first; l != nullptr; l = l->next) {
    const FoldRecord* record = fold_record_of(l);
    if (record != nullptr && record->unread_text == 0 && record->first_line != nullptr) {
      for (TextLine* r = record->first_line; r != nullptr; r = r->next) lines.push_back(r);
    } else {
      lines.push_back(l);
    }
  }
  return lines;
}

// Position of the unread middle in a text, -1 when there is none.
int32_t unread_position(const std::vector<TextLine*>& lines) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (is_unread_placeholder(lines[i])) return static_cast<int32_t>(i);
  return -1;
}

// A position as it is kept (see above), given the unread middle's position and the line count.
int32_t kept_from_position(int32_t at, int32_t unread, size_t count) {
  return unread >= 0 && at > unread ? at - static_cast<int32_t>(count) : at;
}

// A line's position in the text, -1 for a line not in it.
int32_t position_of(const std::vector<TextLine*>& lines, const TextLine* line) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return static_cast<int32_t>(i);
  return -1;
}

// A line's position as it is kept (see above), or 0 for a line not in the text.
int32_t kept_position(const std::vector<TextLine*>& lines, const TextLine* line) {
  const int32_t at = position_of(lines, line);
  return at < 0 ? 0 : kept_from_position(at, unread_position(lines), lines.size());
}

int32_t position_from_kept(int32_t kept, size_t count) {
  return kept < 0 ? static_cast<int32_t>(count) + kept : kept;
}

// A caret as it stands, its lines named by the lines: no walk of the text. A line that a move
// may free or that has no place of its own (a fold, the unread middle) is named by position at
// once.
CaretState hold_caret(TextWindow* w);

// The layout bytes (margins, indent, the paragraph short) count; the line-number key does not:
// numbering is no edit.
constexpr size_t LAYOUT_ATTRIBUTE_BYTES = 8;

bool same_line(const TextLine* line, const PackedLines& p, size_t i) {
  return line->kind == p.lines[i].kind && line->text == packed_text(p, i) &&
         std::memcmp(line->attributes, p.lines[i].attributes, LAYOUT_ATTRIBUTE_BYTES) == 0;
}

CaretState capture_caret(const TextWindow* w) {
  CaretState s;
  EditorUndoHistory& h = *w->undo_history;
  const std::vector<TextLine*>& lines = text_lines(h);
  const int32_t cursor_at = position_of(lines, g_lists.cursor_line);
  s.cursor_line = cursor_at < 0 ? 0 : kept_from_position(cursor_at, unread_position(lines), lines.size());
  // The walk gives the caret's line a known position: the anchor of the next quick steps.
  if (cursor_at >= 0 && fold_record_of(g_lists.cursor_line) == nullptr) {
    h.anchor = g_lists.cursor_line;
    h.anchor_at = cursor_at;
    h.anchor_links = g_lists.edits.links;
  }
  s.text_column = w->text_column;
  s.cursor_column = w->cursor_column;
  s.cursor_row = w->cursor_row;
  s.horizontal_scroll = w->horizontal_scroll;
  s.has_block = g_lists.block_start != nullptr && g_lists.block_end != nullptr;
  if (s.has_block) {
    s.block_start_line = kept_position(lines, g_lists.block_start);
    s.block_end_line = kept_position(lines, g_lists.block_end);
    s.block_start_column = w->block_start_column;
    s.block_end_column = w->block_end_column;
  }
  return s;
}

bool needs_naming_now(const TextLine* line) {
  return line != nullptr && fold_record_of(line) != nullptr;
}

CaretState hold_caret(TextWindow* w) {
  if (needs_naming_now(g_lists.cursor_line) || needs_naming_now(g_lists.block_start) ||
      needs_naming_now(g_lists.block_end))
    return capture_caret(w);
  CaretState s;
  s.named = false;
  s.cursor = g_lists.cursor_line;
  s.text_column = w->text_column;
  s.cursor_column = w->cursor_column;
  s.cursor_row = w->cursor_row;
  s.horizontal_scroll = w->horizontal_scroll;
  s.has_block = g_lists.block_start != nullptr && g_lists.block_end != nullptr;
  if (s.has_block) {
    s.block_start = g_lists.block_start;
    s.block_end = g_lists.block_end;
    s.block_start_column = w->block_start_column;
    s.block_end_column = w->block_end_column;
  }
  w->undo_history->carets_held = true;
  return s;
}

PackedLines pack_current_list(EditorUndoHistory& h);

// The held lines put into the shadow, in one pass over it (the last bytes of a position win).
// A position past the shadow's end means the history lost track of the text: it starts again
// from the text as it stands rather than keep a step that would land on the wrong line.
void put_held_lines(EditorUndoHistory& h) {
  if (h.held_lines.empty()) return;
  std::stable_sort(h.held_lines.begin(), h.held_lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const PackedLines& shadow = h.shadow;
  const size_t count = shadow.lines.size();
  PackedLines merged;
  merged.bytes.reserve(shadow.bytes.size() + 64 * h.held_lines.size());
  merged.lines.reserve(count);
  // Lines from..to - 1 of the shadow, as they are.
  const auto copy_run = [&](size_t from, size_t to) {
    if (from >= to) return;
    const size_t byte_from = line_start(shadow, from);
    const size_t shift = merged.bytes.size();
    merged.bytes.append(shadow.bytes, byte_from, line_start(shadow, to) - byte_from);
    for (size_t i = from; i < to; ++i) {
      PackedLine& line = merged.lines.emplace_back(shadow.lines[i]);
      line.end = line.end - byte_from + shift;
    }
  };
  size_t from = 0;
  bool lost = false;
  for (size_t k = 0; k < h.held_lines.size(); ++k) {
    const size_t at = h.held_lines[k].first;
    if (k + 1 < h.held_lines.size() && h.held_lines[k + 1].first == at) continue;
    const PackedLines& put = h.held_lines[k].second;
    if (at >= count || put.lines.size() != 1) {
      lost = true;
      break;
    }
    copy_run(from, at);
    merged.bytes += packed_text(put, 0);
    PackedLine& line = merged.lines.emplace_back(put.lines[0]);
    line.end = merged.bytes.size();
    from = at + 1;
  }
  h.held_lines.clear();
  if (lost) {
    h.steps.clear();
    h.done = 0;
    h.shadow = pack_current_list(h);
    h.unread_known = false;
    return;
  }
  copy_run(from, count);
  h.shadow = std::move(merged);
}

// Every held caret of the history named by position, in one walk of the text.
void name_held_carets(EditorUndoHistory& h) {
  put_held_lines(h);
  if (!h.carets_held) return;
  h.carets_held = false;
  std::vector<CaretState*> held;
  const auto add = [&](CaretState& s) {
    if (!s.named) held.push_back(&s);
  };
  add(h.move_before);
  for (UndoStep& step : h.steps) {
    add(step.before);
    add(step.after);
  }
  if (held.empty()) return;
  std::unordered_map<const TextLine*, int32_t> kept;
  for (const CaretState* s : held) {
    kept.emplace(s->cursor, 0);
    if (s->has_block) {
      kept.emplace(s->block_start, 0);
      kept.emplace(s->block_end, 0);
    }
  }
  const std::vector<TextLine*>& lines = text_lines(h);
  const int32_t unread = unread_position(lines);
  const auto count = static_cast<int32_t>(lines.size());
  size_t left = kept.size();
  for (int32_t i = 0; i < count && left > 0; ++i) {
    const auto it = kept.find(lines[static_cast<size_t>(i)]);
    if (it == kept.end()) continue;
    it->second = unread >= 0 && i > unread ? i - count : i;
    --left;
  }
  for (CaretState* s : held) {
    s->cursor_line = kept[s->cursor];
    if (s->has_block) {
      s->block_start_line = kept[s->block_start];
      s->block_end_line = kept[s->block_end];
    }
    s->named = true;
  }
}

// The lines lines[from .. to - 1] packed, their memory taken at once.
PackedLines pack_lines(const std::vector<TextLine*>& lines, size_t from, size_t to) {
  PackedLines p;
  size_t bytes = 0;
  for (size_t i = from; i < to; ++i) bytes += lines[i]->text.size();
  p.bytes.reserve(bytes);
  p.lines.reserve(to - from);
  for (size_t i = from; i < to; ++i) {
    const TextLine* line = lines[i];
    p.bytes += line->text;
    PackedLine& packed = p.lines.emplace_back();
    packed.end = p.bytes.size();
    packed.kind = line->kind;
    std::memcpy(packed.attributes, line->attributes, sizeof(packed.attributes));
  }
  return p;
}

PackedLines pack_current_list(EditorUndoHistory& h) {
  const std::vector<TextLine*>& lines = text_lines(h);
  return pack_lines(lines, 0, lines.size());
}

bool shadow_matches(EditorUndoHistory& h) {
  const std::vector<TextLine*>& lines = text_lines(h);
  if (lines.size() != h.shadow.lines.size()) return false;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!same_line(lines[i], h.shadow, i)) return false;
  return true;
}

void start_history(TextWindow* w) {
  EditorUndoHistory* h = w->undo_history;
  if (h == nullptr) {
    h = new (std::nothrow) EditorUndoHistory;
    if (h == nullptr) return;
    w->undo_history = h;
  }
  h->steps.clear();
  h->done = 0;
  h->held_lines.clear();
  h->shadow = pack_current_list(*h);
  h->unread_at = unread_position(h->walked);
  h->unread_known = true;
}

void swap_shadow_lines(EditorUndoHistory& h, size_t first, size_t count, PackedLines& lines);

// The step between the shadow and the current text, the shadow brought up to the text; false
// when nothing changed. The changed lines are copied once, into the shadow; the removed ones
// move out of it into the step.
bool take_diff_from_shadow(EditorUndoHistory& h, UndoStep* step) {
  const std::vector<TextLine*>& lines = text_lines(h);
  const size_t shadow_size = h.shadow.lines.size();
  size_t prefix = 0;
  while (prefix < lines.size() && prefix < shadow_size &&
         same_line(lines[prefix], h.shadow, prefix))
    ++prefix;
  if (prefix == lines.size() && prefix == shadow_size) return false;
  size_t suffix = 0;
  while (suffix < lines.size() - prefix && suffix < shadow_size - prefix &&
         same_line(lines[lines.size() - 1 - suffix], h.shadow, shadow_size - 1 - suffix))
    ++suffix;
  step->first_line = static_cast<int32_t>(prefix);
  step->lines_after = static_cast<int32_t>(suffix);
  const int32_t unread = unread_position(lines);
  step->after_unread = unread >= 0 && static_cast<int32_t>(prefix) > unread;
  step->removed_count = shadow_size - prefix - suffix;
  step->inserted_count = lines.size() - prefix - suffix;
  step->kept = pack_lines(lines, prefix, lines.size() - suffix);
  swap_shadow_lines(h, prefix, step->removed_count, step->kept);
  h.unread_at = unread;  // the shadow is the text again
  h.unread_known = true;
  return true;
}

// Puts `lines` into the shadow in place of its `count` lines at `first` and hands those back in
// `lines`.
void swap_shadow_lines(EditorUndoHistory& h, size_t first, size_t count, PackedLines& lines) {
  PackedLines& shadow = h.shadow;
  h.unread_known = false;
  if (first == 0 && count == shadow.lines.size()) {  // the whole text changed
    std::swap(shadow, lines);
    return;
  }
  const size_t byte_from = line_start(shadow, first);
  const size_t byte_to = line_start(shadow, first + count);
  PackedLines taken;
  taken.bytes.assign(shadow.bytes, byte_from, byte_to - byte_from);
  const auto at = shadow.lines.begin() + static_cast<std::ptrdiff_t>(first);
  const auto past = at + static_cast<std::ptrdiff_t>(count);
  taken.lines.assign(at, past);
  for (PackedLine& l : taken.lines) l.end -= byte_from;
  shadow.bytes.replace(byte_from, byte_to - byte_from, lines.bytes);
  shadow.lines.erase(at, past);
  shadow.lines.insert(shadow.lines.begin() + static_cast<std::ptrdiff_t>(first),
                      lines.lines.begin(), lines.lines.end());
  // The lines put in end at their offsets past the first; those after them moved by the change.
  const size_t put_end = first + lines.lines.size();
  for (size_t i = first; i < put_end; ++i) shadow.lines[i].end += byte_from;
  for (size_t i = put_end; i < shadow.lines.size(); ++i)
    shadow.lines[i].end = shadow.lines[i].end + lines.bytes.size() - (byte_to - byte_from);
  lines = std::move(taken);
}

// Replaces `remove_count` lines at position `first` of the current list with `put`.
void replace_lines(int32_t first, size_t remove_count, const PackedLines& put) {
  TextLine* at = nth_line(first);
  TextLine* before = first > 0 ? nth_line(first - 1) : nullptr;
  for (size_t i = 0; i < remove_count && at != nullptr; ++i) {
    TextLine* next = at->next;
    delete_line(at);
    at = next;
  }
  TextLine* after = before;
  for (size_t i = 0; i < put.lines.size(); ++i) {
    TextLine* line = insert_line("", {}, after);
    if (line == nullptr) break;
    line->text = packed_text(put, i);
    line->text_length = static_cast<int16_t>(line->text.size());
    line->kind = put.lines[i].kind;
    std::memcpy(line->attributes, put.lines[i].attributes, sizeof(line->attributes));
    line->state |= LINE_STATE_REDRAW;
    after = line;
  }
  fix_list_first();
  fix_list_last();
  g_lists.lines_changed++;
}

void restore_caret(TextWindow* w, const CaretState& s) {
  const size_t count = static_cast<size_t>(count_current_lines());
  TextLine* cursor = nth_line(position_from_kept(s.cursor_line, count));
  if (cursor == nullptr) cursor = g_lists.current.last;
  g_lists.cursor_line = cursor;
  w->text_column = s.text_column;
  w->cursor_column = s.cursor_column;
  w->cursor_row = s.cursor_row;
  w->horizontal_scroll = s.horizontal_scroll;
  g_lists.block_start = nullptr;
  g_lists.block_end = nullptr;
  if (s.has_block) {
    g_lists.block_start = nth_line(position_from_kept(s.block_start_line, count));
    g_lists.block_end = nth_line(position_from_kept(s.block_end_line, count));
    if (g_lists.block_start == nullptr || g_lists.block_end == nullptr) {
      g_lists.block_start = nullptr;
      g_lists.block_end = nullptr;
    }
    w->block_start_column = s.block_start_column;
    w->block_end_column = s.block_end_column;
  }
  g_run.marking = 0;
  screen_column_from_text();
  keep_caret_in_view();
  fit_cursor_row();
}

constexpr const char* UNDO_MEMORY_TEXT =
    "Not enough memory to keep this change for undo: the undo history starts again here.";

void settle_moves(TextWindow* w);

EventCode replay(bool undo) {
  TextWindow* w = g_windows.active;
  if (!is_editor(w) || w->undo_history == nullptr) return 0;
  settle_moves(w);
  EditorUndoHistory& h = *w->undo_history;
  if (undo ? h.done == 0 : h.done >= h.steps.size()) return 0;
  if (!shadow_matches(h)) {  // the text was replaced behind the history's back
    start_history(w);
    return 0;
  }
  UndoStep& step = h.steps[undo ? h.done - 1 : h.done];
  if (step.cursor_only) {
    bring_back_folded_runs();  // the caret is named by its place in the whole text
    restore_caret(w, undo ? step.before : step.after);
    h.done = undo ? h.done - 1 : h.done + 1;
    g_run.replaying = 1;
    request_full_redraw();
    return WINDOW_REDRAW;
  }
  const size_t remove_count = undo ? step.inserted_count : step.removed_count;
  // Folded runs come back, so that the list's lines are the text's lines.
  bring_back_folded_runs();
  const int32_t first =
      step.after_unread
          ? static_cast<int32_t>(h.shadow.lines.size() - remove_count) - step.lines_after
          : step.first_line;
  replace_lines(first, remove_count, step.kept);
  swap_shadow_lines(h, static_cast<size_t>(first), remove_count, step.kept);
  if (step.clipboard_changed)
    set_text_clipboard(undo ? step.clipboard_before : step.clipboard_after, false);
  restore_caret(w, undo ? step.before : step.after);
  // A deleted block comes back marked, and its text is the clipboard's, so that it can be put
  // elsewhere too.
  if (undo && step.block_deleted && g_lists.block_start != nullptr && g_lists.block_end != nullptr)
    block_command(WINDOW_COPY);
  h.done = undo ? h.done - 1 : h.done + 1;
  g_run.replaying = 1;
  w->flags |= WINDOW_CHANGED;
  w->line_count = 0;
  request_full_redraw();
  return WINDOW_REDRAW;
}

void record_step(TextWindow* w);
void record_move(TextWindow* w, const CaretState* after = nullptr);
void record_quick_step(TextWindow* w);

bool is_cursor_move(EventCode code) {
  switch (code) {
    case KEY_HOME:
    case KEY_END:
    case KEY_UP:
    case KEY_DOWN:
    case KEY_PGUP:
    case KEY_PGDN:
    case KEY_LEFT:
    case KEY_RIGHT:
    case KEY_CTRL_LEFT:
    case KEY_CTRL_RIGHT:
    case KEY_CTRL_PGUP:
    case KEY_CTRL_PGDN:
    case KEY_CTRL_UP:
    case KEY_CTRL_DOWN: return true;
    default: return false;
  }
}

// The moves since the last check are settled: only where unread text came back during them can
// the text differ from the shadow (a line read in part joins its other part); that change is
// kept as the moves' step, as it would have been had each move been checked.
void settle_moves(TextWindow* w) {
  EditorUndoHistory& h = *w->undo_history;
  name_held_carets(h);
  if (!h.moves_unchecked) return;
  h.moves_unchecked = false;
  if (!h.text_came_back) return;
  h.text_came_back = false;
  h.pending_before = capture_caret(w);
  h.pending_code = h.first_move;
  h.pending = true;
  h.clipboard_noted = false;
  record_step(w);
}

// ---- Quick steps ---------------------------------------------------------------------------------
// A typed character, Backspace or Del most often changes the caret's line alone. Such a code is
// kept without a walk of the text: the store's journal shows that nothing changed since the last
// step and that the code gave no line but the caret's a text and moved no line; the caret's
// position comes from a short walk to the anchor. The step is then the one the whole walk would
// have found (one line replaced at that position), and the shadow takes the line's new bytes at
// the next walk. A code that did more is kept as any other, from the shadow as it stood.

constexpr int32_t QUICK_WALK_MOST = 20000;  // lines walked at most to find a position

bool is_quick_code(EventCode code) {
  return (code >= 32 && code <= 255) || code == KEY_BACKSPACE || code == KEY_DEL;
}

// The position of a line of the text: the number of lines walked from it back to the text's
// first line or to the anchor, or forward to the anchor or the last line (the shadow, which has
// as many lines as the text, gives the last line's position); -1 when none is near, when a
// placeholder stands between (its run counts more than one line) or the line is not in the text.
int32_t near_position(const EditorUndoHistory& h, const TextLine* line) {
  const bool anchored = h.anchor != nullptr && h.anchor_links == g_lists.edits.links;
  const auto count = static_cast<int32_t>(h.shadow.lines.size());
  const TextLine* back = line;
  const TextLine* ahead = line;
  for (int32_t k = 0; k <= QUICK_WALK_MOST && (back != nullptr || ahead != nullptr); ++k) {
    if (back != nullptr) {
      if (anchored && back == h.anchor) return h.anchor_at + k;
      if (is_placeholder(back)) back = nullptr;
      else if (back->prev == nullptr) return back == g_lists.current.first ? k : -1;
      else back = back->prev;
    }
    if (ahead != nullptr) {
      if (anchored && ahead == h.anchor) return h.anchor_at - k;
      if (is_placeholder(ahead)) ahead = nullptr;
      else if (ahead->next == nullptr) return ahead == g_lists.current.last ? count - 1 - k : -1;
      else ahead = ahead->next;
    }
  }
  return -1;
}

// The unread middle's position in the shadow, found once after each change of the shadow.
int32_t shadow_unread_position(EditorUndoHistory& h) {
  if (!h.unread_known) {
    h.unread_at = -1;
    for (size_t i = 0; i < h.shadow.lines.size(); ++i) {
      if (h.shadow.lines[i].kind == LINE_KIND_PLACEHOLDER) {
        h.unread_at = static_cast<int32_t>(i);
        break;
      }
    }
    h.unread_known = true;
  }
  return h.unread_at;
}

// Held carets named by short walks; false (none named) when one of their lines is not near.
bool name_held_carets_nearby(EditorUndoHistory& h) {
  if (!h.carets_held) return true;
  std::vector<CaretState*> held;
  const auto add = [&](CaretState& s) {
    if (!s.named) held.push_back(&s);
  };
  add(h.move_before);
  for (UndoStep& step : h.steps) {
    add(step.before);
    add(step.after);
  }
  struct Named {
    CaretState* caret;
    int32_t cursor, block_start, block_end;
  };
  std::vector<Named> named;
  for (CaretState* s : held) {
    Named n{s, near_position(h, s->cursor), 0, 0};
    if (s->has_block) {
      n.block_start = near_position(h, s->block_start);
      n.block_end = near_position(h, s->block_end);
    }
    if (n.cursor < 0 || n.block_start < 0 || n.block_end < 0) return false;
    named.push_back(n);
  }
  const int32_t unread = shadow_unread_position(h);
  const size_t count = h.shadow.lines.size();
  for (const Named& n : named) {
    n.caret->cursor_line = kept_from_position(n.cursor, unread, count);
    if (n.caret->has_block) {
      n.caret->block_start_line = kept_from_position(n.block_start, unread, count);
      n.caret->block_end_line = kept_from_position(n.block_end, unread, count);
    }
    n.caret->named = true;
  }
  h.carets_held = false;
  return true;
}

// The caret of a quick step, named by the position of its line (which is the caret's).
CaretState quick_caret(const TextWindow* w, int32_t kept) {
  CaretState s;
  s.cursor_line = kept;
  s.text_column = w->text_column;
  s.cursor_column = w->cursor_column;
  s.cursor_row = w->cursor_row;
  s.horizontal_scroll = w->horizontal_scroll;
  return s;
}

// True when the shadow (its held lines included) holds the line at the position: the walk found
// the line where the history has it.
bool shadow_holds(const EditorUndoHistory& h, int32_t at, const TextLine* line) {
  for (auto held = h.held_lines.rbegin(); held != h.held_lines.rend(); ++held)
    if (held->first == static_cast<size_t>(at)) return same_line(line, held->second, 0);
  return same_line(line, h.shadow, static_cast<size_t>(at));
}

// The line is a paragraph of its own between paragraphs of one line: the re-wrap round a key
// typed on it then changes no other line in place (a longer paragraph's other lines may take
// its layout, which no text change shows).
bool line_stands_alone(const TextLine* line) {
  const auto single = [](const TextLine* l) {
    return l == nullptr || (!is_placeholder(l) && (ends_with_newline(l) || l->next == nullptr) &&
                            (l->prev == nullptr || ends_with_newline(l->prev)));
  };
  return single(line) && single(line->prev) && single(line->next);
}

// Starts the code's step as a quick one when it may be: true then.
bool begin_quick_step(TextWindow* w, EventCode code) {
  EditorUndoHistory& h = *w->undo_history;
  const LineEdits& e = g_lists.edits;
  TextLine* line = g_lists.cursor_line;
  // A window that wraps its words re-wraps the paragraph round a typed key, which may change
  // the layout of other lines in place.
  if (!is_quick_code(code) || (w->flags & WINDOW_WORD_WRAP) != 0 || !h.journal_seen ||
      e.links != h.links_seen ||
      e.texts != h.texts_seen || h.text_came_back || line == nullptr ||
      fold_record_of(line) != nullptr || !line_stands_alone(line) || g_lists.block_start != nullptr ||
      g_lists.block_end != nullptr || h.shadow.lines.empty())
    return false;
  const int32_t at = near_position(h, line);
  if (at < 0 || static_cast<size_t>(at) >= h.shadow.lines.size() || !shadow_holds(h, at, line) ||
      !name_held_carets_nearby(h))
    return false;
  // The moves before changed no line (no unread text came back): nothing of them to settle.
  h.moves_unchecked = false;
  h.quick = true;
  h.quick_line = line;
  h.quick_at = at;
  h.quick_before = pack_lines(std::vector<TextLine*>{line}, 0, 1);
  h.quick_links = e.links;
  h.quick_texts = e.texts;
  mark_line_edits();
  h.pending_before = quick_caret(w, kept_from_position(at, shadow_unread_position(h),
                                                        h.shadow.lines.size()));
  h.pending_code = code;
  h.pending = true;
  h.clipboard_noted = false;
  return true;
}

}  // namespace

void note_unread_text_read(TextLine* placeholder, TextLine* first, TextLine* last) {
  TextWindow* w = g_windows.active;
  if (!is_editor(w) || w->undo_history == nullptr || g_fold.walking_another_list != 0) return;
  EditorUndoHistory& h = *w->undo_history;
  put_held_lines(h);  // held by positions that the lines coming back would move
  const size_t count = h.shadow.lines.size();
  size_t token = 0;
  while (token < count && h.shadow.lines[token].kind != LINE_KIND_PLACEHOLDER) ++token;
  if (token == count) return;
  std::vector<TextLine*> lines;
  for (TextLine* l = first; l != nullptr; l = l->next) {
    lines.push_back(l);
    if (l == last) break;
  }
  PackedLines read = pack_lines(lines, 0, lines.size());
  const bool gone = placeholder->prev != first && placeholder->next != first &&
                    placeholder->prev != last && placeholder->next != last;
  const bool before = last->next == placeholder;
  h.text_came_back = true;
  // A placeholder that is gone is replaced by the lines; one that stays has them put beside it.
  const size_t at = gone || before ? token : token + 1;
  swap_shadow_lines(h, at, gone ? 1 : 0, read);
}

void begin_editor_step(EventCode code) {
  TextWindow* w = g_windows.active;
  if (!is_editor(w)) return;
  if (w->undo_history == nullptr && is_cursor_move(code)) start_history(w);
  EditorUndoHistory* history = w->undo_history;
  if (history != nullptr && is_cursor_move(code)) {
    if (!history->moves_unchecked) history->first_move = code;
    history->moves_unchecked = true;
    history->pending = false;
    history->quick = false;
    history->move_pending = true;
    history->move_before = hold_caret(w);
    return;
  }
  if (history != nullptr && begin_quick_step(w, code)) return;
  if (history != nullptr) settle_moves(w);
  if (w->undo_history == nullptr || !shadow_matches(*w->undo_history)) start_history(w);
  if (w->undo_history == nullptr) return;
  w->undo_history->pending_before = capture_caret(w);
  w->undo_history->pending_code = code;
  w->undo_history->pending = true;
  w->undo_history->quick = false;
  w->undo_history->clipboard_noted = false;
}

void note_clipboard_change() {
  TextWindow* w = g_windows.active;
  if (!is_editor(w) || w->undo_history == nullptr || !w->undo_history->pending) return;
  w->undo_history->clipboard_before = text_clipboard_lines();
  w->undo_history->clipboard_noted = true;
}

void end_editor_step() {
  TextWindow* w = g_windows.active;
  if (!is_editor(w) || w->undo_history == nullptr) return;
  EditorUndoHistory& h = *w->undo_history;
  if (!h.pending && !h.move_pending) return;
  try {
    if (h.move_pending) record_move(w);
    else if (h.quick) record_quick_step(w);
    else record_step(w);
  } catch (const std::bad_alloc&) {
    // No step with a hole: the history starts again from the text as it stands.
    forget_editor_undo(w);
    show_text_box(UNDO_MEMORY_TEXT, TEXTBOX_TIMED | 40);
    return;
  }
  h.journal_seen = true;
  h.links_seen = g_lists.edits.links;
  h.texts_seen = g_lists.edits.texts;
}

namespace {

// "\vc" for a character, a word for the blank and the line end.
std::string shown_character(char c, const char* blank) {
  if (c == ' ') return blank;
  if (c == '\n') return "\vCR";
  return std::string("\v") + c;
}

// The character one line's step added or removed, when the step did just that: the other
// text is the one text with one byte more. 0 otherwise.
char one_character_difference(std::string_view shorter, std::string_view longer) {
  if (longer.size() != shorter.size() + 1) return 0;
  size_t at = 0;
  while (at < shorter.size() && shorter[at] == longer[at]) ++at;
  if (longer.compare(at + 1, std::string::npos, shorter, at, std::string::npos) != 0) return 0;
  return longer[at];
}

size_t leading_blanks(std::string_view text) {
  const size_t at = text.find_first_not_of(' ');
  return at == std::string_view::npos ? text.size() : at;
}

// Enter that split a line and indented the new one: the blanks put before the rest; else 0.
int added_indent(const UndoStep& step, const PackedLines& shadow) {
  if (step.removed_count != 1 || step.inserted_count != 2) return 0;
  const std::string_view removed = packed_text(step.kept, 0);
  std::string_view head = packed_text(shadow, static_cast<size_t>(step.first_line));
  const std::string_view tail = packed_text(shadow, static_cast<size_t>(step.first_line) + 1);
  if (!head.empty() && head.back() == '\n') head.remove_suffix(1);
  if (removed.substr(0, head.size()) != head) return 0;
  const std::string_view rest = removed.substr(head.size());
  const size_t put = leading_blanks(tail);
  const size_t had = leading_blanks(rest);
  if (put <= had || tail.substr(put) != rest.substr(had)) return 0;
  return static_cast<int>(put - had);
}

// A character typed beyond the line's end, the blanks up to it put in first: their number;
// else 0.
int blanks_before_typed(std::string_view before, std::string_view after) {
  size_t at = 0;
  while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
  size_t blanks = 0;
  while (at + blanks < after.size() && after[at + blanks] == ' ') ++blanks;
  if (blanks == 0 || after.size() != before.size() + blanks + 1) return 0;
  if (after.substr(at + blanks + 1) != before.substr(at)) return 0;
  return static_cast<int>(blanks);
}

// What the undo list calls a step just recorded, by the code it was acted on for and what it
// changed (its removed lines are the kept ones, its inserted lines stand in the shadow).
std::string describe_step(const UndoStep& step, const PackedLines& shadow, EventCode code) {
  const bool one_line = step.removed_count == 1 && step.inserted_count == 1;
  const bool joined = step.removed_count == 2 && step.inserted_count == 1;
  const std::string_view removed_text = one_line ? packed_text(step.kept, 0) : "";
  const std::string_view inserted_text =
      one_line ? packed_text(shadow, static_cast<size_t>(step.first_line)) : "";
  switch (code) {
    case KEY_BACKSPACE:
    case KEY_DEL: {
      const char* verb = code == KEY_DEL ? "Delete " : "Backspace over ";
      if (joined) return std::string(verb) + "\vCR\n";
      const char gone =
          one_line ? one_character_difference(inserted_text, removed_text) : 0;
      if (gone != 0)
        return verb + shown_character(gone, code == KEY_DEL ? "a space" : "\vspace") + "\n";
      break;
    }
    case KEY_ENTER: {
      const int indent = added_indent(step, shadow);
      if (indent > 0) return "[Indent " + std::to_string(indent) + " spaces]\n";
      return "Add a CR\n";
    }
    case KEY_CTRL_BACKSPACE:
    case WINDOW_COPY_SYSTEM:
    case WINDOW_COPY:
    case WINDOW_APPEND_COPY:
    case WINDOW_CUT: return "Delete/copy block\n";
    case KEY_INS:
    case WINDOW_PASTE_SYSTEM:
    case WINDOW_COLUMN_PASTE: return "Insert block\n";
    default:
      if (code >= 32 && code <= 255 && one_line) {
        const char typed = one_character_difference(removed_text, inserted_text);
        if (typed != 0) return "Type " + shown_character(typed, "a space") + "\n";
        const int blanks = blanks_before_typed(removed_text, inserted_text);
        if (blanks > 0) return "[Add " + std::to_string(blanks) + " spaces]\n";
      }
      break;
  }
  return std::to_string(code) + " - ?\n";
}

// Two carets both held compare their lines; both named, their positions.
bool same_caret(const CaretState& a, const CaretState& b) {
  if (a.named != b.named) return false;
  const bool lines_alike =
      a.named ? a.cursor_line == b.cursor_line &&
                    (!a.has_block || (a.block_start_line == b.block_start_line &&
                                      a.block_end_line == b.block_end_line))
              : a.cursor == b.cursor &&
                    (!a.has_block || (a.block_start == b.block_start && a.block_end == b.block_end));
  return lines_alike && a.text_column == b.text_column && a.has_block == b.has_block &&
         (!a.has_block || (a.block_start_column == b.block_start_column &&
                           a.block_end_column == b.block_end_column));
}

size_t text_steps(const EditorUndoHistory& h) {
  return static_cast<size_t>(std::count_if(h.steps.begin(), h.steps.end(),
                                           [](const UndoStep& s) { return !s.cursor_only; }));
}

// A new step ends the redo history; the oldest steps go while more edits are kept than the
// history holds (the moves between them go with them).
void push_step(EditorUndoHistory& h, UndoStep step) {
  h.steps.resize(h.done);
  h.steps.push_back(std::move(step));
  while (text_steps(h) > static_cast<size_t>(UNDO_STEPS_KEPT)) {
    h.steps.pop_front();
    while (h.steps.front().cursor_only) h.steps.pop_front();
  }
  h.done = h.steps.size();
}

// A long run of moves keeps its first and its last few: when the three steps from five back
// are moves alike (a block marked in all or in none), the middle one of them goes.
void thin_cursor_steps(EditorUndoHistory& h) {
  const size_t n = h.steps.size();
  if (n < 8) return;
  const UndoStep& s5 = h.steps[n - 6];
  const UndoStep& s6 = h.steps[n - 7];
  const UndoStep& s7 = h.steps[n - 8];
  if (!s5.cursor_only || !s6.cursor_only || !s7.cursor_only) return;
  if (s6.after.has_block != s5.after.has_block || s7.after.has_block != s5.after.has_block) return;
  h.steps.erase(h.steps.begin() + static_cast<std::ptrdiff_t>(n - 7));
  h.done = h.steps.size();
}

void record_move(TextWindow* w, const CaretState* after) {
  EditorUndoHistory& h = *w->undo_history;
  h.move_pending = false;
  // The code replayed a step (the undo list walks the history): the caret went where the step
  // put it, which is no move of the user's.
  if (g_run.replaying != 0) return;
  UndoStep step;
  step.cursor_only = true;
  step.before = h.move_before;
  if (after != nullptr) step.after = *after;
  else step.after = step.before.named ? capture_caret(w) : hold_caret(w);
  if (same_caret(step.before, step.after)) return;
  step.shown = step.before.has_block || step.after.has_block ? "Hi-Lite move\n" : "Cursor move\n";
  push_step(h, std::move(step));
  thin_cursor_steps(h);
}

void record_step(TextWindow* w) {
  EditorUndoHistory& h = *w->undo_history;
  h.pending = false;
  UndoStep step;
  const bool text_changed = take_diff_from_shadow(h, &step);
  if (!text_changed && !h.clipboard_noted) {
    // A key that only marked or moved: a step of the caret and block all the same.
    h.move_before = h.pending_before;
    record_move(w);
    return;
  }
  step.before = h.pending_before;
  step.after = capture_caret(w);
  if (h.clipboard_noted) {
    step.clipboard_changed = true;
    step.clipboard_before = std::move(h.clipboard_before);
    step.clipboard_after = text_clipboard_lines();
    h.clipboard_noted = false;
  }
  step.shown = describe_step(step, h.shadow, h.pending_code);
  const EventCode code = h.pending_code;
  step.block_deleted = text_changed && step.before.has_block && !step.after.has_block &&
                       (code == KEY_CTRL_BACKSPACE || code == KEY_BACKSPACE || code == KEY_DEL);
  push_step(h, std::move(step));
}

// The quick step of the code just acted on: one line replaced at the caret's position, when the
// journal shows the code did no more; else the step as any code's, from the shadow as it stood.
void record_quick_step(TextWindow* w) {
  EditorUndoHistory& h = *w->undo_history;
  h.quick = false;
  const LineEdits& e = g_lists.edits;
  const bool alone = e.links == h.quick_links && !e.texted_others &&
                     (e.texts == h.quick_texts || e.texted == h.quick_line) &&
                     !h.clipboard_noted && !h.text_came_back &&
                     g_lists.cursor_line == h.quick_line && g_lists.block_start == nullptr &&
                     g_lists.block_end == nullptr;
  if (!alone) {
    name_held_carets(h);  // the held lines go into the shadow by their positions before the code
    record_step(w);
    return;
  }
  const TextLine* line = h.quick_line;
  h.pending = false;
  const size_t count = h.shadow.lines.size();
  const int32_t unread = shadow_unread_position(h);
  const CaretState caret_after = quick_caret(w, kept_from_position(h.quick_at, unread, count));
  if (same_line(line, h.quick_before, 0)) {
    // Nothing changed but maybe the caret: a step of the caret, as a walk would have found.
    h.move_before = h.pending_before;
    record_move(w, &caret_after);
    return;
  }
  PackedLines after = pack_lines(std::vector<TextLine*>{h.quick_line}, 0, 1);
  UndoStep step;
  step.first_line = h.quick_at;
  step.lines_after = static_cast<int32_t>(count) - h.quick_at - 1;
  step.after_unread = unread >= 0 && h.quick_at > unread;
  step.removed_count = 1;
  step.inserted_count = 1;
  step.kept = std::move(h.quick_before);
  step.before = h.pending_before;
  step.after = caret_after;
  // Named as the walk would have named it: the shadow would hold the new line at the position.
  UndoStep probe;
  probe.removed_count = 1;
  probe.inserted_count = 1;
  probe.kept = step.kept;
  step.shown = describe_step(probe, after, h.pending_code);
  push_step(h, std::move(step));
  if (!h.held_lines.empty() && h.held_lines.back().first == static_cast<size_t>(h.quick_at))
    h.held_lines.back().second = std::move(after);
  else
    h.held_lines.emplace_back(static_cast<size_t>(h.quick_at), std::move(after));
  h.anchor = h.quick_line;
  h.anchor_at = h.quick_at;
  h.anchor_links = e.links;
}

}  // namespace

EventCode editor_undo() { return replay(true); }
EventCode editor_redo() { return replay(false); }

int undo_steps_available() {
  const TextWindow* w = g_windows.active;
  return w != nullptr && w->undo_history != nullptr ? static_cast<int>(w->undo_history->done) : 0;
}

std::string undo_step_text(bool next_redo) {
  const TextWindow* w = g_windows.active;
  if (w == nullptr || w->undo_history == nullptr) return "";
  const EditorUndoHistory& h = *w->undo_history;
  if (next_redo) return h.done < h.steps.size() ? h.steps[h.done].shown : "";
  return h.done > 0 ? h.steps[h.done - 1].shown : "";
}

int redo_steps_available() {
  const TextWindow* w = g_windows.active;
  if (w == nullptr || w->undo_history == nullptr) return 0;
  return static_cast<int>(w->undo_history->steps.size() - w->undo_history->done);
}

void forget_editor_undo(TextWindow* window) {
  if (window == nullptr || window->undo_history == nullptr) return;
  delete window->undo_history;
  window->undo_history = nullptr;
}

void free_undo_ring(TextWindow* window) { forget_editor_undo(window); }
