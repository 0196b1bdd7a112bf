#include "ui/editor_undo.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "store/line_fold.h"
#include "store/store_host.h"
#include "ui/editor_cursor.h"
#include "ui/editor_text.h"
#include "ui/editor_undo_internal.h"
#include "ui/message_box.h"
#include "ui/run_window.h"
#include "ui/text_window.h"

// The diff history: after each code the text is compared with the shadow, the history's copy of
// it, and the difference becomes a step; undo and redo swap a step's lines with the shadow's.

namespace undo_history {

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

namespace {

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

// The layout bytes (margins, indent, the paragraph short) count; the line-number key does not:
// numbering is no edit.
constexpr size_t LAYOUT_ATTRIBUTE_BYTES = 8;

}  // namespace

bool same_line(const TextLine* line, const PackedLines& p, size_t i) {
  return line->kind == p.lines[i].kind && line->text == packed_text(p, i) &&
         std::memcmp(line->attributes, p.lines[i].attributes, LAYOUT_ATTRIBUTE_BYTES) == 0;
}

UndoCaret caret_columns(const TextWindow* w) {
  UndoCaret s;
  s.text_column = w->text_column;
  s.cursor_column = w->cursor_column;
  s.cursor_row = w->cursor_row;
  s.horizontal_scroll = w->horizontal_scroll;
  s.has_block = g_lists.block_start != nullptr && g_lists.block_end != nullptr;
  if (s.has_block) {
    s.block_start_column = w->block_start_column;
    s.block_end_column = w->block_end_column;
  }
  return s;
}

UndoCaret capture_caret(const TextWindow* w) {
  UndoCaret s = caret_columns(w);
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
  if (s.has_block) {
    s.block_start_line = kept_position(lines, g_lists.block_start);
    s.block_end_line = kept_position(lines, g_lists.block_end);
  }
  return s;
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

namespace {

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

void restore_caret(TextWindow* w, const UndoCaret& s) {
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
  tell_history_restarted(h);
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

// Two carets both held compare their lines; both named, their positions.
bool same_caret(const UndoCaret& a, const UndoCaret& b) {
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

}  // namespace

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

static void thin_cursor_steps(EditorUndoHistory& h) {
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

void record_move(TextWindow* w, const UndoCaret* after) {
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

}  // namespace undo_history

using namespace undo_history;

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
  if (h.pending || h.move_pending) {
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
  tell_history_restarted(h);
}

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
