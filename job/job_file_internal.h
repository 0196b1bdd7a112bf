// Shared between the job file's writer and readers: the reader's cursor with its one rejection
// function, and the item record codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/drawing_item.h"
#include "records/job_settings.h"
#include "store/line_list.h"

// ---- the reader's cursor ----
enum JobFormat {
  JOB_FORMAT_CURRENT,      // "SI120400"
  JOB_FORMAT_OLDER_ITEMS,  // "SI012699": 16-bit link counts, shorter block headers
  JOB_FORMAT_TEXT_LIST,    // "SI032996" and "KR-110893": text records only
};

// The bytes at hand are file bytes [data_at, data_at + data_size): the whole file when it is
// read from memory, else the piece read last from `stream`, which a take past its end reads on
// from. A file is read in pieces so that a large job costs the memory of its items, not of its
// bytes besides.
struct JobReader {
  const uint8_t* data = nullptr;  // the bytes at hand
  size_t data_at = 0;             // the file offset of data[0]
  size_t data_size = 0;           // bytes at hand
  size_t size = 0;                // bytes of the whole file
  size_t at = 0;                  // offset of the next byte to read
  std::FILE* stream = nullptr;    // the file read in pieces (closed with the reader); null: data
                                  // holds the whole file
  std::vector<uint8_t> piece;     // the piece at hand of a file read in pieces
  size_t piece_bytes = 0;         // the least a read of the next piece asks for
  JobFormat format = JOB_FORMAT_CURRENT;
  int error = 0;                  // JobReadError of the first rejection; 0 while all is well
  size_t error_offset = 0;        // where it happened
  std::string error_detail;       // what was wrong there, in words; empty when no more is known

  JobReader() = default;
  JobReader(const JobReader&) = delete;
  JobReader& operator=(const JobReader&) = delete;
  ~JobReader();
};

// Every rejection of bad input passes through here, so that each fault found in a file points
// at one place. Records the first error and returns false.
bool reject_job_input(JobReader* reader, int error);
size_t job_bytes_left(const JobReader* reader);
// The next n bytes, moving past them; null (nothing moved) when fewer are left, or when the file
// gave fewer than its size promised (then the read is refused as unreadable). The bytes stay
// valid only until the next take or peek: a field is decoded, or copied, before the next is
// taken.
const uint8_t* take_job_bytes(JobReader* reader, size_t n);
// The next n bytes as take_job_bytes gives them, without moving past them.
const uint8_t* peek_job_bytes(JobReader* reader, size_t n);

// ---- item records ----
// True when the writer stores the item: it has a geometry block, and a text-like item has a
// text that neither is empty nor starts with a line feed.
bool job_item_is_stored(const DrawingItem* item);
// Appends the item's record (text, node bytes, link count, kind, block header with machining
// block and text layout, 36 bytes per link, 16 of the closing record).
void write_job_item(const DrawingItem* item, std::vector<uint8_t>* out);
// What reading one item record came to.
enum JobItemResult {
  JOB_ITEM_READ = 1,       // an item appended to the current list
  JOB_ITEM_END = 0,        // the end of the items (the file's end, or a last item whose closing
                           // record is cut short, which is dropped)
  JOB_ITEM_REJECTED = -1,  // the file is bad (the reader holds the reason)
};
// Reads one item record into a new line at the end of the current list. Item IDs of 0 take the
// settings' counter + 1; the item flags are ORed into item_flag_union.
JobItemResult read_job_item(JobReader* reader, JobSettings* settings);
// Reads the text records of the two oldest layouts into text items appended to the current
// list; 0 at the end of the records, -1 when one is cut short (rejected).
int read_old_text_items(JobReader* reader);
// The old records (the oldest text layouts and the older item layout) name their tools by
// number beside feed and speed figures of their own; once the job's settings (and so its units)
// are in place, each block's number brings its listed tool's data (take_listed_tool), as a tool
// row does. A number the list lacks keeps the record's.
void take_old_items_listed_tools(LineList items);

// ---- text layout codec ----
// The stored text layout, field by field: the font handle (+148) and the reserved bytes are
// written and read as zeros.
void copy_text_layout_fields(const uint8_t in[TEXT_LAYOUT_SIZE], uint8_t out[TEXT_LAYOUT_SIZE]);
