#include "editor/undo_store.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/drawing_page_state.h"
#include "editor/edit_session.h"
#include "editor/hover_state.h"
#include "editor/marks.h"
#include "editor/page_furniture.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "records/job_settings.h"
#include "records/parked_items.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "store/record_bytes.h"
#include "store/store_host.h"
#include "text/text_layout.h"
#include "text/text_numbering.h"
#include "ui/message_box.h"

UndoStore g_undo;

namespace {

// The stored messages: their word "undo" ("undos") is turned into Undo or Redo by writing over
// its first two letters.
constexpr char NOTHING_TO_UNDO[] = "Nothing to undo.";
constexpr char STEPS_DROPPED[] =
    "Nothing to undo: the drawing was changed by a command that cannot be undone (such as "
    "Transform all items), and the steps before it were dropped.";
constexpr uint32_t DROPPED_STYLE = TEXTBOX_TIMED | 54;
constexpr char OTHER_PAGE_UNDO[] =
    "The next undos are for editing you did at the \vDrawing page\x13!\nThis version requires "
    "you to switch to Drawing page to undo or redo items you did there.";
constexpr uint32_t NOTHING_STYLE = TEXTBOX_TIMED | 12;
constexpr uint32_t PAGE_RULE_STYLE = TEXTBOX_PRESS_A_KEY;
constexpr int UNDO_PUSH_LIMIT = UNDO_MOST_RECORDS - 1;
// The machining group and order in an item's machining block.
constexpr size_t CAM_GROUP_OFFSET = 6;
constexpr size_t CAM_ORDER_OFFSET = 8;

bool is_move_kind(uint8_t kind) {
  return kind == UNDO_ADDED || kind == UNDO_DELETED || kind == UNDO_REPLACED_ONE ||
         kind == UNDO_REPLACED || kind == UNDO_REPLACED_ORIGINALS;
}

// The kinds whose record means something without copies behind it.
bool stands_alone(uint8_t kind) {
  return kind == UNDO_ADDED || kind == UNDO_DELETED || kind == UNDO_REPLACED_ONE ||
         kind == UNDO_REPLACED;
}

// The two halves of one replacement, undone and redone together: the record of the new items
// and, right after it, the record of the originals they replaced.
bool is_replacement_pair(const TextLine* first, const TextLine* second) {
  if (first == nullptr || second == nullptr) return false;
  const uint8_t a = undo_record_kind(first);
  const uint8_t b = undo_record_kind(second);
  return (a == UNDO_REPLACED_ONE && b == UNDO_ORIGINALS) ||
         (a == UNDO_REPLACED && b == UNDO_REPLACED_ORIGINALS);
}

// The message with "Un" or "Re" over the first two letters of the word at `word`.
std::string with_word(const char* text, const char* word, const char* two_letters) {
  std::string s = text;
  const size_t at = s.find(word);
  if (at != std::string::npos) s.replace(at, 2, two_letters);
  return s;
}

// ---- the drawing's print ----

std::vector<uint8_t> stored_form_without_marks(DrawingItem* item, bool selection);

// 64-bit FNV-1a.
uint64_t print_of_bytes(const std::vector<uint8_t>& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (const uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

// The items of the job that a step can act on: not the lines that are no drawing items (the
// page drops them) nor the Engraving list's empty lines, which the list adds and takes away for
// itself (the blank line it keeps at its end).
bool counts_for_steps(const DrawingItem* item) {
  if (item->kind == 0) return false;
  return !(item->kind == ITEM_TEXT && text_line_is_empty(item));
}

// The drawing as a step can act on it: every item's stored form, without the marks that
// selecting, marking and drawing leave (no step keeps or restores them). The items' order
// does not count: a step finds its items by their IDs. The Engraving list parks the items that
// are no texts while it is shown: they are the drawing's all the same.
uint64_t drawing_print() {
  uint64_t sum = 0;
  uint64_t count = 0;
  for (DrawingItem* first : {g_lists.current.first, g_parked_items.first}) {
    for (DrawingItem* item = first; item != nullptr; item = item->next) {
      if (!counts_for_steps(item)) continue;
      sum += print_of_bytes(stored_form_without_marks(item, true));
      ++count;
    }
  }
  return sum ^ (count * 0x9E3779B97F4A7C15ull);
}

UndoRecord* record_of(TextLine* node) { return line_extra_as<UndoRecord>(node); }

// ---- where the items stand ----

void take_item_places(Arrangement* out) {
  Arrangement& places = *out;
  places.clear();
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item->kind == 0) continue;
    ItemPlace p;
    p.id = item_id(item);
    const GeometryBlock* block = item_block(item);
    p.numbered = block != nullptr && block_cam_params(const_cast<GeometryBlock*>(block)) != nullptr;
    if (p.numbered) {
      p.group = block_machining_group(block);
      p.order = block_machining_order(block);
    }
    places.push_back(p);
  }
}

// The IDs of an arrangement's named items, in its order.
std::vector<int32_t> named_order(const Arrangement& places) {
  std::vector<int32_t> ids;
  for (const ItemPlace& p : places)
    if (p.id != 0) ids.push_back(p.id);
  return ids;
}

// Puts the drawing's items where the arrangement has them and gives them its machining numbers,
// after a step was applied to the drawing that stood as `found` (before the step was applied)
// and `left` (the arrangement the step had left behind). While the items stand as the step left
// them, the whole order is the arrangement's; when they were moved since (lines moved on the
// Engraving list, which no step records), only the items the step brought back are put where
// they stood, after the item they followed then. An item the arrangement does not name (none
// has an ID, or it came later) keeps to the item it followed.
void arrange_items(const Arrangement& places, const Arrangement& found, const Arrangement& left) {
  std::unordered_map<int32_t, size_t> rank;
  for (size_t k = 0; k < places.size(); ++k)
    if (places[k].id != 0) rank.emplace(places[k].id, k);
  std::vector<TextLine*> nodes;
  std::unordered_map<int32_t, TextLine*> live;
  for (TextLine* node = g_lists.current.first; node != nullptr; node = node->next) {
    nodes.push_back(node);
    if (node->kind == 0 || item_id(node) == 0) continue;
    live.emplace(item_id(node), node);
    const auto found_place = rank.find(item_id(node));
    if (found_place == rank.end()) continue;
    const ItemPlace& p = places[found_place->second];
    GeometryBlock* block = item_block(node);
    uint8_t* cam = block != nullptr ? block_cam_params(block) : nullptr;
    if (p.numbered && cam != nullptr) {
      put_i16_le(cam + CAM_GROUP_OFFSET, p.group);
      put_i16_le(cam + CAM_ORDER_OFFSET, p.order);
    }
  }
  if (named_order(found) == named_order(left)) {
    struct Placed {
      TextLine* node;
      size_t rank;  // in the arrangement, or of the named item before it (+1 past the start)
      bool named;
      size_t seen;
    };
    std::vector<Placed> placed;
    size_t last = 0;
    for (TextLine* node : nodes) {
      const auto r = node->kind != 0 && item_id(node) != 0 ? rank.find(item_id(node)) : rank.end();
      if (r != rank.end()) last = r->second + 1;
      placed.push_back({node, last, r != rank.end(), placed.size()});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
      if (a.rank != b.rank) return a.rank < b.rank;
      if (a.named != b.named) return a.named;
      return a.seen < b.seen;
    });
    for (size_t k = 0; k < placed.size(); ++k) nodes[k] = placed[k].node;
    relink_list(g_lists.current, nodes);
    return;
  }
  std::unordered_map<int32_t, bool> was_there;
  for (const ItemPlace& p : found) was_there.emplace(p.id, true);
  for (size_t k = 0; k < places.size(); ++k) {
    const auto back = live.find(places[k].id);
    if (places[k].id == 0 || was_there.count(places[k].id) != 0 || back == live.end()) continue;
    TextLine* node = back->second;
    nodes.erase(std::find(nodes.begin(), nodes.end(), node));
    size_t at = 0;  // the front, unless an item it followed is there
    for (size_t j = k; j-- > 0;) {
      const auto before = places[j].id != 0 ? live.find(places[j].id) : live.end();
      if (before == live.end()) continue;
      const auto there = std::find(nodes.begin(), nodes.end(), before->second);
      if (there == nodes.end()) continue;
      at = static_cast<size_t>(there - nodes.begin()) + 1;
      break;
    }
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(at), node);
  }
  relink_list(g_lists.current, nodes);
}

void take_drawing_print() {
  UndoStore& u = g_undo;
  Arrangement places;
  take_item_places(&places);
  // A step that has just ended: the counter it leaves is the one its redo gives back, and so
  // are the places of its items.
  if (u.step_open && u.current != nullptr && u.step_settled) {
    if (UndoRecord* r = record_of(u.current)) {
      r->counter_after = g_job_settings.item_id_counter;
      if (r->serial != 0) u.arrangements[r->serial] = {u.settled_places, places};
    }
  }
  u.settled_places = std::move(places);
  u.places_taken = true;
  u.drawing_print = drawing_print();
  u.changes_seen = g_job_change_count.changes;
  u.print_taken = true;
  u.step_open = false;
  u.settled_counter = g_job_settings.item_id_counter;
}

bool has_steps() { return g_undo.current != nullptr || g_undo.redo != nullptr; }

// The steps cannot act on the drawing as it is: they go, and the next Ctrl+Z says why.
void drop_steps_for_unrecorded_change() {
  undo_clear();
  g_undo.steps_dropped = true;
}

// Before an undo or a redo: true when the steps still fit the drawing. Every step has ended
// when the key comes, so a step still open is the drawing's print now.
bool steps_fit_drawing() {
  UndoStore& u = g_undo;
  if (!has_steps()) return true;
  if (u.step_open || !u.print_taken) {
    take_drawing_print();
    return true;
  }
  if (drawing_print() == u.drawing_print) return true;
  drop_steps_for_unrecorded_change();
  return false;
}

// ---- raw list surgery (the store is not the current list while the drawing is) ----

// Frees one node of the store.
void free_store_node(TextLine* node) {
  if (is_undo_record(node))
    if (const UndoRecord* r = record_of(node)) g_undo.arrangements.erase(r->serial);
  unlink_node(undo_list(), node);
  free_list(node);
}

// Exchanges the places of a node of one list and a node of another.
void swap_between(LineList& a_list, TextLine* a, LineList& b_list, TextLine* b) {
  TextLine* a_prev = a->prev;
  TextLine* b_prev = b->prev;
  unlink_node(a_list, a);
  unlink_node(b_list, b);
  insert_node_after(a_list, a_prev, b);
  insert_node_after(b_list, b_prev, a);
}

TextLine* record_before(TextLine* node) {
  TextLine* r = node != nullptr ? node->prev : nullptr;
  while (r != nullptr && !is_undo_record(r)) r = r->prev;
  return r;
}

TextLine* record_after(TextLine* node) {
  TextLine* r = node != nullptr ? node->next : nullptr;
  while (r != nullptr && !is_undo_record(r)) r = r->next;
  return r;
}

void add_record_id(TextLine* node, int32_t id) {
  UndoRecord* r = record_of(node);
  if (r == nullptr) return;
  const size_t at = sizeof(UndoRecord) + sizeof(int32_t) * static_cast<size_t>(r->id_count);
  node->extra.resize(at + sizeof(int32_t));
  std::memcpy(node->extra.data() + at, &id, sizeof id);
  ++record_of(node)->id_count;
}

// The drawing window's current line (the Engraving list's cursor).
TextLine*& list_cursor() { return g_lists.cursor_line; }

// Moves the originals (slot 10) behind the current record, which is the store's last node.
void move_originals_behind_record() {
  LineList& originals = g_lists.slots[LIST_SLOT_EDIT_ORIGINALS];
  while (TextLine* o = originals.first) {
    unlink_node(originals, o);
    clear_item_marks(o);
    append_node(undo_list(), o);
  }
}

void restore_view(const UndoRecord& r) {
  put_view_set_at({r.scale, r.view_left, r.view_bottom, r.view_right, r.view_top}, r.fitted_width,
                  r.fitted_height);
  g_job_settings.grid_step = r.grid_step;
  g_job_settings.view_fitted = r.view_kept;
  g_furniture.grid_switch = r.grid_on;
  g_furniture.axis_lock = r.axis_lock;
}

// The live items by ID, the first of each ID in list order.
std::unordered_map<int32_t, DrawingItem*> live_items_by_id() {
  std::unordered_map<int32_t, DrawingItem*> map;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
    map.emplace(item_id(item), item);
  return map;
}

void clear_record_ids(TextLine* record) {
  UndoRecord* r = record_of(record);
  if (r == nullptr) return;
  r->id_count = 0;
  record->extra.resize(sizeof(UndoRecord));
}

// The live items the record's IDs name go out of the drawing into the store, right after
// `behind`, in the record's order.
void take_out_listed_items(TextLine* record, TextLine* behind) {
  std::unordered_map<int32_t, DrawingItem*> live = live_items_by_id();
  const int count = undo_record_id_count(record);
  for (int i = 0; i < count; ++i) {
    auto found = live.find(undo_record_id(record, i));
    if (found == live.end() || found->second == nullptr) continue;
    DrawingItem* item = found->second;
    found->second = nullptr;
    if (list_cursor() == item) list_cursor() = nullptr;
    if (g_lists.block_start == item) g_lists.block_start = nullptr;
    if (g_lists.block_end == item) g_lists.block_end = nullptr;
    unlink_node(g_lists.current, item);
    insert_node_after(undo_list(), behind, item);
    behind = item;
  }
}

// A saved copy comes back into the drawing, at its end.
void bring_back(TextLine* copy) {
  unlink_node(undo_list(), copy);
  clear_item_marks(copy);
  append_node(g_lists.current, copy);
}

// Exchanges every saved copy behind the record with the live item of its ID. The originals of a
// replacement (bring_in_alone) usually have no live twin: the item that replaced them has an ID
// of its own. Skipping them would lose them for good, so such a copy comes into the drawing
// alone and the record keeps its ID; the next application takes that item out again.
void exchange_copies(TextLine* record, bool bring_in_alone) {
  std::vector<TextLine*> copies;
  for (TextLine* copy = record->next; copy != nullptr && !is_undo_record(copy); copy = copy->next)
    copies.push_back(copy);
  if (bring_in_alone) {
    take_out_listed_items(record, copies.empty() ? record : copies.back());
    clear_record_ids(record);
  }
  std::unordered_map<int32_t, DrawingItem*> live = live_items_by_id();
  for (TextLine* copy : copies) {
    auto found = live.find(item_id(copy));
    if (found != live.end() && found->second != nullptr) {
      DrawingItem* twin = found->second;
      swap_between(g_lists.current, twin, undo_list(), copy);
      if (list_cursor() == twin) list_cursor() = copy;
      found->second = copy;
    } else if (bring_in_alone) {
      bring_back(copy);
      add_record_id(record, item_id(copy));
    }
  }
  if (list_cursor() == nullptr) list_cursor() = g_lists.current.first;
}

void move_copies_or_items(TextLine* record) {
  if (record->next != nullptr && !is_undo_record(record->next)) {
    // The saved copies come back at the end of the drawing.
    for (TextLine* copy = record->next; copy != nullptr && !is_undo_record(copy);) {
      TextLine* next = copy->next;
      bring_back(copy);
      copy = next;
    }
    return;
  }
  take_out_listed_items(record, record);
  if (list_cursor() == nullptr) list_cursor() = g_lists.current.first;
}

// Pointers into items that an exchange or a move takes out of the drawing are forgotten.
void forget_item_references() {
  HoverState& h = g_hover;
  h.highlighted_link = nullptr;
  h.node_item = nullptr;
  h.marker_item = nullptr;
  h.symmetry_line = nullptr;
  h.hover_item = nullptr;
  h.hover_link = nullptr;
  h.pick_kind = 0;
  g_drawing_page.panel_item = nullptr;
  g_furniture.next_item = nullptr;
  g_edit.working_set = nullptr;
}

void apply_record(TextLine* record) {
  if (const UndoRecord* r = record_of(record)) restore_view(*r);
  const uint8_t kind = undo_record_kind(record);
  if (kind == UNDO_CHANGED || kind == UNDO_ORIGINALS) exchange_copies(record, kind == UNDO_ORIGINALS);
  else if (is_move_kind(kind)) move_copies_or_items(record);
  forget_item_references();
}

// On the Engraving list page only records made there may be undone or redone.
bool refused_by_page(TextLine* record, const char* two_letters) {
  if (g_preferences.current_page != PAGE_ENGRAVING_LIST) return false;
  const UndoRecord* r = record_of(record);
  if (r == nullptr || r->page == PAGE_ENGRAVING_LIST) return false;
  show_text_box(with_word(OTHER_PAGE_UNDO, "undos", two_letters).c_str(), PAGE_RULE_STYLE);
  return true;
}

}  // namespace

LineList& undo_list() { return g_lists.slots[LIST_SLOT_UNDO]; }

bool is_undo_record(const TextLine* node) { return node != nullptr && node->kind == 0; }

uint8_t undo_record_kind(const TextLine* node) { return node != nullptr ? node->state : 0; }

int undo_record_id_count(const TextLine* node) {
  const UndoRecord* r = line_extra_as<UndoRecord>(node);
  return r != nullptr ? r->id_count : 0;
}

int32_t undo_record_id(const TextLine* node, int index) {
  int32_t id = 0;
  std::memcpy(&id, node->extra.data() + sizeof(UndoRecord) + sizeof(int32_t) * index, sizeof id);
  return id;
}

// ---- recording ----

void undo_push(uint8_t kind) {
  UndoStore& u = g_undo;
  LineList& store = undo_list();
  // A step begins where the last one ended when nothing was recorded since the last look, or
  // when this record is the second half of the replacement the last one began. Only such a
  // step knows the counter and the places it began from.
  const uint8_t last_kind = u.step_open ? undo_record_kind(u.current) : 0;
  const bool second_half = (kind == UNDO_ORIGINALS && last_kind == UNDO_REPLACED_ONE) ||
                           (kind == UNDO_REPLACED_ORIGINALS && last_kind == UNDO_REPLACED);
  if (!u.step_open) u.step_settled = u.places_taken && u.settled_counter >= 0;
  else if (!second_half) u.step_settled = false;
  // The undone steps go: a new step starts a new future.
  if (u.redo != nullptr) {
    TextLine* node = u.redo;
    while (node != nullptr) {
      TextLine* next = node->next;
      if (is_undo_record(node)) --u.step_count;
      free_store_node(node);
      node = next;
    }
    u.redo = nullptr;
  }
  // An exchange record that never received its copies means nothing.
  if (u.current != nullptr && u.current == store.last && !stands_alone(undo_record_kind(u.current))) {
    TextLine* empty = u.current;
    u.current = record_before(empty);
    free_store_node(empty);
    --u.step_count;
  }
  const ViewState& v = g_view;
  UndoRecord r;
  r.view_left = v.view_left;
  r.view_bottom = v.view_bottom;
  r.view_right = v.view_right;
  r.view_top = v.view_top;
  r.grid_step = g_job_settings.grid_step;
  r.scale = v.scale_x;
  r.fitted_width = v.fitted_width;
  r.fitted_height = v.fitted_height;
  r.view_kept = g_job_settings.view_fitted;
  r.grid_on = g_furniture.grid_switch;
  r.axis_lock = g_furniture.axis_lock;
  r.page = g_preferences.current_page;
  r.counter_before = u.step_settled ? u.settled_counter : -1;
  r.serial = u.next_serial++;
  TextLine* node = new TextLine;
  node->extra = make_line_extra(r);
  node->state = kind;
  append_node(store, node);
  u.current = node;
  u.step_open = true;
  u.steps_dropped = false;
  if (u.step_count >= UNDO_PUSH_LIMIT + 1) {
    // The oldest step goes with the copies it kept.
    TextLine* oldest = store.first;
    while (oldest != nullptr && !is_undo_record(oldest)) oldest = oldest->next;
    if (oldest != nullptr && oldest != node) {
      TextLine* next = oldest->next;
      free_store_node(oldest);
      while (next != nullptr && !is_undo_record(next)) {
        TextLine* after = next->next;
        free_store_node(next);
        next = after;
      }
    }
  } else {
    ++u.step_count;
  }
}

void undo_save_item(DrawingItem* item) {
  undo_push(UNDO_CHANGED);
  undo_save_another_item(item);
}

void undo_save_another_item(DrawingItem* item) {
  if (copy_item_with_extra_links(item, 0) != 0) return;
  DrawingItem* copy = g_lists.current.last;
  unlink_node(g_lists.current, copy);
  append_node(undo_list(), copy);
}

void undo_record_added(int n) {
  undo_push(UNDO_ADDED);
  DrawingItem* item = g_lists.current.last;
  for (int i = 0; i < n && item != nullptr; ++i, item = item->prev)
    add_record_id(g_undo.current, item_id(item));
}

void undo_record_deleted(DrawingItem* item) {
  if (item != nullptr) {
    discard_originals();
    move_to_originals(item);
  }
  undo_push(UNDO_DELETED);
  for (DrawingItem* o = first_original(); o != nullptr; o = o->next)
    add_record_id(g_undo.current, item_id(o));
  move_originals_behind_record();
}

void undo_record_replaced(int n, int with_originals) {
  undo_record_added(n);
  g_undo.current->state = UNDO_REPLACED;
  if (with_originals == 0) return;
  undo_push(UNDO_REPLACED_ORIGINALS);
  for (DrawingItem* o = first_original(); o != nullptr; o = o->next)
    add_record_id(g_undo.current, item_id(o));
  move_originals_behind_record();
}

void undo_record_replaced_one() {
  undo_push(UNDO_REPLACED_ONE);
  if (g_lists.current.last != nullptr) add_record_id(g_undo.current, item_id(g_lists.current.last));
  if (first_original() == nullptr) return;
  undo_push(UNDO_ORIGINALS);
  store_originals_for_undo();
}

namespace {

// The item's stored form: what a job file keeps of it, handles cleared.
std::vector<uint8_t> stored_form(const DrawingItem* item) {
  std::vector<uint8_t> out(ITEM_HEADER_SIZE);
  write_item_header(item, out.data());
  out.insert(out.end(), item->text.begin(), item->text.end());
  out.push_back(0);
  const GeometryBlock* block = item_block(item);
  if (block == nullptr) return out;
  const size_t at = out.size();
  out.resize(at + geometry_block_stored_size(block->cam_kind, block->link_count));
  write_geometry_block(block, out.data() + at);
  if (block->cam_kind == GEOMETRY_KIND_TEXT)
    std::memset(out.data() + at + TEXT_LAYOUT_OFFSET + TL_FONT_HANDLE, 0, sizeof(uint32_t));
  return out;
}

// The stored form with the drawn mark set aside (it says what the screen shows, not what the
// item is) and put back; with `selection` the marks of selecting and marking too, the item's
// flags and its nodes' marks.
std::vector<uint8_t> stored_form_without_marks(DrawingItem* item, bool selection) {
  const uint8_t state = item->state;
  if (selection) item->state = 0;
  std::vector<uint8_t> form;
  if (item_block(item) == nullptr) {
    form = stored_form(item);
  } else {
    uint8_t cleared = LINK_DRAWN;
    if (selection) cleared |= LINK_NODE_MARKED | LINK_SAVED_MARK;
    LinkRecord* r = item_nodes(item);
    const int32_t n = item_link_count(item);
    std::vector<uint8_t> flags;
    for (int32_t i = 0; i <= n; ++i) {
      flags.push_back(r[i].link_flags);
      r[i].link_flags &= static_cast<uint8_t>(~cleared);
    }
    form = stored_form(item);
    for (int32_t i = 0; i <= n; ++i) r[i].link_flags = flags[static_cast<size_t>(i)];
  }
  item->state = state;
  return form;
}

}  // namespace

bool items_store_alike(DrawingItem* a, DrawingItem* b) {
  if (a == nullptr || b == nullptr) return false;
  return stored_form_without_marks(a, false) == stored_form_without_marks(b, false);
}

void undo_drop_if_unchanged(DrawingItem* item) {
  UndoStore& u = g_undo;
  LineList& store = undo_list();
  TextLine* copy = store.last;
  if (copy == nullptr || is_undo_record(copy) || item == nullptr) return;
  TextLine* record = copy->prev;
  if (!is_undo_record(record)) return;
  if (stored_form(copy) != stored_form(item)) return;
  if (u.redo == record) u.redo = nullptr;
  free_store_node(copy);
  free_store_node(record);
  --u.step_count;
  u.current = store.last;
  while (u.current != nullptr && !is_undo_record(u.current)) u.current = u.current->prev;
}

void undo_clear() {
  LineList& store = undo_list();
  if (store.first != nullptr) free_list(store.first);
  store = LineList{};
  g_undo = UndoStore{};
}

void settle_undo_steps() {
  UndoStore& u = g_undo;
  if (edit_session_open()) return;
  if (u.step_open) {
    take_drawing_print();
    return;
  }
  // Pages arrange the items for themselves without a change (the Engraving list sorts its
  // texts): the next step begins from the places as they are now.
  u.settled_counter = g_job_settings.item_id_counter;
  take_item_places(&u.settled_places);
  u.places_taken = true;
  if (!u.print_taken || u.changes_seen == g_job_change_count.changes) return;
  const uint64_t now = drawing_print();
  u.changes_seen = g_job_change_count.changes;
  if (now == u.drawing_print) return;
  if (has_steps()) drop_steps_for_unrecorded_change();
  else u.drawing_print = now;
}

// ---- undo and redo ----

namespace {

void say_nothing_to(const char* two_letters) {
  if (g_undo.steps_dropped)
    show_text_box(with_word(STEPS_DROPPED, "undo", two_letters).c_str(), DROPPED_STYLE);
  else
    show_text_box(with_word(NOTHING_TO_UNDO, "undo", two_letters).c_str(), NOTHING_STYLE);
}

const StepArrangements* arrangements_of(TextLine* record) {
  const UndoRecord* r = record_of(record);
  if (r == nullptr) return nullptr;
  const auto found = g_undo.arrangements.find(r->serial);
  return found != g_undo.arrangements.end() ? &found->second : nullptr;
}

// The record that ended the step a record begins: its second half, for a pair.
TextLine* last_of_step(TextLine* record) {
  TextLine* after = record_after(record);
  return is_replacement_pair(record, after) ? after : record;
}

// The highest item ID the job holds.
int32_t highest_item_id() {
  int32_t most = 0;
  for (DrawingItem* first : {g_lists.current.first, g_parked_items.first})
    for (DrawingItem* item = first; item != nullptr; item = item->next)
      if (item->kind != 0) most = std::max(most, item_id(item));
  return most;
}

// After a step was applied: the job's item counter as the step found it (undo) or left it
// (redo), never below an ID the job holds; and the drawing it leaves is the one the steps
// before it fit.
void step_applied(int32_t counter, const Arrangement* places, const Arrangement& found,
                  const Arrangement* left) {
  int32_t& job_counter = g_job_settings.item_id_counter;
  job_counter = std::max(counter >= 0 ? counter : job_counter, highest_item_id());
  if (places != nullptr && left != nullptr) arrange_items(*places, found, *left);
  mark_job_changed();
  take_drawing_print();
}

}  // namespace

bool undo_command() {
  UndoStore& u = g_undo;
  if (!steps_fit_drawing() || u.current == nullptr) {
    say_nothing_to("Un");
    return false;
  }
  if (refused_by_page(u.current, "Un")) return false;
  Arrangement found;
  take_item_places(&found);
  TextLine* done = u.current;
  TextLine* before = record_before(done);
  if (is_replacement_pair(before, done)) {
    // The replacing items go first, so that none of them is taken for an original coming back.
    apply_record(before);
    apply_record(done);
    done = before;
  } else {
    apply_record(done);
  }
  u.redo = done;
  u.current = record_before(done);
  const UndoRecord* r = record_of(done);
  // A pair's places are kept with its second half, which ended the step.
  const StepArrangements* places = arrangements_of(last_of_step(done));
  step_applied(r != nullptr ? r->counter_before : -1, places != nullptr ? &places->before : nullptr,
               found, places != nullptr ? &places->after : nullptr);
  return true;
}

bool redo_command() {
  UndoStore& u = g_undo;
  if (!steps_fit_drawing() || u.redo == nullptr) {
    say_nothing_to("Re");
    return false;
  }
  if (u.redo == undo_list().last && !stands_alone(undo_record_kind(u.redo))) return false;
  if (refused_by_page(u.redo, "Re")) return false;
  Arrangement found;
  take_item_places(&found);
  TextLine* record = u.redo;
  TextLine* after = record_after(record);
  if (is_replacement_pair(record, after)) {
    // The originals leave first, so that none of them is taken for a replacing item.
    apply_record(after);
    apply_record(record);
    record = after;
  } else {
    apply_record(record);
  }
  u.current = record;
  u.redo = record_after(record);
  const UndoRecord* r = record_of(record);
  const StepArrangements* places = arrangements_of(record);
  step_applied(r != nullptr ? r->counter_after : -1, places != nullptr ? &places->after : nullptr,
               found, places != nullptr ? &places->before : nullptr);
  return true;
}

void reset_undo_store() {
  undo_list() = LineList{};
  g_undo = UndoStore{};
}
