// Reading job files: the file is read in pieces, field by field, into a new job (settings,
// layers, note, image record and items on a list of their own); the current job is replaced
// only when every part was read. Reading the settings alone serves new jobs and imports.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "geometry/geometry_settings.h"
#include "geometry/layers.h"
#include "job/background_image.h"
#include "job/image_record.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "job/job_file_internal.h"
#include "job/job_host.h"
#include "nc/post_processor.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "store/line_list.h"
#include "store/record_bytes.h"

namespace {

// Everything a job file holds, read aside from the current job.
struct ParsedJob {
  JobSettings settings;
  std::vector<LayerRecord> layers;
  std::string note;
  ImageRecord image;
  LineList items;
};

bool is_job_tag(const uint8_t* tag) {
  for (const char* t : {JOB_TAG, JOB_TAG_OLDER_ITEMS, JOB_TAG_TEXT_LIST, JOB_TAG_OLDEST})
    if (std::memcmp(tag, t, JOB_TAG_COMPARED) == 0) return true;
  return false;
}

bool read_tag(JobReader* r) {
  const uint8_t* tag = take_job_bytes(r, JOB_TAG_SIZE);
  if (tag == nullptr) return reject_job_input(r, JOB_READ_SHORT_TAG);
  const auto is = [tag](const char* t) { return std::memcmp(tag, t, JOB_TAG_COMPARED) == 0; };
  if (is(JOB_TAG)) r->format = JOB_FORMAT_CURRENT;
  else if (is(JOB_TAG_OLDER_ITEMS)) r->format = JOB_FORMAT_OLDER_ITEMS;
  else if (is(JOB_TAG_TEXT_LIST) || is(JOB_TAG_OLDEST)) r->format = JOB_FORMAT_TEXT_LIST;
  else return reject_job_input(r, JOB_READ_UNKNOWN_TAG);
  return true;
}

// The first number of the settings an NC program is made with that no program can be made
// with, as "its tolerance is nan"; "" when none. Such a file is damaged: a tolerance of nan
// would quietly become the least one, a hop feed of 0 would stop the tool.
std::string settings_number_problem(const JobSettings& s) {
  const std::pair<const char*, float> values[] = {
      {"tolerance", s.tolerance},           {"Z shift", s.z_shift},
      {"short move distance", s.short_move_limit}, {"surface radius", s.surface_radius},
      {"surface centre X", s.surface_length_1}, {"surface centre Y", s.surface_length_2},
      {"surface height", s.surface_length_3},   {"second surface radius", s.surface_length_4},
      {"surface angle", s.surface_angle},       {"slope direction", s.slope_angle}};
  for (const auto& [field, value] : values)
    if (!std::isfinite(value))
      return std::string("its ") + field + " is " +
             (std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf");
  if (s.short_move_limit > 0.0f && s.short_move_feed <= 0)
    return "its short move feed is " + std::to_string(s.short_move_feed) +
           ": the tool would not move on a short move";
  return "";
}

bool read_settings_block(JobReader* r, JobSettings* settings) {
  const uint8_t* bytes = take_job_bytes(r, JOB_SETTINGS_SIZE);
  if (bytes == nullptr) return reject_job_input(r, JOB_READ_SHORT_SETTINGS);
  read_job_settings_bytes(bytes, settings);
  const std::string bad = settings_number_problem(*settings);
  if (bad.empty()) return true;
  if (r->error == JOB_READ_OK) r->error_detail = "the job's settings: " + bad;
  return reject_job_input(r, JOB_READ_BAD_NUMBER);
}

// The block's own count says how many bytes it takes; they are looked at whole before any is
// taken, so that a refusal points at the block's start.
bool read_layers(JobReader* r, std::vector<LayerRecord>* layers) {
  const uint8_t* count_bytes = peek_job_bytes(r, 2);
  if (count_bytes == nullptr) return reject_job_input(r, JOB_READ_BAD_LAYER_BLOCK);
  const int16_t count = get_i16_le(count_bytes);
  if (count < 0 || static_cast<size_t>(count) > job_bytes_left(r) - 2)
    return reject_job_input(r, JOB_READ_BAD_LAYER_BLOCK);
  const size_t block_bytes = 2 + static_cast<size_t>(count);
  const uint8_t* block = peek_job_bytes(r, block_bytes);
  size_t used = 0;
  if (block == nullptr || read_layer_block(block, block_bytes, layers, &used) != LAYER_BLOCK_OK)
    return reject_job_input(r, JOB_READ_BAD_LAYER_BLOCK);
  take_job_bytes(r, used);
  return true;
}

bool read_note(JobReader* r, std::string* note) {
  const uint8_t* length_bytes = take_job_bytes(r, 2);
  if (length_bytes == nullptr) return reject_job_input(r, JOB_READ_BAD_NOTE);
  const int16_t length = get_i16_le(length_bytes);
  if (length < 0) return reject_job_input(r, JOB_READ_BAD_NOTE);
  if (length == 0) return true;
  const uint8_t* text = take_job_bytes(r, static_cast<size_t>(length) + 1);
  if (text == nullptr) return reject_job_input(r, JOB_READ_BAD_NOTE);
  const auto* chars = reinterpret_cast<const char*>(text);
  note->assign(chars, strnlen(chars, static_cast<size_t>(length)));
  return true;
}

bool read_image(JobReader* r, int16_t length, ImageRecord* image) {
  if (length <= 0) return true;
  // A longer record than ours is read as its first part; the rest is skipped.
  const uint8_t* bytes = take_job_bytes(r, static_cast<size_t>(length));
  if (bytes == nullptr) return reject_job_input(r, JOB_READ_SHORT_IMAGE);
  read_image_record(bytes, static_cast<size_t>(length), image);
  return true;
}

bool read_items(JobReader* r, JobSettings* settings) {
  for (;;) {
    const JobItemResult result = read_job_item(r, settings);
    if (result == JOB_ITEM_END) return true;
    if (result == JOB_ITEM_REJECTED) return false;
  }
}

bool parse_job(JobReader* r, ParsedJob* job) {
  if (!read_tag(r)) return false;
  if (r->format == JOB_FORMAT_TEXT_LIST) return read_old_text_items(r) == 0;
  return read_settings_block(r, &job->settings) && read_layers(r, &job->layers) &&
         read_note(r, &job->note) &&
         read_image(r, job->settings.image_record_length, &job->image) &&
         read_items(r, &job->settings);
}

// The post processor of a number: that entry, else the first when there is none or its name
// does not begin with a printable character.
TextLine* resolve_post_processor(int16_t number) {
  TextLine* entry = find_post_processor(number);
  if (entry != nullptr && (entry->id != number || static_cast<uint8_t>(entry->text[0]) < 32))
    entry = g_post_processors.list.first;
  return entry;
}

void clear_job_state_bytes(JobSettings* settings) {
  settings->settings_fresh = 0;
  settings->text_items_ready = 0;
  settings->nc_state = 0;
  settings->job_changed = 0;
}

// The fixes every read job gets.
void settle_settings(JobSettings* settings) {
  settings->item_flag_union =
      static_cast<int16_t>(settings->item_flag_union & JOB_ITEM_FLAG_UNION_MASK);
  if ((settings->surface_flag & JOB_SURFACE_FLAG_LATHE_SIDE) != 0) settings->surface_side = 1;
  if (settings->surface_flag == 0) settings->surface_flag = 1;
  clear_job_state_bytes(settings);
}

// Makes the parsed job the current one; the old items are freed.
void install_job(ParsedJob* job, JobFormat format) {
  free_current_list();
  g_lists.current = job->items;
  if (format == JOB_FORMAT_TEXT_LIST) {
    // The oldest layouts hold no settings: the job takes the defaults. Nor do they number their
    // texts as items: each takes its place in the list, as an opened job's items are numbered.
    read_job_settings(nullptr, 0);
    settle_settings(&g_job_settings);
    renumber_items();
    take_old_items_listed_tools(g_lists.current);
  } else {
    settle_settings(&job->settings);
    job->settings.post_processor = resolve_post_processor(job->settings.post_processor_number);
    g_job_settings = job->settings;
    apply_layer_records(job->layers);
    // The older item layout's blocks carry their tools' figures as they stood then: the tools
    // of the list they name bring their own, as in the oldest layouts.
    if (format == JOB_FORMAT_OLDER_ITEMS) take_old_items_listed_tools(g_lists.current);
  }
  geometry_settings_from_job(g_job_settings);
  // The old job's note and background image go with it whatever the layout of the new one (the
  // oldest layouts hold neither: the job then has none).
  g_job_file.note = job->note;
  free_background_image();
  g_image_record = job->image;
}

void report_read_failure(const JobReader& r, const std::string& path,
                         const char* failure_format) {
  if (r.error == JOB_READ_CANNOT_OPEN || r.error == JOB_READ_EMPTY_FILE) return;
  if (r.error == JOB_READ_NO_MEMORY) {
    job_show_text_box(JOB_NO_MEMORY_TEXT, TEXTBOX_PRESS_A_KEY);
    return;
  }
  if (failure_format == nullptr) return;
  const int n = std::snprintf(nullptr, 0, failure_format, path.c_str());
  if (n < 0) return;
  std::vector<char> text(static_cast<size_t>(n) + 1);
  std::snprintf(text.data(), text.size(), failure_format, path.c_str());
  std::string shown = text.data();
  if (!r.error_detail.empty()) shown += "\n" + r.error_detail + ".";
  job_show_text_box(shown.c_str(), TEXTBOX_PRESS_A_KEY);
}

// Opens the file to be read in pieces; a JobReadError when it cannot be had, else JOB_READ_OK.
int open_job_reader(const std::string& path, JobReader* r) {
  const int64_t size = file_size(path);
  if (size < 0) return JOB_READ_CANNOT_OPEN;
  if (size > JOB_FILE_MAX_BYTES) return JOB_READ_TOO_LARGE;
  r->stream = std::fopen(path.c_str(), "rb");
  if (r->stream == nullptr) return JOB_READ_CANNOT_OPEN;
  // The pieces are the reader's buffer: a second one in the stream would copy every byte twice.
  std::setvbuf(r->stream, nullptr, _IONBF, 0);
  r->size = static_cast<size_t>(size);
  r->piece_bytes = std::max<size_t>(g_job_file.read_piece_bytes, 1);
  return JOB_READ_OK;
}

// Moves the bytes not yet taken to the piece's start and reads on from the file until at least
// n lie there (more when the piece size allows). False, the read refused as unreadable, when the
// file gives fewer than its size promised: it was cut short or changed while it was read.
bool read_next_piece(JobReader* r, size_t n) {
  const size_t end = r->data_at + r->data_size;
  // Only a file read in pieces reads on, and only from the end of what it read (the reading
  // stands past it only when a cut last record ended it, and then nothing is left to read).
  if (r->stream == nullptr || r->at < r->data_at || r->at > end)
    return reject_job_input(r, JOB_READ_CANNOT_OPEN);
  const size_t kept = end - r->at;
  const size_t wanted = std::min(std::max(n, r->piece_bytes), job_bytes_left(r));
  if (kept > 0) std::memmove(r->piece.data(), r->piece.data() + (r->at - r->data_at), kept);
  if (r->piece.size() < wanted) r->piece.resize(wanted);
  const size_t got = std::fread(r->piece.data() + kept, 1, wanted - kept, r->stream);
  r->data = r->piece.data();
  r->data_at = r->at;
  r->data_size = kept + got;
  if (r->data_size < wanted) return reject_job_input(r, JOB_READ_CANNOT_OPEN);
  return true;
}

// The settings (and layers) of a job file for read_job_settings; false when the file is not
// a valid job file.
bool take_settings_from_file(const char* path, int flags) {
  JobReader r;
  const int error = open_job_reader(path, &r);
  if (error != JOB_READ_OK) return reject_job_input(&r, error);
  if (!read_tag(&r)) return false;
  if (r.format != JOB_FORMAT_CURRENT) return reject_job_input(&r, JOB_READ_UNKNOWN_TAG);
  const uint8_t* stored_bytes = take_job_bytes(&r, JOB_SETTINGS_SIZE);
  if (stored_bytes == nullptr) return reject_job_input(&r, JOB_READ_SHORT_SETTINGS);
  // Kept apart: the layers are read before the settings are taken.
  std::array<uint8_t, JOB_SETTINGS_SIZE> stored;
  std::memcpy(stored.data(), stored_bytes, stored.size());
  std::vector<LayerRecord> layers;
  if ((flags & JOB_SETTINGS_TAKE_LAYERS) != 0 && !read_layers(&r, &layers)) return false;
  if ((flags & JOB_SETTINGS_TAKE_FILE) != 0)
    import_job_settings_bytes(stored.data(), &g_job_settings);
  if ((flags & JOB_SETTINGS_TAKE_LAYERS) != 0) apply_layer_records(layers);
  else reset_layers();
  return true;
}

}  // namespace

bool job_head_fits(const std::string& head) {
  return head.size() < JOB_TAG_COMPARED ||
         is_job_tag(reinterpret_cast<const uint8_t*>(head.data()));
}

// ---- the reader's cursor ----

bool reject_job_input(JobReader* reader, int error) {
  if (reader->error == JOB_READ_OK) {
    reader->error = error;
    reader->error_offset = reader->at;
  }
  return false;
}

size_t job_bytes_left(const JobReader* reader) {
  return reader->at < reader->size ? reader->size - reader->at : 0;
}

const uint8_t* peek_job_bytes(JobReader* reader, size_t n) {
  static const uint8_t nothing = 0;
  if (job_bytes_left(reader) < n) return nullptr;
  if (n == 0) return &nothing;
  const bool at_hand = reader->at >= reader->data_at &&
                       reader->at + n <= reader->data_at + reader->data_size;
  if (!at_hand && !read_next_piece(reader, n)) return nullptr;
  return reader->data + (reader->at - reader->data_at);
}

const uint8_t* take_job_bytes(JobReader* reader, size_t n) {
  const uint8_t* bytes = peek_job_bytes(reader, n);
  if (bytes != nullptr) reader->at += n;
  return bytes;
}

JobReader::~JobReader() {
  if (stream != nullptr) std::fclose(stream);
}

// ---- reading ----

namespace {

// Reads the job r opened (or the reason it could not be opened) and makes it the current one.
int read_job(JobReader* r, const std::string& path, const char* failure_format) {
  ParsedJob job;
  bool ok = false;
  if (r->error != JOB_READ_OK) {
    // The file could not be opened: nothing was read.
  } else if (r->size == 0) {
    reject_job_input(r, JOB_READ_EMPTY_FILE);
  } else if (push_list() < 0) {
    reject_job_input(r, JOB_READ_NO_MEMORY);
  } else {
    // The items are read into a list of their own; the current list stays aside meanwhile.
    clear_current_list();
    ok = parse_job(r, &job);
    job.items = g_lists.current;
    clear_current_list();
    pop_list();
  }
  // A file that gave fewer bytes than it had is not the file, whatever was made of it.
  ok = ok && r->error == JOB_READ_OK;
  g_job_file.last_read_error = r->error;
  g_job_file.last_read_offset = r->error_offset;
  g_job_file.last_read_detail = r->error_detail;
  if (!ok) {
    free_list(job.items.first);
    report_read_failure(*r, path, failure_format);
    return -1;
  }
  install_job(&job, r->format);
  restart_autosave_period();
  return 0;
}

}  // namespace

int read_job_bytes(const uint8_t* data, size_t size, const std::string& path,
                   const char* failure_format) {
  JobReader r;
  r.data = data;
  r.data_size = size;
  r.size = size;
  return read_job(&r, path, failure_format);
}

int read_job_file(const std::string& path, const char* failure_format) {
  JobReader r;
  const int error = open_job_reader(path, &r);
  if (error != JOB_READ_OK) reject_job_input(&r, error);
  return read_job(&r, path, failure_format);
}

void read_job_settings(const char* path, int flags) {
  g_job_settings.settings_fresh = 0;
  bool taken = false;
  if (path != nullptr) {
    taken = take_settings_from_file(path, flags);
    if (!taken) {
      const int n = std::snprintf(nullptr, 0, JOB_NOT_VALID_FORMAT, path);
      std::vector<char> text(static_cast<size_t>(n > 0 ? n : 0) + 1);
      std::snprintf(text.data(), text.size(), JOB_NOT_VALID_FORMAT, path);
      job_show_text_box(text.data(), TEXTBOX_PRESS_A_KEY);
    }
  }
  if (!taken) {
    g_job_settings = g_preferences.default_job;
    g_job_file.note.clear();
    reset_layers();
  }
  TextLine* entry = resolve_post_processor(g_job_settings.post_processor_number);
  g_job_settings.post_processor = entry;
  if (entry != nullptr) g_job_settings.post_processor_number = entry->id;
  clear_job_state_bytes(&g_job_settings);
  g_job_settings.settings_fresh = 1;
  std::memset(g_job_settings.run_time_area, 0, JOB_RUN_TIME_AREA_SIZE);
  geometry_settings_from_job(g_job_settings);
}
