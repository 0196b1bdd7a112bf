#include "pages/proof_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "cam/make_nc.h"
#include "editor/job_file_keys.h"
#include "editor/page_furniture.h"
#include "editor/page_redraw.h"
#include "editor/render.h"
#include "editor/view.h"
#include "editor/view_state.h"
#include "nc/back_plot.h"
#include "nc/dxf_path.h"
#include "nc/nc_extents.h"
#include "nc/post_gm.h"
#include "nc/post_processor.h"
#include "nc/time_estimate.h"
#include "nc/work_surface.h"
#include "pages/job_commands.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "records/job_settings.h"
#include "records/preferences.h"
#include "screen/boxes.h"
#include "screen/hover.h"
#include "screen/main_form.h"
#include "screen/pointer.h"
#include "screen/screen_attributes.h"
#include "screen/text_output.h"
#include "screen/tick_clock.h"
#include "screen/type_ahead.h"
#include "store/catalogue.h"
#include "store/message_ids.h"
#include "store/file_reader.h"
#include "text/text_layout.h"
#include "ui/message_box.h"
#include "ui/placeholder_page.h"
#include "ui/pointer_motion.h"
#include "ui/standard_dialogs.h"
#include "ui/text_window.h"

using std::numbers::pi;

ProofView g_proof_view;

namespace {

constexpr float TURN_STEP = 0.0785398f;    // about pi/40 a key
constexpr float DRAG_TURN = static_cast<float>(pi / 400);  // radians a pixel of left drag
constexpr int PAN_STEP = 50;
constexpr int PAN_FINE_STEP = 5;
constexpr float ZOOM_IN = 1.1111f;
constexpr float ZOOM_OUT = 0.9f;
constexpr float START_FOCAL = 10000.0f, START_CAMERA = 15000.0f;
constexpr float FAR_FOCAL = 120000.0f, FAR_CAMERA = 180000.0f;
constexpr float EDITOR_FAR_FOCAL = 1000000.0f, EDITOR_FAR_CAMERA = 1500000.0f;
constexpr int POLL_EVERY = 6;
// Slow-draw waits per row (0.1 ms units) by the length of the program.
constexpr int16_t SLOW_SHORT = 1000, SLOW_MEDIUM = 750, SLOW_LONG = 400;
constexpr int32_t SHORT_PROGRAM_ROWS = 199, MEDIUM_PROGRAM_ROWS = 599;
constexpr EventCode CODE_ROTARY_IN = 443, CODE_ROTARY_OUT = 444;
constexpr EventCode PAGE_TAB_EVENT = 699;

// Colours (COLORREF, 0x00BBGGRR).
constexpr uint32_t BLACK = 0x000000, WHITE = 0xFFFFFF, RED = 0x0000FF, GREEN = 0x00FF00,
                   DARK_GREEN = 0x008000, BLUE = 0xFF0000, CYAN = 0xFFFF00, PURPLE = 0x800080,
                   MAGENTA = 0xFF00FF, LIGHT_GREY = 0xDFDFDF;

constexpr char TITLE_PROGRAM[] = "This is a proof of the NC program.";
constexpr char TITLE_ROTARY[] = "NOTE: 4th axis proofs are imperfect!";
constexpr char HELP_LINE[] =
    "\vRight\023 mouse button/\varrow\023 keys: pan.      \vMiddle\023 mouse button/\vPAGE UP\023/"
    "\vDN\023: \fZoom\023 in/out.\n\vLeft\023 mouse button/\vnumber-pad\023 keys: rotate/tilt.      "
    "Ar\vc\023 color     Perspective: \vD\023ecrease/\vI\023ncrease";
constexpr char SLOW_HELP_LINE[] =
    "Hold \fSHIFT\023, \fCTRL\023, and/or \fALT\023 key to draw faster. \fSPACEBAR\023: step one "
    "row at a time.\n\vENTER\023: finish.";
constexpr char STEP_HELP_LINE[] =
    "Press \fBACKSPACE\023 to step backwards,  \vSPACEBAR\023 to step forwards\n               "
    "\vENTER\023: resume slow draw, \vESC\023: finish quickly";

std::vector<ScreenControl> make_table() {
  std::vector<ScreenControl> t = {
      make_control("\0163D object", PROOF_BUTTON_WORKPIECE, 3, 2, 1, 10, 17, CF_CHECKED),
      make_control("\016Rapid moves", PROOF_BUTTON_RAPIDS, 3, 13, 1, 12, 18, CF_CHECKED),
      make_control("Print", PROOF_BUTTON_PRINT, 3, 26, 1, 5, 0, CF_HIDDEN),
      make_control("Quit proof", PROOF_BUTTON_QUIT, 3, 26, 1, 10, 0, 0),
      make_control("\fView:", 0, 3, 37, 1, 5, 0, CF_NO_BOX),
      make_control("Top", PROOF_BUTTON_TOP, 3, 43, 1, 3, 13, 0),
      make_control("Side", PROOF_BUTTON_SIDE, 3, 47, 1, 4, 14, 0),
      make_control("All", PROOF_BUTTON_ALL, 3, 52, 1, 3, 15, 0),
      make_control("Menu", 200, 3, 56, 1, 4, 0, CF_HIDDEN),
      make_control("\0102", PROOF_BUTTON_ZOOM_IN_BIG, 3, 56, 1, 2, 165, 0),
      make_control("\0109", PROOF_BUTTON_ZOOM_IN, 3, 59, 1, 2, 164, 0),
      make_control("\fPerspective", 0, 3, 62, 1, 11, 16, CF_NO_BOX),
      make_control("\010;", PROOF_BUTTON_ZOOM_OUT, 3, 74, 1, 2, 163, 0),
      make_control("\0101", PROOF_BUTTON_ZOOM_OUT_BIG, 3, 77, 1, 2, 162, 0),
      make_control("Draw slow", PROOF_BUTTON_SLOW, 3, 80, 1, 9, 12, 0),
      make_control("Calc Time", PROOF_BUTTON_TIME, 3, 90, 1, 9, 166, 0),
      make_control("\016outline", PROOF_BUTTON_OUTLINE, 3, 100, 1, 8, 95, CF_CHECKED),
      make_control("Make DXF", PROOF_BUTTON_DXF, 3, 109, 1, 8, 156, 0),
  };
  append_title_buttons(&t);
  return t;
}

ProofView& pv() { return g_proof_view; }

ScreenControl* control(uint8_t id) {
  return pv().controls.empty() ? nullptr : find_control_in(pv().controls.data(), id);
}

void set_hidden(uint8_t id, bool hidden) {
  if (ScreenControl* c = control(id)) {
    if (hidden) c->flags |= CF_HIDDEN;
    else c->flags &= ~CF_HIDDEN;
  }
}

void set_pressed(uint8_t id, bool pressed) {
  if (ScreenControl* c = control(id)) {
    if (pressed) c->flags |= CF_CHECKED;
    else c->flags &= ~CF_CHECKED;
  }
}

int view_area_height() { return std::max(1, g_view.area_bottom - g_view.area_top); }

// ---- drawing ----

struct Pen {
  float at[3] = {0, 0, 0};
  bool placed = false;
};

void line_to(Pen* pen, const float to[3], uint32_t colour, bool dotted) {
  if (pen->placed) {
    double p[4];
    if (proof_project_segment(pen->at, to, p)) {
      Canvas* canvas = drawing_canvas();
      const CanvasKeep keep(canvas);
      const CanvasRect saved = canvas->clip;
      const int dy = g_view.origin_y;
      canvas->clip = CanvasRect{0, dy, g_view.area_width, dy + view_area_height()};
      canvas->mix = CANVAS_MIX_COPY;
      canvas->pen = CanvasPen{};
      canvas->pen.colour = colour_pixel(colour);
      canvas->pen.style = dotted ? CANVAS_PEN_DOT : CANVAS_PEN_SOLID;
      const int x1 = static_cast<int>(std::lround(p[0])), y1 = static_cast<int>(std::lround(p[1]));
      const int x2 = static_cast<int>(std::lround(p[2])), y2 = static_cast<int>(std::lround(p[3]));
      canvas_draw_line(canvas, x1, y1 + dy, x2, y2 + dy);
      // Thin lines leave out their end pixel: a lone segment keeps its end.
      if (!dotted) canvas_set_pixel(canvas, x2, y2 + dy, colour_pixel(colour));
      canvas->clip = saved;
    }
  }
  std::copy(to, to + 3, pen->at);
  pen->placed = true;
}

void move_to(Pen* pen, const float to[3]) {
  std::copy(to, to + 3, pen->at);
  pen->placed = true;
}

struct DrawState {
  uint32_t feed = BLACK;
  uint32_t second = BLACK;
  bool slow = false;        // drawing slowly (row by row)
  bool stepping = false;    // paused on a row: keys step
  bool erasing = false;     // stepping back: every line white
  bool stop = false;
  int32_t row = 0;
  int motions = 0;
};

void follow_feed(DrawState* d) {
  d->second = pv().arc_override != PROOF_NO_OVERRIDE ? pv().arc_override : d->feed;
}

// The bottom line of a slow drawing holds the row it stands on at the left, the running time at
// the right and, between them, the second line of the help that says which keys do what. All
// three are written in the face of the help line, on its lower row, so none covers another.
const CellMetrics& bottom_line_face() { return g_display.presets[FACE_ROLE_MENU]; }

void draw_on_bottom_line(int column, const std::string& text) {
  push_text_metrics();
  g_display.current = bottom_line_face();
  draw_text(g_display.current.last_row, column, text.c_str());
  pop_text_metrics();
}

constexpr char ROW_READ_OUT[] = "Row in NC program: ";

// The columns the row read-out takes: as many as the program's last row needs, so the help
// beside it stands still while the rows count up.
int row_read_out_columns() {
  const std::string widest = std::to_string(std::max<int32_t>(pv().last_row, 1));
  return static_cast<int>(std::strlen(ROW_READ_OUT) + widest.size()) + 1;
}

// A help of the slow drawing, its second line starting past the row read-out.
void show_slow_help(const char* help) {
  std::string text = help;
  const size_t newline = text.find('\n');
  if (newline != std::string::npos) {
    const size_t first = text.find_first_not_of(' ', newline + 1);
    const size_t blanks = (first == std::string::npos ? text.size() : first) - newline - 1;
    text.replace(newline + 1, blanks, static_cast<size_t>(row_read_out_columns()), ' ');
  }
  show_help_text_line(text.c_str());
}

void show_running_time() {
  if (pv().time_display == 0) return;
  const std::string text = format_machining_time() + " ";
  draw_on_bottom_line(std::max(0, bottom_line_face().last_column - static_cast<int>(text.size())),
                      text);
}

// The row of the NC program a slow drawing stands on, with the running time.
void show_row_in_program(int32_t row) {
  std::string text = ROW_READ_OUT + std::to_string(row);
  text.resize(std::max<size_t>(text.size() + 1, static_cast<size_t>(row_read_out_columns())), ' ');
  draw_on_bottom_line(0, text);
  show_running_time();
}

// Input during a full-speed draw: a drag jumps to the axes so only the indicator follows, any
// other input stops the draw. Nothing is taken from the queue.
enum class Poll { GO_ON, TO_AXES, STOP };
Poll poll_during_draw() {
  pump_messages();
  const EventCode next = poll_input_code(EVENT_PEEK_LIMIT);
  if (next == 0) return Poll::GO_ON;
  pv().redraw_interrupted = 1;
  if (next == EVENT_POINTER_MOVE && g_pointer.button_bits != 0) return Poll::TO_AXES;
  if (next == EVENT_TICK) {
    poll_input_code(0);  // time passing is no reason to stop
    pv().redraw_interrupted = 0;
    return Poll::GO_ON;
  }
  return Poll::STOP;
}

// What the user wants after a slow row's wait.
enum class SlowStep { NEXT, BACK, STOP };

// The wait of a slow row, and the keys that change it.
SlowStep slow_row_wait(DrawState* d) {
  ProofView& v = pv();
  for (;;) {
    v.stepping = d->stepping;
    if (d->stepping) {
      const EventCode code = wait_input_code();
      switch (code) {
        case KEY_BACKSPACE: return SlowStep::BACK;
        case KEY_ENTER:
          d->stepping = false;
          show_slow_help(SLOW_HELP_LINE);
          return SlowStep::NEXT;
        case KEY_ESC:
          d->stepping = false;
          d->slow = false;
          v.slow_delay = 0;
          show_slow_help(SLOW_HELP_LINE);
          return SlowStep::NEXT;
        case ' ': return SlowStep::NEXT;
        case EVENT_QUIT:
        case PAGE_TAB_EVENT: push_input_code_front(code); return SlowStep::STOP;
        default: continue;
      }
    }
    pump_messages();
    const EventCode next = poll_input_code(EVENT_PEEK_LIMIT);
    if (next != 0) {
      if (next == EVENT_QUIT || next == PAGE_TAB_EVENT) return SlowStep::STOP;
      poll_input_code(0);
      if (next == KEY_ESC || next == KEY_ENTER) {
        d->slow = false;
        v.slow_delay = 0;
        return SlowStep::NEXT;
      }
      if (next == ' ') {
        d->stepping = true;
        show_slow_help(STEP_HELP_LINE);
        // The help's lines reach the bottom line: the row the drawing stopped on is told again.
        show_row_in_program(d->row);
        continue;
      }
    }
    int divisor = 1;
    const uint8_t mods = g_events.modifiers;
    if ((mods & MODIFIER_SHIFT) != 0) divisor *= 2;
    if ((mods & MODIFIER_CTRL) != 0) divisor *= 2;
    if ((mods & MODIFIER_ALT) != 0) divisor *= 2;
    pause_ms(static_cast<uint32_t>(v.slow_delay / divisor / 10));
    return SlowStep::NEXT;
  }
}

// The keys the slow drawing answers itself, and the codes that end it.
bool is_slow_draw_key(EventCode code) {
  return code == ' ' || code == KEY_ENTER || code == KEY_ESC || code == KEY_BACKSPACE ||
         code == EVENT_QUIT || code == PAGE_TAB_EVENT;
}

// A box of the slow drawing (a pause of the program, a tool change) waits for a key, as the
// machine waits there for its operator. The drawing's own keys stay the drawing's: the one that
// answers the box goes on to the drawing, so a Space meant to stop it stops it, and a key pressed
// before the box stood on the screen is not thrown away but answers it.
void show_slow_draw_box(const std::string& text) {
  EventCode code = 0;
  {
    const TypingPassesNotices typing_passes;
    code = show_text_box(text.c_str(), TEXTBOX_PRESS_A_KEY);
  }
  if (is_slow_draw_key(code)) push_input_code_front(code);
}

void draw_record(const ProofRecord& r, Pen* pen, DrawState* d, size_t* index) {
  ProofView& v = pv();
  const char kind = static_cast<char>(r.kind);
  const float p[3] = {proof_field_f32(r, 0), proof_field_f32(r, 1), proof_field_f32(r, 2)};
  const auto colour = [&](uint32_t c) { return d->erasing ? WHITE : c; };
  if (d->erasing && (kind == PROOF_PAUSE || kind == PROOF_TOOL)) return;
  switch (kind) {
    case PROOF_LINE: return;
    case PROOF_PAUSE:
      d->feed = d->feed == DARK_GREEN ? BLUE : DARK_GREEN;
      if (d->slow) show_slow_draw_box(proof_record_text(r));
      follow_feed(d);
      return;
    case PROOF_TOOL:
      if (d->slow) show_slow_draw_box("Tool change, T" + std::to_string(proof_field_i32(r, 0)));
      d->feed = DARK_GREEN;
      follow_feed(d);
      return;
    case PROOF_TOOL_ROUGHING: d->feed = BLUE; follow_feed(d); return;
    case PROOF_TOOL_FINISHING: d->feed = BLACK; follow_feed(d); return;
    default: break;
  }
  if (v.time_display != 0 && !d->erasing) add_proof_record_time(kind, p[0], p[1], p[2]);
  switch (kind) {
    case PROOF_RAPID:
      if (v.show_rapids) line_to(pen, p, colour(RED), true);
      else move_to(pen, p);
      break;
    case PROOF_FEED:
    case PROOF_FEED_3D: line_to(pen, p, colour(d->feed), false); break;
    case PROOF_FEED_SECOND:
    case PROOF_CHORD:
    case PROOF_ARC_STRAIGHT: line_to(pen, p, colour(d->second), false); break;
    case PROOF_OUTLINE_MOVE:
    case PROOF_POSITION:
    case PROOF_Z_STEP: move_to(pen, p); break;
    case PROOF_OUTLINE:
      if (v.show_outlines) line_to(pen, p, colour(GREEN), false);
      break;
    case PROOF_PLUNGE:
      if (v.show_rapids) line_to(pen, p, colour(CYAN), false);
      else move_to(pen, p);
      break;
    case PROOF_RAPID_Z:
      if (v.show_rapids) line_to(pen, p, colour(CYAN), true);
      break;
    case PROOF_AXIS:
      if (v.show_rapids) line_to(pen, p, colour(PURPLE), false);
      break;
    case PROOF_STOCK: line_to(pen, p, colour(MAGENTA), false); break;
    case PROOF_WIREFRAME:
    case PROOF_WIREFRAME_DOME:
      if (v.show_workpiece) line_to(pen, p, colour(LIGHT_GREY), false);
      else if (*index < v.axes_index) *index = v.axes_index - 1;
      break;
    default: break;
  }
}

void load_delay_for_slow_draw() {
  ProofView& v = pv();
  v.slow_delay = v.last_row <= SHORT_PROGRAM_ROWS ? SLOW_SHORT
                 : v.last_row <= MEDIUM_PROGRAM_ROWS ? SLOW_MEDIUM
                                                     : SLOW_LONG;
}

bool metric_file_set() { return g_catalogue.file_name == CATALOGUE_METRIC_FILE_NAME; }

}  // namespace

void proof_reset_zoom() {
  ProofView& v = pv();
  v.focal = v.large_coordinates ? FAR_FOCAL : START_FOCAL;
  v.camera = v.large_coordinates ? FAR_CAMERA : START_CAMERA;
}

// ---- drawing ----

namespace {

// A row of a slow draw: where its 'L' record stands, and where the pen stood and what the
// running time was before it.
struct SlowRow {
  size_t index;
  Pen pen;
  TimeEstimate time;
};

}  // namespace

void proof_draw(float tilt, float rotation) {
  ProofView& v = pv();
  v.redraw_interrupted = 0;
  ++v.redraws;
  // Drawn over the pointer, the view would lose what it drew there when the pointer moves on and
  // puts back what lay under it before.
  hide_pointer();
  clear_drawing_area();
  set_proof_camera(tilt, rotation);
  DrawState d;
  d.slow = v.slow_delay > 0;
  follow_feed(&d);
  if (d.slow) {
    reset_time_estimate(&g_preferences.rapid_settings, metric_file_set());
    v.time_display = 1;
  }
  Pen pen;
  std::vector<SlowRow> rows;
  for (size_t index = 0; index < v.records.size(); ++index) {
    const ProofRecord& r = v.records[index];
    if (r.kind == PROOF_LINE) {
      d.row = proof_field_i32(r, 0);
      if (v.time_display != 0) {
        const float feed = proof_field_f32(r, 1);
        g_time_estimate.feed = feed > 0.001f ? feed : 1.0f;
      }
      if (!d.slow) continue;
      if (rows.empty() || rows.back().index != index) rows.push_back({index, pen, g_time_estimate});
      show_row_in_program(d.row);
      v.slow_row = d.row;
      const SlowStep step = slow_row_wait(&d);
      v.slow_row = 0;
      if (step == SlowStep::STOP) break;
      if (step == SlowStep::BACK && rows.size() >= 2) {
        // The row before this one is drawn again in white, and stepping resumes on it with the
        // time it had there.
        const SlowRow previous = rows[rows.size() - 2];
        Pen eraser = previous.pen;
        d.erasing = true;
        for (size_t k = previous.index + 1; k < index; ++k) {
          size_t at = k;
          draw_record(v.records[k], &eraser, &d, &at);
        }
        d.erasing = false;
        rows.pop_back();
        pen = previous.pen;
        g_time_estimate = previous.time;
        index = previous.index - 1;  // the loop steps onto the previous row's record
        continue;
      }
      if (step == SlowStep::BACK) --index;  // nothing before the first row: wait again
      continue;
    }
    const bool motion = r.kind != PROOF_TOOL && r.kind != PROOF_PAUSE &&
                        r.kind != PROOF_TOOL_ROUGHING && r.kind != PROOF_TOOL_FINISHING;
    if (motion && !d.slow && ++d.motions % POLL_EVERY == 0 && index < v.axes_index) {
      const Poll poll = poll_during_draw();
      if (poll == Poll::STOP) break;
      if (poll == Poll::TO_AXES) {
        index = v.axes_index - 1;
        pen = Pen{};
        continue;
      }
    }
    draw_record(r, &pen, &d, &index);
  }
  v.stepping = false;
  if (v.slow_delay > 0 || v.time_display != 0) {
    show_running_time();
    v.slow_delay = 0;
    show_help_text_line(HELP_LINE);
  }
  v.time_display = 0;
}

namespace {

constexpr int TAIL_FIRST_COLUMN = 80;  // where the buttons after the zoom group start

// The buttons after the zoom group stand one after another as far as they are shown (a proof of
// the job hides three of them, the NC program's the outline switch); the first column past them.
int pack_tail_buttons() {
  int column = TAIL_FIRST_COLUMN;
  for (const uint8_t id : {PROOF_BUTTON_SLOW, PROOF_BUTTON_TIME, PROOF_BUTTON_OUTLINE,
                           PROOF_BUTTON_DXF}) {
    ScreenControl* c = control(id);
    if (c == nullptr || (c->flags & CF_HIDDEN) != 0) continue;
    c->column = static_cast<int16_t>(column);
    column += c->width + 1;
  }
  return column;
}

}  // namespace

void proof_draw_screen() {
  ProofView& v = pv();
  g_form.redraw_level = 0;
  hide_pointer();
  use_normal_font();
  clear_screen();
  if (!v.from_editor) {
    g_tab_strip.active = PAGE_3D_VIEW;
    draw_page_tabs(1);
  } else {
    draw_text(0, 2, v.rotary ? TITLE_ROTARY : TITLE_PROGRAM);
  }
  // A bar wider than the menu face's columns (the NC program's, with all its buttons on a
  // screen of 100 columns) is drawn in the small face, whose cells hold it.
  const bool fits = pack_tail_buttons() <= g_display.presets[FACE_ROLE_MENU].last_column + 1;
  draw_controls_in_face(v.controls.data(), 0, fits ? FACE_ROLE_MENU : FACE_ROLE_SMALL);
  show_help_text_line(HELP_LINE);
  proof_draw(v.tilt, v.rotation);
}

// ---- the loop ----

namespace {

// Keeps the tilt and the rotation in their ranges after a view change.
void settle_angles() {
  ProofView& v = pv();
  if (!v.rotary) v.tilt = std::clamp(v.tilt, 0.0f, static_cast<float>(pi / 2));
  wrap_angle_once(&v.rotation);
  if (v.rotation < 0 || v.rotation > static_cast<float>(2 * pi))
    v.rotation = static_cast<float>(std::fmod(std::fmod(v.rotation, 2 * pi) + 2 * pi, 2 * pi));
}

void zoom_both(float factor) {
  ProofView& v = pv();
  v.focal *= factor;
  v.camera *= factor;
}

// The zoom buttons: their factor, and whether the focal scale may still go that way.
bool zoom_button(uint8_t id, float* factor) {
  const float focal = pv().focal;
  switch (id) {
    case PROOF_BUTTON_ZOOM_IN_BIG: *factor = 1.5f; return focal <= PROOF_FOCAL_MAX;
    case PROOF_BUTTON_ZOOM_IN: *factor = 1.11111f; return focal <= PROOF_FOCAL_MAX;
    case PROOF_BUTTON_ZOOM_OUT: *factor = 0.9f; return focal >= PROOF_FOCAL_MIN;
    case PROOF_BUTTON_ZOOM_OUT_BIG: *factor = 0.666667f; return focal >= PROOF_FOCAL_MIN;
    default: return false;
  }
}

// Middle-drag zoom factor by the vertical motion; 1 beyond the steps.
float drag_zoom_factor(int dy) {
  const int a = std::abs(dy);
  float f = 1.0f;
  if (a == 0) return 1.0f;
  if (a <= 3) f = 1.01f;
  else if (a <= 7) f = 1.04f;
  else if (a <= 15) f = 1.06f;
  else if (a <= 31) f = 1.111f;
  else return 1.0f;
  return dy < 0 ? 2.0f - f : f;
}

// The time of the program, from the records.
void show_machining_time() {
  reset_time_estimate(&g_preferences.rapid_settings, metric_file_set());
  for (const ProofRecord& r : pv().records) {
    const char kind = static_cast<char>(r.kind);
    if (kind == PROOF_LINE) {
      const float feed = proof_field_f32(r, 1);
      g_time_estimate.feed = feed > 0.001f ? feed : 1.0f;
    } else if (kind == PROOF_TOOL || kind == PROOF_TOOL_FINISHING || kind == PROOF_TOOL_ROUGHING) {
      g_time_estimate.total_minutes += g_time_estimate.working.tool_change_minutes;
    } else if (kind != PROOF_PAUSE && (&r - pv().records.data()) < static_cast<ptrdiff_t>(pv().axes_index)) {
      add_proof_record_time(kind, proof_field_f32(r, 0), proof_field_f32(r, 1), proof_field_f32(r, 2));
    }
  }
  show_text_box(machining_time_report().c_str(), TEXTBOX_PRESS_A_KEY);
}

}  // namespace

void proof_fit_view() {
  ProofView& v = pv();
  g_view.extent_min_x = v.min_x;
  g_view.extent_max_x = v.max_x;
  g_view.extent_min_y = v.min_y;
  g_view.extent_max_y = v.max_y;
  set_view_to_extents();
  fit_scale();
  pan_to_window(0);
  v.centre_x = (v.min_x + v.max_x) / 2;
  v.centre_y = (v.min_y + v.max_y) / 2;
  v.pan_x = static_cast<int32_t>(std::lround(v.centre_x * g_view.scale_x));
  v.pan_y = static_cast<int32_t>(std::lround(-v.centre_y * g_view.scale_x));
}

namespace {

enum class Act { NOTHING, VIEW, SCREEN, REFIT, LEAVE };

Act on_button(int id) {
  ProofView& v = pv();
  switch (id) {
    case PROOF_BUTTON_WORKPIECE:
      v.show_workpiece = !v.show_workpiece;
      v.hide_workpiece = !v.show_workpiece;
      set_pressed(PROOF_BUTTON_WORKPIECE, v.show_workpiece);
      return Act::SCREEN;
    case PROOF_BUTTON_RAPIDS:
      v.show_rapids = !v.show_rapids;
      set_pressed(PROOF_BUTTON_RAPIDS, v.show_rapids);
      return Act::SCREEN;
    case PROOF_BUTTON_QUIT: return Act::LEAVE;
    case PROOF_BUTTON_SIDE:
      if (v.tilt == 0 && v.rotation == 0) v.rotation = static_cast<float>(pi / 2);
      else v.tilt = v.rotation = 0;
      proof_reset_zoom();
      return Act::VIEW;
    case PROOF_BUTTON_TOP:
      v.tilt = static_cast<float>(pi / 2);
      v.rotation = 0;
      proof_reset_zoom();
      return Act::VIEW;
    case PROOF_BUTTON_ZOOM_IN_BIG:
    case PROOF_BUTTON_ZOOM_IN:
    case PROOF_BUTTON_ZOOM_OUT:
    case PROOF_BUTTON_ZOOM_OUT_BIG: {
      // Held: one more step on every tick until the button comes up or the limit is passed.
      float factor = 1;
      if (zoom_button(static_cast<uint8_t>(id), &factor)) zoom_both(factor);
      proof_draw(v.tilt, v.rotation);
      while ((g_pointer.button_bits & WINDOW_BUTTON_LEFT) != 0) {
        const EventCode code = wait_input_code();
        if (code == EVENT_LEFT_UP || code == EVENT_QUIT || code == PAGE_TAB_EVENT) {
          if (code != EVENT_LEFT_UP) push_input_code_front(code);
          break;
        }
        if (code != EVENT_TICK) continue;
        if (!zoom_button(static_cast<uint8_t>(id), &factor)) continue;
        zoom_both(factor);
        proof_draw(v.tilt, v.rotation);
      }
      return Act::NOTHING;
    }
    case PROOF_BUTTON_SLOW:
      load_delay_for_slow_draw();
      show_slow_help(SLOW_HELP_LINE);
      return Act::VIEW;
    case PROOF_BUTTON_OUTLINE:
      v.show_outlines = !v.show_outlines;
      set_pressed(PROOF_BUTTON_OUTLINE, v.show_outlines);
      return Act::SCREEN;
    case PROOF_BUTTON_ALL:
      proof_reset_zoom();
      return Act::VIEW;
    case PROOF_BUTTON_TIME:
      show_machining_time();
      return Act::SCREEN;
    case PROOF_BUTTON_DXF:
      proof_export_dxf();
      return Act::SCREEN;
    default: return Act::NOTHING;
  }
}

// One event; what the loop is to do after it.
Act on_event(EventCode code) {
  ProofView& v = pv();
  if (code > 0 && code <= 122) code = std::toupper(static_cast<int>(code));
  if (code == EVENT_POINTER_MOVE) follow_mouse();
  const int mx = g_pointer.wanted_x, my = g_pointer.wanted_y;
  const int dx = mx - v.last_pointer_x, dy = my - v.last_pointer_y;
  if (code == EVENT_POINTER_MOVE || code == EVENT_LEFT_DOWN || code == EVENT_RIGHT_DOWN ||
      code == EVENT_MIDDLE_DOWN) {
    v.last_pointer_x = mx;
    v.last_pointer_y = my;
  }
  // On its page the view is the job's: the job's file keys reach it. A job opened or started
  // here leaves the view, so the page shows the new job's proof.
  if (const int option = v.from_editor ? 0 : job_file_option_of_key(code); option != 0) {
    file_menu_command(option);
    return g_job_settings.nc_state != NC_STATE_PROOF_READY ? Act::LEAVE : Act::SCREEN;
  }
  switch (code) {
    case KEY_ESC: return v.from_editor ? Act::LEAVE : Act::NOTHING;
    case KEY_F1:
    case KEY_CTRL_F1:  // the help key of forms opens the page's help here too
      show_help_topic(help_topic_of_page(PAGE_3D_VIEW));
      return Act::SCREEN;
    case '2': v.tilt -= TURN_STEP; return Act::VIEW;
    case '8': v.tilt += TURN_STEP; return Act::VIEW;
    case '4': v.rotation -= TURN_STEP; return Act::VIEW;
    case '6': v.rotation += TURN_STEP; return Act::VIEW;
    case 'A': proof_reset_zoom(); return Act::REFIT;
    case 'C':
      v.arc_override = v.arc_override == PROOF_NO_OVERRIDE ? PROOF_ARC_OVERRIDE : PROOF_NO_OVERRIDE;
      return Act::VIEW;
    case 'D': zoom_both(ZOOM_IN); return Act::VIEW;
    case 'I': zoom_both(ZOOM_OUT); return Act::VIEW;
    case KEY_PGDN:
    case CODE_ROTARY_IN: v.camera *= ZOOM_IN; return Act::VIEW;
    case KEY_PGUP:
    case CODE_ROTARY_OUT: v.camera *= ZOOM_OUT; return Act::VIEW;
    case 'S': v.tilt = 0; v.rotation = 0; return Act::VIEW;
    case 'T': v.tilt = static_cast<float>(pi / 2); v.rotation = 0; return Act::VIEW;
    case KEY_UP: v.pan_y += PAN_STEP; return Act::VIEW;
    case KEY_DOWN: v.pan_y -= PAN_STEP; return Act::VIEW;
    case KEY_LEFT: v.pan_x += PAN_STEP; return Act::VIEW;
    case KEY_RIGHT: v.pan_x -= PAN_STEP; return Act::VIEW;
    case KEY_CTRL_LEFT: v.pan_x += PAN_FINE_STEP; return Act::VIEW;
    case KEY_CTRL_RIGHT: v.pan_x -= PAN_FINE_STEP; return Act::VIEW;
    case EVENT_WHEEL_UP: v.pan_y += PAN_FINE_STEP; return Act::VIEW;
    case EVENT_WHEEL_DOWN: v.pan_y -= PAN_FINE_STEP; return Act::VIEW;
    case EVENT_LEFT_DOWN: {
      const int hit = hit_test_pointer(true);
      if (hit >= 0 && (hit & HIT_PAGE_TAB) != 0) {
        const int tab = hit & 0xFF;
        if (tab == PAGE_3D_VIEW || v.from_editor) return Act::NOTHING;
        v.leave_page = tab;
        return Act::LEAVE;
      }
      if (hit > 0) return on_button(hit & 0xFF);
      return Act::NOTHING;
    }
    case EVENT_POINTER_MOVE: {
      const int top = g_view.area_top, bottom = g_view.area_bottom - 32;
      if (g_pointer.button_bits == 0) {
        hit_test_pointer(false);
        return Act::NOTHING;
      }
      if (my < top || my > bottom) return Act::NOTHING;
      if ((g_pointer.button_bits & WINDOW_BUTTON_LEFT) != 0) {
        v.rotation += dx * DRAG_TURN;
        v.tilt += dy * DRAG_TURN;
        return Act::VIEW;
      }
      if ((g_pointer.button_bits & WINDOW_BUTTON_RIGHT) != 0) {
        v.pan_x += dx;
        v.pan_y += dy;
        return Act::VIEW;
      }
      if ((g_pointer.button_bits & WINDOW_BUTTON_MIDDLE) != 0) {
        const float f = drag_zoom_factor(dy);
        if (f == 1.0f) return Act::NOTHING;
        v.camera *= f;
        return Act::VIEW;
      }
      return Act::NOTHING;
    }
    case EVENT_TICK:
      return v.redraw_interrupted != 0 ? Act::VIEW : Act::NOTHING;
    case PAGE_TAB_EVENT: return Act::LEAVE;
    case EVENT_QUIT: return placeholder_page_quit() != 0 ? Act::LEAVE : Act::NOTHING;
    case EVENT_REDRAW: return Act::SCREEN;
    default:
      if (placeholder_page_quit() != 0) return Act::LEAVE;
      return Act::NOTHING;
  }
}

// A pending event that only changes the view again: the redraw before it would be wasted.
bool supersedes_view(EventCode code) {
  if (code > 0 && code <= 122) code = std::toupper(static_cast<int>(code));
  switch (code) {
    case '2': case '8': case '4': case '6': case 'D': case 'I': case 'S': case 'T':
    case KEY_PGDN: case KEY_PGUP: case CODE_ROTARY_IN: case CODE_ROTARY_OUT:
    case KEY_UP: case KEY_DOWN: case KEY_LEFT: case KEY_RIGHT:
    case KEY_CTRL_LEFT: case KEY_CTRL_RIGHT: case EVENT_WHEEL_UP: case EVENT_WHEEL_DOWN:
    case EVENT_TICK:
      return true;
    case EVENT_POINTER_MOVE: return g_pointer.button_bits != 0;
    default: return false;
  }
}

}  // namespace

void proof_viewer_loop() {
  ProofView& v = pv();
  if (v.controls.empty()) v.controls = make_table();
  const bool flat = job_surface_is(1) || job_surface_is(2) || job_surface_is(15) ||
                    (job_surface_is(10) && g_job_settings.surface_yes_no != 0);
  set_hidden(PROOF_BUTTON_WORKPIECE, flat);
  v.show_workpiece = !flat && !v.hide_workpiece;
  set_pressed(PROOF_BUTTON_WORKPIECE, v.show_workpiece);
  set_pressed(PROOF_BUTTON_RAPIDS, v.show_rapids);
  set_pressed(PROOF_BUTTON_OUTLINE, v.show_outlines);
  v.leave_page = -1;
  push_control_table();
  // The proof borrows the Drawing page's view mapping for its camera: the page gets its own
  // back, as near and as far as it was, never the proof's fit of the whole screen's width.
  const KeptView drawing_view = keep_view();
  bool refit = true;
  while (refit) {
    refit = false;
    proof_fit_view();
    clear_legend_band();
    proof_draw_screen();
    wait_buttons_released();
    bool view_pending = false;
    for (;;) {
      if (view_pending && pending_input_count() == 0) {
        proof_draw(v.tilt, v.rotation);
        view_pending = false;
      }
      move_pointer();
      EventCode code = wait_input_code();
      if (view_pending && !supersedes_view(code)) {
        // The view the user asked for is drawn before the next input acts (that input stays).
        proof_draw(v.tilt, v.rotation);
        view_pending = false;
      }
      if (code == EVENT_TICK && view_pending) continue;
      const Act act = on_event(code);
      if (act == Act::LEAVE) break;
      if (act == Act::REFIT) {
        refit = true;
        break;
      }
      if (act == Act::SCREEN) {
        view_pending = false;
        proof_draw_screen();
      }
      if (act == Act::VIEW) {
        settle_angles();
        view_pending = true;
      }
    }
  }
  put_back_view(drawing_view);
  pop_control_table();
}

// ---- page entries ----

namespace {

// Reads the proof file the run or the back-plot left into the viewer.
bool open_proof() {
  ProofView& v = pv();
  if (!proof_load() || v.records.empty()) return false;
  v.tilt = static_cast<float>(pi / 2);
  v.rotation = 0;
  return true;
}

}  // namespace

EventCode job_proof_page() {
  ProofView& v = pv();
  v.from_editor = false;
  v.rotary = false;
  if (v.controls.empty()) v.controls = make_table();
  g_proof.run_level = 1;
  JobSettings& job = g_job_settings;
  const bool ran = job.nc_state != NC_STATE_PROOF_READY || !file_exists(proof_file_path());
  if (job.nc_state != NC_STATE_PROOF_READY) clear_tool_path();
  // A proof run that wrote its records answers POST_PROOF_DONE; 0 is a failed or cancelled run.
  if (ran && (make_nc_program() != POST_PROOF_DONE || !file_exists(proof_file_path()))) {
    if (job.nc_state != NC_STATE_BACK_TO_SETUP) job.nc_state = 0;
    g_proof.run_level = 0;
    return KEY_ESC;
  }
  if (!open_proof()) {
    if (job.nc_state != NC_STATE_BACK_TO_SETUP) job.nc_state = 0;
    g_proof.run_level = 0;
    return KEY_ESC;
  }
  if (ran) proof_reset_zoom();
  job.nc_state = NC_STATE_PROOF_READY;
  bool outlines = false;
  for (const ProofRecord& r : v.records) outlines = outlines || r.kind == PROOF_OUTLINE;
  set_hidden(PROOF_BUTTON_OUTLINE, !outlines);
  set_hidden(PROOF_BUTTON_QUIT, true);
  set_hidden(PROOF_BUTTON_SLOW, true);
  set_hidden(PROOF_BUTTON_TIME, true);
  set_hidden(PROOF_BUTTON_DXF, false);
  proof_viewer_loop();
  set_hidden(PROOF_BUTTON_QUIT, false);
  set_hidden(PROOF_BUTTON_SLOW, false);
  set_hidden(PROOF_BUTTON_TIME, false);
  job.view_fitted = 0;
  g_proof.run_level = 0;
  if (v.leave_page >= 0) g_preferences.current_page = static_cast<uint8_t>(v.leave_page);
  // The page byte stays on page 3 only while the proof is kept; a tab chose another page.
  if (v.leave_page >= 0 && v.leave_page != PAGE_3D_VIEW) job.nc_state = NC_STATE_PROOF_READY;
  return KEY_ESC;
}

EventCode nc_proof_view() {
  ProofView& v = pv();
  TextWindow* w = g_windows.active;
  if (w == nullptr) return KEY_ESC;
  if (v.controls.empty()) v.controls = make_table();
  const PostProcessorDef* def = post_processor_def(g_job_settings.post_processor);
  const uint32_t options =
      def != nullptr && def->arc_centre_mode == PP_ARC_CENTRES_ABSOLUTE ? PROOF_ABSOLUTE_ARC_CENTRES : 0;
  const int result = nc_to_proof_file(w->first_line, options);
  if (result == 0) {
    get_message(MSG_NOTHING_TO_PROOF);
    return KEY_ESC;
  }
  if (result < 0) return KEY_ESC;
  v.from_editor = true;
  v.rotary = g_back_plot.rotary_seen;
  if (!open_proof()) {
    proof_delete_file();
    get_message(MSG_NOTHING_TO_PROOF);
    return KEY_ESC;
  }
  if (v.large_coordinates) {
    v.focal = EDITOR_FAR_FOCAL;
    v.camera = EDITOR_FAR_CAMERA;
  } else {
    v.focal = START_FOCAL;
    v.camera = START_CAMERA;
  }
  g_job_settings.nc_state = NC_STATE_PAGE_LOOP;
  set_hidden(PROOF_BUTTON_OUTLINE, true);
  for (uint8_t id : {CONTROL_ID_MINIMISE, CONTROL_ID_SIZE, CONTROL_ID_CLOSE, CONTROL_ID_POSITION})
    set_hidden(id, true);
  proof_viewer_loop();
  set_hidden(PROOF_BUTTON_OUTLINE, false);
  for (uint8_t id : {CONTROL_ID_MINIMISE, CONTROL_ID_SIZE, CONTROL_ID_CLOSE, CONTROL_ID_POSITION})
    set_hidden(id, false);
  proof_delete_file();
  v.from_editor = false;
  return KEY_ESC;
}

void reset_proof_view() { g_proof_view = ProofView{}; }
