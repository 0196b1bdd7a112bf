// The proof's camera: proof points seen in perspective from the tilt and turn the user chose,
// and the pixels of the drawing area they land on.
#include "pages/proof_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/view_state.h"

using std::numbers::pi;

namespace {

// The near plane, as a part of the camera distance: points closer than this to the camera (or
// behind it) are cut off, so no division ever meets 0 or a sign change.
constexpr double NEAR_PART = 1e-4;
// Segments are cut to this many pixels around the area before they reach the canvas.
constexpr double PIXEL_GUARD = 100000.0;

struct Camera {
  double ct, st, cr, sr, zmid, cx, cy, focal, distance, near;
  double view_left, view_top, scale;
  double pan_x, pan_y;
};
Camera g_camera;

int area_height() { return std::max(1, g_view.area_bottom - g_view.area_top); }

// Camera space: (sideways, up, depth in front of the camera).
void to_camera(const float p[3], double out[3]) {
  const Camera& c = g_camera;
  const double x = p[0] - c.cx, y = -(p[1] - c.cy);
  const double x1 = c.cr * x - c.sr * y;
  const double y1 = c.sr * x + c.cr * y;
  const double z = p[2] - c.zmid;
  out[0] = x1;
  out[1] = z * c.ct - c.st * y1;
  out[2] = z * c.st + c.ct * y1 + c.distance;
}

void to_pixel(const double q[3], double* px, double* py) {
  const Camera& c = g_camera;
  const double sx = c.focal * q[0] / q[2], sy = c.focal * q[1] / q[2];
  *px = (sx - c.view_left) * c.scale + c.pan_x;
  *py = (c.view_top + sy) * c.scale + c.pan_y;
}

// Liang-Barsky against the guard window around the area.
bool clip_to_guard(double* p) {
  const double lo_x = -PIXEL_GUARD, hi_x = g_view.area_width + PIXEL_GUARD;
  const double lo_y = -PIXEL_GUARD, hi_y = area_height() + PIXEL_GUARD;
  double t0 = 0, t1 = 1;
  const double dx = p[2] - p[0], dy = p[3] - p[1];
  const double edges[4][2] = {{-dx, p[0] - lo_x}, {dx, hi_x - p[0]}, {-dy, p[1] - lo_y}, {dy, hi_y - p[1]}};
  for (const auto& e : edges) {
    if (e[0] == 0) {
      if (e[1] < 0) return false;
      continue;
    }
    const double t = e[1] / e[0];
    if (e[0] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const double x0 = p[0], y0 = p[1];
  p[0] = x0 + t0 * dx;
  p[1] = y0 + t0 * dy;
  p[2] = x0 + t1 * dx;
  p[3] = y0 + t1 * dy;
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]);
}

}  // namespace

bool proof_project_segment(const float a[3], const float b[3], double out[4]) {
  double qa[3], qb[3];
  to_camera(a, qa);
  to_camera(b, qb);
  const double near = g_camera.near;
  if (!(qa[2] >= near) && !(qb[2] >= near)) return false;
  // Cut the part behind the near plane.
  if (qa[2] < near || qb[2] < near) {
    double* behind = qa[2] < near ? qa : qb;
    const double* front = qa[2] < near ? qb : qa;
    const double t = (near - front[2]) / (behind[2] - front[2]);
    for (int k = 0; k < 3; ++k) behind[k] = front[k] + t * (behind[k] - front[k]);
    behind[2] = near;
  }
  to_pixel(qa, &out[0], &out[1]);
  to_pixel(qb, &out[2], &out[3]);
  return clip_to_guard(out);
}

void set_proof_camera(float tilt, float rotation) {
  const ProofView& v = g_proof_view;
  Camera& c = g_camera;
  c.ct = std::cos(static_cast<double>(tilt) + pi);
  c.st = std::sin(static_cast<double>(tilt) + pi);
  c.cr = std::cos(static_cast<double>(rotation));
  c.sr = std::sin(static_cast<double>(rotation));
  c.zmid = (static_cast<double>(v.z_min) + v.z_max) / 2;
  c.cx = v.centre_x;
  c.cy = v.centre_y;
  c.focal = v.focal;
  c.distance = v.camera;
  c.near = std::max(std::fabs(c.distance) * NEAR_PART, 1e-9);
  c.view_left = g_view.view_left;
  c.view_top = g_view.view_top;
  c.scale = g_view.scale_x;
  c.pan_x = v.pan_x;
  c.pan_y = v.pan_y;
}

