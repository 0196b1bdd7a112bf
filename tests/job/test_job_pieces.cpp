// A job file is read from the disc in pieces, field by field. Read so, at any size of piece, it
// gives what its bytes give read whole in memory: the same items, settings, layers, note and
// picture record; and a cut or damaged file is refused with the same reason at the same byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "job/job_bytes.h"
#include "job/job_file_internal.h"
#include "job_fixture.h"

namespace {

constexpr char kPiecesFailure[] = "Cannot read %s";

// The sizes of piece a file is read in: a byte (every field in many reads), sizes that cut the
// 36-byte link records and the 20-byte node bytes everywhere, a page, and the program's own.
const size_t kPieceSizes[] = {1, 7, 36, 4096, JOB_READ_PIECE_BYTES};

// What a read left: its result, its reason and where, the message shown, and the job then
// current as the writer's own codecs give it (held in memory: a read of every cut length is
// judged, and a save for each would cost more than the reads).
struct ReadOutcome {
  int result = 0;
  int error = 0;
  size_t offset = 0;
  std::string detail;
  int shown = 0;
  std::vector<uint8_t> job;
  bool operator==(const ReadOutcome&) const = default;
};

void PrintTo(const ReadOutcome& o, std::ostream* out) {
  *out << "result " << o.result << ", error " << o.error << " at byte " << o.offset << " ("
       << o.detail << "), shown " << o.shown << ", job of " << o.job.size() << " bytes";
}

class JobPieces : public JobTest {
 protected:
  // The state a fresh program reads a job into, the piece size kept.
  void forget_job() {
    const size_t piece = g_job_file.read_piece_bytes;
    free_current_list();
    reset_job_settings();
    reset_job_file();
    g_job_file.read_piece_bytes = piece;
    clear_layer_table();
    reset_layers();
    g_image_record = ImageRecord{};
    reset_store_host();
  }

  static std::vector<uint8_t> job_in_memory() {
    std::vector<uint8_t> job(JOB_SETTINGS_SIZE);
    write_job_settings_bytes(g_job_settings, job.data());
    EXPECT_GE(write_layer_block(&job), 0);
    ByteWriter w{&job};
    w.i16(static_cast<int16_t>(g_job_file.note.size()));
    w.bytes(g_job_file.note.c_str(), g_job_file.note.size() + 1);
    uint8_t image[IMAGE_RECORD_SIZE];
    write_image_record(g_image_record, image);
    w.bytes(image, sizeof image);
    for (const TextLine* item = g_lists.current.first; item != nullptr; item = item->next)
      write_job_item(item, &job);
    return job;
  }

  ReadOutcome outcome_of(int result) {
    ReadOutcome o;
    o.result = result;
    o.error = g_job_file.last_read_error;
    o.offset = g_job_file.last_read_offset;
    o.detail = g_job_file.last_read_detail;
    o.shown = g_host_messages.shown_count;
    o.job = job_in_memory();
    return o;
  }

  // The bytes read whole in memory, as every reader of the job did before it read in pieces.
  ReadOutcome read_whole(const std::vector<uint8_t>& bytes) {
    forget_job();
    return outcome_of(read_job_bytes(bytes.data(), bytes.size(), "/jobs/a.job", kPiecesFailure));
  }

  // The file read in pieces of `piece` bytes.
  ReadOutcome read_in_pieces(const std::string& file, size_t piece) {
    forget_job();
    g_job_file.read_piece_bytes = piece;
    const int result = read_job_file(file, kPiecesFailure);
    g_job_file.read_piece_bytes = JOB_READ_PIECE_BYTES;
    return outcome_of(result);
  }

  // The bytes as a file read at every piece size give what they give read whole.
  void expect_pieces_read_as_whole(const std::vector<uint8_t>& bytes, const char* what,
                                   const ReadOutcome& whole) {
    const std::string file = path("pieces.job");
    write_file(file, bytes);
    for (size_t piece : kPieceSizes) {
      const ReadOutcome pieces = read_in_pieces(file, piece);
      // The message names the file it was given: the two routes differ only in that.
      ASSERT_EQ(pieces, whole) << what << " of " << bytes.size() << " bytes, in pieces of "
                               << piece;
    }
  }
};

// Builds a seeded job as a user makes it: layers named, a note, a background picture, and items of
// every kind: drawing aids, machined items with their blocks, engraving texts with their
// layouts, a point array, some texts and links numerous enough to span many pieces; with
// `largest`, the longest note, item text and layer block a file holds.
// `small`: a few items of a few links each, for the sweeps that read the job once for every byte.
void build_seeded_job(uint32_t seed, bool largest, bool small = false) {
  std::mt19937 random(seed);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  const auto coordinate = [&] {
    return std::uniform_real_distribution<float>(-5000.0f, 5000.0f)(random);
  };
  const auto text_of = [&](size_t length) {
    std::string s;
    for (size_t i = 0; i < length; ++i) s.push_back(static_cast<char>(32 + below(200)));
    return s;
  };
  g_job_settings.item_id_counter = 0;
  g_job_settings.material_box[2] = coordinate();
  g_job_settings.comment_mode = static_cast<uint8_t>(below(4));
  // The longest names the layer block holds under its 32,767 bytes.
  const int named = largest ? LAYER_USER_COUNT : below(12);
  for (int i = 0; i < named; ++i) {
    set_line_text(text_of(largest ? 120 : 1 + below(40)).c_str(), layer_line(i));
    layer_line(i)->state = static_cast<uint8_t>(below(2));
  }
  g_job_file.note = text_of(largest ? 32767 : static_cast<size_t>(below(small ? 20 : 300)));
  if (below(3) != 0) {
    const std::string picture = "/pictures/" + text_of(static_cast<size_t>(below(200)));
    std::snprintf(g_image_record.path, sizeof g_image_record.path, "%s", picture.c_str());
    g_image_record.pixels_per_inch = static_cast<float>(72 + below(600));
    g_image_record.origin_x = coordinate();
    g_image_record.origin_y = coordinate();
    g_image_record.hidden = static_cast<uint8_t>(below(2));
    g_image_record.placed = static_cast<uint8_t>(below(2));
  }
  const int items = small ? 5 : 3 + below(30);
  for (int k = 0; k < items; ++k) {
    const int kind = k < 4 ? k : below(4);  // every kind in every job
    // A few items of many links: their records cross every piece boundary.
    const int links = small ? 1 + below(3) : k == 4 ? 2500 + below(1000)
                                           : 1 + below(k % 5 == 0 ? 200 : 6);
    const bool text = kind == 2;
    const std::string words =
        text ? text_of(largest && k == 2 ? 32767 : 1 + static_cast<size_t>(below(80)))
             : (below(4) == 0 ? text_of(static_cast<size_t>(below(30))) : "");
    const uint8_t types[] = {ITEM_CIRCLE, ITEM_POLYLINE, ITEM_TEXT, ITEM_POINT};
    const uint8_t kinds[] = {GEOMETRY_KIND_DRAWING_AID, GEOMETRY_KIND_MACHINABLE,
                             GEOMETRY_KIND_TEXT, GEOMETRY_KIND_MACHINABLE};
    const int frame = text ? 4 : kind == 3 ? 1 : links;
    EXPECT_EQ(new_geometry_block(words.c_str(), nullptr, frame, static_cast<uint8_t>(below(8)),
                                 kinds[kind]),
              0);
    DrawingItem* item = g_lists.current.last;
    item->kind = types[kind];
    item->state = static_cast<uint8_t>(below(2) != 0 ? ITEM_FLAG_SELECTED : 0);
    set_item_id(item, k + 1);
    set_item_group_tag(item, static_cast<int16_t>(below(20)));
    LinkRecord* nodes = item_nodes(item);
    for (int i = 0; i <= frame; ++i) {
      LinkRecord& n = nodes[i];
      n.node_flags = i == 0 ? NODE_FIRST : i == frame ? NODE_CLOSING : NODE_LOOSE;
      n.node_number = static_cast<int16_t>(i + 1);
      n.point = {coordinate(), coordinate()};
      n.z = static_cast<float>(below(100)) / -100.0f;
      if (i == frame) continue;
      if (below(3) == 0) {
        n.link_flags = below(2) != 0 ? LINK_CLOCKWISE : 0;
        n.centre = {coordinate(), coordinate()};
        n.code = static_cast<float>(1 + below(50));
        n.sweep = static_cast<float>(below(628)) / 100.0f;
        n.start_angle = static_cast<float>(below(628)) / 100.0f;
      } else {
        n.code = LINK_RIGID_LINE;
      }
    }
    if (kind == 3) {
      nodes[0].code = LINK_POINT;
      // The point array's columns and rows ride in the closing record's Z.
      set_point_array(item_closing_record(item), static_cast<uint8_t>(1 + below(9)),
                      static_cast<uint8_t>(1 + below(9)), static_cast<uint8_t>(below(3)));
    }
    if (kinds[kind] != GEOMETRY_KIND_DRAWING_AID) {
      CamSpec cam = {static_cast<uint8_t>(1 + below(3)), static_cast<uint8_t>(below(2)),
                     static_cast<int16_t>(below(9)), static_cast<int16_t>(below(9)),
                     0.1f, static_cast<float>(below(10)) / -10.0f, 0, 1000 + below(30000),
                     static_cast<float>(1 + below(100)), 0.125f, 0.05f, 0.125f};
      put_block_cam(item_block(item), cam_params(cam));
    }
    if (text) {
      const std::vector<uint8_t> layout =
          layout_bytes(static_cast<float>(1 + below(200)), static_cast<float>(1 + below(20)),
                       coordinate(), coordinate(), 0, static_cast<int16_t>(1 + below(3)));
      std::memcpy(block_text_layout(item_block(item)), layout.data(), layout.size());
    }
    item_bounding_boxes(item);
  }
  g_job_settings.item_id_counter = items;
}

// Seeded jobs, small and largest, read in pieces of every size give the job read whole, and
// that job is the file again as its writer gives it.
TEST_F(JobPieces, SeededJobsReadInPiecesAreTheJobsReadWhole) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    forget_job();
    build_seeded_job(seed, seed % 4 == 0);
    const std::vector<uint8_t> bytes = written_job();
    const std::vector<uint8_t> written = job_in_memory();
    const ReadOutcome whole = read_whole(bytes);
    ASSERT_EQ(whole.result, 0) << "error " << whole.error << " at " << whole.offset << ": "
                               << whole.detail;
    EXPECT_EQ(whole.job, written) << "the job read whole is not the job written";
    expect_pieces_read_as_whole(bytes, "a seeded job", whole);
  }
}

// The older layouts and the damaged files of the checked-in corpus read in pieces as whole.
TEST_F(JobPieces, CorpusFilesReadInPiecesAsWhole) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(JOB_CORPUS_DIR)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = read_file(entry.path().string());
    expect_pieces_read_as_whole(bytes, name.c_str(), read_whole(bytes));
  }
  EXPECT_GE(files, 5);
}

// A job file cut at every length, from none of its bytes to all but its last, the current layout
// and the two older ones: read in pieces it is refused (or read without a last item whose
// closing record was cut) exactly as its bytes are read whole.
TEST_F(JobPieces, AJobCutAtEveryLengthIsRefusedAsWhole) {
  forget_job();
  // A small job of every kind: each field of each record is cut somewhere.
  build_seeded_job(21, false, true);
  const std::vector<uint8_t> current = written_job();
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } files[] = {
      {"a seeded job", current},
      {"the older item layout", read_file(std::string(JOB_CORPUS_DIR) + "/older_items.job")},
      {"a text list", read_file(std::string(JOB_CORPUS_DIR) + "/text_list.eng")},
  };
  const std::string file = path("cut.job");
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    ASSERT_GT(f.bytes.size(), 300u);
    int refused = 0;
    for (size_t length = 0; length < f.bytes.size(); ++length) {
      const std::vector<uint8_t> cut(f.bytes.begin(), f.bytes.begin() + length);
      const ReadOutcome whole = read_whole(cut);
      refused += whole.result != 0;
      write_file(file, cut);
      // Pieces that end at odd places of the records (a piece of a few bytes costs a read of
      // the disc for every few bytes: the seeded jobs sweep those), and the program's own.
      for (size_t piece : {size_t{509}, JOB_READ_PIECE_BYTES}) {
        const ReadOutcome pieces = read_in_pieces(file, piece);
        ASSERT_EQ(pieces, whole) << "cut to " << length << " bytes, in pieces of " << piece;
      }
    }
    EXPECT_GT(refused, static_cast<int>(f.bytes.size() / 2)) << "most cuts are refused";
  }
}

// Seeded damage (a byte changed at a seeded place, counts and lengths among them) gives the same
// refusal, or the same job, read in pieces as read whole.
TEST_F(JobPieces, ADamagedJobIsRefusedAsWhole) {
  forget_job();
  build_seeded_job(33, false, true);
  const std::vector<uint8_t> bytes = written_job();
  std::mt19937 random(33);
  const std::string file = path("damaged.job");
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> damaged = bytes;
    const size_t at = random() % damaged.size();
    damaged[at] = static_cast<uint8_t>(random());
    const ReadOutcome whole = read_whole(damaged);
    refused += whole.result != 0;
    write_file(file, damaged);
    const ReadOutcome pieces = read_in_pieces(file, 1 + random() % 64);
    ASSERT_EQ(pieces, whole) << "byte " << at << " changed to " << int{damaged[at]};
  }
  EXPECT_GT(refused, 0);
}

// A new job's settings and layers taken from a job file (the file's layers are read after its
// settings) are the same at every piece size.
TEST_F(JobPieces, SettingsAndLayersTakenFromAFileAtEveryPieceSize) {
  forget_job();
  build_seeded_job(44, true);
  const std::vector<uint8_t> bytes = written_job();
  const std::string file = path("settings.job");
  write_file(file, bytes);
  std::vector<uint8_t> first;
  for (size_t piece : kPieceSizes) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    forget_job();
    g_job_file.read_piece_bytes = piece;
    read_job_settings(file.c_str(), JOB_SETTINGS_TAKE_FILE | JOB_SETTINGS_TAKE_LAYERS);
    g_job_file.read_piece_bytes = JOB_READ_PIECE_BYTES;
    EXPECT_EQ(g_host_messages.shown_count, 0) << g_host_messages.last_text;
    const std::vector<uint8_t> taken = written_job();
    if (first.empty()) first = taken;
    ASSERT_EQ(taken, first);
  }
  EXPECT_EQ(layer_line(0)->text.size(), 120u) << "the file's layers were taken";
}

}  // namespace
