// Quick steps and held names: a typed key that changes the caret's line alone is kept without a
// walk of the whole text, and the carets of cursor moves keep their lines until the next walk
// names them by position.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "store/line_fold.h"
#include "ui/editor_undo_internal.h"
#include "ui/message_box.h"
#include "ui/run_window.h"
#include "ui/text_window.h"

namespace undo_history {

namespace {

bool needs_naming_now(const TextLine* line) {
  return line != nullptr && fold_record_of(line) != nullptr;
}

}  // namespace

UndoCaret hold_caret(TextWindow* w) {
  if (needs_naming_now(g_lists.cursor_line) || needs_naming_now(g_lists.block_start) ||
      needs_naming_now(g_lists.block_end))
    return capture_caret(w);
  UndoCaret s = caret_columns(w);
  s.named = false;
  s.cursor = g_lists.cursor_line;
  if (s.has_block) {
    s.block_start = g_lists.block_start;
    s.block_end = g_lists.block_end;
  }
  w->undo_history->carets_held = true;
  return s;
}

namespace {

// Every caret of the history still held by its lines: the one before the pending moves, and
// those before and after each step.
std::vector<UndoCaret*> held_carets(EditorUndoHistory& h) {
  std::vector<UndoCaret*> held;
  const auto add = [&](UndoCaret& s) {
    if (!s.named) held.push_back(&s);
  };
  add(h.move_before);
  for (UndoStep& step : h.steps) {
    add(step.before);
    add(step.after);
  }
  return held;
}

// The held caret named by the kept positions of its lines.
void name_caret(UndoCaret* s, int32_t cursor, int32_t block_start, int32_t block_end) {
  s->cursor_line = cursor;
  if (s->has_block) {
    s->block_start_line = block_start;
    s->block_end_line = block_end;
  }
  s->named = true;
}

constexpr const char* UNDO_LOST_TEXT =
    "The undo history lost its place in the text: it starts again here, and the text stays as "
    "it is.";

}  // namespace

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
    // The steps name lines by positions the history no longer knows: replayed, one would land
    // on the wrong line. The text stays as it is, and the user hears that undo starts again.
    h.steps.clear();
    h.done = 0;
    h.shadow = pack_current_list(h);
    h.unread_known = false;
    h.lost_track = true;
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
  const std::vector<UndoCaret*> held = held_carets(h);
  if (held.empty()) return;
  std::unordered_map<const TextLine*, int32_t> kept;
  for (const UndoCaret* s : held) {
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
  for (UndoCaret* s : held) {
    if (s->has_block) name_caret(s, kept[s->cursor], kept[s->block_start], kept[s->block_end]);
    else name_caret(s, kept[s->cursor], 0, 0);
  }
}

namespace {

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
  struct Named {
    UndoCaret* caret;
    int32_t cursor, block_start, block_end;
  };
  std::vector<Named> named;
  for (UndoCaret* s : held_carets(h)) {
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
    name_caret(n.caret, kept_from_position(n.cursor, unread, count),
               kept_from_position(n.block_start, unread, count),
               kept_from_position(n.block_end, unread, count));
  }
  h.carets_held = false;
  return true;
}

// The caret of a quick step (which has no block), named by the position of its line.
UndoCaret quick_caret(const TextWindow* w, int32_t kept) {
  UndoCaret s = caret_columns(w);
  s.cursor_line = kept;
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

}  // namespace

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
  const UndoCaret caret_after = quick_caret(w, kept_from_position(h.quick_at, unread, count));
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

void tell_history_restarted(EditorUndoHistory& h) {
  if (!h.lost_track) return;
  h.lost_track = false;
  show_text_box(UNDO_LOST_TEXT, TEXTBOX_TIMED | 40);
}

}  // namespace undo_history
