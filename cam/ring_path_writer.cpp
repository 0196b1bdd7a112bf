// Ring linking: writing the node list as RingPathRecords. The roughing run writes from the
// start of the ring-path buffer and ends with the roughing end code; the finishing run writes
// over the roughing run's end code, so the buffer always ends with one end code.
#include <algorithm>
#include <cmath>

#include "cam/pass_writer.h"
#include "cam/ring_linking_internal.h"

namespace {

RingPathRecord record_at(const RingLinkRun& run, const PathNode& node, int32_t code) {
  RingPathRecord r;
  r.code = code;
  point_on_ring(run, node_table(node.kind), node.ring, node.param, &r.x, &r.y);
  return r;
}

bool finite_record(const RingPathRecord& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.cx) && std::isfinite(r.cy);
}

// The record of a walked point: the link it ran along decides line or arc.
RingPathRecord walked_record(const RingLinkRun& run, const PathNode& node, const PathNode& prev) {
  const RingTable table = node_table(node.kind);
  RingPathRecord r = record_at(run, node, RING_LINE);
  r.flag = node.retraced;
  const int32_t k = link_between_params(run, node.ring, node.param, prev.param, table);
  if (k == NO_LINK) return r;
  const ContourLink& l = run.links[k];
  if (l.kind != SEGMENT_ARC) return r;
  r.code = l.direction == run.settings.cut_direction ? RING_ARC_CW : RING_ARC_CCW;
  r.cx = run.nodes[l.centre_node].x;
  r.cy = run.nodes[l.centre_node].y;
  return r;
}

// Length of the segment from `before` to `record` and the bearings of an arc's ends.
double segment_run(const RingPathRecord& before, const RingPathRecord& record, double* a0,
                   double* a1, double* radius) {
  if (record.code == RING_LINE) {
    return std::hypot(record.x - before.x, record.y - before.y);
  }
  *radius = std::hypot(before.x - record.cx, before.y - record.cy);
  *a0 = bearing_angle(before.x - record.cx, before.y - record.cy);
  *a1 = bearing_angle(record.x - record.cx, record.y - record.cy);
  if (record.code == RING_ARC_CW && *a0 > *a1) *a1 += ANGLE_TWO_PI;
  if (record.code == RING_ARC_CCW && *a1 > *a0) *a0 += ANGLE_TWO_PI;
  return std::fabs(*a1 - *a0) * *radius;
}

// The records a streamed run holds at most (see RecordWriter): a few pages, written again and
// again, whose passes are written together.
constexpr size_t STREAM_WINDOW = 256;

// Writes the records of one run straight into the ring-path buffer from `from` on, over what an
// earlier outline's run left there: what lies behind `from` is no part of the stream, so the
// buffer is cut there and the run's records are appended in the room it keeps from outline to
// outline. An outline after the first writes only pages the largest run before it touched:
// written behind the buffer's records and moved down, or with a copy of what it wrote over, a
// run touched as many pages again as the run before it held. A run refused halfway ends the
// stream at `from` again, as the run before it (the roughing run, or none) ended it.
class RecordWriter {
 public:
  // `streamed`: the buffer holds no more than STREAM_WINDOW records; when it is full, the passes
  // of all but the last are written (start_streamed_passes).
  RecordWriter(int32_t from, bool streamed)
      : path_(g_toolpath_engine.ring_path), from_(static_cast<size_t>(from)), streamed_(streamed) {
    path_.resize(from_);
  }
  void put(const RingPathRecord& r) {
    path_.push_back(r);
    ++count_;
    if (streamed_ && path_.size() - from_ == STREAM_WINDOW) write_held();
  }
  // A streamed run's records held but the last, whose next is not in yet: their passes are
  // written, and the last starts the buffer again. Kept out of put, which is written for every
  // record and which this would keep from being inlined.
  [[gnu::noinline]] void write_held() {
    write_streamed_records(static_cast<int32_t>(from_), static_cast<int32_t>(path_.size()) - 1);
    path_[from_] = path_.back();
    path_.resize(from_ + 1);
  }
  const RingPathRecord& back() const { return path_.back(); }
  size_t count() const { return count_; }
  // The stream as the run before it ended it: its end code at `from`, one record behind it.
  void undo() {
    if (streamed_) drop_streamed_passes();
    streamed_ = false;
    count_ = 0;
    path_.resize(from_);
    RingPathRecord end;
    end.code = RING_END;
    put(end);
    finish();
  }
  // One empty record more behind the last, as the readers of the buffer expect room for.
  void finish() { path_.push_back(RingPathRecord{}); }

 private:
  std::vector<RingPathRecord>& path_;
  size_t from_;
  bool streamed_;
  size_t count_ = 0;
};

// The most records the list can make a ring path of (a head, a record a node, the two end
// codes) and its entries, for start_streamed_passes. Only a roughing run's are streamed, and it
// cuts no stretch in three.
void count_path_records(const RingLinkRun& run, size_t* most, size_t* entries) {
  *most = 3;
  *entries = 0;
  for (int32_t n = run.path[0].next; n >= 0 && n != run.end_node; n = run.path[n].next) {
    ++*most;
    if (std::abs(run.path[n].kind) == NODE_START) ++*entries;
  }
}

}  // namespace

int32_t split_long_segment(const RingLinkRun& run, int32_t ring_number,
                           const RingPathRecord& before, const RingPathRecord& record,
                           ContourNode* point1, ContourNode* point2) {
  const ContourSettings& s = run.settings;
  const double w = s.finish_width;
  if (ring_number <= 1) return 0;
  double e = (0.5 + s.finish_first_stepover) * w;
  if (ring_number > 2) e += (ring_number - 2) * w * s.finish_stepover;
  if (e < s.finish_allowance) return 0;
  double a0 = 0.0, a1 = 0.0, radius = 0.0;
  const double length = segment_run(before, record, &a0, &a1, &radius);
  if (!(length >= 3.0 * w)) return 0;
  double j = 1.5 * (s.rough_width / 2.0 + s.finish_allowance) - 2.0 * e;
  j = std::max(j, s.rough_width / 4.0);
  j = std::min(j, length / 4.0);
  const double f = j / length;
  if (record.code == RING_LINE) {
    *point1 = {before.x + (record.x - before.x) * f, before.y + (record.y - before.y) * f};
    *point2 = {record.x - (record.x - before.x) * f, record.y - (record.y - before.y) * f};
    return 1;
  }
  const double b1 = a0 + (a1 - a0) * f, b2 = a1 - (a1 - a0) * f;
  *point1 = {record.cx + radius * std::sin(b1), record.cy + radius * std::cos(b1)};
  *point2 = {record.cx + radius * std::sin(b2), record.cy + radius * std::cos(b2)};
  return 1;
}

bool write_ring_path(RingLinkRun* run) {
  ToolpathEngineState& g = g_toolpath_engine;
  if (!g.roughing_made_rings) g.ring_path_end = 0;
  optimise_ring_links(run);
  const ContourSettings& s = run->settings;
  const double tool_radius = (run->finishing ? s.finish_width : s.rough_width) / 2.0;
  const int32_t from = run->finishing ? g.ring_path_end : 0;
  bool streamed = false;
  if (!run->finishing && g.streamed.records != nullptr) {
    // First with every node taken for an entry, which needs no walk of the list and holds
    // where the entries plunge; then with the records and entries counted.
    const size_t nodes = static_cast<size_t>(run->node_count) + 3;
    streamed = start_streamed_passes(nodes, nodes);
    if (!streamed) {
      size_t most = 0, entries = 0;
      count_path_records(*run, &most, &entries);
      streamed = start_streamed_passes(most, entries);
    }
  }
  RecordWriter out(from, streamed);
  out.put(run->finishing ? ring_part_head(s.finish_tool, RingPass::FINISHING)
                         : ring_part_head(s.rough_tool, RingPass::ROUGHING));
  bool finite = true;
  const auto put = [&](const RingPathRecord& r) {
    // A coordinate that is not a number would send the machine anywhere: the outline is left
    // out and the group reports its cuts as missing.
    finite = finite && finite_record(r);
    out.put(r);
  };
  for (int32_t n = run->path[0].next; finite && n >= 0 && n != run->end_node;
       n = run->path[n].next) {
    const PathNode& node = run->path[n];
    switch (std::abs(node.kind)) {
      case NODE_START:
        put(record_at(*run, node, RING_ENTRY));
        break;
      case NODE_MOVE:
        put(record_at(*run, node, RING_MOVE));
        break;
      case NODE_FREE: {
        RingPathRecord r;
        r.code = RING_MOVE;
        r.x = node.param;
        if (node.next >= 0 && node.next != run->end_node) {
          n = node.next;
          r.y = run->path[n].param;
        }
        put(r);
        break;
      }
      case NODE_STEP: {
        RingPathRecord r = record_at(*run, node, RING_LINE);
        r.flag = node.retraced;
        // A step across a narrow place of the outline (the waist of a letter) would cut through
        // its wall: the tool goes up and over instead.
        const RingPathRecord& from = out.back();
        if (!straight_clears_walls(from.x, from.y, r.x, r.y, tool_radius)) {
          r.code = RING_MOVE;
          r.flag = 0;
        }
        put(r);
        break;
      }
      case NODE_LEAD_OUT: {
        RingPathRecord r;
        r.code = RING_LINE;
        r.x = node.aux_x;
        r.y = node.aux_y;
        r.flag = node.retraced;
        put(r);
        break;
      }
      case NODE_ARC_CW:
      case NODE_ARC_CCW: {
        RingPathRecord r =
            record_at(*run, node, std::abs(node.kind) == NODE_ARC_CW ? RING_ARC_CW : RING_ARC_CCW);
        r.cx = node.aux_x;
        r.cy = node.aux_y;
        r.flag = node.retraced;
        put(r);
        break;
      }
      case NODE_WALK: {
        const RingPathRecord r = walked_record(*run, node, run->path[node.prev]);
        ContourNode p1{}, p2{};
        const int32_t number = ring_state(*run, node_table(node.kind), node.ring).ring;
        if (run->finishing && split_long_segment(*run, number, out.back(), r, &p1, &p2) == 1) {
          for (const ContourNode& p : {p1, p2}) {
            RingPathRecord part = r;
            part.x = p.x;
            part.y = p.y;
            put(part);
          }
        }
        put(r);
        break;
      }
      default:
        break;
    }
  }
  if (!finite) {
    out.undo();
    g.ring_path_count = from;
    return false;
  }
  RingPathRecord end;
  end.code = RING_END_ROUGHING;
  if (!run->finishing) out.put(end);
  end.code = RING_END;
  out.put(end);
  if (streamed) {
    // The buffer holds the end code alone.
    out.write_held();
    g.ring_path_count = from;
    end_streamed_passes();
  } else {
    g.ring_path_count = from + static_cast<int32_t>(out.count()) - 1;
  }
  out.finish();
  if (!run->finishing) g.ring_path_end = g.ring_path_count;
  return true;
}
