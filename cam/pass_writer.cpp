// The pass writer.
#include "cam/pass_writer.h"

#include <cstdio>

#include "cam/depth_passes.h"
#include "cam/toolpath_engine_internal.h"
#include "platform/large_page_heap.h"

namespace {

// The group, tool and part markers and the end code an outline's records carry besides its
// passes.
constexpr size_t MARKER_RECORDS = 8;
// The most records one entry writes: a zig-zag of its most legs, or a plunge's two.
constexpr size_t MOST_RAMPED_ENTRY_RECORDS = 2 * ZIG_ZAG_MAX_LEGS + 1;
constexpr size_t PLUNGE_RECORDS = 2;

PathRecord marker(int32_t code, int32_t number) {
  PathRecord r;
  r.code = code;
  r.flag = number;
  return r;
}

// A cut deeper than the pass limit allows at the step asked is cut in deeper passes, and the
// user is told the step used.
void report_pass_limit(const PassPlan& plan, bool finishing) {
  if (!plan.limited) return;
  char text[200];
  std::snprintf(text, sizeof text,
                "The %s depth of %.4g takes more than %d passes at a step-down of %.4g: it was "
                "cut in %d passes of %.4g.",
                finishing ? "finishing" : "roughing", plan.depth, DEPTH_PASS_LIMIT,
                plan.asked_step, plan.count, plan.step);
  engine_text_box(text);
}

// Writes every pass over the ring records from `from` up to the first record with an end code
// (RING_END_ROUGHING too when `roughing`); returns the index of that record.
int32_t write_part(PathRecordBuffer* records, int32_t from, bool finishing,
                   const ContourSettings& settings) {
  ToolpathEngineState& g = g_toolpath_engine;
  ContourSettings s = settings;
  const PassPlan plan = pass_count(&s, finishing);
  report_pass_limit(plan, finishing);
  const int32_t size = static_cast<int32_t>(g.ring_path.size());
  int32_t stop = from;
  double top = 0.0, bottom = 0.0;
  for (int32_t j = 0; j < plan.count && !g.abort; ++j) {
    next_pass_depths(j, plan, &top, &bottom);
    int32_t i = from;
    for (; i < size && !g.abort; ++i) {
      const int32_t code = g.ring_path[i].code;
      if (code == RING_END || (!finishing && code == RING_END_ROUGHING)) break;
      make_room_for_path_records(records);
      write_pass_record(records, finishing, i, top, bottom, s);
    }
    stop = i;
  }
  return stop;
}

// About how many records the passes of the outline write: a record for each ring record at
// each depth pass of either tool, twice over for the entries, whose ramps take several.
size_t expected_pass_records(ContourSettings settings) {
  const size_t passes = static_cast<size_t>(pass_count(&settings, false).count) +
                        (settings.finish_rings != 0 ? pass_count(&settings, true).count : 0);
  return 2 * passes * g_toolpath_engine.ring_path.size() + MARKER_RECORDS;
}

}  // namespace

int32_t write_passes(PathRecordBuffer* records, ContourSettings settings) {
  ToolpathEngineState& g = g_toolpath_engine;
  if (g.streamed.written) {
    // The linking wrote them as it made the ring path.
    g.streamed.written = false;
    return 1;
  }
  take_record_room(records, expected_pass_records(settings));
  append_path_record(records, marker(PATH_GROUP, settings.group_order));
  int32_t finishing_from = 0;
  const bool has_roughing = !g.ring_path.empty() && !starts_finishing_part(g.ring_path[0]);
  if (has_roughing) {
    append_path_record(records, marker(PATH_TOOL, settings.rough_tool));
    append_path_record(records, marker(PATH_ROUGHING, 0));
    finishing_from = write_part(records, 0, false, settings);
    if (settings.finish_rings == 0) {
      end_path_records(records);
      return 1;
    }
  }
  append_path_record(records, marker(PATH_TOOL, settings.finish_tool));
  append_path_record(records, marker(PATH_FINISHING, 0));
  write_part(records, finishing_from, true, settings);
  end_path_records(records);
  return 1;
}

bool start_streamed_passes(size_t most_ring_records, size_t entries) {
  ToolpathEngineState& g = g_toolpath_engine;
  ToolpathEngineState::StreamedPasses& p = g.streamed;
  p.active = false;
  // On a heap that writes its growth in, a large outline's records take their room in the
  // pages of the scratch block once the linking has handed it back (take_record_room): written
  // during the linking they could not.
  if (p.records == nullptr || p.written || heap_writes_growth_in()) return false;
  ContourSettings s = p.settings;
  if (s.finish_rings != 0) return false;
  const PassPlan plan = pass_count(&s, false);
  if (plan.count != 1 || plan.limited) return false;
  const bool ramped = s.entry_mode >= 2 && s.ramp_angle >= 0.5 && s.ramp_angle <= 89.0;
  const size_t most = MARKER_RECORDS + most_ring_records +
                      entries * (ramped ? MOST_RAMPED_ENTRY_RECORDS : PLUNGE_RECORDS);
  if (static_cast<size_t>(g.record_count) + most + PATH_BUFFER_ROOM >
      static_cast<size_t>(PATH_BUFFER_CAPACITY)) {
    return false;
  }
  PathRecordBuffer* records = p.records;
  p.start = g.record_count;
  p.size_before = records->size();
  if (static_cast<size_t>(p.start) < p.size_before) p.slot = (*records)[static_cast<size_t>(p.start)];
  take_record_room(records, most);
  append_path_record(records, marker(PATH_GROUP, p.settings.group_order));
  append_path_record(records, marker(PATH_TOOL, p.settings.rough_tool));
  append_path_record(records, marker(PATH_ROUGHING, 0));
  // As write_part: its copy of the settings with the last pass brought within the step.
  p.settings = s;
  next_pass_depths(0, plan, &p.top, &p.bottom);
  p.active = true;
  p.stopped = false;
  return true;
}

void write_streamed_records(int32_t from, int32_t to) {
  ToolpathEngineState& g = g_toolpath_engine;
  ToolpathEngineState::StreamedPasses& p = g.streamed;
  for (int32_t i = from; i < to && !p.stopped && !g.abort; ++i) {
    const int32_t code = g.ring_path[static_cast<size_t>(i)].code;
    if (code == RING_END || code == RING_END_ROUGHING) {
      p.stopped = true;
      break;
    }
    make_room_for_path_records(p.records);
    write_pass_record(p.records, false, i, p.top, p.bottom, p.settings);
  }
}

void end_streamed_passes() {
  ToolpathEngineState::StreamedPasses& p = g_toolpath_engine.streamed;
  end_path_records(p.records);
  p.active = false;
  p.written = true;
}

void drop_streamed_passes() {
  ToolpathEngineState& g = g_toolpath_engine;
  ToolpathEngineState::StreamedPasses& p = g.streamed;
  if (!p.active && !p.written) return;
  g.record_count = p.start;
  p.records->resize(p.size_before);
  if (static_cast<size_t>(p.start) < p.size_before) (*p.records)[static_cast<size_t>(p.start)] = p.slot;
  p.active = false;
  p.written = false;
}
