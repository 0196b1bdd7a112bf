#include "nc/path_code.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <new>

#include "nc/cam_host.h"
#include "nc/code_section_expand.h"
#include "nc/nc_extents.h"
#include "nc/nc_value_gate.h"
#include "nc/post_processor.h"
#include "nc/proof_file.h"
#include "nc/velkor_commands.h"
#include "nc/work_surface.h"
#include "records/job_settings.h"

using std::numbers::pi;

PathCode g_path_code;
PathEncoderState g_path_encoder;
MoveEncoderInputs g_encoder_inputs;

namespace {

// Slack the opcode buffer keeps beyond every reservation, for code-section lines and Velkor
// commands written during one move.
constexpr int32_t OPS_SLACK = 400;
constexpr int32_t OPS_GROWTH = 4000;
constexpr int32_t VALUES_SLACK = 90;
// A move along the wrapped axis of a rotary surface longer than this many radians is cut in
// steps, so that the mapped path follows the cylinder instead of its chord.
constexpr double WRAP_LIMIT_RAD = pi - 0.5;
// Arcs whose chords can not keep the tolerance are cut in steps of this angle while their
// radius is above the small-arc limit.
constexpr double COARSE_CHORD_STEP = 1.5;
constexpr double MAX_CHORD_STEP = 0.8;
// The finest chord step the chord splitter accepts; a tolerance tiny against the radius cuts
// the arc in the finest steps rather than turning it into a rapid.
constexpr double MIN_CHORD_STEP = 0.00001;
constexpr float SMALL_ARC_INCH = 0.0004f;
constexpr float SMALL_ARC_MM = static_cast<float>(SMALL_ARC_INCH * MILLIMETRES_PER_INCH);
constexpr float TINY_ARC_RADIUS = 0.0001f;

// Sets of pen-move codes, each ended by a NUL.
// Every code the encoder takes; the others are for other sinks and pass it by.
constexpr char ENCODED_CODES[] = {PEN_COMMENT, PEN_LINE_3D, PEN_FEED_3D, PEN_UP, PEN_LINE,
                                  PEN_ARC_CW, PEN_ARC_CCW, PEN_RAPID_ALWAYS, PEN_DRILL,
                                  PEN_PLUNGE, PEN_RETRACT, PEN_DESCEND, PEN_START, PEN_RESUME,
                                  PEN_SPEEDS, PEN_PAUSE, PEN_RESET, PEN_END, 0};
// Moves that carry the pen by their displacement.
constexpr char MOVING_CODES[] = {PEN_UP, PEN_LINE, PEN_ARC_CW, PEN_ARC_CCW, PEN_RAPID_ALWAYS,
                                 PEN_DRILL, PEN_FEED_3D, PEN_LINE_3D, 0};
// Feed moves that take up the small increments held back from the move before.
constexpr char CARRYING_CODES[] = {PEN_LINE, PEN_FEED_3D, PEN_LINE_3D, 0};
// Moves that cut: the speeds in force are written before them when the program has not yet.
constexpr char CUTTING_CODES[] = {PEN_LINE, PEN_ARC_CW, PEN_ARC_CCW, PEN_DRILL, PEN_FEED_3D,
                                  PEN_LINE_3D, 0};
// Moves after which the pen is at the cut depth.
constexpr char AT_DEPTH_CODES[] = {PEN_LINE, PEN_ARC_CW, PEN_ARC_CCW, PEN_DRILL, PEN_FEED_3D,
                                   PEN_PLUNGE, 0};

bool is_one_of(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

// ---- growth ----

// The first failure of a run is told once; later appends are refused so that the stream
// never holds an opcode without its parameter, text or operands.
bool note_failure() {
  if (!g_path_code.failed) {
    g_path_code.failed = true;
    host_show_message(PATH_OUT_OF_MEMORY_MESSAGE);
  }
  return false;
}

// A growth to `wanted` elements that the stream's 32-bit offsets or a test's forced failure
// refuse, told once as a failed allocation is.
bool growth_refused(int64_t wanted) {
  const bool forced = g_path_code.fail_next_growth;
  g_path_code.fail_next_growth = false;
  if (!forced && wanted <= INT32_MAX) return false;
  note_failure();
  return true;
}

template <typename T>
bool resize_buffer(std::vector<T>* buffer, int32_t* capacity, int64_t wanted) {
  if (growth_refused(wanted)) return false;
  try {
    buffer->resize(static_cast<size_t>(wanted));
  } catch (const std::bad_alloc&) {
    return note_failure();
  } catch (const std::length_error&) {
    return note_failure();
  }
  *capacity = static_cast<int32_t>(wanted);
  return true;
}

bool grow_ops(int64_t needed) {
  PathCode& p = g_path_code;
  if (p.op_count + needed + OPS_SLACK <= p.op_capacity) return true;
  return resize_buffer(&p.ops, &p.op_capacity, int64_t{p.op_capacity} + needed + OPS_GROWTH);
}

// Where an opcode's `count` operands go when the stream holds `at`: there, or at the start of
// the next block when they would run past the end of this one.
int32_t operands_start(int32_t at, int count) {
  const int32_t in_block = at % PATH_VALUE_BLOCK;
  return in_block + count > PATH_VALUE_BLOCK ? at - in_block + PATH_VALUE_BLOCK : at;
}

double* operand_slot(int32_t at) {
  return g_path_code.value_blocks[static_cast<size_t>(at / PATH_VALUE_BLOCK)].get() +
         at % PATH_VALUE_BLOCK;
}

bool add_value_block() {
  if (growth_refused(g_path_code.value_capacity() + PATH_VALUE_BLOCK)) return false;
  try {
    g_path_code.value_blocks.push_back(std::make_unique_for_overwrite<double[]>(PATH_VALUE_BLOCK));
  } catch (const std::bad_alloc&) {
    return note_failure();
  }
  return true;
}

// The slack is larger than any opcode's operands, so that the room also holds the rest of a
// block that they skip.
bool grow_values(int64_t needed) {
  PathCode& p = g_path_code;
  while (p.value_count + needed + VALUES_SLACK > p.value_capacity())
    if (!add_value_block()) return false;
  return true;
}

// Room for one whole opcode: a failed append leaves the stream as it was.
bool ensure_room(int64_t bytes, int values) {
  PathCode& p = g_path_code;
  if (p.failed) return false;
  if (p.op_count + bytes > p.op_capacity && !grow_ops(bytes)) return false;
  if (int64_t{operands_start(p.value_count, values)} + values > p.value_capacity() &&
      !grow_values(values))
    return false;
  return true;
}

// What the operand `index` of an opcode holds, for the value gate; null for an operand that
// is no value of the output (the start's "no Z known yet").
const char* operand_field(char opcode, int index, NcValueKind* kind) {
  *kind = NC_VALUE_LENGTH;
  static const char* const XYZ[] = {"X coordinate", "Y coordinate", "Z depth"};
  switch (opcode) {
    case PATH_OP_START: {
      static const char* const START[] = {"cutting depth", "X coordinate", "Y coordinate", nullptr};
      return index < 4 ? START[index] : nullptr;
    }
    case PATH_OP_DESCEND:
    case PATH_OP_RETRACT:
    case PATH_OP_RAPID_Z:
      return "rapid height";
    case PATH_OP_PLUNGE:
      return "cutting depth";
    case PATH_OP_RAPID:
    case PATH_OP_FEED:
    case PATH_OP_FEED_3D:
    case PATH_OP_CIRCLE_POINT:
      return index < 3 ? XYZ[index] : nullptr;
    case PATH_OP_ARC_CW:
    case PATH_OP_ARC_CCW:
    case PATH_OP_CIRCLE: {
      static const char* const ARC[] = {"X coordinate", "Y coordinate", "arc centre (I)",
                                        "arc centre (J)"};
      return index < 4 ? ARC[index] : nullptr;
    }
    case PATH_OP_DRILL: {
      static const char* const DRILL[] = {"X coordinate", "Y coordinate", "drilling depth",
                                          "rapid height", "peck distance", "feed", "surface Z"};
      if (index == 4) *kind = NC_VALUE_PECK;
      if (index == 5) *kind = NC_VALUE_FEED;
      return index < 7 ? DRILL[index] : nullptr;
    }
    case PATH_OP_CONTOUR_START: {
      static const char* const CONTOUR[] = {"X coordinate", "Y coordinate", "surface Z"};
      return index < 3 ? CONTOUR[index] : nullptr;
    }
    case PATH_OP_POSITION: {
      static const char* const POSITION[] = {"X coordinate", "Y coordinate", "rapid height"};
      return index < 3 ? POSITION[index] : nullptr;
    }
    case PATH_OP_SPEEDS: {
      static const char* const SPEEDS[] = {"feed", "plunge feed", "spindle speed"};
      *kind = index == 2 ? NC_VALUE_SPEED : NC_VALUE_FEED;
      return index < 3 ? SPEEDS[index] : nullptr;
    }
    default:
      return nullptr;
  }
}

// The value gate over one opcode's operands: true when every one can be written. The speeds'
// byte says whether their feeds are per revolution of the tool.
bool operands_writable(char opcode, const uint8_t* byte, const double* operands, int count) {
  for (int k = 0; k < count; ++k) {
    NcValueKind kind = NC_VALUE_LENGTH;
    const char* field = operand_field(opcode, k, &kind);
    if (kind == NC_VALUE_FEED && opcode == PATH_OP_SPEEDS && byte != nullptr && *byte != 0)
      kind = NC_VALUE_REVOLUTION_FEED;
    // Only a peck drill's cycle writes its peck step.
    if (kind == NC_VALUE_PECK && (byte == nullptr || *byte != '3')) continue;
    if (field != nullptr && !path_value_writable(field, operands[k], kind)) return false;
  }
  return true;
}

void append_op(char opcode, const uint8_t* byte, const char* text, const double* operands,
               int count) {
  PathCode& p = g_path_code;
  if (!operands_writable(opcode, byte, operands, count)) return;
  const int64_t text_bytes = text == nullptr ? 0 : static_cast<int64_t>(std::strlen(text)) + 1;
  const int64_t bytes = 1 + (byte != nullptr ? 1 : 0) + text_bytes;
  if (!ensure_room(bytes, count)) return;
  p.prev_op_at = p.last_op_at;
  p.prev_values_at = p.last_values_at;
  p.last_op_at = p.op_count;
  p.last_values_at = p.value_count;
  p.ops[p.op_count++] = static_cast<uint8_t>(opcode);
  if (byte != nullptr) p.ops[p.op_count++] = *byte;
  if (text != nullptr) {
    std::memcpy(p.ops.data() + p.op_count, text, static_cast<size_t>(text_bytes));
    p.op_count += static_cast<int32_t>(text_bytes);
  }
  p.value_count = operands_start(p.value_count, count);
  if (count > 0) std::copy_n(operands, count, operand_slot(p.value_count));
  p.value_count += count;
}

// Takes back a retract that is the very last opcode of the path code.
bool take_back_final_retract() {
  PathCode& p = g_path_code;
  if (p.last_op_at < 0 || p.ops[p.last_op_at] != static_cast<uint8_t>(PATH_OP_RETRACT))
    return false;
  p.op_count = p.last_op_at;
  p.value_count = p.last_values_at;
  p.last_op_at = p.prev_op_at;
  p.last_values_at = p.prev_values_at;
  p.prev_op_at = -1;
  p.prev_values_at = -1;
  return true;
}

char final_opcode() {
  const PathCode& p = g_path_code;
  return p.last_op_at < 0 ? 0 : static_cast<char>(p.ops[p.last_op_at]);
}

// ---- inputs ----

bool output_is_nc() { return g_encoder_inputs.output_kind <= PP_OUTPUT_VELKOR; }
bool output_is_velkor() { return g_encoder_inputs.output_kind == PP_OUTPUT_VELKOR; }
bool output_is_dxf() { return g_encoder_inputs.output_kind == PP_OUTPUT_DXF; }
bool encoder_option() { return (g_job_settings.output_options & 2) != 0; }
bool subdivision_wanted() { return output_is_nc() || encoder_option(); }

NcSectionLine section_lines(int slot) {
  const TextLine* pp = g_encoder_inputs.post_processor;
  return pp == nullptr ? NcSectionLine() : code_section_line(pp, slot);
}

int expand_section(int slot) { return expand_code_section(section_lines(slot)); }

uint8_t comment_style() {
  const PostProcessorDef* def = post_processor_def(g_encoder_inputs.post_processor);
  return def == nullptr ? PP_COMMENTS_NONE : def->comment_style;
}

// Travel along the axis that wraps round a rotary surface, in radians of the surface.
bool exceeds_wrap_limit(double dx, double dy) {
  const double radius = g_job_settings.surface_radius;
  if (!(radius > 0.0)) return false;
  const double travel = g_job_settings.surface_side == 0 ? dx : dy;
  return std::fabs(travel / radius) > WRAP_LIMIT_RAD;
}

bool surface_in_range(int first, int last) {
  for (int code = first; code <= last; ++code)
    if (job_surface_is(code)) return true;
  return false;
}

// ---- pieces of the encoder ----

void clear_increments(bool with_z) {
  g_pen_move.dx = 0.0;
  g_pen_move.dy = 0.0;
  if (with_z) g_pen_move.dz = 0.0f;
}

// Increments too small for the output are held back and added to the next feed move, so that
// a run of tiny steps still arrives where it should.
void hold_back_small_increments(PointD start) {
  PenMove& m = g_pen_move;
  bool held = false;
  if (std::fabs(m.dx) <= PATH_CARRY_LIMIT) {
    g_path_encoder.carry_dx = m.dx;
    m.dx = 0.0;
    held = true;
  }
  if (std::fabs(m.dy) <= PATH_CARRY_LIMIT) {
    g_path_encoder.carry_dy = m.dy;
    m.dy = 0.0;
    held = true;
  }
  if (held) {
    m.x = start.x + m.dx;
    m.y = start.y + m.dy;
  }
}

void put_point(char opcode, double x, double y, float z) {
  const double v[3] = {x, y, z};
  path_put_op(opcode, v, 3);
}

// n - 1 points on the way from start; Z runs from start_z by dz_step.
void put_intermediate_points(char opcode, PointD start, float start_z, int n, PointD step,
                             float dz_step) {
  if (n < 2) return;
  path_reserve(n, n);
  for (int k = 1; k < n; ++k)
    put_point(opcode, start.x + k * step.x, start.y + k * step.y,
              start_z + static_cast<float>(k) * dz_step);
}

void encode_comment() {
  const MoveEncoderInputs& in = g_encoder_inputs;
  if (!output_is_nc() || in.current_comment.empty()) return;
  if (static_cast<unsigned char>(in.current_comment[0]) < 32) return;
  if (comment_style() == PP_COMMENTS_NONE) return;
  path_put_text_op(PATH_OP_COMMENT, in.current_comment.c_str());
  g_path_encoder.last_op = PATH_OP_COMMENT;
}

void encode_3d_stroke(char code, PointD start, float start_z) {
  PenMove& m = g_pen_move;
  hold_back_small_increments(start);
  if (m.dx == 0.0 && m.dy == 0.0 && m.dz == 0.0f) {
    m.x = start.x;
    m.y = start.y;
    m.z = start_z;
    g_path_encoder.last_op = code;
    return;
  }
  if (subdivision_wanted()) {
    const bool wrap = exceeds_wrap_limit(m.dx, m.dy);
    const double unwrapped = g_job_settings.surface_side == 0 ? m.dy : m.dx;
    const bool split =
        ((job_surface_is(SURFACE_CYLINDER_4TH_AXIS) || job_surface_is(SURFACE_DIE_CUT_BLADES)) &&
         wrap) ||
        (job_surface_is(SURFACE_CONE_4TH_AXIS) && unwrapped != 0.0) ||
        surface_in_range(SURFACE_SPHERE, SURFACE_TORUS_TOP) ||
        job_surface_is(SURFACE_SPHERE_4TH_AXIS) || job_surface_is(SURFACE_TORUS_4TH_AXIS) ||
        job_surface_is(SURFACE_LATHE_BALL_FRONT);
    if (split) {
      PointD step;
      const int n = surface_step_length(m.dx, m.dy, &step);
      put_intermediate_points(PATH_OP_FEED_3D, start, start_z, n, step,
                              m.dz / static_cast<float>(n));
    }
  }
  put_point(PATH_OP_FEED_3D, m.x, m.y, m.z);
  g_path_encoder.last_op = code;
}

// Straight moves '0', '1' and '4' (a rapid that is written even when it has no length).
void encode_straight(char code, PointD start, float start_z) {
  PenMove& m = g_pen_move;
  hold_back_small_increments(start);
  char opcode = code;
  if (code == PEN_RAPID_ALWAYS) {
    opcode = PATH_OP_RAPID;
  } else if (m.dx == 0.0 && m.dy == 0.0 && m.dz == 0.0f) {
    m.x = start.x;
    m.y = start.y;
    m.z = start_z;
    // A rapid that goes nowhere after a retract must not hide the retract from a plunge.
    if (!(code == PATH_OP_RAPID && g_path_encoder.last_op == PATH_OP_RETRACT))
      g_path_encoder.last_op = code;
    return;
  }
  if (subdivision_wanted() && !g_encoder_inputs.no_subdivision) {
    const bool wrap = exceeds_wrap_limit(m.dx, m.dy);
    const bool split =
        (job_surface_is(SURFACE_DIE_CUT_BLADES) && wrap) ||
        (opcode != PATH_OP_RAPID &&
         ((job_surface_is(SURFACE_CYLINDER_4TH_AXIS) && wrap) ||
          surface_in_range(SURFACE_SPHERE, SURFACE_TORUS_TOP) ||
          job_surface_is(SURFACE_LATHE_BALL_FRONT)));
    if (split) {
      PointD step;
      const int n = surface_step_length(m.dx, m.dy, &step);
      put_intermediate_points(opcode, start, start_z, n, step, 0.0f);
    }
  }
  put_point(opcode, m.x, m.y, m.z);
  g_path_encoder.last_op = opcode;
}

void put_arc(char code) {
  const PenMove& m = g_pen_move;
  const double v[4] = {m.x, m.y, m.i, m.j};
  if (g_encoder_inputs.circle_mode) {
    path_put_op_with_byte(PATH_OP_CIRCLE, static_cast<uint8_t>(code), v, 4);
    g_path_encoder.last_op = PATH_OP_CIRCLE;
  } else {
    path_put_op(code, v, 4);
    g_path_encoder.last_op = code;
  }
}

void put_circle_point() {
  put_point(PATH_OP_CIRCLE_POINT, g_pen_move.x, g_pen_move.y, g_pen_move.z);
  g_path_encoder.last_op = PATH_OP_CIRCLE_POINT;
}

// Chords of an arc whose centre lies on the material's side must not cut inside the arc: each
// one touches the circle at its middle, so the path runs on or outside the arc, at most the
// tolerance away from it. The arc's own end is the last point.
void put_outside_chords(PointD start, double r, double start_angle, double end_angle,
                        bool clockwise) {
  const PenMove& m = g_pen_move;
  const double turn = 2.0 * pi;
  double sweep = clockwise ? start_angle - end_angle : end_angle - start_angle;
  while (sweep <= 0.0) sweep += turn;
  while (sweep > turn) sweep -= turn;
  const double tolerance = g_encoder_inputs.tolerance;
  const double step = std::min(2.0 * std::acos(r / (r + tolerance)), MAX_CHORD_STEP);
  const int n = static_cast<int>(std::clamp(std::ceil(sweep / std::max(step, MIN_CHORD_STEP)), 2.0,
                                            static_cast<double>(ARC_CHORD_STEPS_MAX - 1)));
  const double increment = (clockwise ? -sweep : sweep) / n;
  const double reach = r / std::cos(std::fabs(increment) / 2.0);
  const double cx = start.x + m.i, cy = start.y + m.j;
  path_reserve(n + 1, n + 1);
  for (int k = 0; k < n; ++k) {
    const double a = start_angle + (k + 0.5) * increment;
    put_point(PATH_OP_FEED, cx + reach * std::cos(a), cy + reach * std::sin(a), m.z);
  }
  put_point(PATH_OP_FEED, m.x, m.y, m.z);
  g_path_encoder.last_op = PATH_OP_FEED;
}

// Returns false when the arc was dropped (DX, DY and DZ then stay as they are).
bool encode_arc(char code, PointD start, float start_z) {
  PenMove& m = g_pen_move;
  if (output_is_dxf() && !encoder_option()) {
    put_arc(code);
    return true;
  }
  if (m.dx == 0.0 && m.dy == 0.0 && !g_encoder_inputs.circle_mode) return false;
  const bool flat = job_surface_is(SURFACE_FLAT) || job_surface_is(SURFACE_LATHE_FACE) ||
                    job_surface_is(SURFACE_LATHE_BALL_SIDE);
  if (!m.arcs_as_lines && flat) {
    put_arc(code);
    return true;
  }
  double start_angle = 0.0;
  double end_angle = 0.0;
  const double r = arc_from_centre_offset(m.dx, m.dy, m.i, m.j, &start_angle, &end_angle);
  if (r < TINY_ARC_RADIUS) {
    encode_straight(PEN_RAPID_ALWAYS, start, start_z);
    return true;
  }
  const double tolerance = g_encoder_inputs.tolerance;
  const double c = (r - tolerance) / r;
  const float small_arc = g_job_settings.units == JOB_UNITS_INCH ? SMALL_ARC_INCH : SMALL_ARC_MM;
  double step;
  if (c > 0.0) {
    step = std::min(2.0 * std::acos(c), MAX_CHORD_STEP);
  } else if (r > small_arc) {
    step = COARSE_CHORD_STEP;
  } else {
    if (g_encoder_inputs.circle_mode) put_circle_point();
    else encode_straight(PEN_RAPID_ALWAYS, start, start_z);
    return true;
  }
  step = std::max(step, MIN_CHORD_STEP);
  const bool clockwise = code == PATH_OP_ARC_CW;
  const int side = g_encoder_inputs.material_side;
  if (side != 0 && (side > 0) == !clockwise) {
    put_outside_chords(start, r, start_angle, end_angle, clockwise);
    return true;
  }
  PointD chords[ARC_CHORD_STEPS_MAX];
  const int k = arc_to_chord_steps(chords, start_angle, end_angle, r, code == PATH_OP_ARC_CW, step);
  if (k - 1 >= 1) {
    path_reserve(k, k);
    double at_x = start.x, at_y = start.y;
    for (int n = 0; n < k - 1; ++n) {
      at_x += chords[n].x;
      at_y += chords[n].y;
      put_point(PATH_OP_FEED, at_x, at_y, m.z);
    }
    put_point(PATH_OP_FEED, m.x, m.y, m.z);
    g_path_encoder.last_op = PATH_OP_FEED;
    return true;
  }
  if (g_encoder_inputs.circle_mode) put_circle_point();
  else encode_straight(PATH_OP_FEED, start, start_z);
  return true;
}

void encode_drill() {
  const PenMove& m = g_pen_move;
  const MoveEncoderInputs& in = g_encoder_inputs;
  const uint8_t op = in.current_cam_params.operation;
  // A peck distance of 0 is plain drilling, as the point's form shows it, whatever the
  // operation byte says: a peck cycle of no peck is refused by the machine.
  const bool pecks = in.current_cam_params.peck_distance != 0.0f;
  const uint8_t cycle = (op == 2 || op == 5) && pecks ? '3' : op == 3 ? '4' : '1';
  const double v[7] = {m.x, m.y, m.z, m.rapid_z, in.current_cam_params.peck_distance,
                       in.current_tool_block.feed, in.item_surface_z};
  path_put_op_with_byte(PATH_OP_DRILL, cycle, v, 7);
  g_path_encoder.last_op = PATH_OP_DRILL;
  // The engraver's drilling sets its own pen-down depth: the next cut must write its own.
  if (output_is_velkor()) g_path_encoder.velkor_last_down_z = PATH_VELKOR_NO_HEIGHT;
}

void encode_plunge() {
  PathEncoderState& e = g_path_encoder;
  const PenMove& m = g_pen_move;
  // A plunge straight after a retract, back to the depth the retract left, means the tool never
  // needed to leave the cut; a plunge to another depth is a new pass and goes down there.
  if (e.last_op == PATH_OP_RETRACT && m.z == e.retracted_from_z && take_back_final_retract()) {
    e.last_op = final_opcode();
    return;
  }
  if (output_is_nc()) put_speed_change();
  if (output_is_velkor() && m.z != e.velkor_last_down_z) {
    put_velkor_units_line(VELKOR_PEN_DOWN, -m.z);
    e.velkor_last_down_z = m.z;
  }
  const double v[1] = {m.z};
  path_put_op(PATH_OP_PLUNGE, v, 1);
  e.last_op = PATH_OP_PLUNGE;
}

void encode_lift(char code, float from_z) {
  PathEncoderState& e = g_path_encoder;
  const PenMove& m = g_pen_move;
  if (code == PEN_RETRACT) e.retracted_from_z = from_z;
  if (output_is_velkor() && m.z != e.velkor_last_up_z) {
    put_velkor_units_line(VELKOR_PEN_UP, m.z);
    e.velkor_last_up_z = m.z;
  }
  const double v[1] = {m.z};
  path_put_op(code, v, 1);
  e.last_op = code;
}

// 'A' above the pen's X, Y (no Z known yet) and the descent to the rapid height.
void put_start_position() {
  PenMove& m = g_pen_move;
  const double a[4] = {m.cut_z, m.x, m.y, PATH_NO_Z};
  path_put_op(PATH_OP_START, a, 4);
  const double d[1] = {m.z};
  path_put_op(PATH_OP_DESCEND, d, 1);
  clear_increments(false);
  g_path_encoder.last_op = PATH_OP_START;
}

void put_velkor_program_start() {
  PathEncoderState& e = g_path_encoder;
  const MoveEncoderInputs& in = g_encoder_inputs;
  // The box of the drawing heads the commands: a corner no command carries is refused.
  const NcExtents& box = g_nc_extents;
  for (const float x : {box.min.x, box.max.x})
    if (!path_value_writable(PATH_EXTENT_X_FIELD, x, NC_VALUE_LENGTH)) return;
  for (const float y : {box.min.y, box.max.y})
    if (!path_value_writable(PATH_EXTENT_Y_FIELD, y, NC_VALUE_LENGTH)) return;
  path_put_line(velkor_extents(box.min.x, box.min.y, 0.0, box.max.x, box.max.y, 0.0));
  put_velkor_speeds();
  const float up = in.current_cam_params.rapid_height;
  if (up != e.velkor_last_up_z) {
    put_velkor_units_line(VELKOR_PEN_UP, up);
    e.velkor_last_up_z = up;
  }
  const float down = in.current_tool_block.cut_depth;
  if (down != e.velkor_last_down_z) {
    put_velkor_units_line(VELKOR_PEN_DOWN, down);
    e.velkor_last_down_z = down;
  }
}

// After a start, a tool change or a pause the speeds are written again.
void forget_written_speeds() {
  PathEncoderState& e = g_path_encoder;
  e.last_rpm = 0;
  e.last_feed = 0.0f;
  e.last_plunge_feed = 0.0f;
}

void encode_program_start() {
  forget_written_speeds();
  expand_section(PP_SECTION_START);
  if (output_is_velkor()) put_velkor_program_start();
  put_start_position();
}

void encode_resume() {
  PathEncoderState& e = g_path_encoder;
  MoveEncoderInputs& in = g_encoder_inputs;
  if (!in.tool_change_pending) {
    // The option leaves out the section's first line (the speeds' line of the factory formats)
    // and has its other lines write the speeds again. What they do not write the control still
    // runs at, and it counts as written as before: a speed that changed is written before the
    // cut (put_speed_change), never taken as written by a line that was left out.
    const bool from_second_line = in.finished_line_option != 0;
    const PathEncoderState written = e;
    if (from_second_line) forget_written_speeds();
    NcSectionLine first = section_lines(PP_SECTION_FINISHED_LINE);
    if (from_second_line) first = first.next();
    if (expand_code_section(first) > 0) e.last_op = PEN_RESUME;
    if (from_second_line && e.last_rpm == 0) e.last_rpm = written.last_rpm;
    if (from_second_line && e.last_feed == 0.0f && e.last_plunge_feed == 0.0f) {
      e.last_feed = written.last_feed;
      e.last_plunge_feed = written.last_plunge_feed;
    }
    return;
  }
  in.tool_change_pending = 0;
  forget_written_speeds();
  expand_section(PP_SECTION_TOOL_CHANGE);
  if (output_is_velkor()) {
    const float up = in.current_cam_params.rapid_height;
    put_velkor_units_line(VELKOR_PEN_UP, up);
    put_velkor_units_line(VELKOR_PEN_DOWN, -g_pen_move.cut_z);
    e.velkor_last_up_z = up;
    e.velkor_last_down_z = g_pen_move.cut_z;
  }
  put_start_position();
}

void encode_speeds() {
  const PenMove& m = g_pen_move;
  // The speed is a whole number: asked about before a float stands in for it.
  const NcValueKind kind =
      g_encoder_inputs.writes_speed != 0 ? NC_VALUE_WRITTEN_SPEED : NC_VALUE_SPEED;
  if (!path_value_writable("spindle speed", m.rpm, kind)) return;
  const double v[3] = {m.feed, m.plunge_feed, static_cast<double>(m.rpm)};
  path_put_op_with_byte(PATH_OP_SPEEDS, m.per_revolution != 0 ? 1 : 0, v, 3);
}

void encode_pause() {
  if (!output_is_nc()) return;
  forget_written_speeds();
  expand_section(PP_SECTION_PAUSE);
  clear_increments(false);
}

void encode_program_end() {
  const double v[1] = {g_pen_move.z};
  path_put_op(PATH_OP_RETRACT, v, 1);
  g_path_encoder.last_op = PATH_OP_RETRACT;
  expand_section(PP_SECTION_END);
  g_path_encoder.velkor_last_up_z = PATH_VELKOR_NO_HEIGHT;
}

// The pen height after a move of the code: cutting moves go to the cut depth, a 3-D line
// changes it by DZ, and every other move happens at the rapid height. Comments and speeds do
// not move the tool.
float pen_z_after(char code) {
  const PenMove& m = g_pen_move;
  if (is_one_of(code, AT_DEPTH_CODES)) return m.cut_z;
  if (code == PEN_LINE_3D) return m.z + m.dz;
  if (code == PEN_COMMENT || code == PEN_SPEEDS) return m.z;
  return m.rapid_z;
}

// A DXF of the tool path keeps the moves (3-D strokes too: its writer draws them as lines),
// the program start and resume, drill points and Z moves.
bool dxf_keeps(char code) { return is_one_of(code, "01234ARuzZdLV"); }

}  // namespace

// ---- buffer ----------------------------------------------------------------------------------

int path_alloc() {
  PathCode& p = g_path_code;
  if (p.op_capacity > 0) return 0;
  p.op_count = 0;
  p.value_count = 0;
  p.failed = false;
  p.refusal.clear();
  p.last_op_at = p.last_values_at = p.prev_op_at = p.prev_values_at = -1;
  if (!resize_buffer(&p.ops, &p.op_capacity, PATH_INITIAL_OPS)) return -1;
  if (!add_value_block()) {
    std::vector<uint8_t>().swap(p.ops);
    p.op_capacity = 0;
    return -1;
  }
  return 0;
}

void path_free() {
  PathCode& p = g_path_code;
  std::vector<uint8_t>().swap(p.ops);
  std::vector<std::unique_ptr<double[]>>().swap(p.value_blocks);
  p.op_count = p.op_capacity = 0;
  p.value_count = 0;
  p.last_op_at = p.last_values_at = p.prev_op_at = p.prev_values_at = -1;
}

bool path_reserve(int32_t op_bytes, int32_t moves) {
  if (g_path_code.failed) return false;
  return grow_ops(op_bytes) && grow_values(3 * int64_t{moves});
}

bool path_failed() { return g_path_code.failed; }

const std::string& path_refusal() { return g_path_code.refusal; }

bool path_value_writable(const char* field, double value, int kind) {
  PathCode& p = g_path_code;
  const std::string refusal = nc_value_refusal(field, value, static_cast<NcValueKind>(kind));
  if (refusal.empty()) return true;
  if (p.refusal.empty()) p.refusal = refusal;
  p.failed = true;
  return false;
}

// ---- writers -----------------------------------------------------------------------------------

void path_put_op(char opcode, const double* operands, int count) {
  append_op(opcode, nullptr, nullptr, operands, count);
}

void path_put_op_with_byte(char opcode, uint8_t byte, const double* operands, int count) {
  append_op(opcode, &byte, nullptr, operands, count);
}

void path_put_text_op(char opcode, const char* text) {
  if (opcode == PATH_OP_LINE) {
    g_path_code.failed = true;
    return;
  }
  append_op(opcode, nullptr, text == nullptr ? "" : text, nullptr, 0);
}

void path_put_line(const NcLine& line) { append_op(PATH_OP_LINE, nullptr, line.chars(), nullptr, 0); }

void path_put_number(char opcode) {
  // The tool's size reaches the output in its tool-change lines, and its number stands for it.
  if (!path_value_writable("tool size", g_encoder_inputs.current_tool_block.size, NC_VALUE_SIZE))
    return;
  const std::string number = std::to_string(g_encoder_inputs.current_tool_block.tool_number);
  path_put_text_op(opcode, number.c_str());
}

void path_put_contour_start(double x, double y, float surface_z) {
  const double v[3] = {x, y, surface_z};
  path_put_op(PATH_OP_CONTOUR_START, v, 3);
  g_pen_move.x = x;
  g_pen_move.y = y;
}

void path_put_contour_end() { path_put_op(PATH_OP_CONTOUR_END, nullptr, 0); }

// ---- reading -------------------------------------------------------------------------------------

int path_operand_count(char opcode) {
  switch (opcode) {
    case PATH_OP_LINE:
    case PATH_OP_COMMENT:
    case PATH_OP_TOOL:
    case PATH_OP_TOOL_FINISHING:
    case PATH_OP_TOOL_ROUGHING:
    case PATH_OP_CONTOUR_END:
    case PATH_OP_SECOND_HEAD:
    case PATH_OP_FIRST_HEAD:
      return 0;
    case PATH_OP_DESCEND: case PATH_OP_PLUNGE: case PATH_OP_RETRACT: case PATH_OP_RAPID_Z:
      return 1;
    case PATH_OP_SPEEDS:
    case PATH_OP_RAPID:
    case PATH_OP_FEED:
    case PATH_OP_FEED_3D:
    case PATH_OP_CIRCLE_POINT:
    case PATH_OP_CONTOUR_START:
    case PATH_OP_POSITION:
      return 3;
    case PATH_OP_START: case PATH_OP_ARC_CW: case PATH_OP_ARC_CCW: case PATH_OP_CIRCLE:
      return 4;
    case PATH_OP_DRILL:
      return 7;
    default:
      return -1;
  }
}

bool path_op_has_text(char opcode) { return is_one_of(opcode, "#*tfr"); }
bool path_op_has_byte(char opcode) { return is_one_of(opcode, "Scu"); }

PathReadResult path_read_op(PathReader* reader, PathOp* op) {
  const PathCode& p = g_path_code;
  if (reader->op_at >= p.op_count) return PATH_READ_END;
  const char code = static_cast<char>(p.ops[reader->op_at]);
  const int count = path_operand_count(code);
  if (count < 0) return PATH_READ_UNKNOWN;
  int32_t at = reader->op_at + 1;
  PathOp read;
  read.code = code;
  read.at = reader->op_at;
  if (path_op_has_byte(code)) {
    if (at >= p.op_count) return PATH_READ_TRUNCATED;
    read.param = p.ops[at++];
  }
  if (path_op_has_text(code)) {
    const void* nul = std::memchr(p.ops.data() + at, 0, static_cast<size_t>(p.op_count - at));
    if (nul == nullptr) return PATH_READ_TRUNCATED;
    read.text = reinterpret_cast<const char*>(p.ops.data() + at);
    at = static_cast<int32_t>(static_cast<const uint8_t*>(nul) - p.ops.data()) + 1;
  }
  const int32_t start = operands_start(reader->value_at, count);
  if (int64_t{start} + count > p.value_count) return PATH_READ_TRUNCATED;
  read.values = count > 0 ? operand_slot(start) : nullptr;
  read.value_count = count;
  reader->op_at = at;
  reader->value_at = start + count;
  *op = read;
  return PATH_READ_OP;
}

double* path_operands_to_change(const PathOp& op) { return const_cast<double*>(op.values); }

char path_peek_op(const PathReader& reader) {
  const PathCode& p = g_path_code;
  return reader.op_at < p.op_count ? static_cast<char>(p.ops[reader.op_at]) : 0;
}

// ---- the move encoder ----------------------------------------------------------------------------

int subdivide_move(double dx, double dy, PointD* step, double step_length) {
  const double length = std::hypot(dx, dy);
  const double steps = step_length > 0.0 ? length / step_length + 0.5 : 0.0;
  // Bounded so that a degenerate step length can not ask for more points than memory holds.
  const int n = steps >= 1000000.0 ? 1000000 : static_cast<int>(steps);
  if (n > 1) {
    step->x = dx / n;
    step->y = dy / n;
    return n;
  }
  step->x = dx;
  step->y = dy;
  return 1;
}

int surface_step_length(double dx, double dy, PointD* step) {
  const JobSettings& job = g_job_settings;
  const double radius = job.surface_radius;
  double length;
  if (job_surface_is(SURFACE_VERTICAL_CONE)) {
    length = job.units == JOB_UNITS_INCH ? 0.02 : 0.5;
  } else if (job_surface_is(SURFACE_CYLINDER_4TH_AXIS) || job_surface_is(SURFACE_DIE_CUT_BLADES)) {
    length = radius * pi / 2.0;
  } else {
    const double t = g_encoder_inputs.tolerance;
    const double gap = radius * radius - (radius - t) * (radius - t);
    length = gap > 0.0 ? 2.0 * std::sqrt(gap) : 1.0;
  }
  return subdivide_move(dx, dy, step, length);
}

void decide_speed_writing() {
  MoveEncoderInputs& in = g_encoder_inputs;
  in.writes_speed = 0;
  if (!output_is_nc() || g_proof.run_level != 0) return;
  for (int slot : {PP_SECTION_START, PP_SECTION_TOOL_CHANGE, PP_SECTION_FINISHED_LINE,
                   PP_SECTION_END, PP_SECTION_PAUSE, PP_SECTION_RESET})
    if (code_section_writes_speed(section_lines(slot))) {
      in.writes_speed = 1;
      return;
    }
}

void path_encode_move() {
  PenMove& m = g_pen_move;
  const char code = m.code;
  if (!is_one_of(code, ENCODED_CODES)) return;
  PathEncoderState& e = g_path_encoder;
  PointD start{m.x, m.y};
  if (is_one_of(code, MOVING_CODES)) {
    if (is_one_of(code, CARRYING_CODES)) {
      m.dx += e.carry_dx;
      m.dy += e.carry_dy;
    }
    start = PointD{m.x, m.y};
    m.x += m.dx;
    m.y += m.dy;
  }
  // Increments held back stay held across arcs and comments, which do not move the pen.
  if (code != PEN_ARC_CW && code != PEN_ARC_CCW && code != PEN_COMMENT) {
    e.carry_dx = 0.0;
    e.carry_dy = 0.0;
  }
  path_reserve(22, 10);
  const float start_z = m.z;
  m.z = pen_z_after(code);
  if (output_is_dxf() && !dxf_keeps(code)) return;
  if (output_is_nc() && is_one_of(code, CUTTING_CODES)) put_speed_change();
  switch (code) {
    case PEN_COMMENT:
      encode_comment();
      clear_increments(true);
      break;
    case PEN_LINE_3D:
    case PEN_FEED_3D:
      encode_3d_stroke(code, start, start_z);
      if (code == PEN_LINE_3D) clear_increments(true);
      break;
    case PEN_UP:
    case PEN_LINE:
    case PEN_RAPID_ALWAYS:
      encode_straight(code, start, start_z);
      clear_increments(true);
      break;
    case PEN_ARC_CW:
    case PEN_ARC_CCW:
      if (encode_arc(code, start, start_z)) clear_increments(true);
      break;
    case PEN_DRILL:
      encode_drill();
      clear_increments(false);
      break;
    case PEN_PLUNGE:
      encode_plunge();
      break;
    case PEN_RETRACT:
    case PEN_DESCEND:
      encode_lift(code, start_z);
      break;
    case PEN_START:
      encode_program_start();
      break;
    case PEN_RESUME:
      encode_resume();
      break;
    case PEN_SPEEDS:
      encode_speeds();
      clear_increments(true);
      break;
    case PEN_PAUSE:
      encode_pause();
      break;
    case PEN_RESET:
      // The operator's stop halts the spindle: the tool leaves the work first, so that it
      // never stands in the cut, nor moves across the work after the stop, below the rapid
      // height.
      if (start_z < m.z) encode_lift(PEN_RETRACT, start_z);
      expand_section(PP_SECTION_RESET);
      break;
    case PEN_END:
      encode_program_end();
      break;
    default:
      break;
  }
}

// ---- test hooks --------------------------------------------------------------------------------

void reset_path_code() {
  path_free();
  g_path_code = PathCode{};
  g_path_encoder = PathEncoderState{};
  g_encoder_inputs = MoveEncoderInputs{};
}

void path_fail_next_growth(bool fail) { g_path_code.fail_next_growth = fail; }
