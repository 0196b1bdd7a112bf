// Where the NC reader places a program's positions in the drawing, and what it knows of them:
// each position and frame is known, or the reason it is not, and every line the reader leaves
// out gives up here what it may have moved or set, so that no cut is drawn from a place only
// the machine knows.
#include <cmath>
#include <string>

#include "import/nc_reader_internal.h"

namespace {

// Parameters the interpreter keeps: whether the shift of G92 is applied, the coordinate system
// in force, the position in the program's frame, the tool in the spindle.
constexpr int P_SHIFT_ON = 5210, P_SYSTEM = 5220, P_TOOL = 5400, P_POSITION = 5420;
// The position by name, as #5420 .. #5422 give it.
constexpr const char* POSITION_NAMES[NC_AXIS_COUNT] = {"_x", "_y", "_z"};

}  // namespace

AxisWords all_axes() {
  AxisWords all;
  for (bool& has : all.has) has = true;
  return all;
}

double& position(NcReaderState* s, int axis) { return axis == NC_X ? s->x : axis == NC_Y ? s->y : s->z; }

double& new_position(NcReaderState* s, int axis) {
  return axis == NC_X ? s->new_x : axis == NC_Y ? s->new_y : s->new_z;
}

double axis_offset(const NcReaderState& s, int axis) {
  return s.work_offsets[s.coordinate_system][axis] + (s.shift_applied ? s.shift[axis] : 0);
}

std::string frame_unknown(const NcReaderState& s, int axis) {
  if (!s.foreign_frames.empty()) return s.foreign_frames.begin()->second;
  if (!s.turned[s.coordinate_system].empty()) return s.turned[s.coordinate_system];
  if (!s.offsets_unknown[s.coordinate_system][axis].empty()) return s.offsets_unknown[s.coordinate_system][axis];
  return s.shift_applied ? s.shift_unknown[axis] : std::string();
}

void set_target(NcReaderState* s, const AxisWords& words) {
  // In a frame that is turned, scaled or read otherwise, a word on one axis moves the others.
  const std::string& turned =
      !s->foreign_frames.empty() ? s->foreign_frames.begin()->second : s->turned[s->coordinate_system];
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    double& target = new_position(s, a);
    s->new_unknown[a] = turned.empty() || !words.any() ? s->unknown[a] : turned;
    target = position(s, a);
    if (!words.has[a]) continue;
    if (s->incremental) {
      target += words.value[a];
    } else {
      target = words.value[a] + axis_offset(*s, a);
      if (turned.empty()) s->new_unknown[a] = frame_unknown(*s, a);
    }
  }
}

void move_to_target(NcReaderState* s) {
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    position(s, a) = new_position(s, a);
    s->unknown[a] = s->new_unknown[a];
  }
}

void lose_positions(NcReaderState* s, const AxisWords& axes, const std::string& why) {
  for (int a = 0; a < NC_AXIS_COUNT; ++a)
    if (axes.has[a]) s->unknown[a] = why;
}

void lose_target(NcReaderState* s, const AxisWords& axes, const std::string& why) {
  for (int a = 0; a < NC_AXIS_COUNT; ++a)
    if (axes.has[a]) s->new_unknown[a] = why;
}

void lose_shift(NcReaderState* s, const AxisWords& axes, const std::string& why) {
  for (int a = 0; a < NC_AXIS_COUNT; ++a)
    if (axes.has[a]) s->shift_unknown[a] = why;
}

void lose_offsets(NcReaderState* s, int system, const AxisWords& axes, bool turned, const std::string& why) {
  for (int k = 1; k <= NC_COORDINATE_SYSTEMS; ++k) {
    if (system != 0 && k != system) continue;
    if (turned) s->turned[k] = why;
    for (int a = 0; a < NC_AXIS_COUNT; ++a)
      if (axes.has[a]) s->offsets_unknown[k][a] = why;
  }
}

void lose_to_subprogram(NcReaderState* s, const std::string& where, const std::string& by) {
  lose_positions(s, all_axes(), where);
  set_all_parameters_unknown(&s->parameters, "the parameters may have been set " + by + ", which the drawing does not follow");
  s->value = s->value_returned = std::nan("");
  for (const char* name : {"#<_value>", "#<_value_returned>"})
    s->parameters.unknown_why[name] = std::string(name) + " was set " + by + ", which the drawing does not follow";
}

// The offsets and homes the machine keeps as parameters are in the machine's own unit, which
// the drawing does not know: only the position (in the program's unit, by number and by name),
// the state of the frames and what the program fixed itself (its units, modes, tool, the line
// and the last return value) are given.
void publish_system_parameters(NcReaderState* s) {
  std::unordered_map<int, double>& p = s->parameters.system;
  std::map<std::string, double>& named = s->parameters.system_named;
  p.clear();
  named.clear();
  p[P_SHIFT_ON] = s->shift_applied ? 1 : 0;
  p[P_SYSTEM] = s->coordinate_system;
  for (int a = 0; a < NC_AXIS_COUNT; ++a) {
    if (!s->unknown[a].empty() || !frame_unknown(*s, a).empty()) continue;
    p[P_POSITION + a] = (position(s, a) - axis_offset(*s, a)) / s->unit_scale;
    named[POSITION_NAMES[a]] = p[P_POSITION + a];
  }
  if (s->spindle_tool >= 0) p[P_TOOL] = named["_current_tool"] = s->spindle_tool;
  if (s->selected_tool >= 0) named["_selected_tool"] = s->selected_tool;
  if (s->units_given) {
    named["_metric"] = s->program_in_inches ? 0 : 1;
    named["_imperial"] = s->program_in_inches ? 1 : 0;
  }
  if (s->distance_given) {
    named["_absolute"] = s->incremental ? 0 : 1;
    named["_incremental"] = s->incremental ? 1 : 0;
  }
  if (s->plane_given) named["_plane"] = s->plane * 10;
  named["_coord_system"] = s->coordinate_system <= 6 ? 530 + 10 * s->coordinate_system : 584 + s->coordinate_system;
  named["_line"] = static_cast<double>(s->line_number);
  named["_value"] = s->value;
  named["_value_returned"] = s->value_returned;
}
