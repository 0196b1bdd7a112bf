// The proof's records: read from the proof file with the bounds they span, and the cutting moves
// written out as a DXF drawing.
#include <algorithm>
#include <string>

#include "nc/back_plot.h"
#include "nc/dxf_path.h"
#include "pages/proof_view.h"
#include "platform/files.h"
#include "records/job_settings.h"
#include "store/file_reader.h"
#include "ui/message_box.h"
#include "ui/standard_dialogs.h"

namespace {

// A proof wider or taller than this is drawn from farther away.
constexpr float LARGE_SPAN = 5000.0f;
constexpr char DXF_FAILED[] = "Couldn't create DXF file!";

}  // namespace

// The old records go first, so a failed read leaves an empty list and the other fields as the last
// proof set them. Bounds are worked out last because they are taken from the records.
bool proof_load() {
  ProofView& v = g_proof_view;
  v.records.clear();
  if (!read_proof_file(proof_file_path(), &v.records)) return false;
  v.axes_index = v.records.size();
  // The known byte offset is turned into a record index. An offset beyond the records leaves the
  // index at their count, so everything counts as program and nothing as axes.
  if (g_proof.axes_offset >= 0) {
    const size_t at = static_cast<size_t>(g_proof.axes_offset) / PROOF_RECORD_SIZE;
    if (at <= v.records.size()) v.axes_index = at;
  } else {
    for (size_t k = 0; k < v.records.size(); ++k)
      if (v.records[k].kind == PROOF_AXIS) {
        // The pen move just before the first axis belongs to the axes: proof_draw can jump here
        // with an unplaced pen, which needs that start point. With a position at 39 and the first
        // axis at 40, the index is 39.
        v.axes_index = k > 0 && v.records[k - 1].kind == PROOF_POSITION ? k - 1 : k;
        break;
      }
  }
  // The highest row number is kept, whatever the order of the row records.
  v.last_row = 0;
  for (const ProofRecord& r : v.records)
    if (r.kind == PROOF_LINE) v.last_row = std::max(v.last_row, proof_field_i32(r, 0));
  proof_bounds();
  return true;
}

void proof_bounds() {
  ProofView& v = g_proof_view;
  // The limits start inverted, so a maximum still below its minimum later means that nothing has
  // widened them.
  v.min_x = v.min_y = PROOF_NO_MIN;
  v.max_x = v.max_y = PROOF_NO_MAX;
  if (g_job_settings.material_box_shown != 0 && !v.from_editor) {
    const float* box = g_job_settings.material_box;
    // The box is a corner and a signed size: a corner x of 100 with a width of -40 spans 60 to
    // 100.
    v.min_x = std::min(box[0], box[0] + box[2]);
    v.max_x = std::max(box[0], box[0] + box[2]);
    v.min_y = std::min(box[1], box[1] + box[3]);
    v.max_y = std::max(box[1], box[1] + box[3]);
  }
  // The first depth sets both limits. Starting from 0 instead, cuts between -5 and -2 would give a
  // top of 0.
  bool any_z = false;
  float z_min = 0, z_max = 0;
  for (const ProofRecord& r : v.records) {
    const char kind = static_cast<char>(r.kind);
    const float x = proof_field_f32(r, 0), y = proof_field_f32(r, 1), z = proof_field_f32(r, 2);
    if (kind == PROOF_FEED || kind == PROOF_FEED_SECOND || kind == PROOF_CHORD ||
        kind == PROOF_ARC_STRAIGHT || kind == PROOF_FEED_3D) {
      v.min_x = std::min(v.min_x, x);
      v.max_x = std::max(v.max_x, x);
      v.min_y = std::min(v.min_y, y);
      v.max_y = std::max(v.max_y, y);
    }
    if (kind == PROOF_PLUNGE || kind == PROOF_FEED || kind == PROOF_CHORD) {
      z_min = any_z ? std::min(z_min, z) : z;
      z_max = any_z ? std::max(z_max, z) : z;
      any_z = true;
    }
  }
  // A proof with no cut (only rapids) still shows: its moves give the extents.
  if (v.max_x < v.min_x) {
    for (const ProofRecord& r : v.records) {
      const char kind = static_cast<char>(r.kind);
      if (kind != PROOF_RAPID && kind != PROOF_POSITION && kind != PROOF_PLUNGE) continue;
      v.min_x = std::min(v.min_x, proof_field_f32(r, 0));
      v.max_x = std::max(v.max_x, proof_field_f32(r, 0));
      v.min_y = std::min(v.min_y, proof_field_f32(r, 1));
      v.max_y = std::max(v.max_y, proof_field_f32(r, 1));
    }
  }
  // With no move at all the bounds become a point at the origin, so the inverted start values
  // never reach the span test below.
  if (v.max_x < v.min_x) v.min_x = v.max_x = v.min_y = v.max_y = 0;
  v.z_min = z_min;
  v.z_max = z_max;
  v.large_coordinates = v.max_x - v.min_x > LARGE_SPAN || v.max_y - v.min_y > LARGE_SPAN;
}

void proof_export_dxf() {
  ProofView& v = g_proof_view;
  FileRecord record;
  record.extension = ".dxf";
  // Kept between calls, so the next export offers the last chosen name; cancelling leaves it
  // unchanged.
  static std::string last_name;
  record.name = last_name;
  if (save_as_dialog(&record) != DIALOG_CHOSEN) return;
  std::string path = record.full_path;
  // Only a dot after the last slash starts an extension: "/a.b/part" becomes "/a.b/part.dxf", and
  // "/a/part.nc" becomes "/a/part.dxf".
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".dxf";
  else path = path.substr(0, dot) + ".dxf";
  last_name = record.name;
  std::string out;
  dxf_write_header(&out, v.min_x, v.min_y, v.max_x, v.max_y);
  bool down = false;
  bool have_previous = false;
  float px = 0, py = 0, pz = 0;
  for (const ProofRecord& r : v.records) {
    const char kind = static_cast<char>(r.kind);
    // These records leave the previous point alone, so the next cut still starts where the last
    // move ended. A row record, for one, holds a row number and a feed, not a point.
    if (kind == PROOF_LINE || kind == PROOF_TOOL || kind == PROOF_TOOL_ROUGHING ||
        kind == PROOF_TOOL_FINISHING || kind == PROOF_AXIS || kind == PROOF_WIREFRAME ||
        kind == PROOF_WIREFRAME_DOME || kind == PROOF_OUTLINE || kind == PROOF_PAUSE)
      continue;
    const float x = proof_field_f32(r, 0), y = proof_field_f32(r, 1), z = proof_field_f32(r, 2);
    switch (kind) {
      case PROOF_OUTLINE_MOVE:
      case PROOF_POSITION:
      case PROOF_Z_STEP:
      case PROOF_RAPID_Z: down = false; break;
      case PROOF_RAPID: down = true; break;
      // A plunge straight up is a retract and lifts the tool: from (10, 10, -2) to (10, 10, 5)
      // gives false, the way back true.
      case PROOF_PLUNGE: down = !(x == px && y == py && z > pz); break;
      case PROOF_FEED:
      case PROOF_FEED_SECOND:
      case PROOF_CHORD:
      case PROOF_ARC_STRAIGHT:
      case PROOF_FEED_3D:
        if (down && have_previous) dxf_write_line(&out, px, py, x, y, pz, z);
        break;
      default: break;
    }
    // Moves that write no line also update the point, or the next cut would start from a stale
    // place.
    px = x;
    py = y;
    pz = z;
    have_previous = true;
  }
  dxf_write_trailer(&out);
  std::string error;
  const SaveResult saved = save_file_safely(
      path, [&out](SaveFile* file) { return save_write_text(file, out); }, &error);
  if (!save_wrote_file(saved))
    show_text_box((std::string(DXF_FAILED) + "\n" + error).c_str(), TEXTBOX_PRESS_A_KEY);
  else if (saved != SAVE_OK) show_text_box(error.c_str(), TEXTBOX_PRESS_A_KEY);
}
