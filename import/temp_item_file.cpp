/*
 * Carries drawing items through a binary file between two stages. Writing stage: the write_temp_*
 * functions set node flags, numbers and boxes, and write_record packs the result into one buffer
 * and appends it, with the writer's state deciding layer and item number. Reading stage:
 * read_one_record checks and unpacks a record, take_record joins it to the pending item or flushes
 * that item first, and flush_pending appends it to g_lists.current. The writer must be closed
 * before the file is read, since stdio may still hold the last bytes. A failure in the writer
 * sticks, and a failure in the reader removes all it appended.
 */
#include "import/temp_item_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cam/cam_defaults.h"
#include "job/job_host.h"
#include "platform/files.h"
#include "platform/window.h"
#include "store/line_list.h"
#include "store/record_bytes.h"

namespace {

// Merged spline runs keep their nodes tangent, but a very long run is broken now and then.
constexpr int TANGENT_RUN_LIMIT = 200;
// Esc is looked for every so many records.
constexpr int64_t ESCAPE_POLL_RECORDS = 256;

// Does nothing after a first failure, so error_number keeps the first cause. A short write that
// leaves errno at 0 is recorded as EIO, so the message always has a reason.
void write_bytes(TempItemWriter* writer, const uint8_t* bytes, size_t count) {
  if (writer->failed) return;
  if (std::fwrite(bytes, 1, count, writer->file) != count) {
    writer->failed = true;
    writer->error_number = errno != 0 ? errno : EIO;
  }
}

// Writes one record of the links (n links and the closing record) and moves the item number on
// unless it is held.
int write_record(TempItemWriter* writer, const LinkRecord* links, int32_t n, uint8_t item_type) {
  if (writer->file == nullptr || writer->failed) return -1;
  // Added before the test so that the record in hand counts against the limit; a refused record
  // puts no bytes in the file.
  writer->links += n;
  // The record would begin item IMPORT_MAX_ITEMS + 1: refused here, naming the user's file,
  // rather than when the items are read back from the temporary file.
  if (writer->item_number > IMPORT_MAX_ITEMS || writer->links > TEMP_ITEM_MAX_LINKS) {
    writer->too_many = true;
    writer->failed = true;
    return -1;
  }
  std::vector<uint8_t>& b = writer->buffer;
  // The assign also zeroes the buffer, which supplies the block kind and reserved bytes that are
  // not set below. With one link the record takes 8 + 52 + 16 + 5 = 81 bytes.
  b.assign(TEMP_RECORD_HEADER_SIZE + LINK_RECORD_SIZE * static_cast<size_t>(n) + LINK_NODE_PART_SIZE +
               TEMP_RECORD_TRAILER_SIZE, 0);
  put_i32_le(b.data(), n);
  b[5] = writer->layer > LAYER_LAST_USER ? 0 : writer->layer;
  uint8_t* at = b.data() + TEMP_RECORD_HEADER_SIZE;
  // Runs to n inclusive because the closing record has a point too. Centres count for arc links
  // alone, and the closing record has no link, so its centre is left out.
  for (int32_t i = 0; i <= n; ++i) {
    float& largest = writer->largest_coordinate;
    largest = std::max({largest, std::fabs(links[i].point.x), std::fabs(links[i].point.y)});
    if (i < n && code_is_arc(links[i].code))
      largest = std::max({largest, std::fabs(links[i].centre.x), std::fabs(links[i].centre.y)});
  }
  for (int32_t i = 0; i < n; ++i, at += LINK_RECORD_SIZE) write_link_record(&links[i], at);
  write_link_node_part(&links[n], at);
  at += LINK_NODE_PART_SIZE;
  at[0] = item_type;
  put_i32_le(at + 1, writer->item_number);
  write_bytes(writer, b.data(), b.size());
  if (!writer->held) ++writer->item_number;
  ++writer->records;
  return writer->failed ? -1 : 0;
}

// The item being gathered from records that share one item number.
struct PendingItem {
  std::vector<LinkRecord> links;  // n links and the closing record
  uint8_t type = 0;
  uint8_t layer = 0;
  int32_t number = 0;
  int tangent_run = 0;
  bool open = false;
};

// Holds the path by reference, so the string must outlive the reader.
struct TempReader {
  TempReader(const std::string& p, int c) : path(p), cut_type(c) {}
  const std::string& path;
  int cut_type;
  FILE* file = nullptr;
  int64_t size = 0;
  int64_t offset = 0;
  int64_t links = 0;
  int32_t items = 0;
  TextLine* first_new = nullptr;   // the first item appended, freed again on failure
  TextLine* last_before = nullptr;
  PendingItem pending;
  std::vector<uint8_t> bytes;
  std::vector<LinkRecord> incoming;
};

// The tolerance grows with the size of a's coordinate, as float spacing does: about 0.000001 near
// 0 and about 0.001 near 1000.
bool same_point(const PointF& a, const PointF& b) {
  return std::fabs(a.x - b.x) <= 1e-6f * (1.0f + std::fabs(a.x)) &&
         std::fabs(a.y - b.y) <= 1e-6f * (1.0f + std::fabs(a.y));
}

// Returns the result it is given, so a caller can report and leave in one statement. The offset
// shown is the count of bytes read so far, which lies past the start of the record at fault.
int reject_temp_item_file(TempReader* reader, const char* why, int result) {
  char text[600];
  std::snprintf(text, sizeof text, "\v%s\x13 cannot be read at byte %lld: %s", reader->path.c_str(),
                static_cast<long long>(reader->offset), why);
  job_show_message(text);
  return result;
}

bool read_exact(TempReader* reader, uint8_t* out, size_t count) {
  const size_t got = std::fread(out, 1, count, reader->file);
  reader->offset += static_cast<int64_t>(got);
  return got == count;
}

// Makes the gathered item an item of the current list.
int flush_pending(TempReader* reader) {
  PendingItem& p = reader->pending;
  if (!p.open) return TEMP_READ_OK;
  p.open = false;
  // Counted here as well as in the writer, because records of one number that are not polylines
  // are not merged and each becomes an item. Item 30000 is accepted, the next is refused.
  if (++reader->items > IMPORT_MAX_ITEMS) {
    char why[120];
    std::snprintf(why, sizeof why, "the drawing holds more than %d items", IMPORT_MAX_ITEMS);
    return reject_temp_item_file(reader, why, TEMP_READ_TOO_LARGE);
  }
  const int32_t n = static_cast<int32_t>(p.links.size()) - 1;
  LinkRecord* nodes = p.links.data();
  nodes[0].node_flags = NODE_FIRST;
  nodes[n].node_flags = NODE_CLOSING;
  // A polyline that ends where it began is a closed item.
  if (n >= 2 && p.type == ITEM_POLYLINE && same_point(nodes[0].point, nodes[n].point))
    nodes[0].node_flags |= NODE_LOOSE;
  const uint8_t kind = reader->cut_type != 0 ? GEOMETRY_KIND_MACHINABLE : GEOMETRY_KIND_DRAWING_AID;
  // The last item is remembered because a call that returns 0 without appending anything must also
  // count as a failure; otherwise the lines below would change an older item.
  TextLine* before = g_lists.current.last;
  if (new_geometry_block("", nodes, n, p.layer, kind) != 0 || g_lists.current.last == before)
    return reject_temp_item_file(reader, "not enough memory", TEMP_READ_TOO_LARGE);
  DrawingItem* item = g_lists.current.last;
  if (reader->first_new == nullptr) reader->first_new = item;
  item->kind = p.type;
  set_item_flags(item, ITEM_FLAG_SELECTED);
  set_item_id(item, p.number);
  renumber_nodes(item, 1);
  if (kind == GEOMETRY_KIND_MACHINABLE)
    apply_cam_defaults(item_block(item), p.type == ITEM_POINT ? 1 : reader->cut_type);
  return TEMP_READ_OK;
}

// Takes one record's links: merged into the pending item when it carries its number.
int take_record(TempReader* reader, uint8_t type, uint8_t layer, int32_t number) {
  PendingItem& p = reader->pending;
  std::vector<LinkRecord>& in = reader->incoming;
  // Only polylines merge. A record of another type flushes the pending item even when the number
  // is the same. The merged item keeps the layer of its first record.
  if (p.open && p.number == number && p.type == ITEM_POLYLINE && type == ITEM_POLYLINE) {
    // The closing record carries no link, so the new record's first node takes its place. Pending
    // 3 links (4 records) joined by 2 links (3 records) gives 3 + 3 = 6 records, or 5 links, with
    // the join at index 3.
    p.links.pop_back();  // the joining node is the new record's first node
    const size_t joint = p.links.size();
    p.links.insert(p.links.end(), in.begin(), in.end());
    LinkRecord& join = p.links[joint];
    // After 200 tangent joints in a row the next one is made loose and the count starts again. A
    // join that begins with another kind of link also restarts it.
    if (join.code == LINK_SPLINE && p.tangent_run < TANGENT_RUN_LIMIT) {
      join.node_flags = NODE_TANGENT;
      ++p.tangent_run;
    } else {
      join.node_flags = NODE_LOOSE;
      p.tangent_run = 0;
    }
    arc_angles_from_points(&join);
    return TEMP_READ_OK;
  }
  const int flushed = flush_pending(reader);
  if (flushed != TEMP_READ_OK) return flushed;
  p.links.assign(in.begin(), in.end());
  p.type = type;
  p.layer = layer;
  p.number = number;
  p.tangent_run = 0;
  p.open = true;
  return TEMP_READ_OK;
}

int read_one_record(TempReader* reader, bool* at_end) {
  uint8_t header[TEMP_RECORD_HEADER_SIZE];
  const size_t got = std::fread(header, 1, sizeof header, reader->file);
  reader->offset += static_cast<int64_t>(got);
  // No bytes at a record boundary is the normal end of the file; a partial header is damage.
  if (got == 0) {
    *at_end = true;
    return TEMP_READ_OK;
  }
  if (got < sizeof header) return reject_temp_item_file(reader, "a record is cut short", TEMP_READ_BROKEN);
  const int32_t n = get_i32_le(header);
  const int64_t left = reader->size - reader->offset;
  // Worked out in 64 bits so that a damaged count cannot overflow, and compared with the bytes
  // left before any buffer is sized from it. A record that ends exactly at the end of the file
  // passes: n = 1 needs 52 + 16 + 5 = 73 bytes after the header.
  const int64_t needed = static_cast<int64_t>(n) * static_cast<int64_t>(LINK_RECORD_SIZE) +
                         static_cast<int64_t>(LINK_NODE_PART_SIZE + TEMP_RECORD_TRAILER_SIZE);
  if (n < 1 || needed > left)
    return reject_temp_item_file(reader, "a link count below 1 or past the end of the file",
                                 TEMP_READ_BROKEN);
  reader->links += n;
  if (reader->links > TEMP_ITEM_MAX_LINKS)
    return reject_temp_item_file(reader, "more than 9,000,000 links", TEMP_READ_TOO_LARGE);
  reader->bytes.resize(static_cast<size_t>(needed));
  if (!read_exact(reader, reader->bytes.data(), reader->bytes.size()))
    return reject_temp_item_file(reader, "a record is cut short", TEMP_READ_BROKEN);
  std::vector<LinkRecord>& in = reader->incoming;
  in.assign(static_cast<size_t>(n) + 1, LinkRecord{});
  const uint8_t* b = reader->bytes.data();
  for (int32_t i = 0; i < n; ++i, b += LINK_RECORD_SIZE) read_link_record(b, &in[i]);
  read_link_node_part(b, &in[n]);
  b += LINK_NODE_PART_SIZE;
  const uint8_t layer = header[5] > LAYER_LAST_USER ? 0 : header[5];
  return take_record(reader, b[0], layer, get_i32_le(b + 1));
}

// Deletes from the end of the list back to the item that was last before the reading. If the list
// was empty, last_before is null and the loop runs until the list is empty again.
void free_items_read(TempReader* reader) {
  if (reader->first_new == nullptr) return;
  while (g_lists.current.last != nullptr && g_lists.current.last != reader->last_before)
    delete_line(g_lists.current.last);
  reader->first_new = nullptr;
}

// The box of a long reading counts the items written so far.
void show_items_written(TempItemWriter* writer) {
  if (!writer->count_pace.due(clock_now_ms())) return;
  char line[48];
  // item_number is the number of the next record, so one less is the count of finished items; a
  // held item is not counted until it ends.
  std::snprintf(line, sizeof line, "Items read: %d", static_cast<int>(writer->item_number - 1));
  job_show_progress(line);
}

}  // namespace

bool open_temp_item_writer(TempItemWriter* writer, const std::string& path) {
  *writer = TempItemWriter{};
  writer->path = path;
  // Cleared first so that an errno left by earlier work is not given as the reason.
  errno = 0;
  writer->file = open_work_file(path);
  if (writer->file == nullptr) writer->error_number = errno != 0 ? errno : ENOENT;
  return writer->file != nullptr;
}

bool close_temp_item_writer(TempItemWriter* writer) {
  if (writer->file == nullptr) return false;
  // Buffered bytes may reach the disk only at fclose, so a full disk can show here first. An
  // earlier failure keeps its own error number.
  if (std::fclose(writer->file) != 0 && !writer->failed) {
    writer->failed = true;
    writer->error_number = errno != 0 ? errno : EIO;
  }
  writer->file = nullptr;
  return !writer->failed;
}

std::string temp_item_write_failure(const TempItemWriter& writer) {
  return "the temporary item file " + writer.path + " cannot be written: " +
         std::strerror(writer.error_number != 0 ? writer.error_number : EIO);
}

int write_temp_links(TempItemWriter* writer, LinkRecord* links, int32_t n, uint8_t item_type) {
  if (n < 1) return 0;
  for (int32_t i = 0; i <= n; ++i) {
    // For n = 2 the three records become first, loose and closing, numbered 1, 2 and 3. The
    // caller's array is changed.
    links[i].node_flags = i == 0 ? NODE_FIRST : (i == n ? NODE_CLOSING : NODE_LOOSE);
    links[i].node_number = static_cast<int16_t>(i + 1);
  }
  for (int32_t i = 0; i < n; ++i) link_bounding_box(&links[i]);
  const int result = write_record(writer, links, n, item_type);
  show_items_written(writer);
  return result;
}

int write_temp_item(TempItemWriter* writer, const LinkRecord link_and_closing[2],
                    uint8_t item_type) {
  // Copied because write_temp_links writes flags, numbers and boxes into the array it is given.
  LinkRecord links[2] = {link_and_closing[0], link_and_closing[1]};
  return write_temp_links(writer, links, 1, item_type);
}

int write_temp_polyline(TempItemWriter* writer, const float* xs, const float* ys, int n) {
  if (n < 2) return 0;
  std::vector<LinkRecord> links(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    LinkRecord& r = links[static_cast<size_t>(i)];
    r.point = {xs[i], ys[i]};
    // The last point only closes the run, so it gets no link code: 3 points make 2 links and the
    // closing record.
    if (i < n - 1) r.code = LINK_RIGID_LINE;
  }
  return write_temp_links(writer, links.data(), n - 1, ITEM_POLYLINE);
}

void hold_item_number(TempItemWriter* writer) { writer->held = true; }

void next_item_number(TempItemWriter* writer) {
  // Held records left the number where it was, so it moves on once here: three held records all
  // carry 7 and the next gets 8. Without a hold write_record has already moved it, and this call
  // changes nothing.
  if (writer->held) ++writer->item_number;
  writer->held = false;
}

int read_temp_item_file(const std::string& path, int cut_type) {
  TempReader reader(path, cut_type);
  reader.size = file_size(path);
  reader.file = reader.size < 0 ? nullptr : std::fopen(path.c_str(), "rb");
  if (reader.file == nullptr) return TEMP_READ_CANNOT_OPEN;
  reader.last_before = g_lists.current.last;
  int result = TEMP_READ_OK;
  for (int64_t record = 0;; ++record) {
    // Also looked for before the first record. Esc ends the reading without a message, and the
    // items appended so far are removed below.
    if (record % ESCAPE_POLL_RECORDS == 0 && job_escape_pressed()) {
      result = TEMP_READ_BROKEN;
      break;
    }
    bool at_end = false;
    result = read_one_record(&reader, &at_end);
    if (result != TEMP_READ_OK || at_end) break;
  }
  std::fclose(reader.file);
  // An item is flushed only when a record that does not join it arrives, so the last one is still
  // pending at the end of the file.
  if (result == TEMP_READ_OK) result = flush_pending(&reader);
  if (result != TEMP_READ_OK) free_items_read(&reader);
  return result;
}
