// Tool-path items: the engine's PathRecord stream cut into sections, each section one item of
// list slot 11.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "cam/outline_collect.h"
#include "cam/tool_path_places.h"
#include "cam/tools.h"
#include "geometry/drawing_item.h"
#include "nc/cam_host.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "store/line_list.h"
#include "store/record_bytes.h"


namespace {

// Sweeps that mean "nothing" or "a whole turn" on a small arc: rounding, not an arc.
constexpr double SHORT_ARC_SWEEP = 0.01;
constexpr double WRAPPED_ARC_SWEEP = 6.278185307179586;

// The head of a section: group, tool and kind of cut.
struct SectionHead {
  int32_t group_order = 0;
  int32_t tool = 0;
  uint8_t letter = TOOL_PATH_ROUGHING;
  bool blade = false;
};

// Builds the links of one item: its records (floats, as every item keeps them) and beside each
// the node and arc centre the engine worked out, in double.
struct ItemBuilder {
  std::vector<LinkRecord> records;  // the nodes so far; the last one is the pen
  ToolPathPlaces places;            // each record's node and centre as worked out
  float z = 0.0f;                   // current depth, relative to the surface (negative below)
  float min_arc = 0.0f;

  // Room for the links of `count` records (each adds at most one node), taken once: grown
  // record by record, the arrays of a long section would be copied into fresh memory at every
  // doubling, a page fault for every page first written.
  void reserve(size_t count) {
    records.reserve(count + 1);
    places.nodes.reserve(count + 1);
    places.centres.reserve(count + 1);
  }
  bool started() const { return !records.empty(); }
  int32_t link_count() const { return static_cast<int32_t>(records.size()) - 1; }
  LinkRecord& last_link() { return records[records.size() - 2]; }
  bool last_is_rapid() {
    return link_count() > 0 &&
           (last_link().link_flags & (TOOL_PATH_LINK_RAPID | TOOL_PATH_LINK_LIFT)) != 0;
  }
  static PointF kept(double x, double y) { return PointF{static_cast<float>(x), static_cast<float>(y)}; }

  void start_at(double x, double y) {
    LinkRecord r{};
    r.point = kept(x, y);
    r.z = z;
    records.push_back(r);
    places.nodes.push_back({x, y});
    places.centres.push_back({0.0, 0.0});
  }
  // A link from the pen to (x, y) with the given code and flags; returns it.
  LinkRecord& add_link(double x, double y, float code, uint8_t flags) {
    LinkRecord& from = records.back();
    from.code = code;
    from.link_flags = flags;
    start_at(x, y);
    return records[records.size() - 2];
  }
  void move_last_end(double x, double y) {
    records.back().point = kept(x, y);
    records.back().z = z;
    places.nodes.back() = {x, y};
  }
  void add_arc(const PathRecord& p) {
    const PointD from = places.nodes.back();
    const double radius = std::hypot(from.x - p.z, from.y - p.value);
    LinkRecord& arc = add_link(p.x, p.y, static_cast<float>(radius),
                               p.code == PATH_ARC_CW ? LINK_CLOCKWISE : 0);
    arc.centre = kept(p.z, p.value);
    places.centres[records.size() - 2] = {p.z, p.value};
    arc_angles_from_points(&arc);
    if (radius < min_arc && (arc.sweep < SHORT_ARC_SWEEP || arc.sweep >= WRAPPED_ARC_SWEEP)) {
      arc.code = LINK_RIGID_LINE;
      arc.link_flags = 0;
      arc.sweep = 0.0f;
      arc.start_angle = 0.0f;
      arc.centre = {0.0f, 0.0f};
      places.centres[records.size() - 2] = {0.0, 0.0};
    }
  }
  void add(const PathRecord& p) {
    int32_t flag = p.flag;
    if (p.code == PATH_FEED || p.code == PATH_MOVE) flag = 0;
    if (flag != 0) {
      // A stretch already cut: travel over it.
      if (!started()) {
        start_at(p.x, p.y);
      } else if (last_is_rapid()) {
        move_last_end(p.x, p.y);
      } else {
        add_link(p.x, p.y, LINK_RIGID_LINE, TOOL_PATH_LINK_RAPID);
      }
      return;
    }
    switch (p.code) {
      case PATH_MOVE:
        z = -p.z;
        if (!started()) {
          start_at(p.x, p.y);
        } else if (last_is_rapid()) {
          move_last_end(p.x, p.y);
          last_link().link_flags |= TOOL_PATH_LINK_LIFT;
        } else {
          add_link(p.x, p.y, LINK_RIGID_LINE, TOOL_PATH_LINK_LIFT);
        }
        break;
      case PATH_LINE:
        if (!started()) start_at(p.x, p.y); else add_link(p.x, p.y, LINK_RIGID_LINE, 0);
        break;
      case PATH_ARC_CW:
      case PATH_ARC_CCW:
        if (!started()) start_at(p.x, p.y); else add_arc(p);
        break;
      case PATH_FEED:
        z = -p.z;
        if (!started()) {
          start_at(p.x, p.y);
        } else {
          add_link(p.x, p.y, TOOL_PATH_FEED_LINE, 0).start_angle = p.value;
        }
        break;
      default:
        break;
    }
  }
};

void set_i16_attribute(DrawingItem* item, size_t at, int32_t value) {
  put_i16_le(item->attributes + at, static_cast<int16_t>(value));
}

// Drops the lines of no length (a node over the one before it, at its depth), as
// remove_zero_length_links would, but without the node editor's refit of the links beside them:
// an arc refitted from its single-precision sweep moves its centre by the rounding over its turn,
// hundredths of a millimetre on a short arc far from the origin. Each dropped node's worked-out
// place goes with it.
void drop_zero_length_lines(ItemBuilder* b) {
  std::vector<LinkRecord>& r = b->records;
  // A single link is left to the caller, which drops the item when it has no length.
  for (size_t i = 0; i + 1 < r.size() && r.size() > 2;) {
    const bool zero_line = code_is_line(r[i].code) && r[i].z == r[i + 1].z &&
                           point_distance(&r[i].point, &r[i + 1].point) < 0.00001f;
    if (!zero_line) {
      ++i;
      continue;
    }
    const uint8_t first_flags = r[0].node_flags;
    const auto at = static_cast<std::ptrdiff_t>(i);
    r.erase(r.begin() + at);
    b->places.nodes.erase(b->places.nodes.begin() + at);
    b->places.centres.erase(b->places.centres.begin() + at);
    if (i == 0) r[0].node_flags = first_flags;
  }
}

// Keeps the worked-out places of the item's records, found among the builder's by their floats:
// a link too short for floats that the item dropped leaves its place out.
void keep_item_places(const DrawingItem* item, const ItemBuilder& b) {
  const LinkRecord* r = item_nodes(item);
  const int32_t n = item_link_count(item);
  ToolPathPlaces places;
  places.nodes.reserve(static_cast<size_t>(n) + 1);
  places.centres.reserve(static_cast<size_t>(n) + 1);
  size_t j = 0;
  for (int32_t k = 0; k <= n; ++k) {
    while (j < b.records.size() && (b.records[j].point.x != r[k].point.x ||
                                    b.records[j].point.y != r[k].point.y))
      ++j;
    if (j == b.records.size()) return;
    places.nodes.push_back(b.places.nodes[j]);
    places.centres.push_back(b.places.centres[j]);
    ++j;
  }
  keep_tool_path_places(item, std::move(places));
}

// The tool a section names, as a machining block named it to the engine: the stream carries
// it as a plain number, and only a number the last run's outlines were given is a tool number
// again. No tool for any other.
ListedToolNumber section_tool_number(int32_t section_tool) {
  const OutlineCollectState& c = g_outline_collect;
  const size_t ran = std::min(c.settings.size(), static_cast<size_t>(c.ran_contour_count));
  for (size_t k = 0; k < ran; ++k) {
    const ContourSettings& s = c.settings[k];
    if (s.rough_tool == section_tool) return s.rough_tool;
    if (s.finish_tool == section_tool) return s.finish_tool;
  }
  return {};
}

// Appends the item of one section to the current list; 1 made, 0 nothing, -1 no memory.
int32_t make_item(const SectionHead& head, ItemBuilder* b) {
  drop_zero_length_lines(b);
  if (b->link_count() < 1) return 0;
  b->records.front().node_flags |= NODE_FIRST;
  b->records.back().node_flags = NODE_CLOSING;
  const uint8_t layer =
      head.letter == TOOL_PATH_ROUGHING ? TOOL_PATH_LAYER_ROUGHING : TOOL_PATH_LAYER_FINISHING;
  if (new_geometry_block("", b->records.data(), b->link_count(), layer,
                         GEOMETRY_KIND_MACHINABLE) != 0) {
    return -1;
  }
  DrawingItem* item = g_lists.current.last;
  const int32_t group = head.group_order >> 16;
  const int32_t order = head.group_order & 0xFFFF;
  set_i16_attribute(item, TOOL_PATH_ATTR_TOOL, head.tool);
  item->attributes[TOOL_PATH_ATTR_KIND] = head.letter;
  set_i16_attribute(item, TOOL_PATH_ATTR_GROUP, group);
  set_i16_attribute(item, TOOL_PATH_ATTR_ORDER, order);
  CamParams params;
  if (get_block_cam(item_block(item), &params)) {
    params.machining_group = static_cast<int16_t>(group);
    params.machining_order = static_cast<int16_t>(order);
    CamToolBlock& tool = head.letter == TOOL_PATH_ROUGHING ? params.roughing : params.finishing;
    tool.tool_number = section_tool_number(head.tool);
    put_block_cam(item_block(item), params);
  }
  item_bounding_boxes(item);
  if (remove_zero_length_links(item) == 0) {
    delete_line(item);
    return 0;
  }
  keep_item_places(item, *b);
  return 1;
}

bool ends_section(int32_t code) {
  return code == PATH_ROUGHING || code == PATH_FINISHING || code == PATH_BLADE ||
         code >= PATH_TOOL || code == PATH_END;
}

// The records of one run as the items are made of them: the buffer, or, when the run spilled,
// the spill file read a block at a time, so that a long pocket's records are never all in
// memory beside the items made of them (and the tool paths kept after them). A section's length
// comes from the places of the codes that end sections, found first.
class PathRecordStream {
 public:
  PathRecordStream() = default;
  explicit PathRecordStream(PathRecordBuffer* records) : whole_(records), size_(records->size()) {
    for (size_t j = 0; j < size_; ++j)
      if (ends_section((*records)[j].code)) ends_.push_back(j);
  }
  // The `count` records of the spill file, then an end record and an empty one, as the buffer
  // holds a stream. False when the file cannot be read through.
  bool open_spill_file(std::FILE* file, size_t count) {
    file_ = file;
    size_ = count + 2;
    file_records_ = count;
    for (size_t j = 0; j < size_; ++j) {
      const PathRecord* r = at(j);
      if (failed_) return false;
      if (ends_section(r->code)) ends_.push_back(j);
      forget_before(j + 1);
    }
    window_.clear();
    base_ = 0;
    keep_from_ = 0;
    return std::fseek(file_, 0, SEEK_SET) == 0;
  }
  size_t size() const { return size_; }
  bool failed() const { return failed_; }
  // Record j of the stream, j at or after the last place forgotten before. A record that cannot
  // be read comes as the stream's end, and the stream is failed.
  PathRecord* at(size_t j) {
    if (whole_ != nullptr) return &(*whole_)[j];
    if (j >= file_records_) {
      tail_[j - file_records_] = PathRecord{};
      if (j == file_records_) tail_[0].code = PATH_END;
      return &tail_[j - file_records_];
    }
    while (!failed_ && j >= base_ + window_.size()) read_block();
    if (failed_ || j < base_) {
      failed_ = true;
      ended_.code = PATH_END;
      return &ended_;
    }
    return &window_[j - base_];
  }
  // The records before j are read no more.
  void forget_before(size_t j) { keep_from_ = std::max(keep_from_, j); }
  // The records from `body` up to the next code that ends a section (or the stream's end): at
  // least as many as the section's builder takes.
  size_t section_length(size_t body) const {
    const auto end = std::lower_bound(ends_.begin(), ends_.end(), body);
    return (end == ends_.end() ? size_ : *end) - body;
  }

 private:
  // Drops the records forgotten and reads the next block of the file after the rest.
  void read_block() {
    constexpr size_t RECORDS_PER_BLOCK = 512;
    const size_t drop = std::min(keep_from_ - std::min(keep_from_, base_), window_.size());
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(drop));
    base_ += drop;
    const size_t next = base_ + window_.size();
    const size_t n = std::min(RECORDS_PER_BLOCK, file_records_ - next);
    uint8_t bytes[RECORDS_PER_BLOCK * PATH_RECORD_SIZE];
    if (n == 0 || std::fread(bytes, PATH_RECORD_SIZE, n, file_) != n) {
      failed_ = true;
      return;
    }
    for (size_t k = 0; k < n; ++k) {
      PathRecord record;
      read_path_record_bytes(bytes + k * PATH_RECORD_SIZE, &record);
      window_.push_back(record);
    }
  }

  PathRecordBuffer* whole_ = nullptr;  // the buffer's records, or null: the file's
  std::FILE* file_ = nullptr;
  size_t size_ = 0;                    // records of the stream, the end record and the empty one
  size_t file_records_ = 0;            // records the file holds
  std::vector<size_t> ends_;           // places of the codes that end sections, ascending
  PathRecordBuffer window_;            // records [base_, base_ + window_.size()) of the file
  size_t base_ = 0;
  size_t keep_from_ = 0;               // the records before it are read no more
  PathRecord tail_[2];                 // the end record and the empty one after the file's
  PathRecord ended_;                   // what a record that could not be read comes as
  bool failed_ = false;
};

// Reads the head at i; returns the index of the first record after it. A blade move that
// ended the last section heads this one as its start move (left at the returned index).
size_t read_head(PathRecordStream& r, size_t i, SectionHead* head) {
  const size_t n = r.size();
  if (i < n && r.at(i)->code == PATH_GROUP) head->group_order = r.at(i++)->flag;
  if (i < n && r.at(i)->code == PATH_TOOL) head->tool = r.at(i++)->flag;
  if (i < n && r.at(i)->code == PATH_ROUGHING) {
    head->letter = TOOL_PATH_ROUGHING;
    head->blade = false;
    ++i;
  } else if (i < n && (r.at(i)->code == PATH_FINISHING || r.at(i)->code == PATH_BLADE)) {
    head->letter = TOOL_PATH_FINISHING;
    head->blade = r.at(i)->code == PATH_BLADE;
    ++i;
  } else if (i < n && r.at(i)->code == PATH_BLADE_MOVE) {
    head->letter = TOOL_PATH_FINISHING;
  }
  return i;
}

// Says why the spill file cannot be read back and stops the run: the stream has a hole, so no
// program is written from part of it.
void refuse_spill_file(const std::string& spill, const std::string& why) {
  ToolpathEngineState& g = g_toolpath_engine;
  g.spill_error = "The run's working file " +
                  (spill.empty() ? std::string(PATH_SPILL_FILE_NAME) : spill) + " " + why +
                  ": the tool path is incomplete, so the run stops and no NC program is made.";
  g.abort = true;
  host_show_message(g.spill_error.c_str());
}

// What keeps the spill file from being read back whole ("" when nothing): it must hold every
// record this run wrote to it.
std::string spill_file_problem(const std::string& spill, int64_t expected) {
  const int64_t size = spill.empty() ? -1 : file_size(spill);
  const int64_t expected_size = expected * static_cast<int64_t>(PATH_RECORD_SIZE);
  if (size < 0) return "is missing";
  if (size != expected_size)
    return "holds " + std::to_string(size) + " bytes where " + std::to_string(expected_size) +
           " were written";
  return "";
}

// Cuts the stream into sections and appends the item of each to the current list; the items
// made, or -1 when the stream could not be read through.
int32_t make_section_items(PathRecordStream& r) {
  const size_t n = r.size();
  if (n == 0 || r.at(0)->code == PATH_END) return 0;
  const float min_arc =
      g_job_settings.units == JOB_UNITS_INCH ? TOOL_PATH_MIN_ARC_INCH : TOOL_PATH_MIN_ARC_MM;
  SectionHead head;
  int32_t made = 0;
  size_t i = 0;
  while (i < n && r.at(i)->code != PATH_END) {
    r.forget_before(i);
    const size_t body = read_head(r, i, &head);
    ItemBuilder b;
    b.min_arc = min_arc;
    b.reserve(r.section_length(body));
    size_t j = body;
    for (; j < n; ++j) {
      r.forget_before(j);
      PathRecord rec = *r.at(j);
      if (rec.code == PATH_BLADE_MOVE && j == body) rec.code = PATH_MOVE;
      if (ends_section(rec.code)) break;
      if (rec.code == PATH_MOVE && head.blade && j != body) {
        r.at(j)->code = PATH_BLADE_MOVE;  // heads the next section
        break;
      }
      b.add(rec);
    }
    const int32_t result = make_item(head, &b);
    if (result < 0) break;
    made += result;
    // A head without records would not move on: step over what cannot start a section.
    i = j > i ? j : i + 1;
  }
  return r.failed() ? -1 : made;
}

}  // namespace

uint8_t tool_path_item_kind(const DrawingItem* item) {
  return item->attributes[TOOL_PATH_ATTR_KIND];
}
int16_t tool_path_item_tool(const DrawingItem* item) {
  return get_i16_le(item->attributes + TOOL_PATH_ATTR_TOOL);
}
int16_t tool_path_item_group(const DrawingItem* item) {
  return get_i16_le(item->attributes + TOOL_PATH_ATTR_GROUP);
}
int16_t tool_path_item_order(const DrawingItem* item) {
  return get_i16_le(item->attributes + TOOL_PATH_ATTR_ORDER);
}
int32_t tool_path_item_source(const DrawingItem* item) {
  return get_i32_le(item->attributes + TOOL_PATH_ATTR_SOURCE);
}
void set_tool_path_item_source(DrawingItem* item, int32_t source_id) {
  put_i32_le(item->attributes + TOOL_PATH_ATTR_SOURCE, source_id);
}
bool is_tool_path_item(const DrawingItem* item) {
  const uint8_t layer = item_layer(item);
  return layer == TOOL_PATH_LAYER_ROUGHING || layer == TOOL_PATH_LAYER_FINISHING;
}

namespace {

// The last run's records as a stream: the buffer's, or, when the run spilled, the spill file's
// read a block at a time. The one reader of a run's records, for the items and the preview.
class RunRecords {
 public:
  RunRecords() : buffer_(&g_outline_collect.records) {}
  ~RunRecords() { close(); }
  RunRecords(const RunRecords&) = delete;
  RunRecords& operator=(const RunRecords&) = delete;

  // False, the file deleted and the user told, when the run spilled and its file is not what
  // the run wrote or cannot be read through.
  bool open() {
    ToolpathEngineState& g = g_toolpath_engine;
    const int64_t spilled = g.spilled_record_count;
    g.spilled_record_count = 0;
    if (spilled == 0) {
      // A file this run did not write is no part of its stream.
      delete_spill_file();
      return true;
    }
    // The file holds every record of the stream, those in the buffer too: the buffer's room
    // goes back, for the items to take.
    release_room(&g_outline_collect.records);
    spill_ = path_spill_file_path();
    std::string why = spill_file_problem(spill_, spilled);
    if (why.empty()) file_ = std::fopen(spill_.c_str(), "rb");
    if (why.empty() &&
        (file_ == nullptr || !spilled_.open_spill_file(file_, static_cast<size_t>(spilled))))
      why = "could not be read";
    if (why.empty()) return true;
    close();
    delete_spill_file();
    refuse_spill_file(spill_, why);
    return false;
  }
  PathRecordStream& stream() { return file_ != nullptr ? spilled_ : buffer_; }
  // Closes and deletes the spill file; tells the user when its records could not all be read.
  void close_after(bool read_through) {
    const bool spilled = file_ != nullptr;
    close();
    if (spilled && !read_through) refuse_spill_file(spill_, "could not be read");
  }

 private:
  void close() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    delete_spill_file();
  }

  PathRecordStream buffer_;
  PathRecordStream spilled_;
  std::FILE* file_ = nullptr;
  std::string spill_;
};

}  // namespace

int32_t path_records_to_items() {
  RunRecords records;
  if (!records.open()) return -1;
  push_list();
  load_list_slot(LIST_SLOT_TOOL_PATHS);
  const int32_t made = make_section_items(records.stream());
  save_list_slot(LIST_SLOT_TOOL_PATHS);
  pop_list();
  records.close_after(made >= 0);
  return made;
}

bool for_each_run_record(const std::function<bool(const PathRecord&)>& visit) {
  RunRecords records;
  if (!records.open()) return false;
  PathRecordStream& r = records.stream();
  for (size_t j = 0; j < r.size(); ++j) {
    const PathRecord& record = *r.at(j);
    r.forget_before(j + 1);
    if (r.failed() || !visit(record) || record.code == PATH_END) break;
  }
  const bool read = !r.failed();
  records.close_after(read);
  return read;
}
