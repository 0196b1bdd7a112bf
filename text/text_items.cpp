/*
 * Creates text items and keeps two stored sides of a text in step: the layout record and the frame
 * of links in the same geometry block. Functions here read a record into a struct, change it and
 * write it back, so the bytes must be written before another function that reads them is called.
 * text_layout_from_frame goes from a drawn frame to the layout and then runs layout_text_item,
 * while rebuild_text_frame and set_text_frame_from_corners go the other way. sync_format_codes
 * works on the text string alone.
 */
#include "text/text_items.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "geometry/float2d.h"
#include "geometry/item_shapes.h"
#include "records/cam_params.h"
#include "records/job_settings.h"
#include "text/text_host.h"
#include "text/truetype_faces.h"
#include "text/stroke_fonts.h"
#include "text/text_layout.h"
#include "store/record_bytes.h"

using std::numbers::pi;

namespace {

void finish_frame(LinkRecord* nodes, int links) {
  // Node `links` repeats node 0 to close the outline, so the array needs links + 1 nodes. This
  // comes before the boxes, as the last link ends at that node.
  nodes[links].point = nodes[0].point;
  for (int k = 0; k < links; ++k) link_bounding_box(nodes + k);
}

double direction(const PointF& a, const PointF& b) {
  return std::atan2(static_cast<double>(b.y) - a.y, static_cast<double>(b.x) - a.x);
}

// Brings an angle into the range from 0 up to, but not including, a full turn: -90 degrees becomes
// 270, and a full turn becomes 0.
double into_turn(double a) {
  while (a < 0.0) a += ANGLE_TWO_PI;
  while (a >= ANGLE_TWO_PI) a -= ANGLE_TWO_PI;
  return a;
}

}  // namespace

uint8_t text_item_operation(GeometryBlock* block) {
  const uint8_t* stored = block_cam_params(block);
  if (stored == nullptr) return CAM_OP_DRAWING_AID;
  CamParams params;
  read_cam_params(stored, &params);
  return params.operation;
}

float text_item_cut_width(GeometryBlock* block) {
  const uint8_t* stored = block_cam_params(block);
  if (stored == nullptr) return 0.0f;
  CamParams params;
  read_cam_params(stored, &params);
  return params.finishing.cut_width;
}

float text_item_pen_allowance(GeometryBlock* block) {
  const uint8_t operation = text_item_operation(block);
  // Operations other than 0 and 1 leave no allowance for the pen, the same limit layout_arc_text
  // applies with its operation >= 2 test.
  return operation == 0 || operation == 1 ? text_item_cut_width(block) : 0.0f;
}

void set_entered_sizes(TextLayout* l, float pen) {
  if (layout_is_truetype(*l) && l->font_number < 0) {
    // Takes off what layout_text_item adds to the entered values: with a pen of 0.2, a height of
    // 10 is entered as 9.6 and a length of 50 as 49.7. A size of 0 stays 0, which means not
    // entered.
    l->entered_height = l->height > 0.0f ? l->height - 2 * pen : 0.0f;
    l->entered_length = l->length > 0.0f ? l->length - 1.5f * pen : 0.0f;
  } else {
    l->entered_height = l->height;
    l->entered_length = l->length;
  }
}

void set_text_item_cut_width(GeometryBlock* block, float width) {
  uint8_t* stored = block_cam_params(block);
  if (stored == nullptr) return;
  CamParams params;
  read_cam_params(stored, &params);
  params.finishing.cut_width = width;
  write_cam_params(params, stored);
}

namespace {

int text_defaults_kind(int cut_type) {
  if (cut_type <= CAM_OP_CENTERLINE) return TEXT_DEFAULTS_CENTERLINE;
  if (cut_type == CAM_OP_SPIRAL_POCKET) return TEXT_DEFAULTS_POCKET;
  return TEXT_DEFAULTS_CONTOUR;
}

// Defaults never stored are all zeros: such a layout would give the text no height and no
// width factor, so the fresh layout is kept instead.
bool layout_defaults_stored(const uint8_t* stored) {
  if (stored == nullptr) return false;
  for (size_t k = 0; k < TEXT_LAYOUT_SIZE; ++k)
    if (stored[k] != 0) return true;
  return false;
}

void scale(float* value, double factor) { *value = static_cast<float>(*value * factor); }

}  // namespace

void init_text_item(DrawingItem* item, GeometryBlock* block, int16_t font) {
  // Either argument may be null: a missing block is taken from the item, and without an item the
  // font choice below is skipped.
  if (block == nullptr && item != nullptr) block = item_block(item);
  uint8_t* stored = block_text_layout(block);
  if (stored == nullptr) return;
  const int cut_type = g_job_settings.text_cut_type;
  if (g_text_host.apply_cam_defaults != nullptr) g_text_host.apply_cam_defaults(block, cut_type);
  else set_block_cam_op(block, static_cast<uint8_t>(cut_type));
  const uint8_t* defaults = g_text_host.default_text_layout != nullptr
                                ? g_text_host.default_text_layout(text_defaults_kind(cut_type))
                                : nullptr;
  if (layout_defaults_stored(defaults)) std::memcpy(stored, defaults, TEXT_LAYOUT_SIZE);
  TextLayout l;
  read_text_layout(stored, &l);
  // A width factor of 0 would tell the layout code to fit the width, so a fresh layout starts at
  // 1.
  if (!layout_defaults_stored(defaults)) l.width_factor = 1.0f;
  // A handle copied along with the defaults is not relied on; a TrueType layout looks its face up
  // again below.
  l.font_handle = 0;
  if (item != nullptr) {
    if (font != 0) {
      l.font_number = font;
      // Emptying the face name removes a TrueType face the defaults may have brought, so that the
      // font number decides.
      l.log_font[LOG_FONT_FACE] = 0;
    } else if (layout_is_truetype(l)) {
      l.font_handle = find_truetype_face(l.log_font);
    }
  }
  // Written before the conversion, because scale_text_layout_lengths reads and rewrites the stored
  // bytes itself.
  write_text_layout(l, stored);
  // Defaults kept in the other units than the job's: the layout is converted, whichever way
  // round (the host gave the machining block in the job's units already).
  if (g_text_host.defaults_in_inches != nullptr &&
      g_text_host.defaults_in_inches() != (g_job_settings.units == JOB_UNITS_INCH))
    scale_text_layout_lengths(stored, job_units_factor(g_job_settings.units));
}

void scale_text_layout_lengths(uint8_t* stored, double f) {
  if (stored == nullptr) return;
  TextLayout l;
  read_text_layout(stored, &l);
  // Lengths and positions are listed here; angles, the width factor and the spacing, which is a
  // share of the height, do not depend on the unit.
  for (float* v : {&l.height, &l.entered_height, &l.length, &l.entered_length, &l.anchor.x,
                   &l.anchor.y, &l.link_dx, &l.link_dy, &l.arc_radius, &l.baseline_radius,
                   &l.start.x, &l.start.y})
    scale(v, f);
  for (PointF& corner : l.corners) {
    scale(&corner.x, f);
    scale(&corner.y, f);
  }
  // The pen width of the layout is the finishing tool's cutting width.
  scale(&l.pen_allowance, f);
  write_text_layout(l, stored);
}

void scale_text_item_units(GeometryBlock* block, double f) {
  uint8_t* stored = block_text_layout(block);
  uint8_t* cam = block_cam_params(block);
  // Both records must be present before either is changed, so a block is not left half converted.
  // The frame nodes are not scaled here.
  if (stored == nullptr || cam == nullptr) return;
  scale_text_layout_lengths(stored, f);
  CamParams p;
  read_cam_params(cam, &p);
  scale_cam_lengths(&p, f);
  write_cam_params(p, cam);
}

DrawingItem* new_text_item() {
  int16_t highest = 0;
  // The highest number is found before the new block is added, and starting from 0 gives the first
  // text number 1; follow_linked_text reads a link number of 0 or less as no link.
  for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
    if (line->kind > ITEM_LAST_GEOMETRY_TYPE) highest = std::max(highest, line->id);
  if (new_geometry_block("", nullptr, 4, 0, GEOMETRY_KIND_TEXT) != 0) return nullptr;
  DrawingItem* item = g_lists.current.last;
  // Highest 7 gives 8. At INT16_MAX the number stays there instead of overflowing to a negative
  // one.
  item->id = static_cast<int16_t>(highest < INT16_MAX ? highest + 1 : highest);
  init_text_item(item, nullptr, 0);
  return item;
}

void reload_text_fonts(bool relayout) {
  unload_fonts();
  TextLine* first = g_text_host.drawing_items != nullptr ? g_text_host.drawing_items()
                                                          : g_lists.current.first;
  for (DrawingItem* item = first; item != nullptr; item = item->next) {
    if (item->kind != ITEM_TEXT && item->kind != ITEM_TEXT_LIKE) continue;
    uint8_t* stored = block_text_layout(item_block(item));
    if (stored == nullptr) continue;
    TextLayout l;
    read_text_layout(stored, &l);
    // Loads the table again just for fonts the drawing's texts use; the call is made for this
    // effect and its result is not needed.
    if (!layout_is_truetype(l)) font_with_table(l.font_number);
    if (!relayout) continue;
    // For a stroke font, a length of 0 makes layout_text_item measure it anew from the height and
    // width factor. The change is stored first, since that function reads the record.
    l.length = 0.0f;
    write_text_layout(l, stored);
    layout_text_item(item);
    // layout_text_item returns early for an empty text or a missing font without touching the
    // frame, so the frame is set from the stored corners here too.
    if (item->kind == ITEM_TEXT) {
      GeometryBlock* block = item_block(item);
      set_text_frame_from_corners(block_text_layout(block), block_nodes(block));
    }
  }
}

DrawingItem* find_text_item_by_number(int16_t number) {
  for (TextLine* line = g_lists.current.first; line != nullptr; line = line->next)
    if (line->kind > ITEM_LAST_GEOMETRY_TYPE && line->id == number) return line;
  return nullptr;
}

void set_text_frame_from_corners(uint8_t* stored, LinkRecord* nodes) {
  if (stored == nullptr || nodes == nullptr) return;
  TextLayout l;
  read_text_layout(stored, &l);
  // The block header is found by stepping back from record zero by the text kind's record offset.
  // The nodes must therefore lie inside a text block; a copied array would lead to foreign memory.
  const LinkRecord* zero = record_zero_of(nodes);
  const GeometryBlock* block = reinterpret_cast<const GeometryBlock*>(
      reinterpret_cast<const uint8_t*>(zero) - records_offset(GEOMETRY_KIND_TEXT));
  const int links = block->link_count;
  const PointF* c = l.corners;
  // Such a text has a single link, running from the middle of corners 0 and 1 to the middle of
  // corners 2 and 3.
  if ((l.flags & TEXT_FLAG_VERTICAL) != 0 || links < 4) {
    midpoint(&c[0], &c[1], &nodes[0].point);
    midpoint(&c[2], &c[3], &nodes[1].point);
    if (code_is_arc(nodes[0].code)) nodes[0].code = point_distance(&nodes[0].centre, &nodes[0].point);
    link_bounding_box(nodes);
    return;
  }
  const bool mirrored = (l.flags & TEXT_FLAG_MIRRORED) != 0;
  // Corners are stored in pairs but nodes run round the outline, so the plain order is 0, 1, 3, 2.
  // A mirrored text starts from the other edge: 2, 3, 1, 0.
  const int order[4] = {mirrored ? 2 : 0, mirrored ? 3 : 1, mirrored ? 1 : 3, mirrored ? 0 : 2};
  for (int k = 0; k < 4; ++k) nodes[k].point = c[order[k]];
  // Links 0 and 2 can be arcs, with the radius kept in `code`. Their points have just moved, so
  // radius and angles are worked out again before the boxes are made.
  for (int k : {0, 2})
    if (code_is_arc(nodes[k].code)) {
      nodes[k].code = point_distance(&nodes[k].centre, &nodes[k].point);
      arc_angles_from_points(nodes + k);
    }
  finish_frame(nodes, 4);
}

void rebuild_text_frame(uint8_t* stored, LinkRecord* nodes) {
  if (stored == nullptr || nodes == nullptr) return;
  TextLayout l;
  read_text_layout(stored, &l);
  const LinkRecord* zero = record_zero_of(nodes);
  const GeometryBlock* block = reinterpret_cast<const GeometryBlock*>(
      reinterpret_cast<const uint8_t*>(zero) - records_offset(GEOMETRY_KIND_TEXT));
  const int links = block->link_count;
  const double angle = l.angle * RADIANS_PER_DEGREE;
  if ((l.flags & TEXT_FLAG_VERTICAL) != 0 || links < 4) {
    // The link runs a quarter turn clockwise from the text angle: angle 0 gives 270 degrees,
    // straight down. An arc link keeps its points.
    if (!code_is_arc(nodes[0].code))
      polar_point(&nodes[0].point, l.length, into_turn(angle - pi / 2), &nodes[1].point);
    link_bounding_box(nodes);
    return;
  }
  // Curved frames come from the stored corners, which must be up to date; a straight frame is
  // built from length, height, angle and slant instead.
  if (code_is_arc(nodes[0].code) || l.arc_radius > 0.0f) {
    set_text_frame_from_corners(stored, nodes);
    return;
  }
  build_straight_frame(nodes, l.length, l.height, angle, l.slant * RADIANS_PER_DEGREE);
}

void text_layout_from_frame(DrawingItem* item) {
  GeometryBlock* block = item_block(item);
  uint8_t* stored = block_text_layout(block);
  if (stored == nullptr) return;
  LinkRecord* n = block_nodes(block);
  TextLayout l;
  read_text_layout(stored, &l);
  if ((l.flags & TEXT_FLAG_VERTICAL) != 0 || block->link_count < 4) {
    // Vertical text along its one straight link.
    l.arc_radius = 0.0f;
    const float length = point_distance(&n[0].point, &n[1].point);
    // Undoes the quarter turn of rebuild_text_frame: a link pointing right has direction 0, which
    // gives -270 and then 90 degrees.
    double a = direction(n[0].point, n[1].point) - 3 * pi / 2;
    if (std::fabs(a) < 0.01) a = 0.0;
    a = a / RADIANS_PER_DEGREE;
    if (a < 0.0) a += 360.0;
    l.angle = static_cast<float>(a);
    // Node 0 is the top end of the column and node 1 the bottom end.
    if (l.v_justify == JUSTIFY_TOP) l.anchor = n[0].point;
    else if (l.v_justify == JUSTIFY_MIDDLE) midpoint(&n[0].point, &n[1].point, &l.anchor);
    else l.anchor = n[1].point;
    // Height 0 makes layout_text_item derive it from the length: 60 for five characters without
    // blanks at spacing 0.25 gives 60 / (5 + 4 x 0.25) = 10.
    l.height = 0.0f;
    l.length = length;
  } else if (code_is_arc(n[0].code)) {
    // A straight text on an arc: the band between the two arcs.
    const float r0 = n[0].code, r2 = code_is_arc(n[2].code) ? n[2].code : 0.0f;
    l.h_justify = l.v_justify = 1;
    // Radii 50 and 40 give height 10 on the inner radius 40. When link 2 is not an arc, r2 is 0
    // and the height is the whole of r0.
    l.height = std::fabs(r0 - r2);
    l.arc_radius = std::min(r0, r2 > 0 ? r2 : r0);
    const double middle = n[0].start_angle + n[0].sweep / 2;
    l.arc_start = static_cast<float>(middle - n[0].sweep / 2);
    l.arc_end = static_cast<float>(middle + n[0].sweep / 2);
    // The middle of the sweep is the text angle: a start of 350 and a sweep of 40 degrees give
    // 370, stored as 10.
    double deg = middle / RADIANS_PER_DEGREE;
    if (deg > 359.99) deg -= 360.0;
    if (std::fabs(deg) < 0.01) deg = 0.0;
    l.angle = static_cast<float>(deg);
    l.anchor = n[0].centre;
    // With width factor 0, layout_arc_text fits the characters into the span from arc_start to
    // arc_end, then fills in the length, which is 0 here.
    l.width_factor = 0.0f;
    l.length = 0.0f;
  } else {
    l.arc_radius = 0.0f;
    l.width_factor = 0.0f;
    const float length = point_distance(&n[0].point, &n[1].point);
    // The height is the distance of node 0 from the line of the opposite edge.
    PointF edge{n[3].point.x - n[2].point.x, n[3].point.y - n[2].point.y};
    PointF to0{n[0].point.x - n[2].point.x, n[0].point.y - n[2].point.y};
    const float edge_length = std::sqrt(squared_length(&edge));
    // The cross product over the edge length is the perpendicular distance, so a slanted side does
    // not count as height: edge (10, 0) and offset (3, 4) give 40 / 10 = 4, not 5.
    const float height = edge_length > 0 ? std::fabs(cross_product(&edge, &to0)) / edge_length
                                         : point_distance(&n[0].point, &n[3].point);
    if (length != 0.0f) {
      double angle = into_turn(direction(n[0].point, n[1].point));
      // The limit is a full turn less 0.001, so an angle just below 360 degrees turns slightly
      // negative and the next line makes it 0.
      if (angle >= 6.282185) angle -= ANGLE_TWO_PI;
      if (std::fabs(angle) < 0.001) angle = 0.0;
      double o = into_turn(direction(n[1].point, n[2].point));
      if (std::fabs(o - ANGLE_TWO_PI) < 0.00017) o = ANGLE_TWO_PI;
      // Seen along link 0, the side to node 2 goes down in a plain text and up in a mirrored one.
      // At angle 0, a side at 270 degrees is plain with slant 0, one at 250 is plain with slant
      // 20, and one at 90 is mirrored.
      const bool mirrored = into_turn(o - angle) <= pi;
      double slant = mirrored ? o - (angle + pi / 2) : (angle + 3 * pi / 2) - o;
      while (slant > pi) slant -= ANGLE_TWO_PI;
      while (slant < -pi) slant += ANGLE_TWO_PI;
      // Tiny slants are treated as rounding, and those above 70 degrees are dropped to 0.
      if (std::fabs(slant) < 0.001 || std::fabs(slant) > 70 * RADIANS_PER_DEGREE) slant = 0.0;
      l.flags = static_cast<uint8_t>((l.flags & ~TEXT_FLAG_MIRRORED) |
                                     (mirrored ? TEXT_FLAG_MIRRORED : 0));
      // The anchor from node 0 by the justification, unslanted, turned by the angle.
      PointF anchor{0, 0};
      // For length 40 and height 10 with both justifications 1, the anchor lies at (20, -5) from
      // node 0; a mirrored text has node 0 on its other edge, so adding the height gives (20, 5).
      anchor.x = l.h_justify == 1 ? length / 2 : l.h_justify == 2 ? length : 0.0f;
      anchor.y = l.v_justify == 1 ? -height / 2 : l.v_justify == 2 ? -height : 0.0f;
      if (mirrored) anchor.y += height;
      anchor.x -= static_cast<float>(std::tan(slant) * height);
      PointF turned;
      // The offset is in the text's own axes, so it is turned after the slant shift has been taken
      // off.
      rotate_vector(&anchor, angle, &turned);
      l.anchor = PointF{n[0].point.x + turned.x, n[0].point.y + turned.y};
      l.angle = static_cast<float>(angle / RADIANS_PER_DEGREE);
      l.slant = static_cast<float>(slant / RADIANS_PER_DEGREE);
    } else {
      // Without a length there is no direction to read: angle, slant and anchor stay, and the
      // length is measured at the natural width.
      l.width_factor = 1.0f;
    }
    l.length = length;
    l.height = height;
  }
  // The frame is what the layout made of the entered values: it gives them back, or every
  // round through the frame would add the pen allowances again.
  set_entered_sizes(&l, text_item_pen_allowance(block));
  // Must be stored before layout_text_item, which reads the record, fits the open values and sets
  // the frame from the new corners.
  write_text_layout(l, stored);
  layout_text_item(item);
}

int sync_format_codes(std::string* text, size_t cursor, int mode, FormatValues* values) {
  if (cursor > text->size()) return 0;
  size_t at = cursor;
  // Back over the codes before the cursor (a code's argument may be any byte).
  while (at > 0) {
    const uint8_t before = static_cast<uint8_t>((*text)[at - 1]);
    const uint8_t two_before = at >= 2 ? static_cast<uint8_t>((*text)[at - 2]) : 0xFF;
    // The byte two back is tested first, because an argument can look like plain text or like
    // another code. Other control bytes are passed one at a time, and a line break or printable
    // character ends the search.
    if (two_before == FORMAT_RAISE || two_before == FORMAT_SIZE) at -= 2;
    else if (before < 32 && before != '\n') at -= 1;
    else break;
  }
  int found = 0;
  while (at + 1 < text->size()) {
    const uint8_t code = static_cast<uint8_t>((*text)[at]);
    // A reference into the string: writing replaces the argument in place, so the text keeps its
    // length and the cursor stays valid.
    uint8_t& arg = reinterpret_cast<uint8_t&>((*text)[at + 1]);
    if (code == FORMAT_RAISE) {
      found |= 1;
      // A raise is stored in steps of 2 percent, so 15 is written as 7 steps and reads back as 14.
      // With several raise codes in the run, the last one read wins.
      if (mode == 0) values->raise_percent = (static_cast<int>(arg) - FORMAT_RAISE_BASE) * 2;
      else arg = static_cast<uint8_t>((FORMAT_RAISE_BASE + values->raise_percent / 2) & 0xFF);
    } else if (code == FORMAT_SIZE) {
      found |= 2;
      // One scale both ways: 60 % is stored as 54, reads back as 60 and draws at 0.6.
      if (mode == 0)
        values->size_percent = static_cast<int>(std::lround((arg - 32) * FORMAT_WIDTH_STEP));
      else
        arg = static_cast<uint8_t>(32 + std::lround(values->size_percent / FORMAT_WIDTH_STEP));
    } else {
      break;
    }
    at += 2;
  }
  // Bit 1 stands for a raise code and bit 2 for a size code, so 3 means both. When reading, a
  // value whose bit is not set was left untouched.
  return found;
}

bool text_is_single_stroke(DrawingItem* item) {
  const uint8_t* stored = block_text_layout(item_block(item));
  if (stored == nullptr) return false;
  TextLayout l;
  read_text_layout(stored, &l);
  return font_is_single_stroke(l.font_number, layout_is_truetype(l));
}
