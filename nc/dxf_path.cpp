/*
 * Turns the tool path held in g_path_code into DXF text and saves it. dxf_write_path checks the
 * extents, writes the header, lets walk append the entities, adds the trailer and saves the text
 * in one go, so a path that can't be drawn leaves no partial file. A path code gives only where a
 * move ends, so DxfWalk carries the tool position from one to the next. The writers must run in
 * the order header, entities, trailer: the header and each entity end with an open "0" group code,
 * which the next piece completes with its name. The outcome goes into g_dxf_export.
 */
#include "nc/dxf_path.h"

#include <cmath>
#include <cstdio>

#include "geometry/contour_kernel.h"
#include "geometry/double_arc_record.h"
#include "geometry/float2d.h"
#include "geometry/geometry2d.h"
#include "nc/cam_host.h"
#include "nc/nc_extents.h"
#include "nc/nc_value_gate.h"
#include "nc/path_code.h"
#include "platform/files.h"
#include "records/job_settings.h"

namespace {

// Takes six values for every format. Formats that use fewer get zeros at the end, which snprintf
// ignores.
void append_format(std::string* out, const char* format, double a, double b, double c, double d,
                   double e, double f) {
  char text[512];
  std::snprintf(text, sizeof text, format, a, b, c, d, e, f);
  *out += text;
}

struct DxfWalk {
  double x = 0.0, y = 0.0, z = 0.0;  // where the tool stands
  int entities = 0;
};

// Draws a move and then takes over its end as the new position. A rapid draws nothing, a circle
// point becomes a POINT, and other moves become a LINE only when X or Y changes, so a purely
// vertical feed only changes the height.
void move_to(DxfWalk* w, std::string* out, char code, double x, double y, double z) {
  if (code == PATH_OP_CIRCLE_POINT) {
    dxf_write_point(out, x, y, z);
    ++w->entities;
  } else if (code != PATH_OP_RAPID && (x != w->x || y != w->y)) {
    // Both heights come last in the call. A feed from (0, 0, -1) to (2, 0, -1.5) is a sloping line
    // that starts at the old w->z, so the position must not be updated before this.
    dxf_write_line(out, w->x, w->y, x, y, w->z, z);
    ++w->entities;
  }
  w->x = x;
  w->y = y;
  w->z = z;
}

// The values are the end point followed by the centre as an offset from the start. From (1, 0)
// with values 0, 1, -1, 0 the centre is (0, 0), the radius 1 and the end (0, 1). The height does
// not change along the arc.
void arc_to(DxfWalk* w, std::string* out, const PathOp& op, bool circle) {
  const double* v = op.values;
  DoubleArcRecord arc;
  arc.point = PointD{w->x, w->y};
  arc.next_point = PointD{v[0], v[1]};
  arc.centre = PointD{w->x + v[2], w->y + v[3]};
  arc.radius = std::hypot(v[2], v[3]);
  // The start is already kept in arc.point, so the position can move on here, for circles as well
  // as arcs.
  w->x = v[0];
  w->y = v[1];
  if (circle) {
    dxf_write_circle(out, arc.centre.x, arc.centre.y, w->z, arc.radius);
    ++w->entities;
    return;
  }
  // The centre stays where the path put it: fitted to the ends it would move across the chord
  // by their rounding over the arc's turn. The arc's radius is its start's; its end lies off the
  // circle by no more than the end's rounding.
  double start = 0.0, end = 0.0;
  const double radius =
      arc_from_centre_offset(arc.next_point.x - arc.point.x, arc.next_point.y - arc.point.y,
                             arc.centre.x - arc.point.x, arc.centre.y - arc.point.y, &start, &end);
  // DXF arcs run counter-clockwise from their start angle to their end angle.
  if (op.code == PATH_OP_ARC_CW) std::swap(start, end);
  dxf_write_arc(out, arc.centre.x, arc.centre.y, w->z, radius, start * DEGREES_PER_RADIAN,
                end * DEGREES_PER_RADIAN);
  ++w->entities;
}

// Reads path codes until the reader returns something else. On false the reason is in
// g_dxf_export.failure, and `out` may already hold entities, so the caller must not save it.
bool walk(std::string* out, DxfWalk* w) {
  PathReader reader;
  PathOp op;
  PathReadResult result;
  while ((result = path_read_op(&reader, &op)) == PATH_READ_OP) {
    const double* v = op.values;
    switch (op.code) {
      case PATH_OP_RAPID:
      case PATH_OP_FEED:
      case PATH_OP_FEED_3D:
      case PATH_OP_CIRCLE_POINT:
        move_to(w, out, op.code, v[0], v[1], v[2]);
        break;
      case PATH_OP_ARC_CW:
      case PATH_OP_ARC_CCW: arc_to(w, out, op, false); break;
      case PATH_OP_CIRCLE: arc_to(w, out, op, true); break;
      // The position starts at the second value here, not the first, and the height stays as it
      // was.
      case PATH_OP_START:
        w->x = v[1];
        w->y = v[2];
        break;
      case PATH_OP_POSITION:
        w->x = v[0];
        w->y = v[1];
        w->z = v[2];
        break;
      // Height-only moves draw nothing; the next line or arc starts at the new height.
      case PATH_OP_PLUNGE:
      case PATH_OP_DESCEND:
      case PATH_OP_RETRACT:
      case PATH_OP_RAPID_Z: w->z = v[0]; break;
      case PATH_OP_CONTOUR_START:
        w->x = v[0];
        w->y = v[1];
        w->z = v[2];
        break;
      case PATH_OP_DRILL:
        // The point is drawn at the third value, but the tool is left at the fourth. With 2, 3,
        // -0.5, 0.1 the point lies at Z -0.5 and the next move starts from Z 0.1.
        dxf_write_point(out, v[0], v[1], v[2]);
        ++w->entities;
        w->x = v[0];
        w->y = v[1];
        w->z = v[3];
        break;
      // Codes without geometry are listed one by one, so that a code not handled here reaches the
      // default and stops the export instead of silently vanishing from the drawing.
      case PATH_OP_LINE:
      case PATH_OP_COMMENT:
      case PATH_OP_TOOL:
      case PATH_OP_TOOL_FINISHING:
      case PATH_OP_TOOL_ROUGHING:
      case PATH_OP_SPEEDS:
      case PATH_OP_CONTOUR_END:
      case PATH_OP_SECOND_HEAD:
      case PATH_OP_FIRST_HEAD: break;
      default: {
        char text[160];
        std::snprintf(text, sizeof text,
                      "The tool path holds path code '%c' that the DXF export can not draw; no "
                      "DXF file was written.",
                      op.code);
        g_dxf_export.failure = text;
        return false;
      }
    }
  }
  // The reader met a byte it does not know, so the message takes that byte from the path itself at
  // the reader's position, not from `op`.
  if (result == PATH_READ_UNKNOWN) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The tool path holds a byte ('%c') that is no path code; no DXF file was written.",
                  static_cast<char>(g_path_code.ops[reader.op_at]));
    g_dxf_export.failure = text;
    return false;
  }
  // Any ending other than the regular one counts as a path that stops partway.
  if (result != PATH_READ_END) {
    g_dxf_export.failure = "The tool path ends inside a move; no DXF file was written.";
    return false;
  }
  return true;
}

}  // namespace

// Writes the extents with Z fixed at 0, empty TABLES and BLOCKS sections, and the opening of
// ENTITIES. dxf_write_trailer closes that section.
void dxf_write_header(std::string* out, double min_x, double min_y, double max_x, double max_y) {
  append_format(out,
                "  0\r\nSECTION\r\n  2\r\nHEADER\r\n9\r\n$EXTMIN\r\n10\r\n%f\r\n20\r\n%f\r\n30\r\n0.0"
                "\r\n9\r\n$EXTMAX\r\n10\r\n%f\r\n20\r\n%f\r\n30\r\n0.0\r\n  0\r\nENDSEC\r\n  0\r\n"
                "SECTION\r\n  2\r\nTABLES\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n"
                "  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\n",
                min_x, min_y, max_x, max_y, 0.0, 0.0);
}

// The heights are the last two parameters but are written in DXF order, X, Y, Z for each end.
void dxf_write_line(std::string* out, double x1, double y1, double x2, double y2, double z1,
                    double z2) {
  append_format(out,
                "LINE\r\n  8\r\n0\r\n 10\r\n%f\r\n 20\r\n%f\r\n 30\r\n%f\r\n 11\r\n%f\r\n 21\r\n%f"
                "\r\n 31\r\n%f\r\n  0\r\n",
                x1, y1, z1, x2, y2, z2);
}

// Angles are in degrees, counter-clockwise from start to end; arc_to converts and orders them
// before the call.
void dxf_write_arc(std::string* out, double cx, double cy, double cz, double radius,
                   double start_degrees, double end_degrees) {
  append_format(out,
                "ARC\r\n  8\r\n0\r\n 10\r\n%f\r\n 20\r\n%f\r\n 30\r\n%f\r\n 40\r\n%f\r\n 50\r\n%f"
                "\r\n 51\r\n%f\r\n  0\r\n",
                cx, cy, cz, radius, start_degrees, end_degrees);
}

void dxf_write_circle(std::string* out, double cx, double cy, double cz, double radius) {
  append_format(out,
                "CIRCLE\r\n  8\r\n0\r\n 10\r\n%f\r\n 20\r\n%f\r\n 30\r\n%f\r\n 40\r\n%f\r\n  0\r\n",
                cx, cy, cz, radius, 0.0, 0.0);
}

void dxf_write_point(std::string* out, double x, double y, double z) {
  append_format(out,
                "POINT\r\n  8\r\n0\r\n 10\r\n%f\r\n 20\r\n%f\r\n 30\r\n%f\r\n 50\r\n0\r\n  0\r\n",
                x, y, z, 0.0, 0.0, 0.0);
}

// Starts with the bare word ENDSEC because the group code before it was already written by the
// header or the last entity.
void dxf_write_trailer(std::string* out) { *out += "ENDSEC\r\n  0\r\nEOF\r\n"; }

bool dxf_write_path() {
  DxfExportState& state = g_dxf_export;
  // Cleared first, so that a failed export can't leave the result of an earlier one standing. The
  // target path is an input and is kept.
  state.written = false;
  state.failure.clear();
  state.not_saved = false;
  state.entities = 0;
  // The header's extents come from the drawing, not the path code: they pass the same gate.
  const bool inch = g_job_settings.units == JOB_UNITS_INCH;
  // The first extent that fails ends the export before any text is built.
  for (const float v : {g_nc_extents.min.x, g_nc_extents.min.y, g_nc_extents.max.x,
                        g_nc_extents.max.y}) {
    const std::string problem = nc_value_problem(v, NC_VALUE_LENGTH, inch);
    if (problem.empty()) continue;
    state.failure = "The drawing's extent " + nc_value_text(v) + " " + problem +
                    ": no DXF file was written.";
    host_show_message(state.failure.c_str());
    return false;
  }
  std::string text;
  // Room for about 40 characters per path value, to save repeated growing; 500 values reserve
  // 21,024. It is only an estimate, and the text can grow beyond it. The cast comes first so the
  // product is computed in size_t.
  text.reserve(static_cast<size_t>(g_path_code.value_count) * 40 + 1024);
  dxf_write_header(&text, g_nc_extents.min.x, g_nc_extents.min.y, g_nc_extents.max.x,
                   g_nc_extents.max.y);
  DxfWalk w;
  if (!walk(&text, &w)) {
    // walk has put its reason into g_dxf_export, which is the object `state` refers to.
    host_show_message(state.failure.c_str());
    return false;
  }
  dxf_write_trailer(&text);
  std::string error;
  // The file is touched only now, with the text complete, so a path that failed in walk leaves an
  // existing DXF file as it was.
  const SaveResult saved = save_file_safely(
      state.path, [&text](SaveFile* file) { return save_write_text(file, text); }, &error);
  if (!save_wrote_file(saved)) {
    state.failure = std::string(DXF_CREATE_FAILED_MESSAGE) + "\n" + error;
    // Set only here, so a caller can tell a failed save from a path or an extent that could not be
    // exported.
    state.not_saved = true;
    host_show_message(state.failure.c_str());
    return false;
  }
  // Written, but the old file is not where its backup should be: the words say where it is.
  if (saved != SAVE_OK) host_show_message(error.c_str());
  // The count is handed over only after a successful save; after a failure it stays 0.
  state.entities = w.entities;
  state.written = true;
  return true;
}
