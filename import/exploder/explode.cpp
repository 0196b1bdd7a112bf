#include "import/exploder/explode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <numbers>
#include <vector>

#include "geometry/float2d.h"
#include "import/dxf_geometry.h"
#include "import/dxf_pairs.h"

using std::numbers::pi;

namespace {

constexpr long MAX_GRID = 100000;  // columns x rows of one MINSERT

struct Block {
  Vec3 base;
  std::vector<DxfEntity> entities;
};

struct Exploder {
  std::map<std::string, Block> blocks;
  std::vector<std::string> stack;  // the blocks being expanded, outermost first
  NcProgramText out;
  std::string line;  // the output line being written, its memory kept from line to line
  long entities = 0;
  bool paper_space = false;  // the top-level entity being expanded lies in a layout's paper space
  std::string error;
  // Why the insert being expanded cannot be (one of the EXPLODED_ names); empty while it can.
  const char* odd_insert = nullptr;
  double tolerance = EXPLODE_TOLERANCE;  // in drawing units
};

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Each code and value a line of the output: a large drawing's text is never copied to grow,
// and takes no more fresh memory than it fills (a text grown by doubling touches about three
// times its size).
void put_line(Exploder* x, std::string_view line) {
  x->line.assign(line);
  x->line += '\n';
  if (!append_program_text_line(&x->out, x->line)) throw std::bad_alloc();
}

void put(Exploder* x, int code, std::string_view value) {
  put_line(x, std::to_string(code));
  put_line(x, value);
}

void put_number(Exploder* x, int code, double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.12g", std::fabs(value) < 1e-13 ? 0.0 : value);
  put(x, code, text);
}

bool begin_entity(Exploder* x, std::string_view type, const std::string& layer) {
  if (++x->entities > EXPLODE_MAX_ENTITIES) {
    x->error = "the expanded drawing is too large";
    return false;
  }
  put(x, 0, type);
  put(x, 8, layer);
  // Kept on the expansion so that the reader leaves a layout's inserts out as it does the
  // layout's other entities.
  if (x->paper_space) put(x, 67, "1");
  return true;
}

Vec3 point_of(const DxfEntity& e, int code) {
  return {dxf_double(e, code), dxf_double(e, code + 10), dxf_double(e, code + 20)};
}

Vec3 extrusion_of(const DxfEntity& e) {
  return {dxf_double(e, 210, 0), dxf_double(e, 220, 0), dxf_double(e, 230, 1)};
}

// The map from an entity's plane (its OCS at the elevation) into the world's XY plane.
Affine2 plane_map(const Affine3& map, const DxfEntity& e, double elevation) {
  return plane_to_xy(compose_affine(map, ocs_to_world(extrusion_of(e))), elevation);
}

bool put_lwpolyline(Exploder* x, const std::string& layer, const BulgePath& path) {
  if (path.too_large) {
    x->error = "a polyline would need more points than a drawing may hold";
    return false;
  }
  if (!begin_entity(x, "LWPOLYLINE", layer)) return false;
  put(x, 90, std::to_string(path.vertices.size()));
  put(x, 70, path.closed ? "1" : "0");
  for (const BulgeVertex& v : path.vertices) {
    put_number(x, 10, v.x);
    put_number(x, 20, v.y);
    if (v.bulge != 0) put_number(x, 42, v.bulge);
  }
  return true;
}

bool put_points(Exploder* x, const std::string& layer, const std::vector<double>& xs,
                const std::vector<double>& ys, bool closed) {
  BulgePath path;
  path.closed = closed;
  for (size_t i = 0; i < xs.size(); ++i) path.vertices.push_back({xs[i], ys[i], 0});
  if (closed && path.vertices.size() > 1) path.vertices.pop_back();
  return put_lwpolyline(x, layer, path);
}

// An arc of no span draws nothing wherever it is placed: it is passed on as one, with its
// start and end angles equal, for the reader to name.
bool put_empty_arc(Exploder* x, const PlaneArc& arc, const Affine2& plane, const std::string& layer) {
  double cx = 0, cy = 0;
  apply_affine2(plane, arc.cx, arc.cy, &cx, &cy);
  if (!begin_entity(x, "ARC", layer)) return false;
  put_number(x, 10, cx);
  put_number(x, 20, cy);
  put_number(x, 40, arc.r * std::sqrt(std::fabs(plane.a * plane.d - plane.b * plane.c)));
  put_number(x, 50, 0);
  put_number(x, 51, 0);
  return true;
}

bool emit_arc(Exploder* x, const DxfEntity& e, const Affine3& map, const std::string& layer,
              bool whole) {
  PlaneArc arc{dxf_double(e, 10), dxf_double(e, 20), dxf_double(e, 40), 0, 2 * pi};
  double span = 2 * pi;
  if (!whole) {
    arc.a0 = dxf_double(e, 50) * RADIANS_PER_DEGREE;
    span = dxf_arc_span(arc.a0, dxf_double(e, 51) * RADIANS_PER_DEGREE);
    arc.a1 = arc.a0 + span;
  }
  const Affine2 plane = plane_map(map, e, dxf_double(e, 30));
  if (span < DXF_MIN_ARC_SPAN) return put_empty_arc(x, arc, plane, layer);
  double scale = 1;
  bool mirrored = false;
  if (!is_similarity(plane, &scale, &mirrored)) {
    std::vector<double> xs, ys;
    flatten_arc(arc, plane, x->tolerance, &xs, &ys);
    return put_points(x, layer, xs, ys, whole);
  }
  const PlaneArc placed = map_arc(arc, plane);
  if (!begin_entity(x, whole ? "CIRCLE" : "ARC", layer)) return false;
  put_number(x, 10, placed.cx);
  put_number(x, 20, placed.cy);
  put_number(x, 40, placed.r);
  if (!whole) {
    put_number(x, 50, placed.a0 / RADIANS_PER_DEGREE);
    put_number(x, 51, placed.a1 / RADIANS_PER_DEGREE);
  }
  return true;
}

bool emit_polyline(Exploder* x, const DxfEntity& e, const Affine3& map, const std::string& layer) {
  const int64_t flags = dxf_int(e, 70);
  if ((flags & (16 | 64)) != 0) return begin_entity(x, EXPLODED_MESH, layer);
  const bool three_d = (flags & 8) != 0;
  BulgePath path;
  path.closed = (flags & 1) != 0;
  for (const DxfEntity& v : e.children) {
    if (v.type != "VERTEX") continue;
    const int64_t vflags = dxf_int(v, 70);
    if ((vflags & 16) != 0) continue;
    if (vflags == 128) {
      path.closed = true;
      continue;
    }
    if (three_d) {
      const Vec3 p = apply_affine(map, point_of(v, 10));
      path.vertices.push_back({p.x, p.y, 0});
    } else {
      path.vertices.push_back({dxf_double(v, 10), dxf_double(v, 20), dxf_double(v, 42)});
    }
  }
  if (three_d) return put_lwpolyline(x, layer, path);
  return put_lwpolyline(x, layer, map_bulge_path(path, plane_map(map, e, dxf_double(e, 30)), x->tolerance));
}

bool emit_lwpolyline(Exploder* x, const DxfEntity& e, const Affine3& map, const std::string& layer) {
  BulgePath path;
  path.closed = (dxf_int(e, 70) & 1) != 0;
  for (const DxfPair& p : e.pairs) {
    if (p.code == 10) path.vertices.push_back({dxf_value_double(p.value), 0, 0});
    else if (p.code == 20 && !path.vertices.empty()) path.vertices.back().y = dxf_value_double(p.value);
    else if (p.code == 42 && !path.vertices.empty()) path.vertices.back().bulge = dxf_value_double(p.value);
  }
  return put_lwpolyline(x, layer, map_bulge_path(path, plane_map(map, e, dxf_double(e, 38)), x->tolerance));
}

// Control and fit points of a spline are moved; its knots and weights stay. A point is
// complete at its next X or at the next group that is none of its own: its Z group may be
// missing (a flat spline), and it then lies at Z 0.
struct SplinePoint {
  bool open = false;
  int code = 10;  // 10 a control point, 11 a fit point
  Vec3 p;
};

void put_spline_point(Exploder* x, const Affine3& map, SplinePoint* point) {
  if (!point->open) return;
  const Vec3 q = apply_affine(map, point->p);
  put_number(x, point->code, q.x);
  put_number(x, point->code + 10, q.y);
  put_number(x, point->code + 20, q.z);
  point->open = false;
}

bool emit_spline(Exploder* x, const DxfEntity& e, const Affine3& map, const std::string& layer) {
  if (!begin_entity(x, "SPLINE", layer)) return false;
  SplinePoint point;
  for (const DxfPair& pair : e.pairs) {
    const int c = pair.code;
    const bool own = point.open && (c == point.code + 10 || c == point.code + 20);
    if (!own) put_spline_point(x, map, &point);
    if (c == 10 || c == 11) {
      point = {true, c, {dxf_value_double(pair.value), 0, 0}};
    } else if (own && c == point.code + 10) {
      point.p.y = dxf_value_double(pair.value);
    } else if (own) {
      point.p.z = dxf_value_double(pair.value);
      put_spline_point(x, map, &point);
    } else if (c == 70 || c == 71 || c == 72 || c == 73 || c == 74 || c == 40 || c == 41 || c == 42 ||
               c == 43 || c == 44) {
      put(x, c, pair.value);
    }
  }
  put_spline_point(x, map, &point);
  return true;
}

bool emit_solid(Exploder* x, const DxfEntity& e, const Affine3& map, const std::string& layer) {
  const Affine2 plane = plane_map(map, e, dxf_double(e, 30));
  if (!begin_entity(x, "SOLID", layer)) return false;
  for (int k = 0; k < 4; ++k) {
    double px, py;
    apply_affine2(plane, dxf_double(e, 10 + k), dxf_double(e, 20 + k), &px, &py);
    put_number(x, 10 + k, px);
    put_number(x, 20 + k, py);
  }
  return true;
}

bool emit_entity(Exploder* x, const DxfEntity& e, const Affine3& map, const std::string& inherited,
                 bool top_level);

// The insert's grid of copies of its block.
bool emit_insert(Exploder* x, const DxfEntity& e, const Affine3& map, const std::string& layer) {
  const std::string name = upper(dxf_text(e, 2));
  const auto found = x->blocks.find(name);
  if (found == x->blocks.end()) return begin_entity(x, EXPLODED_MISSING_BLOCK, layer);
  for (const std::string& open : x->stack) {
    if (open == name) {
      x->odd_insert = EXPLODED_SELF_INSERT;
      return false;
    }
  }
  if (static_cast<int>(x->stack.size()) >= EXPLODE_MAX_DEPTH) {
    x->odd_insert = EXPLODED_DEEP_INSERT;
    return false;
  }
  const int64_t columns = std::max<int64_t>(1, dxf_int(e, 70, 1));
  const int64_t rows = std::max<int64_t>(1, dxf_int(e, 71, 1));
  if (columns * rows > MAX_GRID) {
    x->odd_insert = EXPLODED_LARGE_GRID;
    return false;
  }
  const Block& block = found->second;
  const Vec3 at = point_of(e, 10);
  const Affine3 placed_frame = compose_affine(
      compose_affine(compose_affine(map, ocs_to_world(extrusion_of(e))), translation(at.x, at.y, at.z)),
      rotation_z(dxf_double(e, 50) * RADIANS_PER_DEGREE));
  const Affine3 scale_and_base = compose_affine(
      scaling(dxf_double(e, 41, 1), dxf_double(e, 42, 1), dxf_double(e, 43, 1)),
      translation(-block.base.x, -block.base.y, -block.base.z));
  x->stack.push_back(name);
  for (int64_t col = 0; col < columns; ++col) {
    for (int64_t row = 0; row < rows; ++row) {
      const Affine3 cell = compose_affine(
          compose_affine(placed_frame, translation(col * dxf_double(e, 44), row * dxf_double(e, 45), 0)),
          scale_and_base);
      for (const DxfEntity& child : block.entities)
        if (!emit_entity(x, child, cell, layer, false)) return false;
    }
  }
  x->stack.pop_back();
  // The attribute values are text: named once each, so that the reader counts them.
  for (const DxfEntity& child : e.children)
    if (child.type == "ATTRIB" && !begin_entity(x, "ATTRIB", layer)) return false;
  return true;
}

void copy_verbatim(Exploder* x, const DxfEntity& e) {
  put(x, 0, e.type);
  for (const DxfPair& p : e.pairs) put(x, p.code, p.value);
  for (const DxfEntity& child : e.children) copy_verbatim(x, child);
  ++x->entities;
}

bool emit_entity(Exploder* x, const DxfEntity& e, const Affine3& map, const std::string& inherited,
                 bool top_level) {
  std::string layer(dxf_text(e, 8));
  if (layer.empty()) layer = "0";
  if (layer == "0" && !inherited.empty()) layer = inherited;
  const std::string_view t = e.type;
  if (top_level) x->paper_space = dxf_int(e, 67) == 1;
  if (t == "INSERT" && top_level) {
    // An insert that cannot be expanded takes back what it wrote, and is named alone.
    const NcTextMark written = mark_program_text(x->out);
    const long entities = x->entities;
    if (emit_insert(x, e, map, layer)) return true;
    if (x->odd_insert == nullptr) return false;
    take_program_text_back(&x->out, written);
    x->entities = entities;
    x->stack.clear();
    const char* why = x->odd_insert;
    x->odd_insert = nullptr;
    return begin_entity(x, why, layer);
  }
  if (t == "INSERT") return emit_insert(x, e, map, layer);
  if (top_level) {
    copy_verbatim(x, e);
    return true;
  }
  if (t == "LINE") {
    const Vec3 p = apply_affine(map, point_of(e, 10)), q = apply_affine(map, point_of(e, 11));
    if (!begin_entity(x, "LINE", layer)) return false;
    put_number(x, 10, p.x);
    put_number(x, 20, p.y);
    put_number(x, 11, q.x);
    put_number(x, 21, q.y);
    return true;
  }
  if (t == "POINT") {
    const Vec3 p = apply_affine(map, point_of(e, 10));
    if (!begin_entity(x, "POINT", layer)) return false;
    put_number(x, 10, p.x);
    put_number(x, 20, p.y);
    return true;
  }
  if (t == "CIRCLE" || t == "ARC") return emit_arc(x, e, map, layer, t == "CIRCLE");
  if (t == "POLYLINE") return emit_polyline(x, e, map, layer);
  if (t == "LWPOLYLINE") return emit_lwpolyline(x, e, map, layer);
  if (t == "SPLINE") return emit_spline(x, e, map, layer);
  if (t == "SOLID") return emit_solid(x, e, map, layer);
  if (t == "ATTDEF") return true;  // attribute definitions are templates, not drawing
  // Other kinds cannot be placed here: named, so that the reader's note counts them.
  return begin_entity(x, t, layer);
}

void read_blocks(Exploder* x, DxfWalker* walker) {
  DxfEntity e;
  Block* open = nullptr;
  while (next_dxf_entity(walker, &e)) {
    if (e.type == "BLOCK") {
      Block& b = x->blocks[upper(dxf_text(e, 2))];
      b = Block{point_of(e, 10), {}};
      open = &b;
    } else if (e.type == "ENDBLK") {
      open = nullptr;
    } else if (open != nullptr) {
      open->entities.push_back(e);
    }
  }
}

}  // namespace

namespace {

// Hands what the exploder wrote so far to the writer, once it fills more than a block of the
// text, or whatever it holds when `all`; nothing without a writer (the caller keeps the text).
// False when the writer refused it.
bool pass_on_written(Exploder* x, const ExplodedTextWriter* write, bool all) {
  if (write == nullptr || (!all && x->out.blocks.size() < 2)) return true;
  const bool passed = visit_program_text(x->out, *write);
  clear_program_text(&x->out);
  return passed;
}

bool explode_into(std::string_view input, const ExplodedTextWriter* write, NcProgramText* output,
                  std::string* error) {
  Exploder x;
  // The blocks first: a file may name them after its entities.
  DxfWalker walker;
  walker.pairs.text = input;
  std::string_view section;
  while (next_dxf_section(&walker, &section))
    if (section == "BLOCKS") read_blocks(&x, &walker);
  // The drawing's units travel with it; the rest of the header is not read.
  const int64_t units = dxf_header_units(input);
  if (dxf_units_millimetres(units) > 0) x.tolerance = EXPLODE_TOLERANCE / dxf_units_millimetres(units);
  if (units != 0) {
    put(&x, 0, "SECTION");
    put(&x, 2, "HEADER");
    put(&x, 9, "$INSUNITS");
    put(&x, 70, std::to_string(units));
    put(&x, 0, "ENDSEC");
  }
  put(&x, 0, "SECTION");
  put(&x, 2, "ENTITIES");
  DxfWalker entities;
  entities.pairs.text = input;
  bool found = false;
  while (!found && next_dxf_section(&entities, &section)) {
    DxfEntity e;
    if (section != "ENTITIES") {
      // Walked through, so that a file cut short before its entities is said to be.
      while (next_dxf_entity(&entities, &e)) {}
      continue;
    }
    found = true;
    while (next_dxf_entity(&entities, &e)) {
      if (!emit_entity(&x, e, Affine3{}, "", true)) {
        *error = x.error;
        return false;
      }
      // Between entities: an insert being expanded may still take back what it wrote.
      if (!pass_on_written(&x, write, false)) return false;
    }
  }
  if (!found) {
    *error = dxf_no_entities_reason(entities.damage);
    return false;
  }
  put(&x, 0, "ENDSEC");
  put(&x, 0, "EOF");
  if (!pass_on_written(&x, write, true)) return false;
  if (output != nullptr) *output = std::move(x.out);
  return true;
}

}  // namespace

bool explode_dxf_text(std::string_view input, NcProgramText* output, std::string* error) {
  return explode_into(input, nullptr, output, error);
}

bool explode_dxf_text(std::string_view input, const ExplodedTextWriter& write, std::string* error) {
  return explode_into(input, &write, nullptr, error);
}
